#pragma once
// A followed transport as twelve audio signals: playing, tempo, time
// signature, samples per quarter note, position, last bar start, a trigger
// on the sample where the next bar starts, looping, the loop ends and the
// sample position. Without a source each output holds its resting value.
//
// Threads: process runs on the processing thread; the default samples per
// quarter note is set on the GUI thread when the DSP settings change.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class SyncExtractor : public Trunel
{
public:
    enum Outputs
    {
        OutputPlaying = 0,
        OutputBPM = 1,
        OutputNumerator = 2,
        OutputDenominator = 3,
        OutputSamplesPerQuarterNote = 4,
        OutputPosition = 5,
        OutputLastBarStart = 6,
        OutputBarTrigger = 7,
        OutputLooping = 8,
        OutputCycleStart = 9,
        OutputCycleEnd = 10,
        OutputSamplePosition = 11,
        OutputCount = 12
    };

    SyncExtractor();

    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void initialize() override;

private:
    std::atomic<double> defaultSamplesPerQuarterNote{0.0};
    // Processing thread: the sample the last block's bar trigger went on.
    uint32_t lastTrigger = UINT32_MAX;
};

} // namespace zentor
