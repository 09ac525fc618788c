#pragma once
// Applies an input value to an accumulator on every sample with one of four
// operations (+=, -=, *=, /=), in double precision. A trigger of exactly 1.0
// resets it to the start value before the operation of that sample; with
// looping on, the result is wrapped into [lower, higher) and every wrap is
// reported on the second output. The accumulator starts from the start
// value at the first sample the module ever processes.
//
// Threads: the operation and the loop flag are mirrored into atomic words by
// the update of any thread; the accumulator belongs to the processing thread.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

// Brings the accumulator into [lo, hi) by a whole number of widths hi - lo
// (lo the smaller bound), the result in single precision; true when it
// moved. Equal bounds give lo without a wrap. Small distances take the
// repeated single-precision steps one width at a time; larger ones, where
// such a step may no longer change the value, a floating remainder. A NaN
// bound makes both bounds the other one. An infinite bound, or an
// accumulator that is not finite, gives lo (NaN for two NaN bounds) with a
// wrap: no whole number of widths reaches the range.
bool wrapAccumulator(double& accumulator, double a, double b);

class Accum : public Trunel
{
public:
    enum Parameters
    {
        ParameterAccumulationType = 0,
        ParameterLoop = 1
    };

    enum Operation
    {
        AddTo = 0,
        SubtractFrom = 1,
        MultiplyBy = 2,
        DivideBy = 3,
        OperationCount = 4
    };

    Accum();

    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;

private:
    // One sample: reset, operation, wrap; returns the wrap output.
    float step(int32_t operation, bool loop, float v, float s, float r, float a, float b);

    std::atomic<int32_t> operation{AddTo};
    std::atomic<bool> loop{false};
    double accumulator = 0.0;
    bool firstRun = true;
};

} // namespace zentor
