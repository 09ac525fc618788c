// The delay line: lengths to the sample, the six interpolations, the ring's
// growth, clearing, the lock and memory that cannot be had.

#include "modules/delays/DelayLine.h"
#include "modules/common/DelayRing.h"
#include "modules/delays/DelayInterpolation.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Input numbers of com.zentor.DelayLine: 0 carries the signal, 1 the length in samples, 2 the
// clear trigger. The tests of com.zentor.DelayLine2 leave 1 and 2 alone and get their length from
// ParameterDelayTime or its default.
constexpr int kSampleLength = 1;
constexpr int kTriggerOfLengthInput = 2;

// A fixed pseudo-random signal in [-1, 1].
float noiseAt(uint64_t frame)
{
    // The value depends on the frame number alone, so a test can work out the expected output of a
    // delay of d as noiseAt(n - d) without recording the input. The products wrap at 32 bits.
    uint32_t x = uint32_t(frame) * 2654435761u + 12345u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // The low 24 bits run from 0 to 16777215. 0 gives -1 and 16777215 / 8388607.5 is exactly 2,
    // which gives 1.
    return float(x & 0xFFFFFF) / 8388607.5f - 1.0f;
}

std::vector<float> impulse(size_t length)
{
    std::vector<float> samples(length, 0.0f);
    // Written without a check, so length has to be at least 1.
    samples[0] = 1.0f;
    return samples;
}

TEST(DelayLine, DefaultTenMillisecondsIsExactToTheSample)
{
    // No delay time is set, so this rests on the module's default. 10 ms is a whole number of
    // frames at both rates, 480 and 441, so one single frame must hold the impulse and the
    // comparison can be exact.
    for (int rate : {48000, 44100})
    {
        ModuleBench bench(rate, 64);
        bench.create("com.zentor.DelayLine2");
        bench.setAudioSamples(0, impulse(1));
        bench.runFrames(1024);
        const std::vector<float>& out = bench.output(0);
        const size_t expected = size_t(rate / 100);
        for (size_t n = 0; n < out.size(); ++n)
            ASSERT_EQ(out[n], n == expected ? 1.0f : 0.0f) << rate << " Hz, frame " << n;
    }
}

TEST(DelayLine, LengthZeroTruncatedIsTheSameFrameAndRoundingEqualsTruncation)
{
    // No interpolation is set in this half, so it runs on the module's default kind. Length 0 must
    // hand back the input of the very same frame, from frame 0 on.
    ModuleBench truncating(48000, 64);
    truncating.create("com.zentor.DelayLine");
    truncating.setAudioInput(0, noiseAt);
    truncating.setAudioInput(kSampleLength, 0.0f);
    truncating.runFrames(256);
    for (size_t n = 0; n < 256; ++n)
        ASSERT_EQ(truncating.output(0)[n], noiseAt(n)) << n;

    // A length that moves through fractions reads the same with both.
    auto lengths = [](uint64_t frame) { return float(frame % 37) * 0.37f; };
    // Indexed by kind, which needs the two enumerators to be 0 and 1. The lengths include cases
    // where rounding up would show: frame 2 asks for 0.74, which must read the sample at 0 with
    // both kinds, not the one at 1.
    std::vector<float> outputs[2];
    for (int kind : {DelayTruncation, DelayRounding})
    {
        ModuleBench bench(48000, 64);
        bench.create("com.zentor.DelayLine");
        bench.setParameter(DelayLine::ParameterInterpolation, kind);
        bench.setAudioInput(0, noiseAt);
        bench.setAudioInput(kSampleLength, lengths);
        bench.runFrames(2048);
        outputs[kind] = bench.output(0);
    }
    EXPECT_EQ(outputs[DelayRounding], outputs[DelayTruncation]);
}

TEST(DelayLine, HermiteAtTenAndAHalfSpreadsAnImpulseOverFourFrames)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.DelayLine");
    bench.setParameter(DelayLine::ParameterInterpolation, DelayHermite4);
    bench.setAudioSamples(0, impulse(1));
    bench.setAudioInput(kSampleLength, 10.5f);
    bench.runFrames(64);
    const std::vector<float>& out = bench.output(0);
    // Here x is 0.5 and the whole part 10, so the impulse of frame 0 is y(-1) at frame 9, y(0) at
    // 10, y(1) at 11 and y(2) at 12. Each output is thus one weight of the Hermite row, for y(0) 1
    // - 2.5 * 0.25 + 1.5 * 0.125 = 0.5625. The weights are exact in binary, so EXPECT_EQ holds.
    const float expected[] = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};
    for (size_t n = 0; n < 64; ++n)
        EXPECT_EQ(out[n], n >= 9 && n <= 12 ? expected[n - 9] : 0.0f) << n;
}

