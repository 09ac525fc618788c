/*
 * Checks a real-input FFT for output layout, exact floats, accuracy and use from two threads. For
 * length N, spectrum entries 0 to N/2 hold cosine sums and entries N/2 + k hold the sine sums of
 * bins k = 1 to N/2 - 1, a positive sine giving a positive entry. The tests run samples through
 * forward and inverse and compare with hand-worked values, a scalar reference class or files from
 * a numpy script. The inverse is unscaled, so a round trip gives N times the samples until rescale
 * is called.
 */
#include "engine_records/FFTReal.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace zentor
{
namespace
{

// Owns a work buffer of one transform object.
struct Work
{
    explicit Work(const FFTReal& fft) : buffer(fft.allocBuffer()) {}
    // freeBuffer is static and accepts the null that lengths up to 4 get, so the guard needs no
    // link back to its transform. Keep a Work as a plain local: a copy would release the same
    // buffer a second time.
    ~Work() { FFTReal::freeBuffer(buffer); }
    float* buffer;
};

// The generator is seeded explicitly, so repeated runs of one build see the same samples, in the
// range from -1 up to but not including 1, and a failure can be reproduced.
std::vector<float> randomSamples(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(n);
    for (float& s : samples)
        s = uniform(generator);
    return samples;
}

// Reads a whole file as raw values in the machine's own byte order. A file that can't be opened
// gives an empty vector, which callers catch by checking the size.
template <class T> std::vector<T> readBinary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<T> values(bytes.size() / sizeof(T));
    // Copies whole values only: 10 bytes read as float give 2 values, and the last 2 bytes are
    // ignored.
    std::copy(bytes.begin(), bytes.begin() + values.size() * sizeof(T),
              reinterpret_cast<char*>(values.data()));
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
    // Only positive powers of two are valid lengths. The braces matter: FFTReal(n) as a statement
    // would declare a variable named n instead of building a temporary from the loop's n.
    for (int n : {0, -8, 3, 1000})
        EXPECT_THROW(FFTReal{n}, std::invalid_argument) << n;

    struct Case
    {
        std::vector<float> samples;
        std::vector<float> spectrum;
    };
    // The values are small enough for exact float arithmetic, so plain equality works. For {1, 2,
    // 3, 4}: bin 0 is 10, the cosine part of bin 1 is 1 - 3 = -2, bin 2 is 1 - 2 + 3 - 4 = -2, and
    // the last entry is the sine part of bin 1, 2 - 4 = -2.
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
        // Null is a valid work buffer here because allocBuffer returns null for these lengths.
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
    // Filled with a value the result can't contain, so an entry that forward leaves unwritten
    // shows up. An impulse at sample 0 meets cos(0) = 1 in bins 0 to 4 and sin(0) = 0 in the three
    // sine entries.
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
        // With N = 64 the two peaks are entry 3 and entry 32 + 5 = 37, each 32 high, because cos
        // squared or sin squared summed over whole periods gives N/2. The tolerance covers samples
        // rounded to float.
        const float expected = (k == 3 || k == n / 2 + 5) ? n / 2.0f : 0.0f;
        EXPECT_NEAR(spectrum[k], expected, 1e-4) << "entry " << k;
    }
}

// The transform written out pass by pass, one scalar step at a time, with
// its own tables: the vector paths must give exactly these floats.
class ReferenceFFT
{
public:
    // Needs a power of two of at least 8, since the second pass of both directions works on groups
    // of eight. bits becomes log2 of the length, for example 3 for 8.
    explicit ReferenceFFT(int n) : n(n), bits(0)
    {
        while ((1 << bits) < n)
            ++bits;
        reversal.assign(n, 0);
        int counter = 0;
        // Counts upwards in bit-reversed order by adding one at the top bit and carrying
        // downwards. For n = 8 the counter runs 0, 4, 2, 6, 1, 5, 3, 7. The carry loop ends
        // because the counter is never all ones before a step.
        for (int i = 1; i < n; ++i)
        {
            int bit = n >> 1;
            counter ^= bit;
            while ((counter & bit) == 0)
            {
                bit >>= 1;
                counter ^= bit;
            }
            reversal[i] = counter;
        }
        const double pi = 4.0 * std::atan(1.0);
        // Row p serves the pass that joins halves of length m = 2^p and holds cos(i pi / m) for
        // the first quarter turn only. Rows below 3 stay empty because the first passes use no
        // table.
        cosines.resize(bits + 1);
        for (int p = 3; p < bits; ++p)
            for (int i = 0; i < (1 << (p - 1)); ++i)
                cosines[p].push_back(static_cast<float>(std::cos(i * pi / (1 << p))));
    }

