// The basic filter's six first-order types on both paths, and the crossover's
// two forms: bands that sum back, power complementarity and the Butterworth
// magnitude, also against scipy's design (crossover_reference.py).

#include "FilterResponse.h"
#include "modules/filters/BasicFilter.h"
#include "modules/filters/CrossoverFilter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the basic filter and the crossover against recurrences and magnitude curves written out
// again here in double precision. The noise and the sweep depend on nothing but the frame number,
// so a test can recompute the exact input after the render. bench.run drives the audio path and
// bench.runValues the value path. The spectrum tests get their responses from crossoverImpulse,
// which builds a new module for each call.
constexpr int kOnePoleRate = 48000;

// Declared ahead of the include below, whose table is made of these rows.
struct ButterworthRow
{
    double corner;
    // Entry i belongs to transform bin kButterworthBins[i], so that list may not grow past 40
    // entries without this array.
    double magnitudeDb[40];
};
#include "CrossoverReference.inc"

float onePoleNoiseAt(uint64_t frame)
{
    // A hash of the frame number with no state; the unsigned products wrap by design. The low 16
    // bits are scaled to -1 to 1.
    uint32_t x = uint32_t(frame) * 2246822519u + 3266489917u;
    x ^= x >> 13;
    x *= 0x85ebca6bu;
    x ^= x >> 16;
    return float(x & 0xFFFF) / 32767.5f - 1.0f;
}

// A cutoff that moves at audio rate.
float sweepAt(uint64_t frame)
{
    // Runs from 200 Hz to 200 + 150 * 96 = 14600 Hz and starts over every 97 frames. As 97 is no
    // multiple of the block length, successive blocks begin at different points of the sweep.
    return 200.0f + 150.0f * float(frame % 97);
}

TEST(BasicFilter, OnePoleTypesAreTheOnePoleAndItsComplement)
{
    for (int type : {BasicFilter::OnePoleHighPass, BasicFilter::OnePoleLowPass})
    {
        ModuleBench bench(kOnePoleRate, 64);
        bench.create("com.zentor.BasicFilter");
        bench.setParameter(0, type);
        bench.setAudioInput(0, onePoleNoiseAt);
        bench.setAudioInput(1, sweepAt);
        bench.run(8);
        double y = 0.0;
        for (size_t n = 0; n < 512; ++n)
        {
            const double x = onePoleNoiseAt(n);
            // Recomputed for each frame, so a module that read its cutoff once per block would
            // fail. At 200 Hz p is about 0.974.
            const double p = std::exp(-2.0 * M_PI * sweepAt(n) / kOnePoleRate);
            y = (1.0 - p) * x + p * y;
            // Rounded to single precision once, at the end. The comparison is exact, so keeping
            // the module's state in single precision would break it.
            const float expected = static_cast<float>(type == BasicFilter::OnePoleLowPass ? y : x - y);
            ASSERT_EQ(bench.output(0)[n], expected) << "type " << type << " frame " << n;
        }
    }
}

// One value-path step of each type, from its formula.
struct ValueStep
{
    int type;
    float frequency;
};