// The formula rows, written out from the samples y(-2) .. y(3).
double formulaRow(int kind, double x, const double* y)
{
    // y[k + 2] is y(k), the sample k frames older than the whole part of the length, so the
    // negative ones are newer. x is the fraction. Every row but the default gives y0 at x = 0 and
    // y1 at x = 1, which keeps the output continuous as a length crosses a whole number.
    const double ym2 = y[0], ym1 = y[1], y0 = y[2], y1 = y[3], y2 = y[4], y3 = y[5];
    switch (kind)
    {
    case DelayLinear:
        return (1 - x) * y0 + x * y1;
    case DelaySpline4:
        return y0 + x / 2 *
                        ((y1 - ym1) + (y1 - 2 * y0 + ym1) * x + (9 * (y1 - y0) + 3 * (ym1 - y2)) * x * x +
                         (15 * (y0 - y1) + 5 * (y2 - ym1)) * x * x * x +
                         (6 * (y1 - y0) + 2 * (ym1 - y2)) * x * x * x * x);
    case DelayHermite4:
        return y0 + (y1 - ym1) / 2 * x + (ym1 - 2.5 * y0 + 2 * y1 - 0.5 * y2) * x * x +
               (1.5 * (y0 - y1) + 0.5 * (y2 - ym1)) * x * x * x;
    case DelaySpline6:
        return y0 + x / 24 *
                        ((2 * (ym2 - y2) + 16 * (y1 - ym1)) + (16 * (y1 + ym1) - ym2 - 30 * y0 - y2) * x +
                         (66 * y1 - 70 * y0 - 33 * y2 + 39 * ym1 + 7 * y3 - 9 * ym2) * x * x +
                         (126 * y0 - 124 * y1 + 61 * y2 - 64 * ym1 - 12 * y3 + 13 * ym2) * x * x * x +
                         (50 * (y1 - y0) + 25 * (ym1 - y2) + 5 * (y3 - ym2)) * x * x * x * x);
    // Truncation and rounding both end here: they take the sample at the whole part and x plays no
    // role.
    default:
        return y0;
    }
}

TEST(DelayLine, EachInterpolationMatchesItsFormulaRow)
{
    const int base = 20;
    // Walks the enumeration by number, so the kinds have to be contiguous from DelayTruncation to
    // DelaySpline6.
    for (int kind = DelayTruncation; kind <= DelaySpline6; ++kind)
        for (float x : {0.0f, 0.25f, 0.5f, 0.9f})
        {
            ModuleBench bench(48000, 64);
            bench.create("com.zentor.DelayLine");
            bench.setParameter(DelayLine::ParameterInterpolation, kind);
            bench.setAudioInput(0, noiseAt);
            bench.setAudioInput(kSampleLength, float(base) + x);
            bench.runFrames(256);
            // By frame 40 even the oldest sample used, n - 23, is real input, so no zero of the
            // empty ring enters the comparison.
            for (size_t n = 40; n < 256; ++n)
            {
                double y[6];
                for (int k = -2; k <= 3; ++k)
                    y[k + 2] = noiseAt(n - base - k);
                // Near, not equal: 20 + 0.9f is rounded to a float, which can shift the fraction
                // by about 1e-6 from the x given to the formula.
                ASSERT_NEAR(bench.output(0)[n], formulaRow(kind, x, y), 2e-6)
                    << kDelayInterpolationNames[kind] << " x " << x << " frame " << n;
            }
        }
}

TEST(DelayLine, HermiteBelowOneReadsAtOneFromTheInputButAsGivenInMilliseconds)
{
    // 0.5 samples: from the input the length is taken as 1, so a step
    // arrives one frame late in full; from the parameter it is used as it
    // is and the first frame already holds part of the step.
    ModuleBench fromInput(48000, 64);
    fromInput.create("com.zentor.DelayLine");
    fromInput.setParameter(DelayLine::ParameterInterpolation, DelayHermite4);
    fromInput.setAudioInput(0, 1.0f);
    fromInput.setAudioInput(kSampleLength, 0.5f);
    fromInput.runFrames(64);
    EXPECT_EQ(fromInput.output(0)[0], 0.0f);
    EXPECT_EQ(fromInput.output(0)[10], 1.0f);

    ModuleBench fromParameter(48000, 64);
    fromParameter.create("com.zentor.DelayLine2");
    fromParameter.setParameter(DelayLine::ParameterInterpolation, DelayHermite4);
    // The parameter is in milliseconds and 48000 Hz has 48 frames in each, so this is half a
    // sample.
    fromParameter.setParameter(DelayLine::ParameterDelayTime, 0.5 / 48.0);
    fromParameter.setAudioInput(0, 1.0f);
    fromParameter.runFrames(64);
    // At frame 0 only y(0) is the step's 1 and the older samples are still 0, so the output is
    // that one weight, 0.5625.
    EXPECT_GT(fromParameter.output(0)[0], 0.0f);
    // The ring's oldest sample (still 0) stands in for y(-1).
    EXPECT_EQ(fromParameter.output(0)[10], 1.0625f);
}

