// The FFT and iFFT modules: the framing in step with the sample position
// for block sizes below, at and above the hop, what clears and realigns
// them, the analysis against an independent reference (numpy, in double
// precision) on both paths, and the round trip back to audio.

#include "modules/spectral/FFT.h"
#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/iFFT.h"
#include "support/BuildPaths.h"
#include "support/ModuleBench.h"
#include "support/SignalAnalysis.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A ramp, so that every frame's sum tells which samples it holds.
float ramp(uint64_t frame)
{
    return float(double(frame) / 4096.0);
}

// Bin 0's magnitude of the rectangular frame of the ramp ending before
// sample `end`, whose samples before `start` were never taken in: the DC sum
// paired with the value at N/2.
double rampBinZero(uint64_t end, uint64_t start, uint32_t n)
{
    double sum = 0.0, alternating = 0.0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const int64_t at = int64_t(end) - int64_t(n) + int64_t(i);
        if (at < int64_t(start))
            continue;
        const double x = ramp(uint64_t(at));
        sum += x;
        alternating += (i % 2 == 0) ? x : -x;
    }
    return std::sqrt(sum * sum + alternating * alternating) * 2.0 / n;
}

// What the framing model expects in each of `blocks` blocks from `from`:
// the frames start on the first multiple of N at or after `restart`, one
// ends after every hop; a block with no frame end keeps the frames it had.
std::vector<double> expectedBinZero(uint64_t from, int blocks, uint32_t b, uint32_t n, uint32_t overlap,
                                    uint32_t framesPerBlock, uint64_t restart)
{
    const uint64_t start = (restart + n - 1) / n * n;
    const uint32_t hop = n / overlap;
    std::vector<double> kept(framesPerBlock, 0.0);
    std::vector<double> all;
    for (int block = 0; block < blocks; ++block)
    {
        const uint64_t p = from + uint64_t(block) * b;
        uint32_t frame = 0;
        for (uint64_t end = std::max(start + hop, (p / hop + 1) * hop); end <= p + b; end += hop)
            if (end > p && frame < framesPerBlock)
                kept[frame++] = rampBinZero(end, start, n);
        all.insert(all.end(), kept.begin(), kept.end());
    }
    return all;
}

struct FramingCase
{
    int blockSize;
    int fftSetting;
    unsigned overlap;
    uint32_t fftSize;
    uint32_t framesPerBlock;
    bool plainPath;
};

std::ostream& operator<<(std::ostream& out, const FramingCase& c)
{
    return out << "B " << c.blockSize << ", DSP.FFTSize " << c.fftSetting << ", O " << c.overlap
               << (c.plainPath ? ", plain path" : ", vector path");
}

class FFTFraming : public ::testing::TestWithParam<FramingCase>
{
protected:
    // A rectangular FFT on the ramp, made once `skipped` cycles have passed.
    Trunel& make(ModuleBench& bench, int skipped)
    {
        const FramingCase& c = GetParam();
        if (c.plainPath)
            bench.dsp().higherPrecisionFFT = 1;
        for (int i = 0; i < skipped; ++i)
            bench.skipCycle();
        Trunel& fft = bench.create("com.zentor.FFT");
        bench.setParameter(FFT::ParameterWindowType, DSPWindowRectangular);
        bench.setAudioInput(0, ModuleBench::Signal(ramp));
        return fft;
    }

    void expectFrames(const ModuleBench& bench, uint64_t from, int blocks, uint64_t restart,
                      size_t skipFrames = 0)
    {
        const FramingCase& c = GetParam();
        const std::vector<double> expected = expectedBinZero(from, blocks, uint32_t(c.blockSize), c.fftSize,
                                                             c.overlap, c.framesPerBlock, restart);
        const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
        ASSERT_EQ(magnitudes.size() / (c.fftSize / 2), expected.size() + skipFrames);
        for (size_t frame = 0; frame < expected.size(); ++frame)
        {
            const double got = magnitudes[(frame + skipFrames) * (c.fftSize / 2)];
            ASSERT_NEAR(got, expected[frame], 1e-5 * std::max(1.0, expected[frame]))
                << "frame " << frame << " of block at " << from + frame / c.framesPerBlock * c.blockSize;
        }
    }
};

