#pragma once
// The level-meter record of one audio channel. The processing thread feeds
// it one block at a time (update); the meter window takes a reading on GUI
// idle (takeReading). Every field is a relaxed atomic written and read
// whole, so neither side locks; a reading may mix two consecutive blocks,
// which a meter tolerates.

#include "foundation/MidiActivityFlags.h"

#include <atomic>

namespace zentor
{

class PeakMeterState
{
public:
    // Processing thread: measures one block of frameCount samples.
    //  - the peak m is the largest magnitude, the last peak sample the first
    //    signed sample that has it (0 for an empty block); m above 1.0001
    //    sets the clip flag; m is limited to the largest finite float;
    //  - the decaying peak takes m when larger, else falls with a half-life
    //    of 100 ms; the display maximum follows it upwards;
    //  - a larger m replaces the held peak and restarts its hold time; the
    //    held peak drops to 0 once the hold time reaches 1 second.
    void update(const float* samples, int frameCount, double sampleRate, double blockSeconds);

    // GUI thread: false when no block was measured since the last reading
    // (the outputs are left alone); otherwise hands out the clip flag, the
    // display maximum, the held peak and the last peak sample, clears the
    // clip flag and the display maximum, and returns true.
    bool takeReading(bool* clipped, float* displayMaximum, float* heldPeak, float* lastPeakSample);

    float getDecayingPeak() const { return decayingPeak.load(std::memory_order_relaxed); }
    float getHeldPeak() const { return heldPeak.load(std::memory_order_relaxed); }
    double getHoldTime() const { return holdTime.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> clip{false};
    std::atomic<float> decayingPeak{0.0f};
    std::atomic<float> displayMaximum{0.0f};
    std::atomic<float> heldPeak{0.0f};
    std::atomic<double> holdTime{0.0};
    std::atomic<bool> newReading{false};
    std::atomic<float> lastPeak{0.0f};
};

} // namespace zentor
