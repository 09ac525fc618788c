/*
 * Converts sample-rate input signals to MIDI messages by reading a value at each frame and
 * comparing it with remembered state. A trigger or a detected change makes a message, and
 * appendInOrder or a final sort keeps the output in frame order. Most of the conversions share
 * createPerFrame and supply only how to read, compare and send. The event limit and the output's
 * reserved room are worked out in initialize and again whenever the DSP settings change, before
 * process depends on them. Switch changes reach process through atomics and, where the remembered
 * state must be dropped, a reset request.
 */
#include "modules/midi/convert/MIDIConvertCreators.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MidiHelpers.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/MIDIEventTools.h"
#include "modules/midi/convert/MIDIConvertHelpers.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

namespace
{

constexpr char kAutoDetect[] = "Auto-detect value changes in inputs";

// The inputs of the creators with one switch, in input order.
const char* const inputNamesOfAftertouchCreator[] = {"Aftertouch Note Number [0,127]",
                                                     "Aftertouch Normalized Value [0,1]", "Trigger"};
const char* const inputNamesOfChannelPressureCreator[] = {"Channel Pressure Normalized Value [0,1]",
                                                          "Trigger"};
const char* const inputNamesOfPitchbendCreator[] = {"Normalized Value [-1,1]", "Trigger"};
const char* const inputNamesOfProgramChangeCreator[] = {"Program Change Number [0,127]", "Trigger"};
const char* const inputNamesOfMessageCreator[] = {"MIDI data0 [0,255]", "MIDI data1 [0,127]",
                                                  "MIDI data2 [0,127]", "Trigger"};

// True on a change of the switch and also once the channels exist, so a default value is picked up
// without anyone touching the switch.
bool readsSwitch(int32_t id, int32_t own)
{
    return id == BuiltinParameter::ChannelsCreated || id == own;
}

} // namespace

// --- MIDICreatorBase ---

MIDICreatorBase::MIDICreatorBase(int factor) : limitFactor(factor)
{
    addMIDIOutputs(1);
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
}

void MIDICreatorBase::updateAutoDetect(int32_t id, bool resets)
{
    if (!readsSwitch(id, 0))
        return;
    // The switch is stored before the reset is requested. The request's release pairs with the
    // acquire in takeReset, so a block that sees the reset also sees the new setting, provided it
    // calls takeReset before loading the switch.
    autoDetect.store(getParameterSwitch(0), std::memory_order_relaxed);
    if (resets)
        requestReset();
}

// Only send updates the remembered value. When the limit is reached, a change therefore stays
// pending: with a limit of 2 and new values on frames 0, 1 and 2, the third goes out on frame 0 of
// the next block if the input still holds it and auto-detect is on. A trigger beyond the limit is
// lost.
template <class Read, class Changed, class Send>
void MIDICreatorBase::createPerFrame(const float* trigger, int32_t most, Read read, Changed changed,
                                     Send send)
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const bool detect = autoDetect.load(std::memory_order_relaxed);
    MIDIEventBuffer& out = getMIDIOut(0);
    int32_t count = 0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const auto value = read(i);
        if ((isTriggerTruncatingToOne(trigger[i]) || (detect && changed(value))) && count < most)
        {
            appendInOrder(out, send(value), int32_t(i), int32_t(frames));
            ++count;
        }
    }
}

// With a limit of 15, the 14-bit mode still starts a pair at count 14 and ends at 16, within the
// 17 reserved. The pitch bend stops at 16 too.
size_t MIDICreatorBase::outputRoom() const
{
    // The 14-bit pairs and the pitch bend may pass the limit by one.
    return size_t(std::max(eventLimit, 0)) + 2;
}

void MIDICreatorBase::updateLimit()
{
    // Without DSP info there is no block size to compute from, so the limit and the reserved room
    // stay as they are.
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    // A factor of 0 leaves eventLimit at its previous value; such a creator must pass its own
    // bound to createPerFrame.
    if (limitFactor > 0)
        eventLimit = limitFactor * midiEventsPerBlock(dsp->sampleRate, int(dsp->blockSize));
    // Reserving here means process can append up to the expected number of messages without the
    // buffer growing on the processing thread. outputRoom is virtual, so a creator with another
    // bound states its own need.
    if (getChannelCount(ChannelDirectionOutput, ChannelKindMIDI) > 0)
        getMIDIOut(0).reserve(outputRoom());
}

void MIDICreatorBase::initialize()
{
    Trunel::initialize();
    // The tables are cleared here directly, since no block is running that could carry out a reset
    // request.
    resetTables();
    updateLimit();
}

