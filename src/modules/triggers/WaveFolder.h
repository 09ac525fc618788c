#pragma once
// Reflects a signal back into [minimum, maximum], the thresholds read from
// two inputs sample by sample. The block path folds up to eight times (the
// eighth pass pins what is still outside to the threshold on its side),
// gives 0 when both thresholds are 0 and, with "Rescale output" on, scales
// each side by its own threshold onto -1..1. The value path folds once at
// each threshold and does nothing else.
//
// Threads: a parameter update (any thread) writes the rescale flag, the processing thread
// reads it once per block.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class WaveFolder : public Trunel
{
public:
    enum Parameters
    {
        ParameterRescale = 0
    };
    enum Inputs
    {
        InputSignal = 0,
        InputMinimum = 1,
        InputMaximum = 2
    };

    WaveFolder();

    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;

private:
    std::atomic<bool> rescale{true};
};

} // namespace zentor