TEST_P(FFTFraming, FramesFollowTheSamplePosition)
{
    const FramingCase& c = GetParam();
    ModuleBench bench(44100, c.blockSize, c.fftSetting, c.overlap);
    ASSERT_EQ(bench.dsp().fftSize, c.fftSize);
    ASSERT_EQ(bench.dsp().framesPerBlock, c.framesPerBlock);
    // Made at block 3: it runs once, then aligns on the next multiple of N.
    make(bench, 3);
    const uint64_t made = bench.samplePosition();
    const int blocks = int(4 * c.fftSize / uint32_t(c.blockSize)) + 8;
    bench.runCycles(blocks);
    expectFrames(bench, made, blocks, made + uint64_t(c.blockSize));
}

TEST_P(FFTFraming, ASkippedCycleClearsAndRealigns)
{
    const FramingCase& c = GetParam();
    ModuleBench bench(44100, c.blockSize, c.fftSetting, c.overlap);
    Trunel& fft = make(bench, 0);
    bench.runCycles(int(2 * c.fftSize / uint32_t(c.blockSize)) + 1);
    bench.skipCycle();
    bench.clearOutputs();
    const uint64_t from = bench.samplePosition();
    bench.runCycles(1);
    EXPECT_FALSE(static_cast<FFT&>(fft).isRunning());
    const int blocks = int(3 * c.fftSize / uint32_t(c.blockSize)) + 4;
    bench.runCycles(blocks - 1);
    // The frames kept from before the skip stand until the new framing
    // writes; the new one starts from an empty frame.
    const std::vector<float> before(bench.spectralOutput(ChannelKindMagnitude, 0).begin(),
                                    bench.spectralOutput(ChannelKindMagnitude, 0).begin() +
                                        c.framesPerBlock * (c.fftSize / 2));
    const uint64_t start = (from + c.blockSize + c.fftSize - 1) / c.fftSize * c.fftSize;
    const uint32_t hop = c.fftSize / c.overlap;
    const size_t firstNewBlock = size_t((start + hop - 1) / c.blockSize - from / c.blockSize);
    const std::vector<double> expected = expectedBinZero(from, blocks, uint32_t(c.blockSize), c.fftSize,
                                                         c.overlap, c.framesPerBlock, from + c.blockSize);
    const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
    for (size_t frame = firstNewBlock * c.framesPerBlock; frame < expected.size(); ++frame)
        ASSERT_NEAR(magnitudes[frame * (c.fftSize / 2)], expected[frame],
                    1e-5 * std::max(1.0, expected[frame]))
            << "frame " << frame;
    for (size_t frame = 0; frame < firstNewBlock * c.framesPerBlock; ++frame)
        EXPECT_EQ(magnitudes[frame * (c.fftSize / 2)], before[(frame % c.framesPerBlock) * (c.fftSize / 2)])
            << "kept frame " << frame;
}

TEST_P(FFTFraming, ResetClearsAndReturnsOff)
{
    const FramingCase& c = GetParam();
    ModuleBench bench(44100, c.blockSize, c.fftSetting, c.overlap);
    Trunel& fft = make(bench, 0);
    bench.runCycles(int(c.fftSize / uint32_t(c.blockSize)) * 2 + 1);
    bench.setParameter(FFT::ParameterReset, 1.0);
    bench.clearOutputs();
    const uint64_t from = bench.samplePosition();
    const int blocks = int(3 * c.fftSize / uint32_t(c.blockSize));
    bench.runCycles(1);
    bool on = true;
    fft.getParameter(FFT::ParameterReset)->getValue(on);
    EXPECT_FALSE(on);
    EXPECT_FALSE(fft.getParameter(FFT::ParameterReset)->isSaved());
    bench.runCycles(blocks - 1);
    const uint64_t start = (from + c.fftSize - 1) / c.fftSize * c.fftSize;
    const uint32_t hop = c.fftSize / c.overlap;
    const size_t firstNewBlock = size_t((start + hop - 1) / c.blockSize - from / c.blockSize);
    const std::vector<double> expected =
        expectedBinZero(from, blocks, uint32_t(c.blockSize), c.fftSize, c.overlap, c.framesPerBlock, from);
    const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
    for (size_t frame = firstNewBlock * c.framesPerBlock; frame < expected.size(); ++frame)
        ASSERT_NEAR(magnitudes[frame * (c.fftSize / 2)], expected[frame],
                    1e-5 * std::max(1.0, expected[frame]))
            << "frame " << frame;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FFTFraming,
    ::testing::Values(FramingCase{256, 512, 2, 512, 1, false}, FramingCase{64, 512, 2, 512, 1, false},
                      FramingCase{512, 512, 4, 512, 4, false}, FramingCase{1024, 512, 2, 1024, 2, false},
                      FramingCase{256, 512, 2, 512, 1, true}, FramingCase{64, 512, 2, 512, 1, true},
                      FramingCase{512, 512, 4, 512, 4, true}, FramingCase{1024, 512, 2, 1024, 2, true}));

