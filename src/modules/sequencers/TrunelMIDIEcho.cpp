/*
 * Feeds incoming notes to an EchoEngine and writes the events it queues to the MIDI output.
 * process picks the cheapest way that fits: count the frames, step without events, or run
 * processBlock, which applies pending changes, sets duration and tempo and lets processEvents cut
 * the block at each event. After every stretch the engine advances, drain empties its queue before
 * the event at the cut is handled. Parameter values cross threads through values and the bit mask
 * changed.
 */
#include "modules/sequencers/TrunelMIDIEcho.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/TimePosition.h"
#include "model/parameters/Parameter.h"
#include "modules/sequencers/SequencerShared.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

TrunelMIDIEcho::TrunelMIDIEcho(bool basicVariant) : basic(basicVariant)
{
    for (auto& value : values)
        value.store(0.0, std::memory_order_relaxed);
    mirrorFollowing(&follows);
    setTypeName("MIDI Echo");
    setName("MIDI Echo");
    addMIDIInputs(1);
    addMIDIOutputs(1);
    // A single cable's events are read where its source left them.
    setReadsMIDIInPlace(true);
    // The basic variant takes its duration from this input and so has no "Duration" choice below.
    if (basic)
        addAudioInputs(1);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
    if (!basic)
        addChoice(ParameterDuration, "Duration",
                  {"1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16", "1/32", "1/48", "1/64", "1/96", "1/1",
                   "1/24"})
            .defaultValue(2);
    addNumber(ParameterSwing, "Swing").range(0.0, 1.0).step(0.01).decimals(8);
    addNumber(ParameterDecay, "Decay").range(0.0, 1.0).step(0.01).decimals(8).defaultValue(0.3);
    addToggle(ParameterMonoMode, "Mono Mode").defaultValue(true);
}

double TrunelMIDIEcho::durationOfChoice(int index)
{
    // Follows the order of the "Duration" labels, which differs from the arpeggiator's: index 2 is
    // "1/4", 1.0 beat, and index 12 is "1/24", 1/6 of a beat. The two must be changed together.
    static const double beats[] = {2.0,   4.0 / 3.0, 1.0,    2.0 / 3.0,  0.5, 1.0 / 3.0, 0.25,
                                   0.125, 1.0 / 12., 0.0625, 1.0 / 24.0, 4.0, 1.0 / 6.0};
    return index >= 0 && index < 13 ? beats[index] : 0.0;
}

void TrunelMIDIEcho::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    uint32_t bits = 0;
    for (int32_t slot = ParameterDuration; slot <= ParameterMonoMode; ++slot)
        bits |= storeSlotValue(*this, id, slot, values);
    // Set after the values are stored. The release here pairs with the acquire in applyChanges, so
    // a bit that is seen brings its value with it.
    if (bits)
        changed.fetch_or(bits, std::memory_order_release);
}

void TrunelMIDIEcho::initialize()
{
    echo.setSampleRate(getDSPInfo()->sampleRate);
    blockSize = uint32_t(getDSPInfo()->blockSize);
    getMIDIIn(0).reserve(kOutputRoom);
    getMIDIOut(0).reserve(kOutputRoom);
}

void TrunelMIDIEcho::postDSPInfoChanged()
{
    // The engine and blockSize are left to applyChanges, so they change on the processing thread
    // between two stretches of work.
    changed.fetch_or(kDSPChanged, std::memory_order_release);
}

void TrunelMIDIEcho::nameChannels()
{
    if (basic)
        nameInput(0, "Duration in PPQ, ]0.0, ...]");
}

void TrunelMIDIEcho::applyChanges()
{
    // Clears all bits in one step, so a change arriving meanwhile is kept for the next block.
    const uint32_t bits = changed.exchange(0, std::memory_order_acquire);
    if (bits & kDSPChanged)
    {
        echo.setSampleRate(getDSPInfo()->sampleRate);
        blockSize = uint32_t(getDSPInfo()->blockSize);
    }
    const auto value = [&](int32_t slot) { return values[slot].load(std::memory_order_relaxed); };
    if (bits & (1u << ParameterDuration))
        echo.setDuration(durationOfChoice(int(std::lround(value(ParameterDuration)))));
    if (bits & (1u << ParameterSwing))
        echo.setSwing(value(ParameterSwing));
    if (bits & (1u << ParameterDecay))
        echo.setDecay(value(ParameterDecay));
    if (bits & (1u << ParameterMonoMode))
        echo.setMonoMode(value(ParameterMonoMode) > 0.5);
}

void TrunelMIDIEcho::append(const MIDIEvent& event)
{
    MIDIEventBuffer& out = getMIDIOut(0);
    if (roomForOne(out, kOutputRoom, droppedOutput))
        out.push_back(event);
}

