// The noise generator: bounds and moments, the pink sequence and its
// spectrum, the triangular noise's spectrum, the triggered form, and the
// shared pink state stepped from many threads.

#include "modules/delays/NoiseGenerator.h"
#include "support/ModuleBench.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Runs a fresh module and returns all its output. It leaves PinkNoise's shared state as it finds
// it, so a test that needs exact pink values has to set that state before the call.
std::vector<float> render(int type, uint64_t frames, int rate = 48000)
{
    ModuleBench bench(rate, 256);
    bench.create("com.zentor.Noise");
    bench.setParameter(NoiseGenerator::ParameterNoiseType, type);
    bench.runFrames(frames);
    return bench.output(0);
}

// Power per bin averaged over half-overlapping windows of `size`.
std::vector<double> welch(const std::vector<float>& samples, int size, double rate)
{
    // Bins from 0 Hz up to and including half the rate.
    std::vector<double> sum(size_t(size / 2 + 1), 0.0);
    int segments = 0;
    // A window that would run past the end is left out. One minute at 48000 Hz with a size of
    // 16384 gives 350 windows. With fewer samples than one window, segments stays 0 and the
    // division below gives NaN.
    for (size_t first = 0; first + size_t(size) <= samples.size(); first += size_t(size / 2), ++segments)
    {
        const Spectrum spectrum = analyse(samples, first, size, rate);
        for (size_t k = 0; k < sum.size(); ++k)
            sum[k] += spectrum.power[k];
    }
    for (double& p : sum)
        p /= segments;
    return sum;
}

// The mean power of the bins within a sixth of an octave of f, in dB.
double bandLevel(const std::vector<double>& power, int size, double rate, double f)
{
    const double width = rate / size;
    // Only bins wholly inside the band count. For 40 Hz at 48000 Hz and size 16384 the bins are
    // 2.93 Hz wide, which leaves 13 to 15. The caller has to choose f and size so that at least
    // one bin remains and f * 1.122 stays below half the rate, or the loop would read past the
    // vector.
    const size_t low = size_t(std::ceil(f * std::pow(2.0, -1.0 / 6.0) / width));
    const size_t high = size_t(std::floor(f * std::pow(2.0, 1.0 / 6.0) / width));
    double sum = 0.0;
    for (size_t k = low; k <= high; ++k)
        sum += power[k];
    return 10.0 * std::log10(sum / double(high - low + 1));
}

struct Bounds
{
    int type;
    float limit;
};

TEST(NoiseGenerator, EveryTypeStaysInItsBounds)
{
    for (const Bounds& b : {Bounds{NoiseGenerator::White, 1.0f}, Bounds{NoiseGenerator::Pink, 1.6f},
                            Bounds{NoiseGenerator::HighPassedTriangular, 1.0f}})
    {
        const std::vector<float> out = render(b.type, 1 << 19);
        float largest = 0.0f;
        for (float v : out)
            largest = std::max(largest, std::fabs(v));
        EXPECT_LE(largest, b.limit) << "type " << b.type;
        // The lower bound catches silence or a wrong scale, which the upper one would let through.
        EXPECT_GT(largest, 0.25f * b.limit) << "type " << b.type;
    }
}

TEST(NoiseGenerator, WhiteHasMeanZeroAndVarianceOneThird)
{
    const std::vector<float> out = render(NoiseGenerator::White, 1 << 20);
    double sum = 0.0, squares = 0.0;
    for (float v : out)
    {
        sum += v;
        squares += double(v) * v;
    }
    const double mean = sum / out.size();
    EXPECT_NEAR(mean, 0.0, 3e-3);
    // A uniform value in [-1, 1] has variance 2 * 2 / 12 = 1/3. Over 2^20 values the mean strays
    // by about 0.0006, so 3e-3 leaves about five times that.
    EXPECT_NEAR(squares / out.size() - mean * mean, 1.0 / 3.0, 3e-3);
}