TEST(DelayLine, ValuePathEqualsAudioPath)
{
    // Lengths run from 2 to 33.72. From 2 upwards even the six-point row finds its newest sample,
    // y(-2), no later than the current frame.
    auto lengths = [](uint64_t frame) { return 2.0f + float(frame % 53) * 0.61f; };
    auto trigger = [](uint64_t frame) { return frame == 300 ? 1.0f : 0.0f; };
    for (int kind = DelayTruncation; kind <= DelaySpline6; ++kind)
    {
        std::vector<float> outputs[2];
        for (int path = 0; path < 2; ++path)
        {
            ModuleBench bench(48000, 64);
            bench.create("com.zentor.DelayLine");
            bench.setParameter(DelayLine::ParameterInterpolation, kind);
            // A deferred clear would stay silent until an idle pass, and none runs here, so
            // everything after frame 300 would compare silence with silence. Frame 300 also lies
            // inside a block of 64, not at its edge.
            bench.setParameter(DelayLine::ParameterImmediateClearing, 1.0);
            bench.setAudioInput(0, noiseAt);
            bench.setAudioInput(kSampleLength, lengths);
            bench.setAudioInput(kTriggerOfLengthInput, trigger);
            if (path == 0)
                bench.runFrames(640);
            else
                bench.runValues(640);
            outputs[path] = bench.output(0);
        }
        EXPECT_EQ(outputs[1], outputs[0]) << kDelayInterpolationNames[kind];
    }
}

TEST(DelayRing, StartsAt131072AndGrowsByPowersOfTwoUpTo4194304)
{
    DelayRing ring;
    ASSERT_TRUE(ring.valid());
    EXPECT_EQ(ring.size(), 131072u);
    EXPECT_EQ(ring.getWritePosition(), 131071);
    ring.write(1.0f);
    // Straight after a write the newest sample is at offset 1, not 0.
    EXPECT_EQ(ring.at(1), 1.0f);
    // The size has to be greater than the request, so asking for exactly 131072 already doubles
    // the ring.
    ASSERT_TRUE(ring.reserve(131072));
    EXPECT_EQ(ring.size(), 262144u);
    EXPECT_EQ(ring.getWritePosition(), 262143);
    for (uint32_t k = 0; k < ring.size(); k += 4099)
        ASSERT_EQ(ring.at(k), 0.0f) << "the contents are lost";
    // 4194303 is the largest request the biggest ring can exceed. The others lie beyond it and are
    // capped, still with a result of true. The low 32 bits of 2^40 are all zero, so a request cut
    // to 32 bits would count as 0 and grow nothing.
    for (uint64_t request : {uint64_t(4194303), uint64_t(1) << 31, uint64_t(1) << 40})
    {
        DelayRing large;
        ASSERT_TRUE(large.reserve(request));
        EXPECT_EQ(large.size(), 4194304u) << request;
        EXPECT_TRUE(large.reserve(request)) << "nothing grows beyond";
        EXPECT_EQ(large.size(), 4194304u) << request;
    }
}

TEST(DelayLine, LengthsOutsideTheRingsReachAreLimited)
{
    struct Case
    {
        float length;
        uint32_t ring;
        // True where the length is taken as 0, so the output must equal the input of the same
        // frame. Otherwise only finite output is asked for.
        bool readsTheInput;
    };
    const Case cases[] = {{-5.0f, 131072, true},
                          {std::nanf(""), 131072, true},
                          {-1e30f, 131072, true},
                          {1e12f, 4194304, false},
                          {INFINITY, 4194304, false}};
    for (const Case& c : cases)
    {
        ModuleBench bench(48000, 64);
        auto& delay = dynamic_cast<DelayLine&>(bench.create("com.zentor.DelayLine"));
        bench.setAudioInput(0, noiseAt);
        bench.setAudioInput(kSampleLength, c.length);
        bench.run(2);
        // The ring grows on the idle pass, not while audio runs. The blocks on either side put the
        // output under test both before and after the growth.
        bench.idle();
        bench.run(2);
        ASSERT_NE(delay.getRing(), nullptr);
        EXPECT_EQ(delay.getRing()->size(), c.ring) << c.length;
        for (size_t n = 0; n < bench.output(0).size(); ++n)
        {
            const float v = bench.output(0)[n];
            ASSERT_TRUE(std::isfinite(v)) << c.length;
            if (c.readsTheInput)
            {
                ASSERT_EQ(v, noiseAt(n)) << c.length << " frame " << n;
            }
        }
    }
}

