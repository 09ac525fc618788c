/*
 * Drives an ArpeggiatorEngine with incoming notes and turns the events it queues into MIDI output.
 * Parameter changes wait in values and the bit mask changed until the next block applies them to
 * the engine. processBlock then splits by variant: the timed ones cut the block at each event and
 * advance the engine between the cuts, while the trigger one walks the block sample by sample and
 * steps on demand. Engine events leave through drain or, in a steady run, straight through Output,
 * and both end in append, which guards the output's room.
 */
#include "modules/sequencers/TrunelArpeggiator.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/TimePosition.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/sequencers/SequencerShared.h"

#include <cmath>

namespace zentor
{

namespace
{

// The slots that are stored and applied, in the order in which changes pending together reach the
// engine. A slot missing here does neither. Each number is also a bit in changed and an index into
// values, so it must stay below kParameterSlots and clear of bit 31, kDSPChanged.
constexpr int32_t kOrder[] = {
    TrunelArpeggiator::ParameterArpMode,     TrunelArpeggiator::ParameterPlayMode,
    TrunelArpeggiator::ParameterDuration,    TrunelArpeggiator::ParameterOctaveRange,
    TrunelArpeggiator::ParameterVelocity,    TrunelArpeggiator::ParameterOneNoteRepeat,
    TrunelArpeggiator::ParameterGateRatio,   TrunelArpeggiator::ParameterProportionalDivision,
    TrunelArpeggiator::ParameterSwing,       TrunelArpeggiator::ParameterNoteOffOutput,
    TrunelArpeggiator::ParameterNoteOffInput};

} // namespace

// A number outside 0 to 2 becomes variant 0, which keeps the index into typeNames in bounds.
TrunelArpeggiator::TrunelArpeggiator(int variantNumber)
    : variant(uint8_t(variantNumber < 0 || variantNumber > 2 ? 0 : variantNumber))
{
    mirrorFollowing(&follows);
    for (auto& value : values)
        value.store(0.0, std::memory_order_relaxed);
    static const char* const typeNames[] = {"Arpeggiator", "Arpeggiator (Basic)", "Arpeggiator (Trigger)"};
    setTypeName(typeNames[variant]);
    setName(typeNames[variant]);
    addMIDIInputs(1);
    addMIDIOutputs(1);
    // A single cable's events are read where its source left them.
    setReadsMIDIInPlace(true);
    // Variant 1 reads its duration from this input, variant 2 its triggers.
    if (variant != 0)
        addAudioInputs(1);
    // The trigger variant steps on its input alone, so it has no tempo to follow.
    if (variant != 2)
        setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);

    addChoice(ParameterArpMode, "Arp Mode",
              {"Up", "Down", "Up and Down Exclusive", "Up and Down Inclusive", "Down and Up Exclusive",
               "Down and Up Inclusive", "As Played", "Random Exclusive", "Random Inclusive"});
    addChoice(ParameterPlayMode, "Arp Play Mode", {"Looped", "One Shot", "One Shot and Sustain Last"});
    // The order of these labels must match the table in durationOfChoice, which is indexed by the
    // choice. The default, 2, is "1/16".
    if (variant == 0)
        addChoice(ParameterDuration, "Duration",
                  {"1/4", "1/8", "1/16", "1/32", "1/48", "1/64", "1/96", "1/1", "1/2", "1/3", "1/6", "1/12",
                   "1/24"})
            .defaultValue(2);
    addChoice(ParameterOctaveRange, "Octave Range", {"1 octave", "2 octaves", "3 octaves"});
    addChoice(ParameterVelocity, "Velocity", {"As Played", "Use First", "Normalized"});
    if (variant != 2)
        addNumber(ParameterGateRatio, "Gate Ratio")
            .range(0.001, 0.999)
            .step(0.01)
            .decimals(8)
            .defaultValue(0.1);
    addToggle(ParameterOneNoteRepeat, "One Note Repeat").defaultValue(true);
    if (variant != 2)
    {
        addToggle(ParameterProportionalDivision, "Proportional Division");
        addNumber(ParameterSwing, "Swing").range(0.0, 1.0).step(0.01).decimals(8);
    }
    if (variant == 2)
    {
        addToggle(ParameterNoteOffOutput, "Note off output does not count as next event");
        addToggle(ParameterNoteOffInput, "Note off input generates a next event").defaultValue(true);
    }
}

