// The bit crusher's hold and grid, and the dither's truncation, levels,
// clipping and the spectrum of its error with and without noise shaping.

#include "modules/samplers/Reducers.h"
#include "foundation/Random.h"
#include "support/ModuleBench.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace zentor::test
{
namespace
{

// The slope of 0.001 a frame is slightly more than one step of 1/1024, so away from zero
// neighbouring frames round to different levels and a held output shows which frame it was taken
// from. The values run from -0.1 to 0.539 over 640 frames and cover both signs.
std::vector<float> ramp(size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t n = 0; n < frames; ++n)
        samples[n] = float(n) * 0.001f - 0.1f;
    return samples;
}

TEST(Didarevirizud, HoldsEachTakenSampleForTheHoldLength)
{
    const struct
    {
        // The pairs fit a period of trunc(100 * (1 - rate)) + 1: 0.5 gives 51 and 0.995 gives 1.
        // For 0.9 the double 1 - 0.9 lies just under 0.1, so the product truncates to 9 and the
        // period is 10, not 11.
        double rate;
        int period;
    } cases[] = {{0.5, 51}, {0.995, 1}, {1.0, 1}, {0.0, 101}, {0.9, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.Didarevirizud");
        bench.setParameter(Didarevirizud::ParameterSampleRate, c.rate);
        const std::vector<float> in = ramp(640);
        // The right channel carries the negated ramp, so a mix-up of the channels would show as a
        // wrong sign.
        std::vector<float> right(in);
        for (float& x : right)
            x = -x;
        bench.setAudioSamples(0, in);
        bench.setAudioSamples(1, right);
        // Ten blocks of 64 make the 640 frames. The periods 10, 51 and 101 do not divide 64, so a
        // held sample has to survive from one block into the next.
        bench.run(10);
        // A new sample every period frames, the first after period - 1 frames of 0.
        for (size_t n = 0; n < 640; ++n)
        {
            // The integer division finds the latest taken frame. With a period of 10, first is 9,
            // and frame 25 gives 9 + 16 / 10 * 10 = 19, so output 25 repeats input 19. Before
            // first, the conditional returns 0 without forming a negative index.
            const int first = c.period - 1;
            const float expected =
                int(n) < first
                    ? 0.0f
                    : std::trunc(1024.0f * in[size_t(first + (int(n) - first) / c.period * c.period)] +
                                 0.5f) /
                          1024.0f;
            ASSERT_EQ(bench.output(0)[n], expected) << "frame " << n;
            if (int(n) >= first && (int(n) - first) % c.period == 0)
            {
                // The right channel is compared at the frames that take a new sample, where n is
                // itself the source index. It is not the mirror of the left: truncation goes
                // toward zero after 0.5 is added, so 307.2 steps become 307 but -307.2 steps
                // become -306.
                ASSERT_EQ(bench.output(1)[n], std::trunc(-1024.0f * in[n] + 0.5f) / 1024.0f) << "frame " << n;
            }
        }
    }
}

TEST(Didarevirizud, RoundsToTheGridOfTheBitDepth)
{
    const struct
    {
        // The expected outputs fit trunc(x * steps + 0.5) / steps, with steps = 2^trunc(10 *
        // depth). Depth 0.3 has 8 steps: 0.3 becomes trunc(2.9) / 8 = 0.25, and -0.3 becomes
        // trunc(-1.9) / 8 = -0.125. Depth 0.0 has a single step, so -1.4 gives trunc(-0.9) = 0.
        double depth;
        float in;
        float out;
    } cases[] = {
        {0.3, 0.3f, 0.25f}, {0.3, -0.3f, -0.125f},         {0.0, 0.49f, 0.0f}, {0.0, 0.5f, 1.0f},
        {0.0, -1.4f, 0.0f}, {1.0, 0.3f, 307.0f / 1024.0f}, {0.05, 0.7f, 1.0f}, {0.99, 0.3f, 154.0f / 512.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.in);
        ModuleBench bench(48000, 16);
        bench.create("com.zentor.Didarevirizud");
        bench.setParameter(Didarevirizud::ParameterBitDepth, c.depth);
        bench.setAudioInput(0, c.in);
        bench.run(1);
        // The input is constant, so one frame past the start stands for the block. The second
        // channel gets no input and has to stay at exactly 0.
        EXPECT_EQ(bench.output(0)[5], c.out);
        EXPECT_EQ(bench.output(1)[5], 0.0f);
    }
}

// The dither with its three parameters.
void setDither(ModuleBench& bench, int choice, double shaping, bool truncate)
{
    // The choice is an index into the parameter's list, not a number of bits. In these tests index
    // 0 has a step of 1, index 4 a step of 1/128, index 8 a step of 1/32768 and index 12 a step of
    // 1/8388608.
    bench.setParameter(Dither::ParameterFinalBitDepth, choice);
    bench.setParameter(Dither::ParameterNoiseShaping, shaping);
    bench.setParameter(Dither::ParameterTruncateOnly, truncate ? 1.0 : 0.0);
}

TEST(Dither, TruncatesToTheStepWithoutClipping)
{
    const struct
    {
        // Truncation goes down, not toward zero: -0.00001 is -0.33 steps of 1/32768 and becomes -1
        // step, and -0.2 at a step of 1 becomes -1. For choice 4, 0.3 is 38.4 steps and becomes
        // 38. 1.5 passes through, since this mode does not clip.
        int choice;
        float in;
        float out;
    } cases[] = {
        {8, 0.5f, 0.5f},
        {8, -0.00001f, -1.0f / 32768.0f},
        {8, 1.5f, 1.5f},
        {0, 0.7f, 0.0f},
        {0, -0.2f, -1.0f},
        {4, 0.3f, 38.0f / 128.0f},
        {12, 1.0f / 8388608.0f, 1.0f / 8388608.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.choice << " " << c.in);
        ModuleBench bench(48000, 16);
        bench.create("com.zentor.Dither");
        // Shaping is set to 0.5 although the expected values are plain truncation. Reading frame 3
        // rather than frame 0 would let errors fed back from earlier frames show.
        setDither(bench, c.choice, 0.5, true);
        bench.setAudioInput(0, c.in);
        bench.run(1);
        EXPECT_EQ(bench.output(0)[3], c.out);
    }
}

TEST(Dither, DitheredOutputLiesOnTheGridWithinOneBit)
{
    // A fixed seed makes the random dither, and so the result, the same on each run.
    ModuleBench::seedRandom(7);
    ModuleBench bench(48000, 256);
    bench.create("com.zentor.Dither");
    setDither(bench, 0, 0.5, false);
    // The sine reaches 2, twice the output range, so both clip levels are visited. The set
    // comparison works both ways: no level off the grid may occur, and each of the three has to
    // occur.
    bench.setAudioInput(0, [](uint64_t n) { return float(std::sin(double(n) * 0.01) * 2.0); });
    bench.runFrames(48000);
    std::set<float> levels(bench.output(0).begin(), bench.output(0).end());
    EXPECT_EQ(levels, (std::set<float>{-1.0f, 0.0f, 1.0f}));

    // At 8 bits every output is a multiple of 1/128, and inputs above 1 clip to 1.
    ModuleBench eight(48000, 256);
    eight.create("com.zentor.Dither");
    setDither(eight, 4, 1.0, false);
    eight.setAudioInput(0, [](uint64_t n)
                        { return n < 4096 ? float(std::sin(double(n) * 0.003) * 0.9) : 3.0f; });
    eight.runFrames(8192);
    for (size_t n = 0; n < 8192; ++n)
    {
        const float y = eight.output(0)[n];
        ASSERT_EQ(y * 128.0f, std::floor(y * 128.0f)) << n;
        ASSERT_LE(std::fabs(y), 1.0f);
        if (n < 4096)
        {
            // By the error model described further down, rounding adds up to half a step and the
            // dither up to one. Full shaping weights three successive errors by 1, -2 and 1, so
            // the worst case is 4 * 1.5 = 6 steps, just inside 6.5. The sine peaks at 0.9, which
            // leaves room for that without clipping.
            ASSERT_LE(std::fabs(y - float(std::sin(double(n) * 0.003) * 0.9)), 6.5f / 128.0f) << n;
        }
    }
    // After about 3900 frames of an input at 3, the errors fed back must not have pulled the
    // output off the clip level.
    EXPECT_EQ(eight.output(0)[8000], 1.0f);
}

// The error's power per bin in an octave band, averaged over frames.
double bandPower(const std::vector<float>& error, double low, double high)
{
    constexpr int kSize = 8192;
    double sum = 0.0;
    int bins = 0;
    // Only whole frames of 8192 are analysed and a shorter tail is dropped. The error must hold at
    // least one frame and the band at least one bin, or the final division is 0 by 0.
    for (size_t first = 0; first + kSize <= error.size(); first += kSize)
    {
        const Spectrum spectrum = analyse(error, first, kSize, 48000.0);
        for (size_t k = 1; k < spectrum.power.size(); ++k)
        {
            const double frequency = double(k) * spectrum.binWidth();
            // The upper limit is excluded, so neighbouring octaves share no bin. At 48000 / 8192 =
            // 5.86 Hz a bin, 375 to 750 Hz is bins 64 to 127.
            if (frequency >= low && frequency < high)
            {
                sum += spectrum.power[k];
                ++bins;
            }
        }
    }
    return sum / bins;
}

TEST(Dither, ShapingTiltsTheErrorSpectrumTwelveDecibelsAnOctave)
{
    const struct
    {
        double shaping;
        // Near the low end the shaper's power gain grows with the fourth power of frequency, so an
        // octave multiplies it by 16, which is 12.04 dB. Unshaped, the dither's own rise is about
        // 0.6 dB at 3 kHz, within the tolerance of 1 dB.
        double tilt;
    } cases[] = {{0.0, 0.0}, {1.0, 12.04}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shaping);
        ModuleBench::seedRandom(11);
        ModuleBench bench(48000, 256);
        bench.create("com.zentor.Dither");
        setDither(bench, 4, c.shaping, false);
        std::vector<float> input(8192 * 16);
        uint32_t state = 12345;
        for (float& x : input)
        {
            state = state * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly, and the subtraction centres
            // them, giving -0.25 up to just under 0.25. The low amplitude keeps the output clear
            // of clipping, which would add an error of its own. The unsigned product wraps by
            // definition.
            x = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23) * 0.25f;
        }
        bench.setAudioSamples(0, input);
        bench.runFrames(input.size());
        std::vector<float> error(input.size());
        // Input and output are subtracted frame by frame, so this relies on the dither adding no
        // delay.
        for (size_t n = 0; n < input.size(); ++n)
            error[n] = bench.output(0)[n] - input[n];
        const double lower = bandPower(error, 375.0, 750.0);
        const double upper = bandPower(error, 750.0, 1500.0);
        const double higher = bandPower(error, 1500.0, 3000.0);
        EXPECT_NEAR(decibels(upper, lower), c.tilt, 1.0);
        EXPECT_NEAR(decibels(higher, upper), c.tilt, 1.0);
    }
}

