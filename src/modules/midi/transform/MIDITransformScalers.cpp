/*
 * Maps a data byte into a range set by two parameters: controller values and velocities linearly,
 * note numbers at random. The base class packs both bounds into one atomic word when either
 * changes, and each process call unpacks it once through range, so a block works with one
 * consistent pair. The velocity scaler and the shuffler also remember what they did with a
 * note-on, because the later release must be dropped or moved in the same way.
 */
#include "modules/midi/transform/MIDITransformScalers.h"

#include "foundation/MIDIEvent.h"
#include "foundation/Random.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/transform/MIDITransformEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zentor
{

using namespace miditransform;

namespace
{

// The single-precision value of 1/127 the scalers multiply by.
constexpr float kOneOver127 = 0.007874016f;

// A missing parameter reads as 0. The clamp to 0..127 also lets each bound fit its own byte of the
// packed word.
int32_t boundOf(Trunel& module, int32_t id)
{
    int value = 0;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return std::min(std::max(value, 0), 127);
}

// v mapped linearly onto base .. base + span in single precision.
float scaled(int32_t v, float span, int32_t base)
{
    // With v 64, span 80 and base 20 this gives about 60.3; callers do the truncation.
    return float(v) * kOneOver127 * span + float(base);
}

} // namespace

MIDIRangeScalerBase::MIDIRangeScalerBase()
{
    addMIDIInputs(1);
    addMIDIOutputs(1);
}

void MIDIRangeScalerBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // Either id rereads both bounds, since they share a word: 20 and 100 are stored as 20 + 100 *
    // 256 = 25620.
    if (id == BuiltinParameter::ChannelsCreated || id == 0 || id == 1)
        bounds.store(uint32_t(boundOf(*this, 0)) | uint32_t(boundOf(*this, 1)) << 8,
                     std::memory_order_relaxed);
}

MIDIRangeScalerBase::Range MIDIRangeScalerBase::range() const
{
    const uint32_t word = bounds.load(std::memory_order_relaxed);
    const int32_t lowest = int32_t(word & 0xFF), highest = int32_t(word >> 8 & 0xFF);
    // Bounds of 100 and 20 give base 20 and span 80, the same as 20 and 100, so crossed settings
    // still work and the span is never negative.
    return Range{std::min(lowest, highest), std::abs(lowest - highest)};
}

// --- CC value scaler ---

MIDICCValueScaler::MIDICCValueScaler()
{
    setTypeName("CC Value Scaler");
    setName("CC Value Scaler");
    addNumber(0, "Lowest Value").range(0, 127).step(1).decimals(0).defaultValue(0);
    addNumber(1, "Highest Value").range(0, 127).step(1).decimals(0).defaultValue(127);
}

void MIDICCValueScaler::process()
{
    const Range r = range();
    const float span = float(r.span);
    MIDIEventBuffer& out = getMIDIOut(0);
    for (const MIDIEvent& event : getMIDIIn(0))
    {
        MIDIEvent copy = event;
        // The fraction is cut off, so 60.3 becomes 60, and the limit keeps the result a valid data
        // byte.
        if (statusKind(event) == MIDIStatus::ControlChange)
            copy.data2 = uint8_t(std::min(int32_t(scaled(event.data2 & 0x7F, span, r.base)), 127));
        out.push_back(copy);
    }
}

// --- Velocity scaler ---

MIDIVelocityScaler::MIDIVelocityScaler()
{
    setTypeName("Velocity Scaler");
    setName("Velocity Scaler");
    addNumber(0, "Lowest Velocity").range(0, 127).step(1).decimals(0).defaultValue(0);
    addNumber(1, "Highest Velocity").range(0, 127).step(1).decimals(0).defaultValue(127);
    // parameterUpdate handles only the two bounds; the attenuation reaches process through this
    // mirrored atomic.
    addNumber(2, "Master Attenuation").range(0, 2).step(0.01).decimals(3).defaultValue(1).mirror(attenuation);
}

