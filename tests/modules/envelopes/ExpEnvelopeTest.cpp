// The exponential envelopes: 1 on a trigger, then down to 1 % in the decay
// time plus a millisecond.

#include "modules/envelopes/ExpEnvelopes.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

// The signal ends on the pulse itself, so pulseAt(10) has 11 samples. The decays expected below
// need the input to stay quiet past that end.
std::vector<float> pulseAt(size_t frame)
{
    std::vector<float> signal(frame + 1, 0.0f);
    signal[frame] = 1.0f;
    return signal;
}

TEST(ExpEnvelope, HundredMillisecondsAt44kHzFallBelowOnePercentAfter4455Samples)
{
    ModuleBench bench(44100, 256);
    bench.create("com.zentor.ExpEnvelope");
    bench.setAudioSamples(0, pulseAt(10));
    bench.runFrames(10 + 10000);
    const std::vector<float>& out = bench.output(0);
    const std::vector<float>& active = bench.output(1);
    EXPECT_EQ(out[9], 0.0f);
    EXPECT_EQ(out[10], 1.0f);
    // 44100 x (0.1 s + 0.001 s) = 4454.1 samples to 1 %. The power is 4454 / 4454.1 after 4454
    // samples, just above 0.01, and passes 1 at 4455, just below.
    const double coefficient = std::pow(0.01, 1.0 / 4454.1);
    EXPECT_NEAR(out[11], coefficient, 1e-7);
    EXPECT_GT(out[10 + 4454], 0.01f);
    EXPECT_LT(out[10 + 4455], 0.01f);
    // Activity while the value after the sample is above 0.0001.
    for (size_t i = 10; i < out.size(); ++i)
        ASSERT_EQ(active[i], out[i] * coefficient > 0.0001 ? 1.0f : 0.0f) << i;
    // 0.0001 is 1 % of 1 %, reached after about 2 x 4454 = 8908 samples, so the 10000 frames after
    // the pulse see the activity end.
    EXPECT_EQ(active.back(), 0.0f);
}

TEST(ExpEnvelope, ATriggerHeldAtAHalfHoldsOne)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.ExpEnvelope");
    // The input stays at 0.5, yet the output is 1: the trigger's height does not scale the
    // envelope, and holding it keeps the decay from starting.
    bench.setAudioInput(0, 0.5f);
    bench.run(4);
    for (size_t i = 0; i < bench.output(0).size(); ++i)
    {
        ASSERT_EQ(bench.output(0)[i], 1.0f) << i;
        ASSERT_EQ(bench.output(1)[i], 1.0f) << i;
    }
}

TEST(ExpEnvelope, DecayZeroFallsToOnePercentInOneMillisecond)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.ExpEnvelope");
    bench.setParameter(ExpEnvelope::ParameterDecay, 0.0);
    bench.setAudioSamples(0, pulseAt(0));
    bench.run(2);
    // With a decay of 0 only the added millisecond is left: 48 samples at 48 kHz.
    EXPECT_NEAR(bench.output(0)[48], 0.01, 1e-6);
}

TEST(BasicExpEnvelope, ADecayInputOfZeroGivesOneThenZero)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.BasicExpEnvelope");
    bench.setAudioSamples(BasicExpEnvelope::InputTrigger, pulseAt(5));
    // A zero here is a case of its own. A decay of one millisecond, 44.1 samples, would still
    // leave about 0.9 at out[6].
    bench.setAudioInput(BasicExpEnvelope::InputDecay, 0.0f);
    bench.run(2);
    const std::vector<float>& out = bench.output(0);
    EXPECT_EQ(out[5], 1.0f);
    for (size_t i = 6; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(BasicExpEnvelope, TheDecayInputByMagnitudeMatchesTheParameter)
{
    ModuleBench withParameter(44100, 64), withInput(44100, 64);
    withParameter.create("com.zentor.ExpEnvelope");
    withParameter.setParameter(ExpEnvelope::ParameterDecay, 20.0);
    withParameter.setAudioSamples(0, pulseAt(3));
    withInput.create("com.zentor.BasicExpEnvelope");
    withInput.setAudioSamples(BasicExpEnvelope::InputTrigger, pulseAt(3));
    withInput.setAudioInput(BasicExpEnvelope::InputDecay, -20.0f);
    withParameter.run(20);
    // 20 blocks of 64 and 1280 single values cover the same frames, so whole outputs can be
    // compared, exactly and not within a tolerance.
    withInput.runValues(20 * 64);
    EXPECT_EQ(withInput.output(0), withParameter.output(0));
    EXPECT_EQ(withInput.output(1), withParameter.output(1));
}

} // namespace
} // namespace zentor::test