TEST(BasicFilter, ValuePathFormulas)
{
    const double fs = kOnePoleRate;
    // Type 3 appears twice: 20000 Hz lies inside its working range, while 2000 Hz lies below it
    // and exercises the lower limit.
    for (const ValueStep& c :
         {ValueStep{0, 1000.0f}, ValueStep{1, 1000.0f}, ValueStep{2, 3000.0f}, ValueStep{3, 20000.0f},
          ValueStep{3, 2000.0f}, ValueStep{4, 500.0f}, ValueStep{5, 500.0f}})
    {
        ModuleBench bench(kOnePoleRate, 64);
        bench.create("com.zentor.BasicFilter");
        bench.setParameter(0, c.type);
        bench.setAudioInput(0, onePoleNoiseAt);
        bench.setAudioInput(1, c.frequency);
        bench.runValues(64);
        double y = 0.0, x1 = 0.0;
        const double f = c.frequency;
        for (size_t n = 0; n < 64; ++n)
        {
            const double x = onePoleNoiseAt(n);
            double out = 0.0;
            switch (c.type)
            {
            case 0:
            {
                // At 1000 Hz k is 0.0417, so the output is close to -x. The old output is weighted
                // by -k * k, and the state therefore dies away only below half the rate.
                const double k = 2.0 * f / fs;
                y = (k * k - 1.0) * x - k * k * y;
                out = y;
                break;
            }
            case 1:
            {
                // The squared form is the value path's own: at 1000 Hz p is 0.918, where the
                // exponential used for the audio path above would give 0.877.
                const double p = (1.0 - 2.0 * f / fs) * (1.0 - 2.0 * f / fs);
                y = (1.0 - p) * x + p * y;
                out = y;
                break;
            }
            case 2:
            case 3:
            {
                double k = 0.0;
                // The frequency is held just under a quarter of the rate. Beyond it the cosine
                // turns negative, k drops below 1 and the square root further down has no real
                // result. At 3000 Hz k is 2.848.
                if (c.type == 2)
                    k = 2.0 * std::cos(2.0 * M_PI * std::min(f, fs / 4.0 - 0.001) / fs) + 1.0;
                else
                {
                    double w = 2.0 * M_PI * f / fs;
                    // Here the range is the upper half, from a quarter to half the rate, with both
                    // ends kept 0.001 inside. At 2000 Hz w would be 0.262, so it becomes 1.5718
                    // and k is 1.002.
                    w = w <= M_PI / 2.0 ? M_PI / 2.0 + 0.001 : w >= M_PI ? M_PI - 0.001 : w;
                    k = 1.0 - 2.0 * std::cos(w);
                }
                // Dividing by h + 1 sets the peak gain to 1: type 2 reaches it at half the rate,
                // type 3 at 0 Hz. For 3000 Hz h is 0.181 and g 0.846.
                const double h = k - std::sqrt(k * k - 1.0), g = 1.0 / (h + 1.0);
                out = c.type == 2 ? g * x - g * h * x1 : g * h * x1 + g * x;
                x1 = x;
                break;
            }
            default:
            {
                // At 500 Hz t is 0.0327 and a 0.937. Type 4 takes the difference of two inputs and
                // so blocks a constant; type 5 takes their sum and passes a constant at gain 1.
                const double t = std::tan(M_PI * f / fs), a = (1.0 - t) / (1.0 + t);
                y = c.type == 4 ? (x - x1) * (a + 1.0) * 0.5 + a * y : (x + x1) * (1.0 - a) * 0.5 + a * y;
                out = y;
                x1 = x;
                break;
            }
            }
            // The limit grows with the output but does not shrink to nothing near zero.
            ASSERT_NEAR(bench.output(0)[n], out, 2e-6 * (1.0 + std::fabs(out)))
                << "type " << c.type << " at " << c.frequency << " Hz, value " << n;
        }
    }
}

TEST(BasicFilter, TheOneZeroLowPassStaysFiniteAboveThreeQuartersOfTheRate)
{
    // 36000 Hz is three quarters of the rate. Just above it cos(w) turns positive again, so
    // without a limit on w the term 1 - 2 cos(w) would fall below 1 and the square root would give
    // no number.
    for (float f : {36001.0f, 40000.0f, 47999.0f, 1e9f})
    {
        ModuleBench bench(kOnePoleRate, 64);
        bench.create("com.zentor.BasicFilter");
        bench.setParameter(0, BasicFilter::OneZeroLowPass);
        bench.setAudioInput(0, onePoleNoiseAt);
        bench.setAudioInput(1, f);
        bench.run(2);
        for (size_t n = 0; n < bench.output(0).size(); ++n)
            ASSERT_TRUE(std::isfinite(bench.output(0)[n])) << f << " Hz, frame " << n;
    }
}

