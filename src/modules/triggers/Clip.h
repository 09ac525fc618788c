#pragma once
// Limits a signal to [lower, upper]: below lower (or not a number) gives
// lower, above upper gives upper. The block path compares with the bounds
// as floats, the value path with the double bounds. With lower > upper,
// every value at or above lower gives upper.
//
// Threads: a parameter update (any thread) writes the bounds, the processing thread reads
// them once per block or value.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class Clip : public Trunel
{
public:
    enum Parameters
    {
        ParameterLowerBound = 0,
        ParameterHigherBound = 1
    };

    Clip();

    // GUI thread: the panel of the two bounds.
    ContainedGUI* createGUI(wxWindow* window) override;
    // Processing thread.
    void process() override;
    void computeValues() override;

private:
    std::atomic<double> lower{0.0};
    std::atomic<double> upper{0.0};
};

} // namespace zentor
