// The attack-release envelope: curves over times in samples, gate and
// single-trigger runs, end-of-phase triggers and cycling.

#include "modules/envelopes/AttackReleaseEnvelope.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr double kE = 2.718281828459045;

struct Outputs
{
    std::vector<float> out, active, endOfAttack, endOfRelease;
};

Outputs render(ModuleBench& bench, uint64_t frames)
{
    bench.runFrames(frames);
    return {bench.output(TrunelAR::OutputEnvelope), bench.output(TrunelAR::OutputActivity),
            bench.output(TrunelAR::OutputEndOfAttack), bench.output(TrunelAR::OutputEndOfRelease)};
}

std::vector<size_t> firings(const std::vector<float>& trigger)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < trigger.size(); ++i)
    {
        EXPECT_TRUE(trigger[i] == 0.0f || trigger[i] == 1.0f) << i;
        // Every sample at 1.0 gets an entry, so a trigger two samples wide would give two. The
        // checks for a count of one therefore prove the width as well.
        if (trigger[i] == 1.0f)
            at.push_back(i);
    }
    return at;
}

// Times are in samples, not milliseconds. Curve 0 is linear, 1 is logarithmic and 2 is
// exponential.
TrunelAR& makeAR(ModuleBench& bench, float attack, float release, int attackCurve = 0, int releaseCurve = 0)
{
    auto& ar = dynamic_cast<TrunelAR&>(bench.create("com.zentor.TrunelAR"));
    bench.setParameter(TrunelAR::ParameterAttackCurve, attackCurve);
    bench.setParameter(TrunelAR::ParameterReleaseCurve, releaseCurve);
    bench.setAudioInput(TrunelAR::InputAttackTime, attack);
    bench.setAudioInput(TrunelAR::InputReleaseTime, release);
    return ar;
}

TEST(AttackRelease, LinearGateRisesAndFallsAtItsTimes)
{
    ModuleBench bench(48000, 64);
    makeAR(bench, 100.0f, 200.0f);
    // Only 1000 of the 1400 samples are given. The input is 0 after them, which is the falling
    // gate. Sample 1000 is already one step down, so the 200th step reaches 0 at 1199.
    bench.setAudioSamples(TrunelAR::InputGate, std::vector<float>(1000, 1.0f));
    const Outputs run = render(bench, 1400);
    for (size_t i = 0; i < 99; ++i)
        ASSERT_NEAR(run.out[i], 0.01 * (i + 1), 1e-6) << i;
    for (size_t i = 101; i < 1000; ++i)
        ASSERT_EQ(run.out[i], 1.0f) << i;
    for (size_t j = 0; j < 190; ++j)
        ASSERT_NEAR(run.out[1000 + j], 1.0 - 0.005 * (j + 1), 1e-6) << j;
    const std::vector<size_t> attackEnds = firings(run.endOfAttack);
    const std::vector<size_t> releaseEnds = firings(run.endOfRelease);
    ASSERT_EQ(attackEnds.size(), 1u);
    EXPECT_NEAR(double(attackEnds[0]), 100.0, 1.0);
    ASSERT_EQ(releaseEnds.size(), 1u);
    EXPECT_NEAR(double(releaseEnds[0]), 1199.0, 1.0);
    EXPECT_LE(run.out[releaseEnds[0]], 0.0001f);
    // Unlike in the ADSR types, the activity is already 0 on the sample that ends the release. The
    // check for 1.0 below stays two samples away from it.
    EXPECT_EQ(run.active[releaseEnds[0]], 0.0f);
    EXPECT_EQ(run.active[releaseEnds[0] - 2], 1.0f);
    EXPECT_EQ(run.out.back(), 0.0f);
}

