#include "engine/FFTReal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace zentor {
namespace {

// Owns a work buffer of one transform object.
struct Work
{
    explicit Work(const FFTReal& fft) : buffer(fft.allocBuffer()) {}
    ~Work() { FFTReal::freeBuffer(buffer); }
    float* buffer;
};

std::vector<float> randomSamples(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(n);
    for (float& s : samples)
        s = uniform(generator);
    return samples;
}

template <class T>
std::vector<T> readBinary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<T> values(bytes.size() / sizeof(T));
    std::copy(bytes.begin(), bytes.begin() + values.size() * sizeof(T), reinterpret_cast<char*>(values.data()));
    return values;
}

TEST(FFTReal, SmallLengthsNeedNoBufferAndFollowTheLayout)
{
    for (int n : {1, 2, 4})
    {
        FFTReal fft(n);
        EXPECT_EQ(fft.allocBuffer(), nullptr) << n;
    }
    FFTReal::freeBuffer(nullptr);

    struct Case
    {
        std::vector<float> samples;
        std::vector<float> spectrum;
    };
    const Case cases[] = {
        {{3.5f}, {3.5f}},
        {{1.0f, 2.0f}, {3.0f, -1.0f}},
        {{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -1.0f, 1.0f}},
        {{1.0f, 2.0f, 3.0f, 4.0f}, {10.0f, -2.0f, -2.0f, -2.0f}},
    };
    for (const Case& c : cases)
    {
        const int n = static_cast<int>(c.samples.size());
        FFTReal fft(n);
        std::vector<float> spectrum(n), back(n);
        fft.forward(spectrum.data(), c.samples.data(), nullptr);
        EXPECT_EQ(spectrum, c.spectrum) << "N = " << n;
        fft.inverse(spectrum.data(), back.data(), nullptr);
        fft.rescale(back.data());
        EXPECT_EQ(back, c.samples) << "N = " << n;
    }
}

TEST(FFTReal, ImpulseOfEightGivesFlatRealParts)
{
    FFTReal fft(8);
    Work work(fft);
    ASSERT_NE(work.buffer, nullptr);
    const std::vector<float> impulse = {1, 0, 0, 0, 0, 0, 0, 0};
    std::vector<float> spectrum(8, -7.0f);
    fft.forward(spectrum.data(), impulse.data(), work.buffer);
    EXPECT_EQ(spectrum, (std::vector<float>{1, 1, 1, 1, 1, 0, 0, 0}));
}

TEST(FFTReal, PureToneLandsInItsBinWithTheSineSign)
{
    // x[n] = cos(2 pi 3 n / N) + sin(2 pi 5 n / N): bin 3 real N/2, bin 5 "imaginary" entry +N/2.
    const int n = 64;
    const double pi = 4.0 * std::atan(1.0);
    std::vector<float> samples(n);
    for (int i = 0; i < n; ++i)
        samples[i] = static_cast<float>(std::cos(2 * pi * 3 * i / n) + std::sin(2 * pi * 5 * i / n));
    FFTReal fft(n);
    Work work(fft);
    std::vector<float> spectrum(n);
    fft.forward(spectrum.data(), samples.data(), work.buffer);
    for (int k = 0; k < n; ++k)
    {
        const float expected = (k == 3 || k == n / 2 + 5) ? n / 2.0f : 0.0f;
        EXPECT_NEAR(spectrum[k], expected, 1e-4) << "entry " << k;
    }
}