    // Joins ever longer sub-transforms, each stored in the same layout as the final spectrum.
    // Grouping and order of the float operations are part of the contract: a mathematically equal
    // rewrite can round differently and break the exact comparison.
    std::vector<float> forward(const std::vector<float>& x) const
    {
        std::vector<float> a(n), b(n);
        // Does the first two passes in one step, taking samples in bit-reversed order. For n = 8
        // the first group reads samples 0, 4, 2 and 6 and the second 1, 5, 3 and 7.
        for (int c = 0; c < n; c += 4)
        {
            const float x0 = x[reversal[c]], x1 = x[reversal[c + 1]], x2 = x[reversal[c + 2]],
                        x3 = x[reversal[c + 3]];
            a[c + 1] = x0 - x1;
            a[c + 3] = x2 - x3;
            const float s0 = x0 + x1, s2 = x2 + x3;
            a[c] = s0 + s2;
            a[c + 2] = s0 - s2;
        }
        // This is cos(pi / 4) as a float, which is also sin(pi / 4), so one factor serves both
        // products of the pass from length 4 to length 8.
        const float h = 0.70710677f;
        for (int c = 0; c < n; c += 8)
        {
            b[c] = a[c] + a[c + 4];
            b[c + 4] = a[c] - a[c + 4];
            b[c + 2] = a[c + 2];
            b[c + 6] = a[c + 6];
            float v = (a[c + 5] - a[c + 7]) * h;
            b[c + 1] = a[c + 1] + v;
            b[c + 3] = a[c + 1] - v;
            v = (a[c + 5] + a[c + 7]) * h;
            b[c + 5] = v + a[c + 3];
            b[c + 7] = v - a[c + 3];
        }
        for (int p = 3; p < bits; ++p)
        {
            const int m = 1 << p, q = m / 2;
            for (int c = 0; c < n; c += 2 * m)
            {
                const float* s1 = &b[c];
                const float* s2 = s1 + m;
                float* d1 = &a[c];
                float* d2 = d1 + m;
                // Bin 0 has factor 1 and the middle entry q has cosine 0 and sine 1, so neither
                // needs a multiplication and both are handled outside the loop.
                d1[0] = s1[0] + s2[0];
                d2[0] = s1[0] - s2[0];
                d1[q] = s1[q];
                d2[q] = s2[q];
                // Each step fills four entries, two from each end of a half. With m = 8, i = 1
                // writes entries 1, 7, 8 + 1 and 8 + 7. Starting at 1 also keeps the index q - i
                // inside the table row, which has q entries.
                for (int i = 1; i < q; ++i)
                {
                    // The sine comes from the same row read backwards, since sin(i pi / m) =
                    // cos((q - i) pi / m) with q = m / 2.
                    const float co = cosines[p][i], si = cosines[p][q - i];
                    float v = s2[i] * co - s2[q + i] * si;
                    d1[i] = s1[i] + v;
                    d1[m - i] = s1[i] - v;
                    v = s2[i] * si + s2[q + i] * co;
                    d2[i] = v + s1[q + i];
                    d2[m - i] = v - s1[q + i];
                }
            }
            // Passes read b and write a, so after the swap the newest result is in b again. For n
            // = 8 this loop doesn't run and b already holds the spectrum.
            std::swap(a, b);
        }
        return b;
    }

