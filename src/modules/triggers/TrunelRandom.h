#pragma once
// Random values from the shared generator, between -1 and 1 times the
// amplitude input: white noise, or a new value every P = sample rate /
// frequency samples (truncated), held or, with "Interpolate between
// values", approached along a straight line from the previous one.
//
// Block path: a first frequency sample of 0, not a number, or at least the
// sample rate makes the whole block white noise; otherwise a negative
// frequency counts as its absolute value and 0 keeps the current P. Value
// path: the same for one value, except that a negative frequency keeps the
// current P.
//
// Threads: a parameter update (any thread) writes the interpolate flag; the random state
// belongs to the processing thread (stop resets it while processing is
// stopped).

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class TrunelRandom : public Trunel
{
public:
    enum Parameters
    {
        ParameterInterpolate = 0
    };
    enum Inputs
    {
        InputFrequency = 0,
        InputAmplitude = 1
    };

    TrunelRandom();

    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;
    void stop() override;

    // For tests: samples per value.
    uint64_t getSamplesPerValue() const { return samplesPerValue; }

private:
    // One stepped or interpolated sample for frequency e (e > 0 sets P).
    float step(float e, float amplitude, bool interpolate);

    std::atomic<bool> interpolate{false};
    float start = 0.0f;
    float target = 0.0f;
    uint64_t counter = 1;
    uint64_t samplesPerValue = 0;
    float slope = 0.0f;
    float lastFrequency = -1.0f;
};

} // namespace zentor