// numpy's rfft of random blocks, in this FFT's layout, from a helper script.
TEST(FFTReal, ForwardMatchesNumpyFromEightTo131072)
{
    test::TempFolder folder;
    const std::string command = "/usr/bin/python3 " TRUNEL_SOURCE_DIR "/tests/engine/numpy_rfft.py " + folder.path();
    ASSERT_EQ(std::system(command.c_str()), 0) << "the numpy helper failed: " << command;

    for (int n = 8; n <= 131072; n *= 2)
    {
        SCOPED_TRACE("N = " + std::to_string(n));
        const auto samples = readBinary<float>(folder.path() + "/" + std::to_string(n) + ".in");
        const auto expected = readBinary<double>(folder.path() + "/" + std::to_string(n) + ".out");
        ASSERT_EQ(samples.size(), size_t(n));
        ASSERT_EQ(expected.size(), size_t(n));

        FFTReal fft(n);
        Work work(fft);
        std::vector<float> spectrum(n);
        fft.forward(spectrum.data(), samples.data(), work.buffer);

        // Each entry's error relative to its own size; entries far below the
        // spectrum's RMS size are held to 1e-4 of that instead.
        double energy = 0.0;
        for (double e : expected)
            energy += e * e;
        const double floor = 0.01 * std::sqrt(energy / n);
        double worst = 0.0;
        int worstIndex = 0;
        for (int k = 0; k < n; ++k)
        {
            const double error = std::fabs(spectrum[k] - expected[k]) / std::max(std::fabs(expected[k]), floor);
            if (error > worst)
            {
                worst = error;
                worstIndex = k;
            }
        }
        EXPECT_LE(worst, 1e-4) << "entry " << worstIndex << ": " << spectrum[worstIndex] << " vs "
                               << expected[worstIndex];
    }
}

TEST(FFTReal, InverseThenRescaleGivesTheSamplesBack)
{
    for (int n = 1; n <= 131072; n *= 2)
    {
        SCOPED_TRACE("N = " + std::to_string(n));
        FFTReal fft(n);
        EXPECT_EQ(fft.getLength(), n);
        Work work(fft);
        const auto samples = randomSamples(n, static_cast<unsigned>(n));
        std::vector<float> spectrum(n), back(n, 99.0f);
        fft.forward(spectrum.data(), samples.data(), work.buffer);
        const std::vector<float> spectrumBefore = spectrum;
        fft.inverse(spectrum.data(), back.data(), work.buffer);
        EXPECT_EQ(spectrum, spectrumBefore); // read only

        // Before rescaling the result is N times the samples.
        double worstScaled = 0.0;
        for (int i = 0; i < n; ++i)
            worstScaled = std::max(worstScaled, std::fabs(back[i] / double(n) - samples[i]));
        EXPECT_LE(worstScaled, 1e-5);

        fft.rescale(back.data());
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
            worst = std::max(worst, double(std::fabs(back[i] - samples[i])));
        EXPECT_LE(worst, 1e-5);
    }
}

TEST(FFTReal, OneObjectServesTwoThreadsAtOnce)
{
    const int n = 4096;
    FFTReal fft(n);
    const auto first = randomSamples(n, 1);
    const auto second = randomSamples(n, 2);

    auto runAlone = [&](const std::vector<float>& samples, std::vector<float>& spectrum, std::vector<float>& back) {
        Work work(fft);
        spectrum.assign(n, 0.0f);
        back.assign(n, 0.0f);
        fft.forward(spectrum.data(), samples.data(), work.buffer);
        fft.inverse(spectrum.data(), back.data(), work.buffer);
    };
    std::vector<float> aloneSpectrum1, aloneBack1, aloneSpectrum2, aloneBack2;
    runAlone(first, aloneSpectrum1, aloneBack1);
    runAlone(second, aloneSpectrum2, aloneBack2);

    auto hammer = [&](const std::vector<float>& samples, const std::vector<float>& wantSpectrum,
                      const std::vector<float>& wantBack, int* mismatches) {
        Work work(fft);
        std::vector<float> spectrum(n), back(n);
        for (int round = 0; round < 200; ++round)
        {
            fft.forward(spectrum.data(), samples.data(), work.buffer);
            fft.inverse(spectrum.data(), back.data(), work.buffer);
            if (spectrum != wantSpectrum || back != wantBack)
                ++*mismatches;
        }
    };
    int mismatches1 = 0, mismatches2 = 0;
    std::thread t1(hammer, std::cref(first), std::cref(aloneSpectrum1), std::cref(aloneBack1), &mismatches1);
    std::thread t2(hammer, std::cref(second), std::cref(aloneSpectrum2), std::cref(aloneBack2), &mismatches2);
    t1.join();
    t2.join();
    EXPECT_EQ(mismatches1, 0);
    EXPECT_EQ(mismatches2, 0);
}

} // namespace
} // namespace zentor