TEST(FFT, LosingTheInputCableClearsLosingOneOfTwoOutputCablesDoesNot)
{
    ModuleBench bench(44100, 256);
    FFT& fft = static_cast<FFT&>(bench.create("com.zentor.FFT"));
    bench.setAudioInput(0, 0.5f);
    fft.channelConnectionOperation(ChannelDirectionOutput, FFT::OutputFrequency, 0);
    fft.channelConnectionOperation(ChannelDirectionOutput, FFT::OutputMagnitude, 0);
    bench.runCycles(2);
    ASSERT_TRUE(fft.isRunning());

    fft.channelConnectionOperation(ChannelDirectionOutput, FFT::OutputMagnitude, 1);
    EXPECT_TRUE(fft.isRunning()) << "the frequency output is still cabled";
    fft.channelConnectionOperation(ChannelDirectionOutput, FFT::OutputFrequency, 1);
    EXPECT_FALSE(fft.isRunning());

    bench.runCycles(2);
    ASSERT_TRUE(fft.isRunning());
    fft.channelConnectionOperation(ChannelDirectionInput, 0, 1);
    EXPECT_FALSE(fft.isRunning());
}

// --- Against the reference ---

float noise(uint64_t frame)
{
    // A fixed sequence of an integer hash, in [-0.5, 0.5].
    uint32_t x = uint32_t(frame) * 2654435761u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return float(x) / 4294967295.0f - 0.5f;
}

float sine440(uint64_t frame)
{
    return float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(frame) / 44100.0));
}

template <class T> std::vector<T> readBinary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<T> values(bytes.size() / sizeof(T));
    std::copy(bytes.begin(), bytes.begin() + values.size() * sizeof(T),
              reinterpret_cast<char*>(values.data()));
    return values;
}

struct ReferenceJob
{
    std::string name;
    ModuleBench::Signal signal;
    // The window of each frame; a change between frames is made while running.
    std::vector<int> windows;
    bool plainPath;
};

constexpr int kFrames = 16;
constexpr uint32_t kSize = 512;
constexpr uint32_t kFFTBins = kSize / 2;

std::vector<ReferenceJob> referenceJobs()
{
    std::vector<ReferenceJob> jobs;
    for (bool plain : {false, true})
        for (int window = 0; window < DSPWindowCount; ++window)
            for (int signal = 0; signal < 2; ++signal)
                jobs.push_back({std::string(signal == 0 ? "noise" : "sine") + "_w" + std::to_string(window) +
                                    (plain ? "_plain" : "_vector"),
                                signal == 0 ? ModuleBench::Signal(noise) : ModuleBench::Signal(sine440),
                                std::vector<int>(kFrames, window), plain});
    // "Blackman" chosen after the sixth frame.
    std::vector<int> change(kFrames, DSPWindowHann);
    std::fill(change.begin() + 6, change.end(), int(DSPWindowBlackman));
    for (bool plain : {false, true})
        jobs.push_back({std::string("change") + (plain ? "_plain" : "_vector"), ModuleBench::Signal(sine440),
                        change, plain});
    return jobs;
}

// Runs each job through an FFT module and the reference; the bench's frames
// and the reference's, per job.
class FFTReference : public ::testing::Test
{
protected:
    struct Result
    {
        std::vector<float> magnitudes;
        std::vector<float> frequencies;
        std::vector<double> reference;
    };