void MIDIVelocityScaler::process()
{
    const Range r = range();
    const float span = float(r.span);
    const double gain = attenuation.load(std::memory_order_relaxed);
    MIDIEventBuffer& out = getMIDIOut(0);
    for (const MIDIEvent& event : getMIDIIn(0))
    {
        const MIDITransformNote key{uint8_t(event.status & 0x0F), uint8_t(event.data1 & 0x7F), event.detune};
        if (isSoundingNoteOn(event))
        {
            const double g = double(scaled(event.data2 & 0x7F, span, r.base)) * gain;
            // Below 1 (a negative or NaN gain too) truncates to nothing.
            if (!(g >= 1.0))
            {
                // Remembers the swallowed note so that its release is swallowed too. When the
                // table is full the note-on is still dropped, but its release will pass.
                dropped.insert(key);
                continue;
            }
            MIDIEvent copy = event;
            // The limit is tested before the cast because a gain of 2 can give up to about 254,
            // which is no valid data byte: 200 becomes 127, while 99.7 is cut to 99.
            copy.data2 = g >= 128.0 ? 127 : uint8_t(g);
            out.push_back(copy);
        }
        else if (isNoteRelease(event))
        {
            // erase succeeds only for a note dropped earlier, and forgets it at the same time.
            // Other releases pass with their own velocity, unscaled.
            if (!dropped.erase(key))
                out.push_back(event);
        }
        else
            out.push_back(event);
    }
}

// --- Note shuffler ---

MIDINoteShuffler::MIDINoteShuffler()
{
    setTypeName("Note Shuffler");
    setName("Note Shuffler");
    addNumber(0, "Lowest Note").range(0, 127).step(1).decimals(0).defaultValue(0);
    addNumber(1, "Highest Note").range(0, 127).step(1).decimals(0).defaultValue(127);
    // kNone lies outside the note range 0..127, so it cannot be mistaken for a chosen note.
    std::memset(chosen, kNone, sizeof(chosen));
}

void MIDINoteShuffler::parameterUpdate(int32_t id, Parameter* parameter)
{
    MIDIRangeScalerBase::parameterUpdate(id, parameter);
    // Room for a release before every note-on of a whole input list.
    if (id == BuiltinParameter::ChannelsCreated)
        getMIDIOut(0).reserve(2 * kPassRoom);
}

void MIDINoteShuffler::process()
{
    const Range r = range();
    const double span = double(r.span);
    MIDIEventBuffer& out = getMIDIOut(0);
    for (const MIDIEvent& event : getMIDIIn(0))
    {
        const int c = event.status & 0x0F, n = event.data1 & 0x7F;
        if (isSoundingNoteOn(event))
        {
            // A second press would overwrite the stored choice, and the first note could then no
            // longer be ended. It is released first, as a note-on with velocity 0 at the same
            // frame.
            if (held[c][n])
            {
                MIDIEvent release = event;
                release.data1 = chosen[c][n];
                release.data2 = 0;
                out.push_back(release);
            }
            // For a range of 60 to 72, a random 0.5 gives 6 + 60 = 66. The product is truncated
            // before the base is added.
            const int32_t note = int32_t(randomDouble01() * span) + r.base;
            chosen[c][n] = uint8_t(note);
            held[c][n] = true;
            MIDIEvent copy = event;
            copy.data1 = uint8_t(note);
            out.push_back(copy);
        }
        else if (isNoteRelease(event))
        {
            MIDIEvent copy = event;
            // The stored choice is used rather than the current range, so moving the bounds while
            // a note is held does not leave it sounding. The choice stays after the release; only
            // held is cleared, so the next press sends no extra release.
            if (chosen[c][n] != kNone)
                copy.data1 = chosen[c][n];
            held[c][n] = false;
            out.push_back(copy);
        }
        else
            out.push_back(event);
    }
}

} // namespace zentor