TEST(NoiseGenerator, PinkFollowsTheRowAlgorithmFromTheSharedState)
{
    PinkNoise::setSharedState(PinkNoise::kInitialState);
    // Past the first time the index comes round to 0.
    const std::vector<float> out = render(NoiseGenerator::Pink, 273 * 256);

    uint32_t g = 22222;
    int32_t rows[16] = {};
    int32_t sum = 0;
    int32_t index = 0;
    // 16 rows and one fresh value make 17 terms, each within 2^23 either way, so the scaled sum
    // stays within [-1, 1] and the unscaled one fits an int32_t.
    const float scale = float(1.0 / (17.0 * 8388608.0));
    for (size_t n = 0; n < out.size(); ++n)
    {
        index = (index + 1) % 65536;
        // At index 0 no row changes and only one number is drawn. The search below would also find
        // no set bit to stop at.
        if (index != 0)
        {
            int row = 0;
            // The row is the number of trailing zero bits: index 12, binary 1100, changes row 2.
            // Row 0 changes at every second value and row 15 only at 32768.
            while (((index >> row) & 1) == 0)
                ++row;
            g = g * 196314165u + 907633515u;
            const int32_t r = int32_t(g) >> 8;
            // Replaces one row's share, so sum stays the total of all rows without adding them up
            // again.
            sum += r - rows[row];
            rows[row] = r;
        }
        g = g * 196314165u + 907633515u;
        const float expected = 1.6f * (float(sum + (int32_t(g) >> 8)) * scale);
        ASSERT_EQ(out[n], expected) << n;
    }
    // Equal states mean that the generator drew exactly as many numbers as the algorithm above.
    EXPECT_EQ(PinkNoise::sharedState(), g);
}

TEST(NoiseGenerator, PinkFallsThreeDecibelsAnOctave)
{
    const double rate = 48000;
    const int size = 16384;
    const std::vector<double> power = welch(render(NoiseGenerator::Pink, 48000 * 60), size, rate);
    // The level against a line of -10 log10 f, at half octaves; the line's
    // height is the mean of the levels.
    std::vector<double> frequencies, levels;
    double mean = 0.0;
    for (double f = 40.0; f <= 10000.0 * 1.0001; f *= std::sqrt(2.0))
    {
        frequencies.push_back(f);
        // Power that goes as 1/f drops 3.01 dB an octave, and the added term rises by as much, so
        // the levels should all be equal.
        levels.push_back(bandLevel(power, size, rate, f) + 10.0 * std::log10(f));
        mean += levels.back();
    }
    mean /= double(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR(levels[i], mean, 0.5) << frequencies[i] << " Hz";
}

TEST(NoiseGenerator, TriangularFollowsTheSixthPowerOfTheDifference)
{
    const double rate = 48000;
    const int size = 4096;
    const std::vector<double> power =
        welch(render(NoiseGenerator::HighPassedTriangular, 1 << 21), size, rate);
    // The difference of neighbouring samples has gain 2 sin(pi f / rate). Its sixth power in terms
    // of power is 10 * 6 = 60 times the logarithm.
    auto shape = [&](double f) { return 60.0 * std::log10(2.0 * std::sin(M_PI * f / rate)); };
    // Fixes the height at 12000 Hz, so only the curve's shape is tested and not its absolute
    // level.
    const double offset = bandLevel(power, size, rate, 12000.0) - shape(12000.0);
    for (double f = 1000.0; f <= 22000.0; f *= std::pow(2.0, 0.25))
        EXPECT_NEAR(bandLevel(power, size, rate, f) - shape(f), offset, 0.5) << f << " Hz";
}

TEST(NoiseGenerator, TheTriggeredFormHoldsUntilExactlyOne)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.Noise.trigger");
    auto trigger = [](uint64_t frame) -> float
    {
        if (frame < 10)
            return 0.0f;
        // Frames 60 to 63 stay at 1 and each must draw anew, so a trigger needs no return to 0.
        // The values around them, 0.999 and 1.001, must not fire.
        if (frame == 10 || frame == 40 || (frame >= 60 && frame < 64))
            return 1.0f;
        return frame % 2 ? 0.999f : 1.001f;
    };
    bench.setAudioInput(0, trigger);
    bench.run(1);
    const std::vector<float>& out = bench.output(0);
    for (size_t n = 0; n < 10; ++n)
        EXPECT_EQ(out[n], 0.0f) << "before the first trigger";
    EXPECT_NE(out[10], 0.0f);
    for (size_t n = 11; n < 64; ++n)
    {
        const bool fires = n == 40 || n >= 60;
        if (fires)
            EXPECT_NE(out[n], out[n - 1]) << n;
        else
            EXPECT_EQ(out[n], out[n - 1]) << n;
    }
}