    static void SetUpTestSuite()
    {
        results = new std::vector<Result>;
        TempFolder folder;
        std::ofstream jobList(folder.path() + "/jobs.txt");
        for (const ReferenceJob& job : referenceJobs())
        {
            ModuleBench bench(44100, 256, int(kSize), 2);
            if (job.plainPath)
                bench.dsp().higherPrecisionFFT = 1;
            bench.create("com.zentor.FFT");
            bench.setAudioInput(0, job.signal);
            for (int frame = 0; frame < kFrames; ++frame)
            {
                if (frame == 0 || job.windows[size_t(frame)] != job.windows[size_t(frame) - 1])
                    bench.setParameter(FFT::ParameterWindowType, job.windows[size_t(frame)]);
                bench.runCycles(1);
            }
            results->push_back({bench.spectralOutput(ChannelKindMagnitude, 0),
                                bench.spectralOutput(ChannelKindFrequency, 0),
                                {}});
            std::vector<float> samples(kFrames * 256);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = job.signal(i);
            std::ofstream(folder.path() + "/" + job.name + ".in", std::ios::binary)
                .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 4));
            std::string windows;
            for (int w : job.windows)
                windows += (windows.empty() ? "" : ",") + std::to_string(w);
            jobList << job.name << " " << kSize << " 2 44100 " << windows << "\n";
        }
        jobList.close();
        const std::string command = "/usr/bin/python3 " TRUNEL_SOURCE_DIR
                                    "/tests/modules/spectral/spectral_reference.py " +
                                    folder.path();
        ASSERT_EQ(std::system(command.c_str()), 0) << "the reference script failed: " << command;
        std::vector<ReferenceJob> jobs = referenceJobs();
        for (size_t j = 0; j < jobs.size(); ++j)
            (*results)[j].reference = readBinary<double>(folder.path() + "/" + jobs[j].name + ".out");
    }

    static void TearDownTestSuite()
    {
        delete results;
        results = nullptr;
    }

    static std::vector<Result>* results;
};

std::vector<FFTReference::Result>* FFTReference::results = nullptr;

TEST_F(FFTReference, MagnitudesAndFrequenciesMatchTheReferenceOnBothPaths)
{
    const std::vector<ReferenceJob> jobs = referenceJobs();
    ASSERT_EQ(results->size(), jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        SCOPED_TRACE(jobs[j].name);
        const Result& result = (*results)[j];
        ASSERT_EQ(result.reference.size(), size_t(kFrames) * kFFTBins * 2);
        ASSERT_EQ(result.magnitudes.size(), size_t(kFrames) * kFFTBins);
        double worstMagnitude = 0.0, worstFrequency = 0.0;
        size_t compared = 0;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const double* magnitude = &result.reference[size_t(frame) * kFFTBins * 2];
            const double* frequency = magnitude + kFFTBins;
            const double largest = *std::max_element(magnitude, magnitude + kFFTBins);
            for (uint32_t k = 0; k < kFFTBins; ++k)
            {
                const size_t at = size_t(frame) * kFFTBins + k;
                worstMagnitude =
                    std::max(worstMagnitude, std::fabs(result.magnitudes[at] - magnitude[k]) / largest);
                // A frequency is held where its phase is: bins well above
                // the single-precision transform's noise.
                if (magnitude[k] < 1e-2 * largest)
                    continue;
                ++compared;
                double error = std::fabs(result.frequencies[at] - frequency[k]);
                // A phase advance at the fold's edge, pi or -pi, names the
                // same partial one overlap x bin width apart.
                const double folded = (frequency[k] * kSize / 44100.0 - k) * 2.0 * M_PI / 2.0;
                if (std::fabs(folded) > M_PI - 1e-3)
                    error = std::min(error, std::fabs(error - 2.0 * 44100.0 / kSize));
                worstFrequency = std::max(worstFrequency, error);
            }
        }
        EXPECT_LT(worstMagnitude, 1e-5);
        EXPECT_LT(worstFrequency, 0.05);
        EXPECT_GT(compared, size_t(kFrames) * 4);
    }
}

TEST_F(FFTReference, ARectangularBinFiveFollowsA440HzSine)
{
    const std::vector<ReferenceJob> jobs = referenceJobs();
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        if (jobs[j].name != "sine_w0_vector" && jobs[j].name != "sine_w0_plain")
            continue;
        SCOPED_TRACE(jobs[j].name);
        // From the third frame on the frames hold the sine alone.
        for (int frame = 2; frame < kFrames; ++frame)
            EXPECT_NEAR((*results)[j].frequencies[size_t(frame) * kFFTBins + 5], 440.0, 2.0)
                << "frame " << frame;
    }
}

