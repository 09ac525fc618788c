// The spectral resynthesizer: the tone of one partial, measured by the
// bench's analysis and by sox, with blocks of a hop and of two hops.

#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralResynthesizer.h"
#include "support/ModuleBench.h"
#include "support/SignalAnalysis.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Kept as a double so that the bin spacing, 44100 / 512 = 86.1328125 Hz, is not cut to a whole
// number; the bench takes it as an int.
constexpr double kRate = 44100.0;

// One partial of magnitude 0.5 at 440 Hz in bin 5; the other bins silent at their centres.
std::vector<float> render(int blockSize, int seconds)
{
    ModuleBench bench(int(kRate), blockSize, 512, 2);
    bench.create("com.zentor.SpectralResynthesizer");
    bench.setSpectralInput(ChannelKindMagnitude, 0,
                           [](uint64_t, uint32_t, float* bins, uint32_t count)
                           {
                               for (uint32_t k = 0; k < count; ++k)
                                   bins[k] = k == 5 ? 0.5f : 0.0f;
                           });
    // The centre of bin 5 is 430.66 Hz, more than 9 Hz below the partial. The 1 Hz tolerance of
    // the test thus tells a tone that follows the frequency input from one at the bin's centre.
    bench.setSpectralInput(ChannelKindFrequency, 0,
                           [](uint64_t, uint32_t, float* bins, uint32_t count)
                           {
                               for (uint32_t k = 0; k < count; ++k)
                                   bins[k] = k == 5 ? 440.0f : float(k) * float(kRate / 512.0);
                           });
    // Whole blocks only: two seconds are 344 blocks of 256 or 172 of 512, both 88064 samples.
    bench.runCycles(int(kRate) * seconds / blockSize);
    return bench.output(0);
}

// sox's estimate of the frequency of the file's tone.
double soxFrequency(const std::string& path)
{
    // The stat effect prints its report to standard error, hence the redirect into the pipe; -n
    // discards the audio.
    FILE* pipe = ::popen(("sox '" + path + "' -n stat 2>&1").c_str(), "r");
    if (!pipe)
        return 0.0;
    char line[256];
    double frequency = 0.0;
    // Reads to the end of the report; lines that don't match leave the value alone. If sox can't
    // run or prints no such line the result is 0, which fails the comparison with 440.
    while (std::fgets(line, sizeof line, pipe))
        std::sscanf(line, "Rough frequency: %lf", &frequency);
    ::pclose(pipe);
    return frequency;
}

TEST(SpectralResynthesizer, OnePartialGivesItsToneWithBlocksOfOneHopOrTwo)
{
    TempFolder folder;
    const std::vector<float> hop = render(256, 2);
    const std::vector<float> twoHops = render(512, 2);
    // Leaves out the first 4096 samples, where the tone builds up, and measures 65536 after them.
    // The size check below guards the copy from running past the end.
    const size_t start = 4096;
    const size_t length = 65536;
    double level[2] = {};
    int i = 0;
    for (const std::vector<float>* out : {&hop, &twoHops})
    {
        SCOPED_TRACE(i);
        ASSERT_GE(out->size(), start + length);
        const std::vector<float> steady(out->begin() + long(start), out->begin() + long(start + length));
        EXPECT_NEAR(measureFrequency(steady, kRate), 440.0, 1.0);
        const std::string path = folder.path() + "/tone" + std::to_string(i) + ".wav";
        ASSERT_TRUE(ModuleBench::writeWav(path, steady, int(kRate)));
        EXPECT_NEAR(soxFrequency(path), 440.0, 1.0);
        // The level is kept for the comparison after the loop; the lower bound of 0.01 tells a
        // tone from near silence.
        level[i] = rms(steady, 0, steady.size());
        EXPECT_GT(level[i], 0.01);
        ++i;
    }
    // Half a decibel is about 6 % in level, so the block size must not change how strongly the
    // hops add up.
    EXPECT_NEAR(20.0 * std::log10(level[1] / level[0]), 0.0, 0.5);
    // Two hops a block come out in time order: no jump between hops.
    double largestStep = 0.0;
    for (size_t s = start + 1; s < start + length; ++s)
        largestStep = std::max(largestStep, double(std::fabs(twoHops[s] - twoHops[s - 1])));
    // The one-hop render supplies the yardstick: its largest step between samples is what this
    // tone makes by itself, and half as much again is allowed.
    double expectedStep = 0.0;
    for (size_t s = start + 1; s < start + length; ++s)
        expectedStep = std::max(expectedStep, double(std::fabs(hop[s] - hop[s - 1])));
    EXPECT_LT(largestStep, expectedStep * 1.5);
}

TEST(SpectralResynthesizer, AMissedBlockResetsUntilTheNextMultipleOfN)
{
    ModuleBench bench(44100, 256, 512, 2);
    auto& module = dynamic_cast<SpectralResynthesizer&>(bench.create("com.zentor.SpectralResynthesizer"));
    bench.setSpectralInput(ChannelKindMagnitude, 0,
                           [](uint64_t, uint32_t, float* bins, uint32_t count)
                           { std::fill_n(bins, count, 0.01f); });
    // Four blocks cover samples 0 to 1023; the skipped one would have started at 1024.
    bench.runCycles(4);
    EXPECT_TRUE(module.isStarted());
    bench.skipCycle();
    // The tick after the missed block resets; the block at 1280 is not on a multiple of 512.
    bench.clearOutputs();
    bench.runCycles(1);
    EXPECT_FALSE(module.isStarted());
    // A reference into the bench's output, so it is checked before the next cycle runs.
    const std::vector<float>& silent = bench.output(0);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float x) { return x == 0.0f; }));
    // This block starts at 1536 = 3 * 512, a multiple of the FFT size, so synthesis may start
    // again.
    bench.runCycles(1);
    EXPECT_TRUE(module.isStarted());
}

TEST(SpectralResynthesizer, LinkedWaveAndWindowTypesStayInsideTheirTables)
{
    // One value below the tables, two above, and NaN, which fails every ordered comparison and so
    // slips past a plain check against two bounds. 1e30 doesn't fit an integer either.
    for (double value : {-1.0, 6.0, 1e30, std::numeric_limits<double>::quiet_NaN()})
    {
        SCOPED_TRACE(value);
        ModuleBench bench(44100, 256, 512, 2);
        Trunel& module = bench.create("com.zentor.SpectralResynthesizer");
        for (int32_t id :
             {SpectralResynthesizer::ParameterWaveType, SpectralResynthesizer::ParameterWindowType})
        {
            Parameter* parameter = module.getParameter(id);
            // Stores the value without a range check and then tells the module, for both types,
            // before the first cycle.
            parameter->setValue(value);
            module.parameterUpdate(id, parameter);
        }
        bench.setSpectralInput(ChannelKindMagnitude, 0,
                               [](uint64_t, uint32_t, float* bins, uint32_t count)
                               {
                                   for (uint32_t k = 0; k < count; ++k)
                                       bins[k] = 0.01f;
                               });
        // Eight blocks are 2048 samples, enough to pass several multiples of 512 and so have the
        // chosen wave and window in use.
        bench.runCycles(8);
        const std::vector<float>& out = bench.output(0);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); }));
    }
}

} // namespace
} // namespace zentor::test
