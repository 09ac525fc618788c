#pragma once
// "iFFT": rebuilds audio from a magnitude and a frequency stream. Each bin
// keeps a running phase advanced by the bin's frequency over one hop; the
// spectrum made from magnitudes and phases is inverted, windowed and
// overlap-added into a ring of N samples that the block reads out. Synthesis
// starts at a block whose first sample position is a multiple of N, as the
// analysis does, so an FFT and an iFFT of one instance stay in step.
//
// Threads: as the FFT module: tick and process on the processing thread,
// parameters as atomics, the rest while the module is not processing.
//
// Phases are kept within [-pi, pi] after every frame, which leaves the
// sound unchanged and keeps single-precision phases exact over long runs;
// a bin whose frequency is 0 or not a number, or whose magnitude is not
// finite, is silent in that frame and keeps its phase finite.

#include "modules/spectral/SpectralFraming.h"

#include <cstdint>

namespace zentor
{

class iFFT : public SpectralFraming
{
public:
    enum Inputs
    {
        InputFrequency = 0,
        InputMagnitude = 1
    };

    iFFT();
    ~iFFT() override;

    // Processing thread.
    void process() override;
    // Processing thread, before each block.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

private:
    bool allocateArrays(size_t n, size_t bins) override;
    void freeArrays() override;
    void clearState() override;
    void synthesiseFrame(int32_t frame, bool vector);

    AlignedArray<float> magnitude;
    AlignedArray<float> frequency;
    AlignedArray<double> phase;
    AlignedArray<float> phaseFloat;
    AlignedArray<float> spectrum;
    AlignedArray<float> timeFrame;
    AlignedArray<float> accumulator;
    AlignedArray<float> ring;
    int32_t readPosition = 0;
    int32_t writePosition = 0;
    bool frameDue = false;
};

} // namespace zentor