double TrunelArpeggiator::durationOfChoice(int index)
{
    // A quarter note counts as 1.0, so index 2, "1/16", gives 0.25 and index 9, "1/3", gives 4/3.
    // An index outside the 13 entries falls back to one beat.
    static const double beats[] = {1.0, 0.5, 0.25,    0.125,     1.0 / 12.0, 0.0625,   1.0 / 24.0,
                                   4.0, 2.0, 4.0 / 3, 2.0 / 3.0, 1.0 / 3.0,  1.0 / 6.0};
    return index >= 0 && index < 13 ? beats[index] : 1.0;
}

void TrunelArpeggiator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    uint32_t bits = 0;
    for (int32_t slot : kOrder)
        bits |= storeSlotValue(*this, id, slot, values);
    // The bits are published after the values, with release order, so a block that sees a bit
    // through the acquire exchange in applyChanged also sees the value stored for it.
    if (bits)
        changed.fetch_or(bits, std::memory_order_release);
}

void TrunelArpeggiator::initialize()
{
    const DSPInfo* dsp = getDSPInfo();
    arpeggiator.setBlockSize(dsp->blockSize);
    arpeggiator.setSampleRate(dsp->sampleRate);
    arpeggiator.setEnabled(true);
    // This variant has no division or swing parameter and leaves processBlock before followSource,
    // so the engine gets fixed settings here.
    if (variant == 2)
    {
        arpeggiator.setTempo(120.0);
        arpeggiator.setProportionalDivision(false);
        arpeggiator.setSwing(0.0);
    }
    // The same limit that append checks against, reserved before any block runs.
    getMIDIIn(0).reserve(kOutputRoom);
    getMIDIOut(0).reserve(kOutputRoom);
}

void TrunelArpeggiator::postDSPInfoChanged()
{
    // Just marks the change: the engine is touched by applyChanged in the next block, on the
    // processing thread.
    changed.fetch_or(kDSPChanged, std::memory_order_release);
}

void TrunelArpeggiator::nameChannels()
{
    if (variant == 1)
        nameInput(0, "Duration in PPQ, ]0.0, ...]");
    else if (variant == 2)
        nameInput(0, "Trigger for next event");
}

inline void TrunelArpeggiator::applyChanges()
{
    // A plain load first: most blocks bring no change.
    if (changed.load(std::memory_order_relaxed) != 0)
        applyChanged();
}

void TrunelArpeggiator::applyChanged()
{
    // Takes every pending bit at once. A change that arrives after the exchange sets its bit anew
    // and is applied one block later.
    const uint32_t bits = changed.exchange(0, std::memory_order_acquire);
    if (bits & kDSPChanged)
    {
        const DSPInfo* dsp = getDSPInfo();
        arpeggiator.setBlockSize(dsp->blockSize);
        arpeggiator.setSampleRate(dsp->sampleRate);
    }
    for (int32_t slot : kOrder)
    {
        if (!(bits & (1u << slot)))
            continue;
        const double value = values[slot].load(std::memory_order_relaxed);
        // Choices arrive as doubles. Rounding turns 1.9999 into 2, where a plain cast would give
        // 1.
        const int32_t index = int32_t(std::lround(value));
        switch (slot)
        {
        case ParameterArpMode:
            arpeggiator.setMode(index);
            break;
        case ParameterPlayMode:
            arpeggiator.setPlayMode(index);
            break;
        case ParameterDuration:
            arpeggiator.setDuration(durationOfChoice(index));
            break;
        case ParameterOctaveRange:
            arpeggiator.setOctaveRange(index);
            break;
        case ParameterVelocity:
            arpeggiator.setVelocityMode(index);
            break;
        case ParameterGateRatio:
            arpeggiator.setGateRatio(value);
            break;
        case ParameterOneNoteRepeat:
            arpeggiator.setOneNoteRepeat(value > 0.5);
            break;
        case ParameterProportionalDivision:
            arpeggiator.setProportionalDivision(value > 0.5);
            break;
        case ParameterSwing:
            arpeggiator.setSwing(value);
            break;
        case ParameterNoteOffOutput:
            noteOffOutput = value > 0.5;
            break;
        case ParameterNoteOffInput:
            noteOffInput = value > 0.5;
            break;
        default:
            break;
        }
    }
}