// Moves the engine's queue to the output. A negative limitFrame keeps the frames as queued.
// Otherwise later ones are pulled back to the limit: with a limit of 40, frame 50 becomes 40 and
// frame 30 stays.
void TrunelMIDIEcho::drain(int32_t limitFrame)
{
    if (echo.queuedEventCount() == 0)
        return;
    MIDIEventBuffer& out = getMIDIOut(0);
    echo.takeOutput(
        [&](const EchoEvent& queued)
        {
            // Leaves the lambda, not drain: this event is dropped and the queue is still emptied.
            if (!roomForOne(out, kOutputRoom, droppedOutput))
                return;
            // Written in place, field by field.
            MIDIEvent& event = out.emplace_back();
            event.status = uint8_t(queued.status | queued.channel);
            event.data1 = uint8_t(queued.note);
            // Status 128 is a note-off and goes out with velocity 0. Other velocities are rounded,
            // so 0.7 gives 88.9 + 0.5, cut to 89.
            event.data2 = queued.status == 128 ? 0 : uint8_t(int32_t(queued.velocity * 127.0f + 0.5f));
            event.frame = limitFrame < 0 ? queued.frame : std::min(queued.frame, limitFrame);
            event.detune = queued.extra;
        });
}

void TrunelMIDIEcho::process()
{
    // Most blocks bring no change, no duration input, no sync source and no
    // event, and nothing steps in them: they only count their frames (the
    // output queue is empty between blocks and stays so). One test for all
    // of it, on the line that holds the engine's first fields.
    const MIDIEventBuffer& in = readMIDIIn(0);
    const uint32_t frames = blockSize;
    // followed is tested beside follows so that the first block after a source goes still reaches
    // processBlock, where the tempo follower returns the engine to 120 bpm.
    if (changed.load(std::memory_order_relaxed) == 0 && !basic && !followed &&
        !follows.load(std::memory_order_acquire) && in.empty())
    {
        if (echo.onlyCounts(frames))
            echo.countBlock(frames);
        else
            stepBlock();
        return;
    }
    processBlock(in);
}

void TrunelMIDIEcho::stepBlock()
{
    // Steps alone: they read their voices at once.
    echo.stepBlock(blockSize);
    drain(-1);
}

void TrunelMIDIEcho::processBlock(const MIDIEventBuffer& in)
{
    if (changed.load(std::memory_order_relaxed) != 0)
        applyChanges();
    // Read after applyChanges, which may just have replaced it.
    const uint32_t frames = blockSize;
    const float* durationIn = basic ? getSampleIn(0) : nullptr;
    // Input that is not above zero counts as one beat. Later samples are read only at events, in
    // processEvents.
    if (durationIn)
        echo.setDuration(durationIn[0] > 0.0f ? durationIn[0] : 1.0);
    // Without a source now or in the last block the follower has nothing to do.
    const bool followsNow = follows.load(std::memory_order_acquire);
    if (followsNow || followed)
    {
        tempo.update(followsNow, followsNow ? getPosition() : nullptr, echo);
        followed = followsNow;
    }
    if (!in.empty())
        processEvents(in, durationIn, frames);
    else if (echo.onlyCounts(frames))
        echo.countBlock(frames);
    else
    {
        // Steps alone: they read their voices at once.
        echo.advance(frames, 0, frames);
        drain(-1);
    }
}

void TrunelMIDIEcho::processEvents(const MIDIEventBuffer& in, const float* durationIn, uint32_t frames)
{
    // The voices' lines are asked for only when the block reaches them.
    echo.prefetchVoices();

    uint32_t at = 0;
    for (const MIDIEvent& event : in)
    {
        // The lower limit is the position already reached, so the unsigned f - at cannot wrap. An
        // event at frame 20 that follows one at 30 is handled at 30.
        const uint32_t f =
            uint32_t(std::max<int32_t>(int32_t(at), std::min<int32_t>(event.frame, int32_t(frames))));
        if (durationIn && f < frames)
            echo.setDuration(durationIn[f] > 0.0f ? durationIn[f] : 1.0);
        echo.advance(f - at, at, frames);
        drain(int32_t(f));
        const int kind = statusKind(event);
        // In MIDI a note-on with velocity 0 means a release, so it goes to the branch below.
        if (kind == MIDIStatus::NoteOn && event.data2 > 0)
            echo.noteOn(event.data1, event.data2 / 127.0f, event.detune, int32_t(f), event.channel());
        else if (kind == MIDIStatus::NoteOff || kind == MIDIStatus::NoteOn)
        {
            // A release that the engine does not take passes through like any other message, so
            // the receiver still gets it.
            if (!echo.noteOff(event.data1, event.detune, int32_t(f), event.channel()))
                append(event);
        }
        else
            append(event);
        at = f;
    }
    // Runs the rest of the block after the last event, which is 0 frames long if that event was
    // clamped to the end.
    echo.advance(frames - at, at, frames);
    drain(-1);
}

} // namespace zentor