void MIDICreatorBase::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    updateLimit();
}

// --- MIDISwitchedCreator ---

MIDISwitchedCreator::MIDISwitchedCreator(int limitFactor, const char* name, const char* const* inputNames,
                                         int32_t inputs, bool resets)
    : MIDICreatorBase(limitFactor), inputNames(inputNames), inputs(inputs), resets(resets)
{
    setTypeName(name);
    setName(name);
    addAudioInputs(inputs);
    addToggle(0, kAutoDetect).defaultValue(true);
}

void MIDISwitchedCreator::nameChannels()
{
    // The name array is kept by pointer, so it must outlive the module and hold at least as many
    // entries as there are inputs.
    for (int32_t k = 0; k < inputs; ++k)
        nameInput(k, inputNames[k]);
}

void MIDISwitchedCreator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    updateAutoDetect(id, resets);
}

// --- MIDICCCreator ---

MIDICCCreator::MIDICCCreator() : MIDICreatorBase(1)
{
    setTypeName("CC Creator");
    setName("CC Creator");
    addAudioInputs(3);
    addToggle(ParameterFourteenBit, "14bit CCs Mode");
    addToggle(ParameterAutoDetect, kAutoDetect).defaultValue(true);
}

void MIDICCCreator::nameChannels()
{
    nameInput(InputController, "CC Number [0,127]");
    nameInput(InputValue, "CC Normalized Value [0,1]");
    nameInput(InputTrigger, "Trigger");
}

void MIDICCCreator::resetTables()
{
    std::fill(std::begin(lastSent), std::end(lastSent), 0);
}

void MIDICCCreator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool mode = readsSwitch(id, ParameterFourteenBit);
    const bool detect = readsSwitch(id, ParameterAutoDetect);
    if (mode)
        fourteenBitMode.store(getParameterSwitch(ParameterFourteenBit), std::memory_order_relaxed);
    if (detect)
        autoDetect.store(getParameterSwitch(ParameterAutoDetect), std::memory_order_relaxed);
    // Both modes share lastSent but store different scales in it, 0 to 127 or 0 to 16383. After a
    // mode change the old entries would compare wrongly, so the table is cleared.
    if (mode || detect)
        requestReset();
}

void MIDICCCreator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // Comes before the mode is loaded, so a block that clears the table for a mode change also
    // runs in the new mode.
    if (takeReset())
        resetTables();
    if (fourteenBitMode.load(std::memory_order_relaxed))
        processFourteenBit(frames);
    else
        processSevenBit();
}

// Each controller has its own remembered value. Moving the number input from 7 to 10 with a steady
// value still sends a message if controller 10 last had a different one. Entries start at 0, so
// auto-detect does not announce an initial 0.
void MIDICCCreator::processSevenBit()
{
    const float* controller = getSampleIn(InputController);
    const float* value = getSampleIn(InputValue);
    createPerFrame(
        getSampleIn(InputTrigger), eventLimit,
        [&](uint32_t i)
        { return std::pair<uint8_t, uint8_t>(numberOf(controller[i]), dataByteOf(value[i])); },
        [this](std::pair<uint8_t, uint8_t> v) { return v.second != lastSent[v.first]; },
        [this](std::pair<uint8_t, uint8_t> v)
        {
            lastSent[v.first] = v.second;
            return makeMIDIEvent(MIDIStatus::ControlChange, v.first, v.second, 0);
        });
}

void MIDICCCreator::processFourteenBit(uint32_t frames)
{
    const float* controller = getSampleIn(InputController);
    const float* value = getSampleIn(InputValue);
    const float* trigger = getSampleIn(InputTrigger);
    const bool detect = autoDetect.load(std::memory_order_relaxed);
    MIDIEventBuffer& out = getMIDIOut(0);
    int32_t count = 0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Only controllers 0 to 31 have a partner 32 higher for the low half. Other numbers are
        // skipped even on a trigger, not limited into range.
        const int32_t c = truncateSample(controller[i]);
        if (c < 0 || c > 31)
            continue;
        // Adding 0.5 rounds to the nearest step: 0.5 becomes 8192 and 1.0 becomes 16383. Values
        // that land outside 0 to 16383 make no message.
        const int32_t v = truncateSample(value[i] * 16383.0f + 0.5f);
        if (!(isTriggerTruncatingToOne(trigger[i]) || (detect && v != lastSent[c])) || v < 0 || v > 16383 ||
            count >= eventLimit)
            continue;
        // A pair that starts on the last frame starts one frame earlier.
        const int32_t first = i + 1 == frames ? int32_t(frames) - 2 : int32_t(i);
        // The upper seven bits go first and the lower seven follow one frame later: 8192 is sent
        // as 64, then 0. In a block of 64 frames, a pair found at frame 63 is placed at 62 and 63,
        // so both halves stay in the block.
        appendInOrder(out, makeMIDIEvent(MIDIStatus::ControlChange, uint8_t(c), uint8_t(v / 128), 0), first,
                      int32_t(frames));
        appendInOrder(out, makeMIDIEvent(MIDIStatus::ControlChange, uint8_t(c + 32), uint8_t(v % 128), 0),
                      first + 1, int32_t(frames));
        lastSent[c] = v;
        // A pair counts as two messages but is never split: the limit is tested only before it
        // starts.
        count += 2;
    }
}