TEST(DelayLine, ALongerLengthStartsAZeroedRingAndStaysSilentUntilItRefills)
{
    ModuleBench bench(48000, 256);
    auto& delay = dynamic_cast<DelayLine&>(bench.create("com.zentor.DelayLine"));
    // Shifted to lie between about 0.001 and 1.001, so the signal is never 0 and a zero in the
    // output can only be silence.
    bench.setAudioInput(0, [](uint64_t frame) { return noiseAt(frame) * 0.5f + 0.5f + 1e-3f; });
    const float longer = 200000.0f;
    bench.setAudioInput(kSampleLength, [&](uint64_t frame) { return frame < 1024 ? 100.0f : longer; });
    bench.runFrames(2048);
    for (size_t n = 1024; n < 2048; ++n)
        ASSERT_EQ(bench.output(0)[n], 0.0f) << "the ring cannot hold it yet: " << n;
    // The first frame written to the new ring, 2048. Old contents are not carried over, so output
    // returns at frame 2048 + 200000 = 202048, which gives the input of frame 2048.
    const uint64_t grown = bench.samplePosition();
    bench.idle();
    EXPECT_EQ(delay.getRing()->size(), 262144u);
    bench.runFrames(uint64_t(longer) + 512);
    const std::vector<float>& out = bench.output(0);
    for (size_t n = grown; n < grown + size_t(longer); ++n)
        ASSERT_EQ(out[n], 0.0f) << n;
    for (size_t n = grown + size_t(longer); n < out.size(); ++n)
        ASSERT_EQ(out[n], noiseAt(n - size_t(longer)) * 0.5f + 0.5f + 1e-3f) << n;
}

TEST(DelayLine, StopThenStartEmptiesTheDelay)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.DelayLine2");
    bench.setAudioInput(0, 1.0f);
    bench.run(10);
    // Shows that the delay had filled before the stop. After the start the default 480 frames of
    // silence must come again, counted from 0 because the outputs were cleared.
    EXPECT_EQ(bench.output(0).back(), 1.0f);
    bench.stop();
    bench.start();
    bench.clearOutputs();
    bench.run(10);
    for (size_t n = 0; n < 640; ++n)
        ASSERT_EQ(bench.output(0)[n], n < 480 ? 0.0f : 1.0f) << n;
}

// A ramp through a delay of 10 samples with a trigger at frame 100.
struct ClearCase
{
    // If set, the ring is emptied at the trigger's own frame, otherwise at the next idle pass,
    // with isClearPending() true in between.
    bool immediate;
    float trigger;
};

TEST(DelayLine, ClearTrigger)
{
    const uint64_t at = 100;
    // Starts at 1, so no input frame looks like silence and each value names the frame it came
    // from.
    auto ramp = [](uint64_t frame) { return float(frame + 1); };
    for (const ClearCase c : {ClearCase{true, 1.0f}, ClearCase{false, 1.0f}, ClearCase{false, NAN},
                              ClearCase{true, 0.999f}, ClearCase{false, 0.999f}})
    {
        SCOPED_TRACE(testing::Message() << "immediate " << c.immediate << " trigger " << c.trigger);
        ModuleBench bench(48000, 64);
        auto& delay = dynamic_cast<DelayLine&>(bench.create("com.zentor.DelayLine"));
        bench.setParameter(DelayLine::ParameterImmediateClearing, c.immediate ? 1.0 : 0.0);
        bench.setAudioInput(0, ramp);
        bench.setAudioInput(kSampleLength, 10.0f);
        bench.setAudioInput(kTriggerOfLengthInput,
                            [&](uint64_t frame) { return frame == at ? c.trigger : 0.0f; });
        bench.runFrames(256);
        // NaN is unequal to everything, so it counts as firing here, just as 1 does. Only 0.999
        // must do nothing.
        const bool fires = c.trigger != 0.999f;
        EXPECT_EQ(delay.isClearPending(), fires && !c.immediate);
        bench.idle();
        EXPECT_FALSE(delay.isClearPending());
        const uint64_t resumed = bench.samplePosition();
        bench.runFrames(64);
        const std::vector<float>& out = bench.output(0);
        for (uint64_t n = 10; n < out.size(); ++n)
        {
            float expected = ramp(n - 10);
            // Frames 100 to 109 would have given inputs 90 to 99, which were cleared. Frame 110
            // gives input 100, so the trigger's own frame is written after the clear.
            if (fires && c.immediate && n >= at && n < at + 10)
                expected = 0.0f; // only what was delayed vanished
            // The pass runs at position 256, so silence lasts from frame 100 to 265 and frame 266
            // gives input 256.
            if (fires && !c.immediate && n >= at && n < resumed + 10)
                expected = 0.0f; // silent and not written until the idle pass
            ASSERT_EQ(out[n], expected) << n;
        }
    }
}

