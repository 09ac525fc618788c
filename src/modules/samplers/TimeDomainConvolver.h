#pragma once
// Convolves two audio inputs with each other inside each block: the first
// halves of the block into output 1, the second halves into output 2, each
// output holding the whole linear convolution of two half-blocks of h frames
// (its last frame 0). Nothing carries from block to block.
//
// Below the crossover half-block length the sum runs directly, in single
// precision and in order; from it on, one zero-padded real transform of
// 2h points per input half (FFTReal, its buffers made in initialize).
// process runs on the processing thread and neither allocates nor locks.

#include "model/module/Trunel.h"

#include <cstdint>
#include <memory>

class FFTReal;

namespace zentor
{

class TimeDomainConvolver : public Trunel
{
public:
    // The half-block length from which the transform path runs: measured by
    // the benchmark, the transform costs about the direct sum at h = 32 and
    // about 0.65 of it at h = 64.
    static constexpr uint32_t kCrossover = 64;

    TimeDomainConvolver();
    ~TimeDomainConvolver() override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;

    // Before initialisation: another crossover (tests and benchmarks).
    void setCrossover(uint32_t halfBlock) { crossover = halfBlock; }
    bool usesTransform() const { return transform != nullptr; }

    // The direct sum of a[0 .. h-1] and b[0 .. h-1] into out[0 .. 2h-1].
    static void convolveDirect(const float* a, const float* b, uint32_t h, float* out);

private:
    void convolveTransform(const float* a, const float* b, float* out);
    void release();

    uint32_t crossover = kCrossover;
    std::unique_ptr<FFTReal> transform;
    float* work = nullptr;
    float* padded = nullptr;
    float* spectrumA = nullptr;
    float* spectrumB = nullptr;
    float* result = nullptr;
};

} // namespace zentor