inline void TrunelArpeggiator::followSource()
{
    // The listener's line only while following.
    const bool followsNow = follows.load(std::memory_order_acquire);
    // A null position while following leaves the tempo as it is. The first call after following
    // ends puts the engine back to 120 bpm.
    tempo.update(followsNow, followsNow ? getPosition() : nullptr, arpeggiator);
}

// An event for which roomForOne finds no room is dropped.
void TrunelArpeggiator::append(const MIDIEvent& event)
{
    MIDIEventBuffer& out = getMIDIOut(0);
    if (roomForOne(out, kOutputRoom, droppedOutput))
        out.push_back(event);
}

// The counterpart of drain with a negative frame: each event keeps the frame the engine gave it.
// It leaves lastOutputNote alone, which only the trigger variant reads.
void TrunelArpeggiator::Output::take(int32_t status, int32_t note, float velocity, int32_t frame,
                                     int32_t channel)
{
    // Rounds to the nearest MIDI value: a velocity of 0.5 gives 63.5 + 0.5, so 64.
    const uint8_t data2 = uint8_t(int32_t(velocity * 127.0f + 0.5f));
    module.append(makeMIDIEvent(uint8_t(status | channel), uint8_t(note), data2, frame));
}

// Empties the engine's queue into the output. A negative atFrame keeps each event's own frame.
// Otherwise all of them are placed at atFrame, and lastOutputNote follows them: the note number
// while one sounds, -1 after a release.
void TrunelArpeggiator::drain(int32_t atFrame, bool repeatOnNoteOff)
{
    if (arpeggiator.queuedEventCount() == 0)
        return;
    int32_t status = 0;
    int32_t note = 0;
    float velocity = 0.0f;
    int32_t frame = 0;
    int32_t channel = 0;
    while (arpeggiator.popEvent(status, note, velocity, frame, channel))
    {
        const uint8_t data2 = uint8_t(int32_t(velocity * 127.0f + 0.5f));
        append(makeMIDIEvent(uint8_t(status | channel), uint8_t(note), data2, atFrame < 0 ? frame : atFrame));
        if (atFrame < 0)
            continue;
        lastOutputNote = velocity > 0.0f ? note : -1;
        // With noteOffOutput set, a release does not use up the trigger, so the engine steps once
        // more. The nested call gets false, which limits this to one extra step, and it also
        // empties whatever was still queued, so there is nothing left to do after it.
        if (repeatOnNoteOff && noteOffOutput && velocity <= 0.0f)
        {
            arpeggiator.triggerStep(uint32_t(atFrame));
            drain(atFrame, false);
            return;
        }
    }
}

void TrunelArpeggiator::triggerAndDrain(uint32_t frame)
{
    arpeggiator.triggerStep(frame);
    drain(int32_t(frame), true);
}

void TrunelArpeggiator::processBlock()
{
    applyChanges();
    if (variant == 2)
    {
        processTriggered();
        return;
    }
    // The engine's copy of the block size, on the line read first.
    const uint32_t frames = arpeggiator.getBlockSize();
    const float* durationIn = variant == 1 ? getSampleIn(0) : nullptr;
    // Zero, a negative number or NaN fails the comparison and becomes one beat. The input is read
    // at frame 0 and again at each event in processTimed, not at every sample.
    if (durationIn)
        arpeggiator.setDuration(durationIn[0] > 0.0f ? durationIn[0] : 1.0);
    followSource();
    // Here too most blocks (while following a source, say) bring no event
    // and take no step: they only count down, without the call that a
    // block of events or steps takes.
    const MIDIEventBuffer& in = readMIDIIn(0);
    if (in.empty() && arpeggiator.queuedEventCount() == 0 && arpeggiator.onlyCountsDown(frames))
        arpeggiator.countDown(frames, 0);
    else
        processTimed(frames, durationIn, in);
    // Lets process skip processBlock from the next block on. The queue must be empty because
    // stepSteadyBlock writes straight to the output, and its events would overtake any still
    // waiting.
    steady = variant == 0 && !tempo.isFollowing() && arpeggiator.queuedEventCount() == 0 &&
             arpeggiator.steadyRun();
}

