/*
 * Measures each block into a set of atomics and hands them to a reader through the newReading
 * flag, which update raises last and takeReading lowers first.
 */
#include "foundation/PeakMeterState.h"

#include <cmath>
#include <limits>

namespace zentor
{

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

void PeakMeterState::update(const float* samples, int frameCount, double sampleRate, double blockSeconds)
{
    // Scaled by the block length, so the speed of the fall does not depend on it: at 48000 Hz, 480
    // frames keep 0.933 and 4800 keep 0.5.
    const double decay = std::pow(0.5, frameCount / (0.1 * sampleRate));

    float peak = 0.0f;
    float peakSample = 0.0f;
    for (int i = 0; i < frameCount; ++i)
    {
        const float magnitude = std::fabs(samples[i]);
        if (magnitude > peak)
        {
            peak = magnitude;
            peakSample = samples[i];
        }
    }
    lastPeak.store(peakSample, relaxed);

    if (peak > 1.0001f)
        clip.store(true, relaxed);
    // An infinite peak would not decay, as infinity times the decay factor stays infinite.
    peak = std::fmin(peak, std::numeric_limits<float>::max());

    float decaying = decayingPeak.load(relaxed);
    decaying = peak > decaying ? peak : static_cast<float>(decaying * decay);
    decayingPeak.store(decaying, relaxed);
    if (decaying > displayMaximum.load(relaxed))
        displayMaximum.store(decaying, relaxed);

    double hold = holdTime.load(relaxed);
    if (peak > heldPeak.load(relaxed))
    {
        heldPeak.store(peak, relaxed);
        hold = 0.0;
    }
    hold += blockSeconds;
    holdTime.store(hold, relaxed);
    if (hold >= 1.0)
        heldPeak.store(0.0f, relaxed);

    newReading.store(true, std::memory_order_release);
}

bool PeakMeterState::takeReading(bool* clipped, float* maximum, float* held, float* lastPeakSample)
{
    // Cleared before the fields are read, so a block finishing meanwhile raises the flag again and
    // is picked up next time.
    if (!newReading.exchange(false, std::memory_order_acquire))
        return false;
    *clipped = clip.exchange(false, relaxed);
    *maximum = displayMaximum.exchange(0.0f, relaxed);
    *held = heldPeak.load(relaxed);
    *lastPeakSample = lastPeak.load(relaxed);
    return true;
}

} // namespace zentor
