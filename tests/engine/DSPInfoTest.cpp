#include "engine_records/DSPInfo.h"
#include "engine_records/Clock.h"
#include "engine_records/FFTReal.h"
#include "foundation/SystemProbe.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

const std::string notNative = " NOT a native size";
const std::string vectorLine = "DSPInfo buffersize is less than 4, turning off vector availability";

TEST(DSPInfo, SampleRatesOutsideTheListBecome44100Silently)
{
    struct Case
    {
        int requested;
        double accepted;
    };
    const Case cases[] = {{44101, 44100}, {400, 400},       {0, 44100},     {-48000, 44100}, {3000, 3000},
                          {45937, 45937}, {768000, 768000}, {96001, 44100}, {48000, 48000}};
    for (const Case& c : cases)
    {
        test::LogCapture capture;
        DSPInfo info(c.requested, 256, 512, 2, 0, false);
        EXPECT_EQ(info.sampleRate, c.accepted) << c.requested;
        EXPECT_EQ(info.sampleRateInt, static_cast<uint32_t>(c.accepted));
        EXPECT_EQ(capture.messages().front(), "Using SampleRate: " + std::to_string(int(c.accepted)))
            << "no line before the used values";
    }
    test::LogCapture quiet;
    std::vector<int> rates;
    DSPInfo::listedSampleRates(rates);
    ASSERT_EQ(rates.size(), 32u);
    EXPECT_EQ(rates.front(), 3000);
    EXPECT_EQ(rates[14], 44100);
    EXPECT_EQ(rates.back(), 768000);
    for (int rate : rates)
        EXPECT_EQ(DSPInfo(rate, 256, 512, 2, 0, false).sampleRate, rate);
}

TEST(DSPInfo, BlockSizesAreNativeOrRounded)
{
    struct Case
    {
        int requested;
        uint32_t accepted;
        bool logged;
    };
    const Case cases[] = {
        {65536, 65536, false}, {65535, 4096, true}, {3000, 4096, true}, {5000, 4096, true},
        {4097, 4096, true},    {33, 64, true},      {100, 128, true},   {4095, 4096, true},
        {3, 32, true},         {0, 32, true},       {-5, 32, true},     {1, 1, false},
        {2, 2, false},         {256, 256, false},
    };
    for (const Case& c : cases)
    {
        test::LogCapture capture;
        DSPInfo info(44100, c.requested, 512, 2, 0, false);
        EXPECT_EQ(info.blockSize, c.accepted) << c.requested;
        EXPECT_EQ(capture.contains("DSPInfo buffersize:" + std::to_string(c.requested) + notNative), c.logged)
            << c.requested;
        EXPECT_TRUE(capture.contains("Using BufferSize: " + std::to_string(c.accepted)));
    }
    std::vector<int> sizes;
    DSPInfo::nativeBlockSizes(sizes);
    ASSERT_EQ(sizes.size(), 17u);
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], 1 << i);
}