TEST_F(FFTReference, BlackmanChosenWhileRunningAppliesFromTheNextFrame)
{
    // The reference of the change job has Hanning frames up to the sixth and
    // Blackman ones after it; the frames also differ from an all-Hanning run.
    const std::vector<ReferenceJob> jobs = referenceJobs();
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        const bool plain = jobs[j].name == "change_plain";
        if (jobs[j].name != "change_vector" && !plain)
            continue;
        const std::string hanning = std::string("sine_w3_") + (plain ? "plain" : "vector");
        const auto same = std::find_if(jobs.begin(), jobs.end(),
                                       [&](const ReferenceJob& job) { return job.name == hanning; });
        const Result& changed = (*results)[j];
        const Result& steady = (*results)[size_t(same - jobs.begin())];
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const auto first = changed.magnitudes.begin() + frame * kFFTBins;
            const bool equal =
                std::equal(first, first + kFFTBins, steady.magnitudes.begin() + frame * kFFTBins);
            EXPECT_EQ(equal, frame < 6) << jobs[j].name << " frame " << frame;
        }
    }
}

// --- Round trip ---

std::vector<float> throughFFTAndIFFT(bool plainPath, int blockSize, int window = 3)
{
    // The iFFT under test, fed the frames an FFT on a companion bench makes
    // of the same sine in the same cycles.
    ModuleBench analysis(44100, blockSize, 512, 4);
    ModuleBench synthesis(44100, blockSize, 512, 4);
    if (plainPath)
    {
        analysis.dsp().higherPrecisionFFT = 1;
        synthesis.dsp().higherPrecisionFFT = 1;
    }
    analysis.create("com.zentor.FFT");
    analysis.setParameter(0, window);
    analysis.setAudioInput(0, ModuleBench::Signal(sine440));
    synthesis.create("com.zentor.iFFT");
    synthesis.setParameter(0, window);
    const uint32_t frames = synthesis.dsp().framesPerBlock;
    auto frameOf = [&analysis, frames](int32_t kind)
    {
        return [&analysis, frames, kind](uint64_t block, uint32_t frame, float* bins, uint32_t count)
        {
            const std::vector<float>& made = analysis.spectralOutput(kind, 0);
            const size_t at = (size_t(block) * frames + frame) * count;
            std::copy_n(made.begin() + std::ptrdiff_t(at), count, bins);
        };
    };
    synthesis.setSpectralInput(ChannelKindMagnitude, 0, frameOf(ChannelKindMagnitude));
    synthesis.setSpectralInput(ChannelKindFrequency, 0, frameOf(ChannelKindFrequency));
    const int blocks = 44100 / blockSize;
    for (int b = 0; b < blocks; ++b)
    {
        analysis.runCycles(1);
        synthesis.runCycles(1);
    }
    return synthesis.output(0);
}

TEST(iFFT, ASineComesBackAtItsFrequencyAndBothPathsAgree)
{
    for (int blockSize : {64, 256})
    {
        SCOPED_TRACE("B " + std::to_string(blockSize));
        const std::vector<float> vector = throughFFTAndIFFT(false, blockSize);
        const std::vector<float> plain = throughFFTAndIFFT(true, blockSize);
        ASSERT_EQ(vector.size(), plain.size());
        const std::vector<float> steady(vector.begin() + 2048, vector.end());
        EXPECT_NEAR(measureFrequency(steady, 44100), 440.0, 1.0);
        const float peak = *std::max_element(steady.begin(), steady.end());
        EXPECT_GT(peak, 0.1f);
        // Sixteen frames of 128 samples after the start.
        double worst = 0.0;
        for (size_t i = 2048; i < 2048 + 16 * 128; ++i)
            worst = std::max(worst, double(std::fabs(vector[i] - plain[i])));
        EXPECT_LT(worst, 1e-3 * peak);
    }
}

// The window tables as the settings define them, N = 512, a = N / 2.
double roundTripWindow(int window, int j)
{
    const double a = 256.0, t = double(j) - a;
    switch (window)
    {
    case 0:
        return 1.0;
    case 1:
        return 1.0 - std::fabs(t) / a;
    case 2:
        return 0.54 + 0.46 * std::cos(M_PI * t / a);
    case 3:
        return 0.5 * (1.0 + std::cos(M_PI * t / (a + 1.0)));
    default:
        return 0.42 + 0.5 * std::cos(M_PI * t / a) + 0.08 * std::cos(2.0 * M_PI * t / a);
    }
}