TEST(DelayLine, AHeldLockGivesASilentBlockOnBothPaths)
{
    ModuleBench bench(48000, 64);
    auto& delay = dynamic_cast<DelayLine&>(bench.create("com.zentor.DelayLine"));
    bench.setAudioInput(0, 1.0f);
    // At length 0 every processed frame gives 1 at once, so each 0 in the output marks a frame
    // that met the held lock.
    bench.setAudioInput(kSampleLength, 0.0f);
    bench.run(1);
    {
        HeldLock held(delay.getLock());
        bench.run(1);
        bench.runValues(3);
    }
    bench.run(1);
    bench.runValues(1);
    const std::vector<float>& out = bench.output(0);
    // Three blocks of 64 and, from the two runValues() calls, 3 + 1 single values, 196 in all.
    ASSERT_EQ(out.size(), 64u * 3 + 4);
    for (size_t n = 0; n < out.size(); ++n)
    {
        // The held block, then three held values.
        const bool held = n >= 64 && n < 131;
        ASSERT_EQ(out[n], held ? 0.0f : 1.0f) << n;
    }
}

TEST(DelayLine, TheDeferredClearWaitsForTheLock)
{
    ModuleBench bench(48000, 64);
    auto& delay = dynamic_cast<DelayLine&>(bench.create("com.zentor.DelayLine"));
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(kSampleLength, 5.0f);
    bench.setAudioInput(kTriggerOfLengthInput, [](uint64_t frame) { return frame == 70 ? 1.0f : 0.0f; });
    bench.run(2);
    ASSERT_TRUE(delay.isClearPending());
    // Declared outside the lock's scope so that it is joined after the release. Joining inside
    // would never return, since the pass waits for that lock.
    std::thread pass;
    {
        HeldLock held(delay.getLock());
        pass = std::thread([&] { bench.idle(); });
        // Gives the pass time to reach the lock. If the thread starts late the flag is still set,
        // so a slow machine cannot fail the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        EXPECT_TRUE(delay.isClearPending()) << "the pass waits while the lock is held";
    }
    pass.join();
    EXPECT_FALSE(delay.isClearPending());
}

TEST(DelayLine, MemoryThatCannotBeHadKeepsTheOldRingAndLogsOnce)
{
    ModuleBench bench(48000, 64);
    auto& delay = dynamic_cast<DelayLine&>(bench.create("com.zentor.DelayLine"));
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(kSampleLength, [](uint64_t frame) { return frame < 64 ? 3.0f : 300000.0f; });
    LogCapture log;
    // The switch belongs to the class, not to one ring, so it has to be turned off again before
    // the test ends. No ASSERT stands in between, because a failed one returns at once and would
    // leave memory refused for later tests.
    DelayRing::refuseMemoryForTests(true);
    bench.run(2);
    bench.idle();
    bench.run(1);
    bench.idle();
    DelayRing::refuseMemoryForTests(false);
    ASSERT_NE(delay.getRing(), nullptr);
    EXPECT_EQ(delay.getRing()->size(), 131072u);
    EXPECT_EQ(log.count("Delay Line: no memory for a delay of 300000 samples"), 1u) << log.text();
    for (size_t n = 64; n < bench.output(0).size(); ++n)
        ASSERT_EQ(bench.output(0)[n], 0.0f) << n;
    // No further block is needed: the earlier request still stands, and the first pass that gets
    // memory meets it. 300000 is above 262144, so the ring becomes 524288.
    bench.idle();
    EXPECT_EQ(delay.getRing()->size(), 524288u);
}

} // namespace
} // namespace zentor::test