TEST(AttackRelease, ASingleTriggerRunsTheAttackThenTheRelease)
{
    ModuleBench bench(48000, 64);
    makeAR(bench, 50.0f, 100.0f);
    std::vector<float> trigger(65, 0.0f);
    trigger[64] = 1.0f;
    bench.setAudioSamples(TrunelAR::InputTrigger, trigger);
    const Outputs run = render(bench, 512);
    EXPECT_EQ(run.out[63], 0.0f);
    EXPECT_EQ(run.out[64], 0.0f) << "the level is still the gate's on the first sample";
    // The phase moved on that first sample too.
    EXPECT_NEAR(run.out[65], 0.04, 1e-6);
    const std::vector<size_t> attackEnds = firings(run.endOfAttack);
    const std::vector<size_t> releaseEnds = firings(run.endOfRelease);
    ASSERT_EQ(attackEnds.size(), 1u);
    ASSERT_EQ(releaseEnds.size(), 1u);
    EXPECT_NEAR(double(attackEnds[0]), 64.0 + 50.0, 1.0);
    EXPECT_NEAR(double(releaseEnds[0] - attackEnds[0]), 100.0, 1.0);
    // 0.99 is the first of 100 release steps, so no sample is spent at 1.
    EXPECT_NEAR(run.out[attackEnds[0]], 0.99, 1e-6) << "straight into the release";
}

TEST(AttackRelease, AGateFallingMidAttackJumpsToThePeak)
{
    ModuleBench bench(48000, 64);
    makeAR(bench, 100.0f, 200.0f);
    bench.setAudioSamples(TrunelAR::InputGate, std::vector<float>(50, 0.8f));
    const Outputs run = render(bench, 320);
    // The output is scaled by the gate level, so halfway through the attack it is 0.8 x 50 / 100 =
    // 0.4.
    EXPECT_NEAR(run.out[49], 0.8 * 0.5, 1e-6);
    EXPECT_EQ(run.endOfAttack[50], 1.0f);
    // The release starts from the full 0.8, not from 0.4, and keeps the gate level from before the
    // fall: 0.8 x (1 - 1/200) = 0.796.
    EXPECT_NEAR(run.out[50], 0.8 * 0.995, 1e-6);
    EXPECT_EQ(firings(run.endOfAttack).size(), 1u);
    EXPECT_EQ(firings(run.endOfRelease).size(), 1u);
}

TEST(AttackRelease, CycleModeIsATriangleWithEndTriggersAtEachTurn)
{
    ModuleBench bench(48000, 64);
    makeAR(bench, 100.0f, 100.0f);
    bench.setParameter(TrunelAR::ParameterCycleMode, 1.0);
    // The gate input does not matter.
    bench.setAudioInput(TrunelAR::InputGate, [](uint64_t n) { return n % 37 < 5 ? 1.0f : 0.0f; });
    const Outputs run = render(bench, 2048);
    const std::vector<size_t> attackEnds = firings(run.endOfAttack);
    const std::vector<size_t> releaseEnds = firings(run.endOfRelease);
    // One period is 100 + 100 samples, with attack ends near 100, 300 and so on up to 1900. That
    // is ten in 2048 samples, so nine leaves some room. The counts are asserted first because the
    // loop below indexes both lists.
    ASSERT_GE(attackEnds.size(), 9u);
    ASSERT_GE(releaseEnds.size(), 9u);
    for (size_t k = 1; k < attackEnds.size(); ++k)
    {
        EXPECT_NEAR(double(attackEnds[k] - attackEnds[k - 1]), 200.0, 1.0) << k;
        EXPECT_GT(releaseEnds[k - 1], attackEnds[k - 1]);
        EXPECT_LT(releaseEnds[k - 1], attackEnds[k]);
    }
    float low = 1.0f, high = 0.0f;
    for (size_t i = 0; i < run.out.size(); ++i)
    {
        low = std::min(low, run.out[i]);
        high = std::max(high, run.out[i]);
        if (i > 0)
        {
            // The step has the same size across the turns, so a peak or a zero that lasted two
            // samples would show up as a difference of 0.
            ASSERT_NEAR(std::fabs(run.out[i] - run.out[i - 1]), 0.01, 1e-4) << i;
        }
    }
    EXPECT_LE(low, 0.0001f);
    EXPECT_GE(high, 0.9999f);
}