// The error of a dithered run of 0.25-amplitude noise at 48 kHz.
std::vector<float> ditherError(double shaping)
{
    // Seed, input and block size are the same for each call, so two runs differ in the shaping
    // amount alone.
    ModuleBench::seedRandom(11);
    ModuleBench bench(48000, 256);
    bench.create("com.zentor.Dither");
    setDither(bench, 4, shaping, false);
    std::vector<float> input(8192 * 16);
    uint32_t state = 12345;
    for (float& x : input)
    {
        state = state * 1664525u + 1013904223u;
        x = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23) * 0.25f;
    }
    bench.setAudioSamples(0, input);
    bench.runFrames(input.size());
    std::vector<float> error(input.size());
    for (size_t n = 0; n < input.size(); ++n)
        error[n] = bench.output(0)[n] - input[n];
    return error;
}

// Every octave band up to half the rate. Unshaped, the error is the
// rounding's white error plus the dither, a difference of successive draws
// of the same power: 1 + 4 sin^2(pi f / Fs) times the white level. Shaped
// fully, that error goes through (1 - z^-1)^2, a power gain of
// 16 sin^4(pi f / Fs). Both are averaged over the band's bins.
TEST(Dither, EveryBandToHalfTheRateHasTheShapersGain)
{
    const std::vector<float> flat = ditherError(0.0);
    const std::vector<float> shaped = ditherError(1.0);
    auto unshapedAt = [](double f) { return 1.0 + 4.0 * std::pow(std::sin(M_PI * f / 48000.0), 2.0); };
    auto shaperAt = [](double f) { return 16.0 * std::pow(std::sin(M_PI * f / 48000.0), 4.0); };
    double referenceLevel = 0.0, referencePower = 0.0;
    // Seven octaves, the last from 12000 to 24000 Hz. Doubling 187.5 is exact in a double, so the
    // equality test for the first band below is sound.
    for (double low = 187.5; low < 24000.0; low *= 2.0)
    {
        const double high = low * 2.0;
        SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high) + " Hz");
        double unshaped = 0.0, through = 0.0;
        int bins = 0;
        // The theory is averaged over the same bins as bandPower uses, so the curve's slope within
        // a wide band affects both sides alike.
        for (int k = 1; k <= 4096; ++k)
        {
            const double frequency = k * 48000.0 / 8192.0;
            if (frequency >= low && frequency < high)
            {
                unshaped += unshapedAt(frequency);
                through += unshapedAt(frequency) * shaperAt(frequency);
                ++bins;
            }
        }
        const double white = bandPower(flat, low, high);
        // The lowest band serves as the reference, which cancels the unknown scale of the
        // spectrum. Its own first comparison is therefore 0 dB against 0 dB.
        if (low == 187.5)
        {
            referenceLevel = unshaped / bins;
            referencePower = white;
        }
        EXPECT_NEAR(decibels(white, referencePower), decibels(unshaped / bins, referenceLevel), 0.5);
        // The shaper's gain is weighted by the unshaped error's slope, because that sloping error
        // is what passes through it. Both sums cover the same bins, so their count cancels.
        EXPECT_NEAR(decibels(bandPower(shaped, low, high), white), decibels(through, unshaped), 1.0);
    }
}

} // namespace
} // namespace zentor::test