// The round trip's gain: the analysis keeps 2|X|/N, the synthesis puts back
// N times that (twice the transform of the windowed frame), windows again and
// adds O frames at 2/O each, so a steady sine comes back 4 mean(w^2) times as
// loud: 4 with the rectangle, 1.506 with Hanning.
double roundTripGain(int window)
{
    double sum = 0.0;
    for (int j = 0; j < 512; ++j)
        sum += roundTripWindow(window, j) * roundTripWindow(window, j);
    return 4.0 * sum / 512.0;
}

// The overlap-add of the squared window (O = 4, hop 128) rises and falls
// within each hop unless the window's square adds up flat: the power of that
// ripple against the mean, in dB (far below -40 for all but Bartlett).
double roundTripRippleDb(int window)
{
    double sum = 0.0, squares = 0.0;
    for (int j = 0; j < 128; ++j)
    {
        double s = 0.0;
        for (int m = 0; m < 4; ++m)
            s += roundTripWindow(window, j + 128 * m) * roundTripWindow(window, j + 128 * m);
        sum += s;
        squares += s * s;
    }
    const double mean = sum / 128.0, variance = squares / 128.0 - mean * mean;
    return 10.0 * std::log10(std::max(variance, 1e-30) / (mean * mean));
}

TEST(iFFT, ASineComesBackAtTheWindowsGainAndStaysASine)
{
    const char* names[] = {"Rectangular", "Bartlett", "Hamming", "Hanning", "Blackman"};
    for (int window = 0; window < 5; ++window)
    {
        SCOPED_TRACE(names[window]);
        const std::vector<float> out = throughFFTAndIFFT(false, 256, window);
        ASSERT_GE(out.size(), 4096u + 16384u);
        const Spectrum spectrum = analyse(out, 4096, 16384, 44100);
        const double expected = 0.5 * roundTripGain(window);
        EXPECT_NEAR(spectrum.toneAmplitude(440.0), expected, 0.02 * expected);
        // Its shape: a sine, with nothing beside it but the ripple of the
        // window's overlap-add (half of its power on either side of the tone).
        const double away = decibels(spectrum.powerAwayFrom({440.0}), spectrum.powerNear(440.0));
        const double ripple = roundTripRippleDb(window);
        if (ripple > -40.0)
            EXPECT_NEAR(away, ripple, 3.0);
        else
            EXPECT_LT(away, -40.0);
        // The level holds from frame to frame: no beating of the overlap.
        const double first = rms(out, 4096, 4096), last = rms(out, out.size() - 4096, 4096);
        EXPECT_NEAR(first, expected / std::sqrt(2.0), 0.03 * expected);
        EXPECT_NEAR(last, expected / std::sqrt(2.0), 0.03 * expected);
    }
}

TEST(iFFT, ASkippedCycleIsSilentUntilTheNextAlignment)
{
    ModuleBench bench(44100, 64, 512, 2);
    iFFT& ifft = static_cast<iFFT&>(bench.create("com.zentor.iFFT"));
    auto steady = [](uint64_t, uint32_t, float* bins, uint32_t count)
    {
        std::fill_n(bins, count, 0.0f);
        bins[5] = 0.25f;
    };
    auto centre = [](uint64_t, uint32_t, float* bins, uint32_t count)
    {
        for (uint32_t k = 0; k < count; ++k)
            bins[k] = float(k * 44100.0 / 512);
    };
    bench.setSpectralInput(ChannelKindMagnitude, 0, steady);
    bench.setSpectralInput(ChannelKindFrequency, 0, centre);
    bench.runCycles(24);
    ASSERT_TRUE(ifft.isRunning());
    const std::vector<float> before = bench.output(0);
    EXPECT_GT(*std::max_element(before.end() - 512, before.end()), 0.05f);

    // Skipped at block 24 (position 1536): silent until 2048, the next
    // multiple of N, and sounding from there.
    bench.skipCycle();
    bench.clearOutputs();
    bench.runCycles(15);
    EXPECT_FALSE(bench.output(0).empty());
    const std::vector<float>& after = bench.output(0);
    ASSERT_EQ(after.size(), 15u * 64);
    for (size_t i = 0; i < 7 * 64; ++i)
        ASSERT_EQ(after[i], 0.0f) << "sample " << i << " before the alignment";
    EXPECT_GT(*std::max_element(after.begin() + 7 * 64, after.end()), 0.05f);
}

} // namespace
} // namespace zentor::test