    // Undoes the forward passes from last to first without halving anywhere, so each pass undone
    // doubles the values and the result is N times the samples. It works on a copy, leaving the
    // caller's spectrum as it was.
    std::vector<float> inverse(const std::vector<float>& spectrum) const
    {
        std::vector<float> src = spectrum, dst(n);
        for (int p = bits - 1; p >= 3; --p)
        {
            const int m = 1 << p, q = m / 2;
            for (int c = 0; c < n; c += 2 * m)
            {
                const float* sr = &src[c];
                const float* si = sr + m;
                float* d1 = &dst[c];
                float* d2 = d1 + m;
                d1[0] = sr[0] + si[0];
                d2[0] = sr[0] - si[0];
                // Forward passed these entries through unchanged, while the sums and differences
                // around them come back doubled, so they need the explicit factor 2 to stay on the
                // same scale.
                d1[q] = 2.0f * sr[q];
                d2[q] = 2.0f * si[q];
                for (int i = 1; i < q; ++i)
                {
                    const float co = cosines[p][i], sn = cosines[p][q - i];
                    // The negative index reaches back into the first half: si[-i] is sr[m - i],
                    // the mirror entry that forward wrote as s1[i] - v. Adding the pair cancels v
                    // and leaves 2 * s1[i].
                    d1[i] = sr[i] + si[-i];
                    d1[q + i] = si[i] - si[m - i];
                    // The differences leave twice the rotated second half. The next two lines turn
                    // it back by the same angle, using the same cosine and sine as forward.
                    const float vr = sr[i] - si[-i], vi = si[i] + si[m - i];
                    d2[i] = vr * co + vi * sn;
                    d2[q + i] = vi * co - vr * sn;
                }
            }
            std::swap(src, dst);
        }
        const float h = 0.70710677f;
        for (int c = 0; c < n; c += 8)
        {
            const float* s = &src[c];
            float* d = &dst[c];
            d[0] = s[0] + s[4];
            d[4] = s[0] - s[4];
            d[2] = 2.0f * s[2];
            d[6] = 2.0f * s[6];
            d[1] = s[1] + s[3];
            d[3] = s[5] - s[7];
            const float vr = s[1] - s[3], vi = s[5] + s[7];
            d[5] = (vr + vi) * h;
            d[7] = (vi - vr) * h;
        }
        std::vector<float> samples(n);
        // Undoes two passes at once, hence the factor 4 in scale, and scatters the results through
        // the reversal table where forward gathered through it.
        for (int c = 0; c < n; c += 4)
        {
            const float b0 = dst[c] + dst[c + 2], b2 = dst[c] - dst[c + 2];
            const float b1 = 2.0f * dst[c + 1], b3 = 2.0f * dst[c + 3];
            samples[reversal[c]] = b0 + b1;
            samples[reversal[c + 1]] = b0 - b1;
            samples[reversal[c + 2]] = b2 + b3;
            samples[reversal[c + 3]] = b2 - b3;
        }
        return samples;
    }

private:
    int n;
    int bits;
    std::vector<int> reversal;
    std::vector<std::vector<float>> cosines;
};

TEST(FFTReal, EveryPathGivesThePassByPassFloats)
{
    for (bool wide : {true, false})
    {
        // Set before the transform is built and used, so both settings are run over every length
        // from 8 to 32768 and must meet the same reference.
        FFTReal::setWideVectorsForTesting(wide);
        for (int n = 8; n <= 32768; n *= 2)
        {
            SCOPED_TRACE("N = " + std::to_string(n) + (wide ? ", wide vectors allowed" : ", four-wide"));
            FFTReal fft(n);
            Work work(fft);
            const ReferenceFFT reference(n);
            const auto samples = randomSamples(n, static_cast<unsigned>(3 * n));
            std::vector<float> spectrum(n), back(n);
            fft.forward(spectrum.data(), samples.data(), work.buffer);
            EXPECT_EQ(spectrum, reference.forward(samples));
            // The inverse is compared on the spectrum the tested object made, so both sides start
            // from identical input even if the forward check above failed.
            fft.inverse(spectrum.data(), back.data(), work.buffer);
            EXPECT_EQ(back, reference.inverse(spectrum));
        }
    }
    // The switch is static and outlives this test, so wide vectors are allowed again for whatever
    // runs next. EXPECT failures don't leave the function, so this line is reached after a
    // mismatch too.
    FFTReal::setWideVectorsForTesting(true);
}

