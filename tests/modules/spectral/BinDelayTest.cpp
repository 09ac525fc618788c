// The bin delay: its history length, each bin's delay from its value (the
// top value the longest delay, linked values limited), frames delayed and
// passed, the positions of the variant whose length is no power of two,
// and histories kept across a stop and start.

#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralBinDelay.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Half the transform size of 512 that the benches reading spectral output here are built with.
// With a block of 256 samples and an overlap of 2, the hop is 512 / 2 = 256 samples, so a block
// brings one frame and frame numbers equal block numbers.
constexpr uint32_t kBins = 256;
const char* const kWrong = "com.zentor.SpectralBinDelay";
const char* const kPowerOfTwo = "com.zentor.SpectralBinDelay2";

// Frame n (one frame per block here) carries n + 1 in every bin of the
// magnitudes and 1000 + n in the frequencies.
void feedFrameNumbers(ModuleBench& bench)
{
    // Adding one keeps frame 0 apart from a history row not yet written, which reads as zero.
    bench.setSpectralInput(ChannelKindMagnitude, 0,
                           [](uint64_t block, uint32_t, float* bins, uint32_t count)
                           { std::fill_n(bins, count, float(block + 1)); });
    bench.setSpectralInput(ChannelKindFrequency, 0,
                           [](uint64_t block, uint32_t, float* bins, uint32_t count)
                           { std::fill_n(bins, count, float(1000 + block)); });
}

// Output frame n, bin k of a kind.
float outputAt(const ModuleBench& bench, int32_t kind, uint64_t frame, uint32_t bin)
{
    // Frames lie one after another, kBins floats each, so bin 1 of frame 2 is at 2 * 256 + 1 =
    // 513. The index holds only for a bench with 256 bins, and counts from the last clearOutputs.
    return bench.spectralOutput(kind, 0)[frame * kBins + bin];
}

TEST(BinDelay, HistoryLengthAndNamesFollowTheSettings)
{
    struct Case
    {
        const char* type;
        const char* typeName;
        uint32_t length;
    };
    // 5000 ms at 44100 / 256 frames a second is 861.3 frames. One variant rounds up to 862, the
    // other goes on to the next power of two, 1024.
    for (const Case& c : {Case{kWrong, "Bin Delay (wrong)", 862}, Case{kPowerOfTwo, "Bin Delay", 1024}})
    {
        SCOPED_TRACE(c.type);
        ModuleBench bench(44100, 256, 512, 2);
        // A cast to a reference throws std::bad_cast if the row creates another type, so the test
        // fails here instead of reading a foreign object.
        auto& delay = dynamic_cast<SpectralBinDelay&>(bench.create(c.type));
        EXPECT_EQ(delay.getTypeName(), c.typeName);
        EXPECT_EQ(delay.getHistoryLength(), c.length);
        // Writing starts at the last row and moves down from there.
        EXPECT_EQ(delay.getWritePosition(), int64_t(c.length - 1));
        // Bin 1 lies at 44100 / 512 = 86.1328 Hz. Bins run from 0 to 255, so parameter 256 is the
        // first without a bin.
        EXPECT_EQ(delay.getParameter(1)->getName(), "Delay for  86.1328 Hz");
        EXPECT_EQ(delay.getParameter(256)->getName(), "unused");
        EXPECT_EQ(delay.getParameter(1)->getMax(), 5000.0);
        EXPECT_EQ(delay.getMaximum(), 5000.0f);
    }
}

TEST(BinDelay, ValuesGiveWholeFramesUpToTheLongestDelay)
{
    struct Case
    {
        double value;
        int32_t frames;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Frames are value * 1024 / 5000 with the fraction dropped: 4.9 gives 1.0035 and so 1, while 1
    // gives 0.2 and so 0. The top value would give 1024, which is limited to 1023, because 1024
    // rows further on is the row just written. Negative values and NaN give no delay.
    for (const Case& c : {Case{2500, 512}, Case{1, 0}, Case{0, 0}, Case{4.9, 1}, Case{5000, 1023},
                          Case{1e30, 1023}, Case{-5, 0}, Case{nan, 0}})
    {
        SCOPED_TRACE(c.value);
        ModuleBench bench(44100, 256, 512, 2);
        auto& delay = dynamic_cast<SpectralBinDelay&>(bench.create(kPowerOfTwo));
        bench.setParameter(5, c.value);
        EXPECT_EQ(delay.getDelayFrames(5), c.frames);
        // The same value goes straight into the module, past the parameter. Another bin is used so
        // that the result of the first path cannot stand in for this one.
        delay.setValue(6, float(c.value));
        EXPECT_EQ(delay.getDelayFrames(6), c.frames) << "drawn";
    }
}

TEST(BinDelay, EachBinOutputsTheFrameWrittenItsDelayAgo)
{
    ModuleBench bench(44100, 256, 512, 2);
    ASSERT_EQ(bench.dsp().framesPerBlock, 1u);
    auto& delay = dynamic_cast<SpectralBinDelay&>(bench.create(kPowerOfTwo));
    feedFrameNumbers(bench);
    delay.setValue(1, 2500.0f);
    delay.setValue(2, 5000.0f);
    delay.setValue(3, 1.0f);
    // Were the id wrapped to the bin count, it would land in bin 300 - 256 = 44, which is why bin
    // 44 is among those checked below.
    bench.setParameter(300, 2500.0); // no bin
    // More than the 1024 rows, so the write position wraps and the longest delay still gets 1100 -
    // 1023 = 77 frames of real output.
    const uint64_t frames = 1100;
    bench.run(int(frames));
    struct Case
    {
        uint32_t bin;
        uint64_t delay;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 512}, Case{2, 1023}, Case{3, 0}, Case{44, 0}})
    {
        SCOPED_TRACE(c.bin);
        for (uint64_t n = 0; n < frames; ++n)
        {
            // Until a bin's delay has passed it reads rows not yet written, which hold zero. For
            // bin 1, frame 511 is still 0, frame 512 gives magnitude 1 and frequency 1000, and
            // frame 600 gives 89 and 1088.
            const bool written = n >= c.delay;
            ASSERT_EQ(outputAt(bench, ChannelKindMagnitude, n, c.bin),
                      written ? float(n - c.delay + 1) : 0.0f)
                << n;
            ASSERT_EQ(outputAt(bench, ChannelKindFrequency, n, c.bin),
                      written ? float(1000 + n - c.delay) : 0.0f)
                << n;
        }
    }
}