TEST(AttackRelease, CurvesMatchTheirFormulas)
{
    struct Case
    {
        int curve;
        double (*attack)(double t); // t = samples / N
        double (*release)(double t);
    };
    // Attack runs from 0 to 1 and release from 1 to 0 as t goes from 0 to 1. Halfway up, curve 1
    // is at ln(1.859) = 0.62 and curve 2 at 0.649 / 1.718 = 0.38, so swapped curves cannot pass.
    const Case cases[] = {
        {1, [](double t) { return std::log(1.0 + t * (kE - 1.0)); },
         [](double t) { return std::log(kE - t * (kE - 1.0)); }},
        {2, [](double t) { return (std::exp(t) - 1.0) / (kE - 1.0); },
         [](double t) { return (std::exp(1.0 - t) - 1.0) / (kE - 1.0); }},
    };
    for (const Case& c : cases)
    {
        ModuleBench bench(48000, 64);
        makeAR(bench, 100.0f, 200.0f, c.curve, c.curve);
        // The gate outlasts the 100 samples of attack, so the release starts from 1 at sample 300.
        bench.setAudioSamples(TrunelAR::InputGate, std::vector<float>(300, 1.0f));
        const Outputs run = render(bench, 700);
        for (size_t i = 0; i < 95; ++i)
            ASSERT_NEAR(run.out[i], c.attack((i + 1) / 100.0), 1e-6) << c.curve << " attack " << i;
        for (size_t j = 0; j < 190; ++j)
            ASSERT_NEAR(run.out[300 + j], c.release((j + 1) / 200.0), 1e-5) << c.curve << " release " << j;
        EXPECT_EQ(firings(run.endOfRelease).size(), 1u) << c.curve;
    }
}

TEST(AttackRelease, TimesNotAboveOneCountAsOneSample)
{
    for (float time : {0.0f, -40.0f, 1.0f})
    {
        ModuleBench bench(48000, 64);
        makeAR(bench, time, time);
        bench.setAudioSamples(TrunelAR::InputGate, std::vector<float>(10, 1.0f));
        const Outputs run = render(bench, 64);
        // One sample takes the whole rise and one the whole fall, with the end trigger on that
        // same sample. A negative time is not taken by its magnitude, as it is in the basic ADSR
        // types: -40 behaves like 0.
        EXPECT_EQ(run.out[0], 1.0f) << time;
        EXPECT_EQ(run.out[10], 0.0f) << time;
        EXPECT_EQ(run.endOfRelease[10], 1.0f) << time;
    }
}

TEST(AttackRelease, ALogarithmicReleaseWhoseTimeDropsStillEnds)
{
    // The release phase runs from e down to 1; a release time that drops to
    // one sample mid-release would step it below 0.
    ModuleBench bench(48000, 64);
    auto& ar = makeAR(bench, 10.0f, 1000.0f, 0, 1);
    bench.setAudioSamples(TrunelAR::InputGate, std::vector<float>(64, 1.0f));
    // Replaces the constant set by makeAR. After 700 steps of 1.718 / 1000 the phase is at 2.718 -
    // 1.203 = 1.515. One step of 1.718 would then take it to about -0.203, whose logarithm is not
    // a number.
    bench.setAudioInput(TrunelAR::InputReleaseTime, [](uint64_t n) { return n < 64 + 700 ? 1000.0f : 1.0f; });
    const Outputs run = render(bench, 2048);
    for (size_t i = 0; i < run.out.size(); ++i)
        ASSERT_TRUE(std::isfinite(run.out[i])) << i;
    const std::vector<size_t> releaseEnds = firings(run.endOfRelease);
    ASSERT_EQ(releaseEnds.size(), 1u);
    // The release has to end on the very sample where the shorter time arrives, not one later.
    EXPECT_EQ(releaseEnds[0], 64u + 700u);
    EXPECT_EQ(ar.getState(), TrunelAR::StateIdle);
    EXPECT_EQ(run.out.back(), 0.0f);
    EXPECT_EQ(run.active.back(), 0.0f);
}

} // namespace
} // namespace zentor::test