// numpy's rfft of random blocks, in this FFT's layout, from a helper script.
TEST(FFTReal, ForwardMatchesNumpyFromEightTo131072)
{
    test::TempFolder folder;
    const std::string command =
        "/usr/bin/python3 " TRUNEL_SOURCE_DIR "/tests/engine/numpy_rfft.py " + folder.path();
    ASSERT_EQ(std::system(command.c_str()), 0) << "the numpy helper failed: " << command;

    for (int n = 8; n <= 131072; n *= 2)
    {
        SCOPED_TRACE("N = " + std::to_string(n));
        // Each length has two files named after it: the samples as float and the expected spectrum
        // as double. For N = 8 they are 8.in and 8.out.
        const auto samples = readBinary<float>(folder.path() + "/" + std::to_string(n) + ".in");
        const auto expected = readBinary<double>(folder.path() + "/" + std::to_string(n) + ".out");
        // The loops below index by n, so a missing or short file must stop the test here.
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
        // The floor keeps a tiny or zero expected entry from blowing up the relative error. If the
        // RMS is 50 the floor is 0.5, so an entry expected to be 0.01 may be off by at most 0.5 *
        // 1e-4 = 5e-5.
        const double floor = 0.01 * std::sqrt(energy / n);
        double worst = 0.0;
        int worstIndex = 0;
        for (int k = 0; k < n; ++k)
        {
            const double error =
                std::fabs(spectrum[k] - expected[k]) / std::max(std::fabs(expected[k]), floor);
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
    // Starts at 1, so the lengths that run with a null buffer are covered as well.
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
        // Divides in double, so this check measures the error of the inverse itself apart from
        // what rescale does afterwards.
        for (int i = 0; i < n; ++i)
            worstScaled = std::max(worstScaled, std::fabs(back[i] / double(n) - samples[i]));
        EXPECT_LE(worstScaled, 1e-5);

        // rescale works in place and takes no length, so the array must hold as many samples as
        // the object was built for.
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
    // Different seeds give the two threads different data, so any state shared between their calls
    // would show up as floats that differ from the solo runs.
    const auto first = randomSamples(n, 1);
    const auto second = randomSamples(n, 2);

    // Produces the expected floats with nothing running beside it. The later comparison is exact,
    // with no tolerance, because the same object and input must repeat bit for bit.
    auto runAlone =
        [&](const std::vector<float>& samples, std::vector<float>& spectrum, std::vector<float>& back)
    {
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
                      const std::vector<float>& wantBack, int* mismatches)
    {
        // The transform is shared but each thread has its own work buffer, which is what makes
        // simultaneous calls possible. One buffer used by both would be overwritten in
        // mid-transform.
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
    // Each thread writes only its own counter, and the counters are read after both joins, so
    // plain ints are enough.
    int mismatches1 = 0, mismatches2 = 0;
    // std::thread copies its arguments unless they are wrapped, and cref hands over references
    // instead. The vectors outlive the threads because both are joined in this function.
    std::thread t1(hammer, std::cref(first), std::cref(aloneSpectrum1), std::cref(aloneBack1), &mismatches1);
    std::thread t2(hammer, std::cref(second), std::cref(aloneSpectrum2), std::cref(aloneBack2), &mismatches2);
    t1.join();
    t2.join();
    EXPECT_EQ(mismatches1, 0);
    EXPECT_EQ(mismatches2, 0);
}

} // namespace
} // namespace zentor