void TrunelArpeggiator::stepSteadyBlock()
{
    // Nothing is queued in a steady run.
    Output output(*this);
    arpeggiator.advanceStepsInto(arpeggiator.getBlockSize(), 0, output);
    // The step may have ended the run or queued something. If so, the next block goes through
    // processBlock again.
    steady = arpeggiator.queuedEventCount() == 0 && arpeggiator.steadyRun();
}

// Brings the engine up to each event's frame before handling the event, so steps due earlier still
// play the notes held until then. With 64 frames and events at 10 and 40, the engine advances by
// 10, 30 and 24 frames.
void TrunelArpeggiator::processTimed(uint32_t frames, const float* durationIn, const MIDIEventBuffer& in)
{
    uint32_t at = 0;
    for (const MIDIEvent& event : in)
    {
        // An event at or past the end lands on frames itself, one past the last sample. It is
        // handled after the whole block has been advanced and must not index durationIn.
        const uint32_t f = uint32_t(std::max<int32_t>(0, std::min<int32_t>(event.frame, int32_t(frames))));
        if (durationIn && f < frames)
            arpeggiator.setDuration(durationIn[f] > 0.0f ? durationIn[f] : 1.0);
        if (f > at)
            arpeggiator.advance(f - at, at);
        // Earlier steps go out before this event can be appended, which keeps the output in time
        // order.
        drain(-1, false);
        const int kind = statusKind(event);
        if (isNoteRelease(event))
            arpeggiator.noteOff(event.data1, int32_t(f), event.channel());
        else if (kind == MIDIStatus::NoteOn)
            arpeggiator.noteOn(event.data1, event.data2 / 127.0f, event.channel());
        else
        {
            // Controllers 120 and 123 are MIDI's All Sound Off and All Notes Off. Whatever the
            // engine queues for them goes out ahead of the message.
            if (kind == MIDIStatus::ControlChange && (event.data1 == 120 || event.data1 == 123))
            {
                arpeggiator.allNotesOff();
                drain(-1, false);
            }
            append(event);
        }
        // An event with an earlier frame than the one before it does not move the position back,
        // so no stretch is played twice.
        at = std::max(at, f);
    }
    if (frames > at)
        arpeggiator.advance(frames - at, at);
    drain(-1, false);
}

void TrunelArpeggiator::processTriggered()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* trigger = getSampleIn(0);
    const MIDIEventBuffer& in = readMIDIIn(0);
    size_t next = 0;
    const auto handle = [&](const MIDIEvent& event)
    {
        // The last frame is the upper limit here, not frames as in processTimed, because a step
        // may be placed at f and must fall inside the block.
        const uint32_t f =
            uint32_t(std::max<int32_t>(0, std::min<int32_t>(event.frame, int32_t(frames) - 1)));
        const int kind = statusKind(event);
        if (isNoteRelease(event))
        {
            arpeggiator.noteOff(event.data1, int32_t(f), event.channel());
            const int32_t range = arpeggiator.getOctaveRange();
            const int32_t note = event.data1;
            // Whether the released key is the note last sent, as played or moved up by octaves.
            // Range 0 stands for one octave and 2 for three: with range 2, releasing 60 matches
            // 60, 72 and 84.
            const bool sounding = lastOutputNote >= 0 &&
                                  (lastOutputNote == note || (range >= 1 && lastOutputNote == note + 12) ||
                                   (range == 2 && lastOutputNote == note + 24));
            if (noteOffInput && sounding)
                triggerAndDrain(f);
        }
        else if (kind == MIDIStatus::NoteOn)
            arpeggiator.noteOn(event.data1, event.data2 / 127.0f, event.channel());
        else if (kind == MIDIStatus::ControlChange && (event.data1 == 120 || event.data1 == 123))
        {
            // The message goes out first, and the step taken after it puts its events at the same
            // frame.
            arpeggiator.allNotesOff();
            append(event);
            triggerAndDrain(f);
        }
        else
            append(event);
    };
    for (uint32_t n = 0; n < frames; ++n)
    {
        // Events due at this sample come before its trigger, so a note arriving together with a
        // trigger is already held when the step is taken.
        while (next < in.size() && in[next].frame <= int32_t(n))
            handle(in[next++]);
        if (isTriggerExactlyOne(trigger[n]))
            triggerAndDrain(n);
    }
    // What remains has a frame at or past the block's end, or stands behind such an event, and
    // still has to reach the engine in this block.
    while (next < in.size())
        handle(in[next++]);
}

} // namespace zentor