// --- MIDICCCreatorMulti ---

MIDICCCreatorMulti::MIDICCCreatorMulti() : MIDICreatorBase(4)
{
    setTypeName("CC Creator (Multi)");
    setName("CC Creator (Multi)");
    addAudioInputs(128);
    setEditorKind(EditorKindNone);
}

void MIDICCCreatorMulti::nameChannels()
{
    for (unsigned n = 0; n < 128; ++n)
    {
        char name[48];
        std::snprintf(name, sizeof(name), "CC %3u Normalized Value [0, 1]", n);
        setChannelName(ChannelDirectionInput, int32_t(n), name);
    }
}

void MIDICCCreatorMulti::resetTables()
{
    std::fill(std::begin(lastSent), std::end(lastSent), 0);
}

// Inputs are scanned one after another, each over the whole block, and share one limit. When it
// runs out, lower controllers have been served first; changes on higher ones stay pending because
// their lastSent entries are untouched.
void MIDICCCreatorMulti::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    MIDIEventBuffer& out = getMIDIOut(0);
    int32_t count = 0;
    for (int32_t n = 0; n < 128; ++n)
    {
        // A skipped input keeps its remembered value, so reconnecting it with the same value sends
        // nothing.
        if (!isChannelConnected(ChannelDirectionInput, n))
            continue;
        const float* value = getSampleIn(n);
        for (uint32_t i = 0; i < frames; ++i)
        {
            const uint8_t b = dataByteOf(value[i]);
            if (b != lastSent[n] && count < eventLimit)
            {
                out.push_back(makeMIDIEvent(MIDIStatus::ControlChange, uint8_t(n), b, int32_t(i)));
                lastSent[n] = b;
                ++count;
            }
        }
    }
    // Messages were appended controller by controller, so their frames jump back at each new
    // input. Sorting restores frame order for the port.
    if (count > 0)
        midievents::sortByFrame(out);
}

// --- MIDIAftertouchCreator ---

MIDIAftertouchCreator::MIDIAftertouchCreator()
    : MIDISwitchedCreator(1, "Aftertouch Creator", inputNamesOfAftertouchCreator, 3, true)
{
}

void MIDIAftertouchCreator::resetTables()
{
    std::fill(std::begin(lastSent), std::end(lastSent), 0);
}

void MIDIAftertouchCreator::process()
{
    // Clearing sets each note's entry to 0, so a held non-zero pressure is sent again under
    // auto-detect, while a zero one is not.
    if (takeReset())
        resetTables();
    const float* note = getSampleIn(InputNote);
    const float* value = getSampleIn(InputValue);
    createPerFrame(
        getSampleIn(InputTrigger), eventLimit,
        [&](uint32_t i) { return std::pair<uint8_t, uint8_t>(numberOf(note[i]), dataByteOf(value[i])); },
        [this](std::pair<uint8_t, uint8_t> v) { return v.second != lastSent[v.first]; },
        [this](std::pair<uint8_t, uint8_t> v)
        {
            lastSent[v.first] = v.second;
            return makeMIDIEvent(MIDIStatus::PolyPressure, v.first, v.second, 0);
        });
}

// --- MIDIChannelPressureCreator ---

MIDIChannelPressureCreator::MIDIChannelPressureCreator()
    : MIDISwitchedCreator(1, "Channel Pressure Creator", inputNamesOfChannelPressureCreator, 2, true)
{
}