TEST(NoiseGenerator, ANewTypeWaitsForTheNextTrigger)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.Noise.trigger");
    bench.setAudioInput(0, [](uint64_t frame) { return frame == 0 || frame == 100 ? 1.0f : 0.0f; });
    bench.run(1);
    const float held = bench.output(0)[0];
    bench.setParameter(NoiseGenerator::ParameterNoiseType, NoiseGenerator::Pink);
    bench.run(1);
    for (size_t n = 64; n < 100; ++n)
        ASSERT_EQ(bench.output(0)[n], held) << n;
    // On the first pink value just one row and the fresh value are set, 2 of the 17 terms, so it
    // is at most 1.6 * 2 / 17, about 0.19.
    EXPECT_LE(std::fabs(bench.output(0)[100]), 1.6f / 17.0f * 2.0f) << "a first pink value is small";
}

TEST(NoiseGenerator, ValuePathFollowsTheAudioPath)
{
    // The program's tables draw from the shared generator when first built.
    {
        ModuleBench warm(48000, 64);
        warm.create("com.zentor.Noise");
    }
    for (int type : {NoiseGenerator::White, NoiseGenerator::Pink, NoiseGenerator::HighPassedTriangular})
    {
        std::vector<float> outputs[2];
        for (int path = 0; path < 2; ++path)
        {
            // Both sources of numbers are set back for each path, so the two runs start alike
            // whichever one the type draws from.
            ModuleBench::seedRandom(7);
            PinkNoise::setSharedState(PinkNoise::kInitialState);
            ModuleBench bench(48000, 64);
            bench.create("com.zentor.Noise");
            bench.setParameter(NoiseGenerator::ParameterNoiseType, type);
            if (path == 0)
                bench.run(4);
            else
                bench.runValues(256);
            outputs[path] = bench.output(0);
        }
        EXPECT_EQ(outputs[1], outputs[0]) << "type " << type;
    }
}

TEST(NoiseGenerator, EightThreadsSteppingPinkNoiseLoseNoStep)
{
    constexpr int threads = 8;
    constexpr int values = 20000;
    PinkNoise::setSharedState(PinkNoise::kInitialState);
    std::vector<std::thread> steppers;
    for (int t = 0; t < threads; ++t)
        steppers.emplace_back(
            []
            {
                // Each thread has its own index and rows; what they share is the generator's
                // state. With 20000 values the index never reaches 65536, so each next() takes two
                // steps.
                PinkNoise pink;
                for (int i = 0; i < values; ++i)
                    pink.next();
            });
    for (std::thread& stepper : steppers)
        stepper.join();
    // Two steps a value while the index has not come round to 0.
    uint32_t expected = PinkNoise::kInitialState;
    for (int k = 0; k < threads * values * 2; ++k)
        expected = expected * 196314165u + 907633515u;
    // Every step is the same function of the state, so the order of the threads does not matter,
    // only the total of 320000. A single lost step would give another state.
    EXPECT_EQ(PinkNoise::sharedState(), expected);
}

} // namespace
} // namespace zentor::test
