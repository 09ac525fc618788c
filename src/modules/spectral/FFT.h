#pragma once
// "FFT": cuts one audio stream into overlapping frames in step with the
// instance's sample position, windows and transforms each frame and writes,
// per bin, its magnitude (2|X|/N) and its instantaneous frequency from the
// phase advance between frames. A frame completes after every hop of
// N / overlap samples once the framing has started at a block whose first
// sample position is a multiple of N; output frames not written in a block
// keep the last frame.
//
// Threads: as SpectralFraming; tick (pre-block list) and process alone touch
// the analysis state.

#include "modules/spectral/SpectralFraming.h"

#include <cstdint>

namespace zentor
{

class FFT : public SpectralFraming
{
public:
    enum Outputs
    {
        OutputFrequency = 0,
        OutputMagnitude = 1
    };

    FFT();
    ~FFT() override;

    // Processing thread.
    void process() override;
    // Processing thread, before each block: reset requests and alignment.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

private:
    bool allocateArrays(size_t n, size_t bins) override;
    void freeArrays() override;
    void clearState() override;
    // One completed frame into output frame `frame`.
    void analyseFrame(int32_t frame, bool vector);

    AlignedArray<float> input;
    AlignedArray<float> windowed;
    AlignedArray<float> spectrum;
    AlignedArray<double> previousPhase;
    AlignedArray<float> previousPhaseFloat;
    int32_t fillCount = 0;
};

} // namespace zentor