TEST(BinDelay, TheWrongVariantWrapsItsPositionsWithTheMask)
{
    ModuleBench bench(44100, 256, 512, 2);
    auto& delay = dynamic_cast<SpectralBinDelay&>(bench.create(kWrong));
    feedFrameNumbers(bench);
    delay.setValue(1, 6.0f); // 6 x 862 / 5000: one frame
    ASSERT_EQ(delay.getDelayFrames(1), 1);
    delay.start();
    std::vector<int64_t> positions;
    // One full round of 128 positions and three frames more, so the last reads meet rows written
    // in the round before.
    for (int n = 0; n < 131; ++n)
    {
        // Taken before the block runs, so positions[n] is the row that frame n is written to.
        positions.push_back(delay.getWritePosition());
        bench.run(1);
    }
    // The next position is (position - 1) & 861, and 861 is 1101011101 in binary. From 860, 859 &
    // 861 is 857, so rows 859 and 858 are skipped.
    EXPECT_EQ(std::vector<int64_t>(positions.begin(), positions.begin() + 7),
              (std::vector<int64_t>{861, 860, 857, 856, 853, 852, 849}));
    EXPECT_EQ(positions[127], 0);
    // After 0 comes -1 & 861 = 861, which starts the round again.
    EXPECT_EQ(positions[128], 861);
    // The mask has seven bits set, so 2^7 = 128 of the 862 rows are ever used.
    EXPECT_EQ(std::set<int64_t>(positions.begin(), positions.end()).size(), 128u);
    // Written at 860, read at 861: the frame before.
    EXPECT_EQ(outputAt(bench, ChannelKindMagnitude, 129, 1), 129.0f);
    // Written at 857, read at 858 & 861 = 856: the frame of 127 frames ago,
    // and nothing yet in the first round.
    EXPECT_EQ(outputAt(bench, ChannelKindMagnitude, 130, 1), 4.0f);
    EXPECT_EQ(outputAt(bench, ChannelKindMagnitude, 2, 1), 0.0f);
}

TEST(BinDelay, HistoriesOutliveAStopAndStart)
{
    ModuleBench bench(44100, 256, 512, 2);
    auto& delay = dynamic_cast<SpectralBinDelay&>(bench.create(kPowerOfTwo));
    feedFrameNumbers(bench);
    delay.setValue(1, 2500.0f);
    bench.run(600);
    bench.stop();
    bench.start();
    // A start puts the position back to the last row, although 600 frames had moved it down. The
    // rows keep their contents, which the reads below rely on.
    EXPECT_EQ(delay.getWritePosition(), 1023);
    // Drops the first 600 frames, so that frame 0 below is the first one after the restart.
    bench.clearOutputs();
    bench.run(1);
    // Row (1023 + 512) & 1023 = 511 was written by frame 512.
    EXPECT_EQ(outputAt(bench, ChannelKindMagnitude, 0, 1), 513.0f);
    // Bin 0 has no delay and gives the frame just written. The bench's block count runs on over
    // the stop, so that is block 600, carrying 601.
    EXPECT_EQ(outputAt(bench, ChannelKindMagnitude, 0, 0), 601.0f);
}

TEST(BinDelay, DelaysComeBackResampledAfterASettingsChange)
{
    ModuleBench bench(44100, 256, 512, 2);
    auto& delay = dynamic_cast<SpectralBinDelay&>(bench.create(kPowerOfTwo));
    delay.setValue(1, 2500.0f);
    // Twice the transform size gives 512 bins at half the spacing, so old bin 1 and new bin 2 are
    // both at 86.13 Hz.
    bench.changeSettings(44100, 256, 1024, 2, false);
    ASSERT_EQ(delay.getBinCount(), 512);
    EXPECT_EQ(delay.getHistoryLength(), 1024u);
    EXPECT_EQ(delay.getDelayFrames(2), 512);
    // New bins 1 and 3 lie halfway between old bin 1 and a neighbour at zero, so they get 1250,
    // and 1250 * 1024 / 5000 is 256 frames.
    EXPECT_EQ(delay.getDelayFrames(3), 256);
    EXPECT_EQ(delay.getDelayFrames(1), 256);
    EXPECT_EQ(delay.getDelayFrames(0), 0);
    // Parameter 300 had no bin before. Now it has one, at 300 * 44100 / 1024 = 12919.9 Hz.
    EXPECT_EQ(delay.getParameter(300)->getName(), "Delay for  12919.9 Hz");
}

} // namespace
} // namespace zentor::test