TEST(DSPInfo, SmallBlocksTurnOffVectorFlags)
{
    for (int block : {1, 2})
    {
        test::LogCapture capture;
        DSPInfo info(44100, block, 512, 2, 0, false);
        EXPECT_EQ(info.blockSize, uint32_t(block));
        EXPECT_EQ(capture.count(vectorLine), 1u);
        for (bool flag : info.vectorFlags)
            EXPECT_FALSE(flag);
        EXPECT_EQ(info.fftSize, 512u);
    }
    test::LogCapture capture;
    DSPInfo info(44100, 4, 512, 2, 0, false);
    EXPECT_EQ(capture.count(vectorLine), 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(info.vectorFlags[i], systemInfo().vectorFlags[i]);
    EXPECT_TRUE(info.vectorFlags[1]);
}

TEST(DSPInfo, FFTSizeOverlapAndFramesPerBlock)
{
    struct Case
    {
        int block, fft;
        unsigned overlap;
        uint32_t fftSize, bins, acceptedOverlap, framesPerBlock;
    };
    const Case cases[] = {
        {256, 512, 2, 512, 256, 2, 1},    {256, 1000, 2, 512, 256, 2, 1},
        {2048, 512, 2, 2048, 1024, 2, 2}, {1024, 512, 4, 1024, 512, 4, 4},
        {64, 512, 3, 512, 256, 2, 1},     {64, 512, 128, 512, 256, 128, 16},
        {64, 512, 1, 512, 256, 1, 1},     {256, 131072, 8, 131072, 65536, 8, 1},
        {256, 0, 0, 512, 256, 2, 1},      {65536, 8192, 4, 65536, 32768, 4, 4},
    };
    for (const Case& c : cases)
    {
        test::LogCapture capture;
        DSPInfo info(44100, c.block, c.fft, c.overlap, 1, false);
        SCOPED_TRACE("block " + std::to_string(c.block) + " fft " + std::to_string(c.fft) + " overlap " +
                     std::to_string(c.overlap));
        EXPECT_EQ(info.fftSize, c.fftSize);
        EXPECT_EQ(info.bins, c.bins);
        EXPECT_EQ(info.binBytes, c.bins * 4);
        EXPECT_EQ(info.overlap, c.acceptedOverlap);
        EXPECT_EQ(info.framesPerBlock, c.framesPerBlock);
        EXPECT_EQ(info.higherPrecisionFFT, 1);
        EXPECT_TRUE(capture.contains("Using FFTSize: " + std::to_string(c.fftSize)));
        EXPECT_TRUE(capture.contains("Using FFTOverlap: " + std::to_string(c.acceptedOverlap)));
    }
}

TEST(DSPInfo, DerivedValues)
{
    test::LogCapture quiet;
    struct Case
    {
        int rate;
        uint32_t fadeLength;
    };
    for (const Case& c : {Case{48000, 288}, Case{44100, 264}, Case{400, 2}, Case{192000, 1152}})
        EXPECT_EQ(DSPInfo(c.rate, 256, 512, 2, 0, false).fadeLength, c.fadeLength) << c.rate;

    DSPInfo info(48000, 512, 1024, 4, 0, false);
    EXPECT_EQ(info.samplePeriod, 1.0 / 48000);
    EXPECT_EQ(info.samplesPerMs, 48000 * 0.001);
    EXPECT_EQ(info.blockBytes, 2048u);
    EXPECT_EQ(info.blockSeconds, (1.0 / 48000) * 512);
    EXPECT_EQ(info.blockInverse, 1.0 / 512);
    EXPECT_EQ(info.nyquist, 24000.0);
    EXPECT_EQ(info.nyquistFloat, 24000.0f);
    EXPECT_EQ(info.phaseStep512, static_cast<float>(512.0 / 48000));
    EXPECT_EQ(info.phaseStep512Double, 512.0 / 48000);
    EXPECT_EQ(info.phaseStep65536, static_cast<float>(65536.0 / 48000));
    EXPECT_EQ(info.offline, 0);
    info.offline = 1;
    EXPECT_EQ(info.offline, 1);
    EXPECT_EQ(info.ownFFT, nullptr);
    EXPECT_EQ(info.ownClock, nullptr);
}

TEST(DSPInfo, TablesAreAlignedAndFilled)
{
    test::LogCapture quiet;
    const double pi = 4.0 * std::atan(1.0);
    DSPInfo info(44100, 256, 1024, 4, 0, false);
    const int n = 1024, a = 512;

    auto aligned = [](const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; };
    for (const float* window : info.windows)
        EXPECT_TRUE(aligned(window));
    EXPECT_TRUE(aligned(info.fadeCurve) && aligned(info.binFrequencies) && aligned(info.binPhaseAdvance) &&
                aligned(info.silentBlock) && aligned(info.silentBins));

    for (int j : {0, 1, 100, a, 700, n - 1})
    {
        const double x = double(j - a) / a;
        EXPECT_EQ(info.windows[DSPWindowRectangular][j], 1.0f);
        EXPECT_FLOAT_EQ(info.windows[DSPWindowTriangular][j], 1.0f - std::fabs(float(j - a)) / a);
        EXPECT_FLOAT_EQ(info.windows[DSPWindowHamming][j], float(0.54 + 0.46 * std::cos(pi * x)));
        EXPECT_FLOAT_EQ(info.windows[DSPWindowHann][j],
                        float(0.5 * (1 + std::cos(pi * (j - a) / (a + 1.0)))));
        EXPECT_FLOAT_EQ(info.windows[DSPWindowBlackman][j],
                        float(0.42 + 0.5 * std::cos(pi * x) + 0.08 * std::cos(2 * pi * x)));
    }
    EXPECT_EQ(info.windows[DSPWindowTriangular][0], 0.0f);
    EXPECT_EQ(info.windows[DSPWindowTriangular][a], 1.0f);
    EXPECT_EQ(info.windows[DSPWindowHann][a], 1.0f);
    // The Hann window's a + 1 keeps its first entry just above 0.
    const float hannFirst = info.windows[DSPWindowHann][0];
    EXPECT_EQ(hannFirst, float(0.5 * (1 + std::cos(pi * a / (a + 1.0)))));
    EXPECT_GT(hannFirst, 0.0f);
    EXPECT_NEAR(info.windows[DSPWindowHamming][0], 0.08f, 1e-6);
    EXPECT_NEAR(info.windows[DSPWindowBlackman][0], 0.0f, 1e-6);

    ASSERT_EQ(info.fadeLength, 264u);
    EXPECT_EQ(info.fadeCurve[0], 0.0);
    EXPECT_DOUBLE_EQ(info.fadeCurve[132], std::sin(0.5 * pi / 2));
    EXPECT_LT(info.fadeCurve[263], 1.0);
    for (uint32_t j = 1; j < info.fadeLength; ++j)
        ASSERT_GT(info.fadeCurve[j], info.fadeCurve[j - 1]);

    // hop = 1024 / 4 = 256 frames.
    for (uint32_t i : {0u, 1u, 100u, 511u})
    {
        EXPECT_EQ(info.binFrequencies[i], float(44100.0 / 1024 * i));
        EXPECT_EQ(info.binPhaseAdvance[i], float(256 * 2 * pi / 1024 * i));
    }
    EXPECT_FLOAT_EQ(info.binPhaseAdvance[1], float(pi / 2));

    for (uint32_t i = 0; i < info.blockSize; ++i)
        ASSERT_EQ(info.silentBlock[i], 0.0f);
    for (uint32_t i = 0; i < info.bins; ++i)
        ASSERT_EQ(info.silentBins[i], 0.0f);
}

TEST(DSPInfo, OwnObjectsForAnAdapter)
{
    test::LogCapture quiet;
    DSPInfo info(96000, 512, 512, 2, 0, true);
    ASSERT_NE(info.ownFFT, nullptr);
    ASSERT_NE(info.ownClock, nullptr);
    EXPECT_EQ(info.ownFFT->getLength(), 512);

    // A block larger than the FFT size enlarges the adapter's FFT too.
    DSPInfo large(96000, 4096, 1024, 2, 0, true);
    EXPECT_EQ(large.ownFFT->getLength(), 4096);
}

TEST(DSPInfo, LogsTheValuesItUsesInOrder)
{
    test::LogCapture capture;
    DSPInfo info(48000, 100, 2048, 8, 0, false);
    const std::vector<std::string> expected = {"DSPInfo buffersize:100 NOT a native size",
                                               "Using SampleRate: 48000", "Using BufferSize: 128",
                                               "Using FFTSize: 2048", "Using FFTOverlap: 8"};
    EXPECT_EQ(capture.messages(), expected);
    for (const std::string& line : capture.lines())
        EXPECT_EQ(line.substr(0, 4), "I:0x");
}

} // namespace
} // namespace zentor