TEST(BasicFilter, AStateThatIsNoNumberIsClearedAtTheEndOfTheBlock)
{
    // The value path's one-pole high pass is unstable far above half the
    // rate; its state is no number after a block there.
    for (int type = 0; type <= 5; ++type)
        for (bool values : {false, true})
        {
            ModuleBench bench(kOnePoleRate, 64);
            bench.create("com.zentor.BasicFilter");
            bench.setParameter(0, type);
            // The bad input and the extreme frequency both end at frame 64, the block boundary, so
            // the second block starts with ordinary noise at 1000 Hz and whatever state the first
            // one left.
            bench.setAudioInput(0, [](uint64_t n) { return n < 64 ? NAN : onePoleNoiseAt(n); });
            bench.setAudioInput(1, [](uint64_t n) { return n < 64 ? 1e9f : 1000.0f; });
            if (values)
                bench.runValues(128);
            else
                bench.run(2);
            // The first block's output may be anything and is not looked at.
            for (size_t n = 64; n < 128; ++n)
                ASSERT_TRUE(std::isfinite(bench.output(0)[n]))
                    << "type " << type << " values " << values << " " << n;
        }
}

TEST(BasicFilter, ATypeChangeClearsTheState)
{
    ModuleBench bench(kOnePoleRate, 64);
    bench.create("com.zentor.BasicFilter");
    bench.setParameter(0, BasicFilter::OnePoleLowPass);
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(1, 100.0f);
    bench.run(4);
    // Writes the type that is already set: even that has to clear the state. A kept state would
    // give about 0.965 on the next frame, after 256 frames of 1, and a cleared one gives 1 - p,
    // about 0.013.
    bench.setParameter(0, BasicFilter::OnePoleLowPass);
    bench.clearOutputs();
    bench.run(1);
    const double p = std::exp(-2.0 * M_PI * 100.0 / kOnePoleRate);
    EXPECT_EQ(bench.output(0)[0], static_cast<float>(1.0 - p)) << "from a cleared state";
}

std::vector<float> crossoverImpulse(int type, float frequency, int output, size_t length)
{
    ModuleBench bench(kOnePoleRate, 256);
    bench.create("com.zentor.CrossoverFilter");
    bench.setParameter(0, type);
    bench.setAudioSamples(0, unitImpulse(1));
    bench.setAudioInput(1, frequency);
    bench.runFrames(length);
    std::vector<float> h = bench.output(output);
    // Trims to the exact length asked for, should the blocks have rendered more.
    h.resize(length);
    return h;
}

TEST(CrossoverFilter, FirstOrderBandsSumToTheInput)
{
    // The frequency sweeps while the bands are summed, so the sum must hold for a moving cutoff
    // too. Parameter 0 is not set, so the test relies on first order being the default type.
    for (uint32_t block : {4u, 64u})
    {
        ModuleBench bench(kOnePoleRate, int(block));
        bench.create("com.zentor.CrossoverFilter");
        bench.setAudioInput(0, onePoleNoiseAt);
        bench.setAudioInput(1, sweepAt);
        bench.run(int(1024 / block));
        for (size_t n = 0; n < 1024; ++n)
        {
            const float low = bench.output(0)[n], high = bench.output(1)[n];
            // Each band is rounded to single precision once.
            ASSERT_NEAR(double(low) + double(high), onePoleNoiseAt(n),
                        1.2e-7 * (std::fabs(low) + std::fabs(high)))
                << "block " << block << " frame " << n;
        }
    }
}

