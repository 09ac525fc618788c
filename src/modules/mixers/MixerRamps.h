#pragma once
// What the mixing modules share: the length of their click-free gain ramps,
// the hand-over of new target gains from the thread that set a parameter to
// the processing thread, the five-speaker panning law, and the display text
// of a left-right angle.
//
// A parameter change only publishes its targets (atomic words and a change
// count, written on the parameter's thread); the processing thread takes
// them at the start of a block and prepares the ramp itself, so a ramp's
// steps and countdown always belong to one change.

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

namespace zentor
{

// ceil(sample rate x 256 / 44100): 256 at 44100 Hz, 279 at 48000 Hz.
inline int32_t gainRampLength(double sampleRate)
{
    return int32_t(std::ceil(sampleRate * 0.005804988662131519));
}

// An angle from 0 (left) to pi/2 (right) as a fader or pan shows it: the
// three named places, else -1..1.
inline std::string leftRightAngleText(double angle)
{
    const double quarterPi = std::atan(1.0);
    const double halfPi = 2.0 * quarterPi;
    if (angle == 0.0)
        return translate("Left Signal");
    if (angle == quarterPi)
        return translate("Both Signals");
    if (angle == halfPi)
        return translate("Right Signal");
    return doubleToString((angle / halfPi - 0.5) * 2.0);
}

template <int Count> class TargetHandOver
{
public:
    // The thread that set the parameter.
    void publish(const double* values)
    {
        for (int k = 0; k < Count; ++k)
            targets[k].store(values[k], std::memory_order_relaxed);
        changes.fetch_add(1, std::memory_order_release);
    }
    // Processing thread: true once for each change seen, the targets copied out.
    bool take(double* out)
    {
        const uint32_t now = changes.load(std::memory_order_acquire);
        if (now == seen)
            return false;
        seen = now;
        for (int k = 0; k < Count; ++k)
            out[k] = targets[k].load(std::memory_order_relaxed);
        return true;
    }

private:
    std::atomic<double> targets[Count] = {};
    std::atomic<uint32_t> changes{0};
    uint32_t seen = 0;
};

// Linear ramps of Count gains; the processing thread's.
template <int Count> struct GainRamp
{
    double current[Count] = {};
    double target[Count] = {};
    double step[Count] = {};
    int32_t length = 256;
    int32_t countdown = 0;
    bool pending = false;

    // From the current gains to the targets over the ramp length.
    void begin(const double* targets)
    {
        for (int k = 0; k < Count; ++k)
        {
            target[k] = targets[k];
            step[k] = (target[k] - current[k]) / length;
        }
        countdown = length;
        pending = true;
    }
    // The frames of this block still in the ramp (the countdown taken off).
    uint32_t takeFrames(uint32_t frames)
    {
        const uint32_t m = countdown > 0 ? std::min(uint32_t(countdown), frames) : 0;
        countdown -= int32_t(m);
        return m;
    }
    void settle()
    {
        for (int k = 0; k < Count; ++k)
        {
            current[k] = target[k];
            step[k] = 0.0;
        }
        pending = false;
        countdown = 0;
    }
    // A new ramp length; a ramp in progress ends at the next block.
    void setLength(int32_t samples)
    {
        length = samples > 0 ? samples : 1;
        countdown = 0;
    }
};

// The continuous fourth-order law for five loudspeakers at angle b (radians,
// positive to the left, 0 the front centre), in the order Ls, Lf, C, Rf, Rs.
void fiveSpeakerGains(double b, float gains[5]);

} // namespace zentor
