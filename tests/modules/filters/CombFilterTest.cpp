// The comb and allpass filters: impulse responses against their
// recursions, delay lengths, the comb's peaks, the fractional allpass's
// group delay, ring growth and lengths outside the ring.

#include "modules/filters/CombFilter.h"
#include "FilterResponse.h"
#include "engine_records/DSPInfo.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zentor::test
{
namespace
{

// Builds a new module for the call, so no state carries from one response to the next. Input 1
// holds a constant length, in milliseconds or samples depending on the type; parameters are given
// as id and value pairs. A frequency of zero leaves input 2 unset.
std::vector<float> render(const char* type, int rate, float length, size_t frames,
                          const std::vector<std::pair<int, double>>& parameters = {}, float frequency = 0.0f)
{
    ModuleBench bench(rate, 64);
    bench.create(type);
    for (const auto& [id, value] : parameters)
        bench.setParameter(id, value);
    bench.setAudioSamples(0, unitImpulse(1));
    bench.setAudioInput(1, length);
    if (frequency != 0.0f)
        bench.setAudioInput(2, frequency);
    bench.runFrames(frames);
    std::vector<float> h = bench.output(0);
    // Fixes the size at exactly the frames asked for, whatever whole number of blocks was run, so
    // callers may index up to it.
    h.resize(frames);
    return h;
}

TEST(AllpassFilter, ImpulseResponseIsMinusOneThenEchoesOfG)
{
    const float g = 0.6f;
    const std::vector<float> h = render("com.zentor.AllpassFilter", 48000, 5.0f, 2000, {{0, g}});
    // 5 ms at 48000 Hz is 5 * 48 = 240 samples.
    const size_t d = 240;
    for (size_t n = 0; n < h.size(); ++n)
    {
        // The integer division n / d numbers the echoes: n = 240 gives g^0 = 1, n = 480 gives 0.6
        // and n = 720 gives 0.36. The frames between them must stay at zero.
        float expected = n == 0 ? -1.0f : 0.0f;
        if (n > 0 && n % d == 0)
            expected = std::pow(g, float(n / d - 1));
        ASSERT_NEAR(h[n], expected, 1e-6) << n;
    }
}

TEST(CombFilter, ImpulseResponseFollowsItsRecursion)
{
    const double feedback = 0.7, damp = 0.3;
    const std::vector<float> h =
        render("com.zentor.CombFilter", 48000, 2.0f, 1000, {{0, feedback}, {1, damp}});
    // The recursion, delay 96.
    std::vector<float> buffer(96, 0.0f);
    float store = 0.0f;
    size_t index = 0;
    // Output is read before the slot is overwritten, so the first 96 frames are silent. The
    // impulse enters scaled by damp: h[96] = 0.3. At that frame store becomes 0.3 * 0.7 = 0.21 and
    // the slot 0.7 * 0.21 = 0.147, which is h[192]. The store then decays by 0.3 a frame, so
    // h[193] is 0.0441.
    for (size_t n = 0; n < h.size(); ++n)
    {
        const float x = n == 0 ? 1.0f : 0.0f;
        const float l = buffer[index];
        store = l * float(1.0 - damp) + float(damp) * store;
        buffer[index] = float(damp) * x + float(feedback) * store;
        index = (index + 1) % buffer.size();
        // The comparison is exact, so the float casts and the order of operations above belong to
        // the expectation. Regrouping them may change the rounding and fail the test.
        ASSERT_EQ(h[n], l) << n;
    }
}

TEST(MillisecondFilters, DelayLengthsAreBetweenTwoAndOneSecond)
{
    struct Case
    {
        float ms;
        size_t delay;
    };
    // 10 ms at 44100 Hz is 441 samples. 0.01 ms would be 0.441 and is raised to 2, as are zero and
    // negative times. 1000 ms would be 44100 and is cut to 44099, one short of a second.
    for (const Case& c : {Case{0.0f, 2}, Case{-5.0f, 2}, Case{0.01f, 2}, Case{1000.0f, 44099},
                          Case{5000.0f, 44099}, Case{10.0f, 441}})
    {
        // 44200 frames leave room for the longest delay, 44099, to show its first echo.
        const std::vector<float> h = render("com.zentor.AllpassFilter", 44100, c.ms, 44200);
        size_t first = 0;
        // Starts at 1 to skip the direct -1 at frame 0. If no echo comes, first stays 0, which
        // matches none of the cases.
        for (size_t n = 1; n < h.size() && first == 0; ++n)
            if (h[n] != 0.0f)
                first = n;
        EXPECT_EQ(first, c.delay) << c.ms << " ms";
    }
}

TEST(MillisecondFilters, ALowerSampleRateLimitsTheDelayAtOnce)
{
    for (const char* type : {"com.zentor.CombFilter", "com.zentor.AllpassFilter"})
    {
        ModuleBench bench(96000, 64);
        auto& filter = dynamic_cast<MillisecondDelayFilter&>(bench.create(type));
        bench.setAudioInput(0, 0.5f);
        // The first block of 64 frames asks for 900 ms, which is 900 * 96 = 86400 samples; later
        // blocks ask for -1 ms.
        bench.setAudioInput(1, [](uint64_t n) { return n < 64 ? 900.0f : -1.0f; });
        bench.run(1);
        EXPECT_EQ(filter.getDelay(), 86400);
        DSPInfo slower(44100, 64, 512, 2, 0, false);
        filter.resetDSPInfo(&slower);
        // Checked before another block runs: the delay must already fit the ring when the rate has
        // changed, or the next read could fall outside it.
        EXPECT_LT(filter.getDelay(), filter.getLength()) << type;
        // -1 ms equals the delay time initialize leaves: D is not read again.
        bench.run(4);
        // The old delay is limited to the new maximum, not converted: 900 ms at 44100 Hz would
        // have been 39690.
        EXPECT_EQ(filter.getDelay(), 44099) << type;
        // The local record is destroyed before the bench, so the filter is pointed back at the
        // bench's own record first.
        filter.resetDSPInfo(&bench.dsp());
    }
}

TEST(CombFilter2, PeaksAtMultiplesOfTheRateOverTheDelay)
{
    // At a feedback of 0.9 and a delay of 100 samples, 65536 frames hold about 655 passes. The
    // tail has died out by then, so cutting it does not blur the peaks.
    const int rate = 48000, size = 65536;
    const float d = 100.0f;
    const std::vector<float> h = render("com.zentor.CombFilter2", rate, d, size, {{0, 0.9}});
    const auto bins = spectrumOf(h, size);
    const double spacing = rate / double(d);
    for (int k = 1; k <= 10; ++k)
    {
        // The peaks lie 48000 / 100 = 480 Hz apart, or 655.36 bins; the first is looked up at bin
        // 655. Rounding is off by at most half a bin, so the nearest bin must still top its
        // neighbours.
        const int peak = int(std::lround(k * spacing * size / rate));
        const double top = std::abs(bins[size_t(peak)]);
        for (int off = 1; off <= 5; ++off)
        {
            ASSERT_GE(top, std::abs(bins[size_t(peak - off)])) << "a maximum at " << k * spacing << " Hz";
            ASSERT_GE(top, std::abs(bins[size_t(peak + off)])) << "a maximum at " << k * spacing << " Hz";
        }
        // Halfway between peaks: (1 - g) / (1 + g) of the peak.
        const int half = int(std::lround(spacing / 2.0 * size / rate));
        // With g = 0.9 the ratio is 1.9 / 0.1 = 19. The limit of 15 leaves room for the rounding
        // to whole bins.
        EXPECT_GT(top, 15.0 * std::abs(bins[size_t(peak - half)])) << k;
        EXPECT_GT(top, 15.0 * std::abs(bins[size_t(peak + half)])) << k;
    }
}

TEST(AllpassFilter2, IsAnAllpassWhoseLowFrequencyDelayFollowsTheLength)
{
    for (float d : {3.25f, 10.5f, 20.8f})
    {
        const std::vector<float> h = render("com.zentor.AllpassFilter2", 48000, d, 8192);
        // The cubic tap delays by d, the first-order allpass by r = frac(d) + 1.
        const double r = double(d - std::trunc(d)) + 1.0;
        // For d = 3.25, r is 1.25 and the expected delay 4.5 samples; for 10.5 it is 12. Measured
        // at 50 Hz because the delay of a first-order allpass changes with frequency.
        EXPECT_NEAR(groupDelayAt(h, 50.0, 48000), double(d) + r, 0.05) << d;
        for (double f : {100.0, 1000.0, 3000.0})
            EXPECT_NEAR(std::abs(responseAt(h, f, 48000)), 1.0, 0.01) << d << " at " << f;
    }
}

TEST(SampleFilters, DelayLengthsBelowOneTakeOneAndTheRingGrowsOnTheIdlePass)
{
    for (const char* type : {"com.zentor.CombFilter2", "com.zentor.AllpassFilter2"})
    {
        ModuleBench bench(48000, 64);
        auto& filter = dynamic_cast<SampleDelayFilter&>(bench.create(type));
        bench.setAudioInput(0, [](uint64_t n) { return std::sin(0.01f * float(n)); });
        // The first four blocks ask for less than one sample, the next four for more than the
        // 131072 the ring holds.
        bench.setAudioInput(1, [](uint64_t n) { return n < 256 ? 0.3f : 200000.0f; });
        bench.run(8);
        ASSERT_NE(filter.getRing(), nullptr);
        EXPECT_EQ(filter.getRing()->size(), 131072u) << "not on the processing thread";
        // Growth waits for idle: the eight blocks left the size alone, and only now may it reach
        // 262144, which holds 200000.
        bench.idle();
        bench.run(1);
        EXPECT_EQ(filter.getRing()->size(), 262144u) << type;
        bench.stop();
        bench.start();
        EXPECT_EQ(filter.getRing()->size(), 131072u) << "a fresh ring after a stop";
    }
}

TEST(SampleFilters, LengthsOutsideTheRingStayFinite)
{
    // NaN compares false with everything, so a plain range check may let it through; the
    // infinities and 1e12 do not fit an integer index.
    for (const char* type : {"com.zentor.CombFilter2", "com.zentor.AllpassFilter2"})
        for (float d : {-5.0f, NAN, 1e12f, INFINITY, -INFINITY})
        {
            ModuleBench bench(48000, 64);
            auto& filter = dynamic_cast<SampleDelayFilter&>(bench.create(type));
            bench.setAudioInput(0, [](uint64_t n) { return std::sin(0.01f * float(n)); });
            bench.setAudioInput(1, d);
            bench.run(2);
            // Idle runs between two pairs of blocks, so both the first ring and the one left after
            // a request to grow are read with the same length.
            bench.idle();
            bench.run(2);
            EXPECT_LE(filter.getRing()->size(), DelayRing::kMaximumSize);
            for (float v : bench.output(0))
                ASSERT_TRUE(std::isfinite(v)) << type << " length " << d;
        }
}

TEST(CombFilters, ValuePathEqualsAudioPath)
{
    for (const char* type : {"com.zentor.CombFilter", "com.zentor.AllpassFilter", "com.zentor.CombFilter2",
                             "com.zentor.AllpassFilter2"})
    {
        std::vector<float> outputs[2];
        for (int path = 0; path < 2; ++path)
        {
            // One frame per block makes 300 runs give 300 samples on both paths, so the outputs
            // line up by index.
            ModuleBench bench(48000, 1);
            bench.create(type);
            bench.setAudioInput(0, [](uint64_t n) { return std::sin(0.05f * float(n)); });
            // For the millisecond filters this is 12 samples, well inside the 300 compared; for
            // the sample filters it lies below one sample and takes one.
            bench.setAudioInput(1, 0.25f);
            if (path == 0)
                bench.run(300);
            else
                bench.runValues(300);
            outputs[path] = bench.output(0);
        }
        for (size_t n = 0; n < 300; ++n)
            ASSERT_NEAR(outputs[1][n], outputs[0][n], 1e-6) << type << " " << n;
    }
}

} // namespace
} // namespace zentor::test
