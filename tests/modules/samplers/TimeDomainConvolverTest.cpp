// The block convolver against a double-precision linear convolution of the
// half-blocks (what numpy's float64 convolve computes), on the direct and the
// transform path, and the direct path's exact copy of an impulse response.

#include "modules/samplers/TimeDomainConvolver.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace zentor::test
{
namespace
{

// Sums in double over h samples of each input from `first` on, so both need at least first + h
// samples. The highest index written is 2h - 2, which leaves the last of the 2h entries at 0.0:
// with h = 4, out[7] is not touched.
std::vector<double> convolve(const std::vector<float>& a, const std::vector<float>& b, size_t first, size_t h)
{
    std::vector<double> out(2 * h, 0.0);
    for (size_t i = 0; i < h; ++i)
        for (size_t j = 0; j < h; ++j)
            out[i + j] += double(a[first + i]) * double(b[first + j]);
    return out;
}

std::vector<float> noise(size_t frames, uint32_t seed)
{
    std::vector<float> samples(frames);
    for (float& x : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 2^24 - 1, shift to -2^23 to 2^23 - 1 and fit a float exactly, so
        // samples lie in [-1, 1).
        x = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23);
    }
    return samples;
}

// A noise response decaying by 60 dB over its length, as an impulse response does.
std::vector<float> response(size_t frames, size_t length, uint32_t seed)
{
    std::vector<float> samples = noise(frames, seed);
    // The gain starts again at 1 on each multiple of `length`, so each half-block gets a whole
    // decay of its own.
    for (size_t n = 0; n < frames; ++n)
        samples[n] *= float(std::pow(0.001, double(n % length) / double(length)));
    return samples;
}

struct ConvolverCase
{
    int block;
    bool transform;
    // Largest error allowed, as a share of the expected output's peak.
    double tolerance;
};

std::ostream& operator<<(std::ostream& out, const ConvolverCase& c)
{
    return out << "block " << c.block << (c.transform ? " transform" : " direct");
}

class ConvolverMatch : public ::testing::TestWithParam<ConvolverCase>
{
};

TEST_P(ConvolverMatch, BothOutputsAreTheLinearConvolutionOfTheHalfBlocks)
{
    const ConvolverCase& c = GetParam();
    ModuleBench bench(48000, c.block);
    auto module = std::make_unique<TimeDomainConvolver>();
    // The extremes force the path before the bench takes the module. The assertion below confirms
    // it, so a tolerance is not applied to the wrong path.
    module->setCrossover(c.transform ? 1u : 1u << 30);
    auto& convolver = dynamic_cast<TimeDomainConvolver&>(bench.adopt(std::move(module)));
    ASSERT_EQ(convolver.usesTransform(), c.transform);
    const size_t frames = size_t(c.block) * 2;
    const std::vector<float> a = noise(frames, 1), b = response(frames, size_t(c.block) / 2, 2);
    bench.setAudioSamples(0, a);
    bench.setAudioSamples(1, b);
    // The second block shows whether anything left from the first leaks into its result.
    bench.run(2);
    const size_t h = size_t(c.block) / 2;
    for (size_t block = 0; block < 2; ++block)
        for (int output = 0; output < 2; ++output)
        {
            const size_t first = block * size_t(c.block);
            // Output 0 pairs the first halves, output 1 the second: in block 1 of 256 frames,
            // output 1 starts at 256 + 128 = 384.
            const std::vector<double> expected = convolve(a, b, first + size_t(output) * h, h);
            double largest = 0.0, worst = 0.0;
            for (double y : expected)
                largest = std::max(largest, std::fabs(y));
            for (size_t n = 0; n < 2 * h; ++n)
                worst = std::max(worst, std::fabs(double(bench.output(output)[first + n]) - expected[n]));
            EXPECT_LE(worst, c.tolerance * largest) << "block " << block << " output " << output;
            // Two halves of h samples convolve to 2h - 1 samples, so the last frame must be
            // exactly zero, also on the transform path, where a rounding residue would pass the
            // tolerance.
            EXPECT_EQ(bench.output(output)[first + 2 * h - 1], 0.0f);
        }
}

INSTANTIATE_TEST_SUITE_P(Paths, ConvolverMatch,
                         ::testing::Values(ConvolverCase{256, false, 1e-6}, ConvolverCase{256, true, 1e-5},
                                           ConvolverCase{8192, false, 1e-6}, ConvolverCase{8192, true, 1e-5},
                                           ConvolverCase{16, true, 1e-5}, ConvolverCase{8, true, 1e-5}));

TEST(TimeDomainConvolver, AnImpulseCopiesTheOtherFirstHalfExactly)
{
    ModuleBench bench(44100, 256);
    auto module = std::make_unique<TimeDomainConvolver>();
    // On the direct path each sum holds b[n] * 1 and products with 0, which are exact in float, so
    // the checks need no tolerance.
    module->setCrossover(1u << 30);
    bench.adopt(std::move(module));
    std::vector<float> impulse(256, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> b = noise(256, 3);
    bench.setAudioSamples(0, impulse);
    bench.setAudioSamples(1, b);
    bench.run(1);
    for (size_t n = 0; n < 256; ++n)
    {
        // The impulse lies in the first half, so output 1 convolves a silent half and stays zero.
        ASSERT_EQ(bench.output(0)[n], n < 128 ? b[n] : 0.0f) << n;
        ASSERT_EQ(bench.output(1)[n], 0.0f) << n;
    }
}

TEST(TimeDomainConvolver, TheDefaultCrossoverPicksThePath)
{
    // A block equal to the crossover still takes the direct path; twice that takes the transform.
    const struct
    {
        int block;
        bool transform;
    } cases[] = {{int(TimeDomainConvolver::kCrossover), false},
                 {2 * int(TimeDomainConvolver::kCrossover), true},
                 {1, false}};
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, c.block);
        auto& convolver = dynamic_cast<TimeDomainConvolver&>(bench.create("com.zentor.TimeDomainConvolver"));
        EXPECT_EQ(convolver.usesTransform(), c.transform) << c.block;
        // A block of one frame writes nothing.
        bench.setAudioInput(0, 1.0f);
        bench.run(1);
    }
}

} // namespace
} // namespace zentor::test