TEST(CrossoverFilter, FifthOrderIsPowerComplementaryButterworth)
{
    const int size = 65536;
    for (float fc : {200.0f, 1000.0f, 6000.0f})
    {
        const auto low = spectrumOf(crossoverImpulse(CrossoverFilter::FifthOrder, fc, 0, size), size);
        const auto high = spectrumOf(crossoverImpulse(CrossoverFilter::FifthOrder, fc, 1, size), size);
        // Frequencies are compared through their tangents, as the bilinear transform bends the
        // frequency axis. At the corner the ratio is 1 and the level -3.01 dB; a ratio of 2 gives
        // 1 + 1024, about -30.1 dB.
        const double tc = std::tan(M_PI * fc / kOnePoleRate);
        for (int k = 1; k < size / 2; k += 37)
        {
            const double power = std::norm(low[size_t(k)]) + std::norm(high[size_t(k)]);
            ASSERT_NEAR(power, 1.0, 1e-6) << fc << " Hz, bin " << k;
            const double ratio = std::tan(M_PI * k / size) / tc;
            const double butterworth = -10.0 * std::log10(1.0 + std::pow(ratio, 10.0));
            // The power sum above is checked at each visited bin, but the decibel comparison stops
            // at -60 dB, where rounding begins to count against a limit of 0.01 dB.
            if (butterworth > -60.0)
            {
                ASSERT_NEAR(dB(std::abs(low[size_t(k)])), butterworth, 0.01) << fc << " Hz, bin " << k;
            }
        }
        // Evaluated at the corner itself, which need not fall on a bin: 200 Hz would be bin
        // 273.07.
        const auto h = crossoverImpulse(CrossoverFilter::FifthOrder, fc, 0, size);
        EXPECT_NEAR(dB(std::abs(responseAt(h, fc, kOnePoleRate))), -3.0103, 1e-3) << fc;
    }
}

TEST(CrossoverFilter, FifthOrderLowPassMatchesScipysButterworth)
{
    // The table's bin numbers hold for this transform length and a rate of 48000; changing either
    // calls for a new table.
    const int size = 65536;
    for (const ButterworthRow& row : kButterworthRows)
    {
        const auto low =
            spectrumOf(crossoverImpulse(CrossoverFilter::FifthOrder, float(row.corner), 0, size), size);
        for (size_t i = 0; i < std::size(kButterworthBins); ++i)
        {
            if (row.magnitudeDb[i] <= -60.0)
                continue;
            ASSERT_NEAR(dB(std::abs(low[size_t(kButterworthBins[i])])), row.magnitudeDb[i], 0.01)
                << row.corner << " Hz, bin " << kButterworthBins[i];
        }
    }
}

TEST(CrossoverFilter, UnconnectedFrequencyAndTheFirstOrderCoefficient)
{
    // The arguments are the frequency, the sample period and half the rate. The exact tangent at 0
    // Hz would be -1; the expected value is the module's approximation of it.
    EXPECT_NEAR(CrossoverFilter::allpassCoefficient(0.0, 1.0 / 44100, 22050), -0.98673550175, 1e-10);
    // Frequencies past the top are held 1 Hz below half the rate, so 30000 gives the same
    // coefficient as 22049.
    EXPECT_EQ(CrossoverFilter::allpassCoefficient(30000.0, 1.0 / 44100, 22050),
              CrossoverFilter::allpassCoefficient(22049.0, 1.0 / 44100, 22050));
    // For 1000 Hz u is -0.4583 and the tangent about -0.877. The wide limit leaves room for the
    // approximation.
    const double u = 1000.0 * 2.0 / 48000.0 - 0.5;
    EXPECT_NEAR(CrossoverFilter::allpassCoefficient(1000.0, 1.0 / 48000, 24000), std::tan(M_PI * u / 2.0),
                1e-2);
}

TEST(CrossoverFilter, ValuePathEqualsAudioPath)
{
    for (int type : {CrossoverFilter::FirstOrder, CrossoverFilter::FifthOrder})
    {
        std::vector<float> outputs[2][2];
        for (int path = 0; path < 2; ++path)
        {
            // With a block size of 1 both paths produce 200 samples one at a time, and the outputs
            // have to match bit for bit, not just closely.
            ModuleBench bench(kOnePoleRate, 1);
            bench.create("com.zentor.CrossoverFilter");
            bench.setParameter(0, type);
            bench.setAudioInput(0, onePoleNoiseAt);
            bench.setAudioInput(1, 1500.0f);
            if (path == 0)
                bench.run(200);
            else
                bench.runValues(200);
            outputs[path][0] = bench.output(0);
            outputs[path][1] = bench.output(1);
        }
        EXPECT_EQ(outputs[1][0], outputs[0][0]) << type;
        EXPECT_EQ(outputs[1][1], outputs[0][1]) << type;
    }
}

} // namespace
} // namespace zentor::test