void MIDIChannelPressureCreator::process()
{
    // One value is enough here, since channel pressure has no note number to tell messages apart.
    if (takeReset())
        lastSent = 0;
    const float* value = getSampleIn(InputValue);
    createPerFrame(
        getSampleIn(InputTrigger), eventLimit, [&](uint32_t i) { return dataByteOf(value[i]); },
        [this](uint8_t b) { return b != lastSent; },
        [this](uint8_t b)
        {
            lastSent = b;
            return makeMIDIEvent(MIDIStatus::ChannelPressure, b, 0, 0);
        });
}

// --- MIDIPitchbendCreator ---

MIDIPitchbendCreator::MIDIPitchbendCreator()
    : MIDISwitchedCreator(1, "Pitchbend Creator", inputNamesOfPitchbendCreator, 2, false)
{
}

// The input is scaled around the centre 8192: -1 gives 0, 0 gives 8192, 0.5 gives 12288, and 1
// would give 16384 and is limited to 16383. The sum is done in 64 bits so a huge sample cannot
// overflow before the clamp. lastSent starts at -1, which no result equals, so auto-detect sends
// even an initial centre position.
void MIDIPitchbendCreator::process()
{
    const float* value = getSampleIn(InputValue);
    // One message more than the other creators.
    createPerFrame(
        getSampleIn(InputTrigger), eventLimit + 1,
        [&](uint32_t i)
        { return int32_t(clampTo<int64_t>(int64_t(truncateSample(value[i] * 8192.0f)) + 8192, 0, 16383)); },
        [this](int32_t v) { return v != lastSent; },
        [this](int32_t v)
        {
            lastSent = v;
            // Pitch bend carries its low seven bits first, the reverse of the 14-bit controller
            // pair: 12288 goes out as 0, then 96.
            return makeMIDIEvent(MIDIStatus::PitchBend, uint8_t(v % 128), uint8_t(v / 128), 0);
        });
}

// --- MIDIProgramChangeCreator ---

MIDIProgramChangeCreator::MIDIProgramChangeCreator()
    : MIDISwitchedCreator(0, "Program Change Creator", inputNamesOfProgramChangeCreator, 2, true)
{
}

size_t MIDIProgramChangeCreator::outputRoom() const
{
    // No limit: a message on every frame.
    return getDSPInfo() ? getDSPInfo()->blockSize : 0;
}

void MIDIProgramChangeCreator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // -1 matches no program number, so after a reset auto-detect sends the current program again,
    // program 0 included.
    if (takeReset())
        lastSent = -1;
    const float* program = getSampleIn(InputProgram);
    // At most one message is made per frame, so a bound equal to the frame count never holds one
    // back.
    createPerFrame(
        getSampleIn(InputTrigger), int32_t(frames), [&](uint32_t i) { return numberOf(program[i]); },
        [this](uint8_t p) { return p != lastSent; },
        [this](uint8_t p)
        {
            lastSent = p;
            return makeMIDIEvent(MIDIStatus::ProgramChange, p, 0, 0);
        });
}

// --- MIDIMessageCreator ---

MIDIMessageCreator::MIDIMessageCreator()
    : MIDISwitchedCreator(1, "Message Creator", inputNamesOfMessageCreator, 4, false)
{
}

// Runs its own loop because its remembered bytes follow the input on every frame, where
// createPerFrame updates them only on sending.
void MIDIMessageCreator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* status = getSampleIn(InputStatus);
    const float* data1 = getSampleIn(InputData1);
    const float* data2 = getSampleIn(InputData2);
    const float* trigger = getSampleIn(InputTrigger);
    const bool detect = autoDetect.load(std::memory_order_relaxed);
    MIDIEventBuffer& out = getMIDIOut(0);
    int32_t count = 0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const uint8_t bytes[3] = {uint8_t(clampTo<int32_t>(truncateSample(status[i]), 0, 255)),
                                  numberOf(data1[i]), numberOf(data2[i])};
        // One differing byte is enough, and all three are then sent together.
        const bool changed = bytes[0] != lastBytes[0] || bytes[1] != lastBytes[1] || bytes[2] != lastBytes[2];
        if ((isTriggerTruncatingToOne(trigger[i]) || (detect && changed)) && count < eventLimit)
        {
            appendInOrder(out, makeMIDIEvent(bytes[0], bytes[1], bytes[2], 0), int32_t(i), int32_t(frames));
            ++count;
        }
        // Stored whether or not a message was made, so a change means a difference from the
        // previous frame. One that arrives beyond the limit, or while auto-detect is off, is not
        // sent later.
        std::copy(std::begin(bytes), std::end(bytes), std::begin(lastBytes));
    }
}

} // namespace zentor
