// The envelope follower, the smoother and the basic smoother: one-pole lags
// that cover 99 % of a step in their time.

#include "engine_records/DSPInfo.h"
#include "modules/envelopes/Followers.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

// 0 before the frame, then the level.
ModuleBench::Signal stepAt(uint64_t frame, float before, float after)
{
    // The captures are copies because the function is called long after stepAt has returned;
    // references to its arguments would dangle.
    return [=](uint64_t n) { return n < frame ? before : after; };
}

TEST(EnvelopeFollower, AttackAndReleaseTimesCoverNinetyNinePercent)
{
    // Both signs have to give the same curve, as only the magnitude is followed.
    for (float sign : {1.0f, -1.0f})
    {
        ModuleBench bench(44100, 64);
        bench.create("com.zentor.EnvelopeFollower");
        bench.setParameter(EnvelopeFollower::ParameterAttack, 1.0);
        bench.setParameter(EnvelopeFollower::ParameterRelease, 500.0);
        // Up at frame 0, down at frame 2048; a negative input is followed by its magnitude.
        bench.setAudioInput(0, stepAt(2048, sign, 0.0f));
        // The release takes 0.5 x 44100 = 22050 samples from frame 2048; the 64 frames on top keep
        // the last index checked inside the output.
        bench.runFrames(2048 + 22050 + 64);
        const std::vector<float>& out = bench.output(0);
        // 1 ms is 44.1 samples, but the lag works with 44 whole ones: out[43] is the 44th sample
        // and sits on 0.99 to 1e-6. With 44.1 it would be about 1e-4 lower.
        EXPECT_NEAR(out[43], 0.99, 1e-6) << sign;
        EXPECT_LT(out[42], 0.99f) << sign;
        // The level starts from practically 1, since 2048 samples are over 46 attack times, and is
        // at 1 % on the 22050th sample of silence.
        EXPECT_NEAR(out[2048 + 22049], 0.01, 1e-6) << sign;
        EXPECT_GT(out[2048 + 22048], 0.01f) << sign;
    }
}

TEST(EnvelopeFollower, SilenceEndsTheActivityAndFlushesTheLevelToZero)
{
    ModuleBench bench(44100, 64);
    auto& follower = dynamic_cast<EnvelopeFollower&>(bench.create("com.zentor.EnvelopeFollower"));
    bench.setParameter(EnvelopeFollower::ParameterAttack, 1.0);
    bench.setParameter(EnvelopeFollower::ParameterRelease, 1.0);
    bench.setAudioSamples(0, std::vector<float>(64, 1.0f));
    bench.run(1);
    // 64 samples of attack at 44 per 99 % leave about 0.0012 to go. The level must have risen
    // first, or the zero further down would prove nothing.
    ASSERT_GT(follower.getLevel(), 0.9);
    bench.run(15);
    const std::vector<float>& out = bench.output(0);
    const std::vector<float>& active = bench.output(1);
    // Activity is judged here on the value just put out, while the exponential envelope looks at
    // the one after it. The check starts with the release, at the second block.
    for (size_t i = 64; i < out.size(); ++i)
        ASSERT_EQ(active[i], out[i] > 0.0001f ? 1.0f : 0.0f) << i;
    EXPECT_EQ(active.back(), 0.0f);
    // 1e-10 is 5 x 44 samples below 1; the level is exactly 0 at the next block end.
    EXPECT_EQ(follower.getLevel(), 0.0);
    // 200 samples into the release the level is about 8e-10, still above the limit for flushing,
    // so it must not have been cut to 0 early.
    EXPECT_GT(out[64 + 200], 0.0f);
}

TEST(Smoother, TenMillisecondsAt48kHzCoverNinetyNinePercentIn480Samples)
{
    ModuleBench bench(48000, 32);
    auto& smoother = dynamic_cast<Smoother&>(bench.create("com.zentor.Smoother"));
    bench.setAudioInput(0, 1.0f);
    // No time is set, so this is the default of 10 ms: 0.01 x 48000 = 480 samples, which are 15
    // whole blocks of 32. The level read afterwards is therefore that of the 480th sample.
    bench.runFrames(480);
    EXPECT_NEAR(1.0 - smoother.getLevel(), 0.01, 1e-9);
    EXPECT_NEAR(bench.output(0)[0], 1.0 - std::pow(0.01, 1.0 / 480.0), 1e-7);
}

TEST(Followers, StopAndASampleRateChangeResetTheLevel)
{
    // Only the rate has to differ from the bench's 48000. The record is declared outside the loops
    // so that it outlives every module that is handed it.
    DSPInfo other(44100, 64, 512, 2, 0, false);
    for (const char* type : {"com.zentor.EnvelopeFollower", "com.zentor.Smoother"})
        for (bool byStop : {true, false})
        {
            ModuleBench bench(48000, 64);
            Trunel& module = bench.create(type);
            // The two classes are tried in turn. The cast to a reference throws std::bad_cast if
            // the module is neither of them, so a wrong type cannot pass as level 0.
            auto level = [&]
            {
                if (auto* follower = dynamic_cast<EnvelopeFollower*>(&module))
                    return follower->getLevel();
                return dynamic_cast<Smoother&>(module).getLevel();
            };
            bench.setAudioInput(0, 1.0f);
            bench.run(8);
            // A level that never rose would make the check for 0 after the reset pass for nothing.
            ASSERT_GT(level(), 0.0) << type;
            if (byStop)
                bench.stop();
            else
                ASSERT_TRUE(module.resetDSPInfo(&other));
            EXPECT_EQ(level(), 0.0) << type << (byStop ? " stop" : " rate");
            if (!byStop)
            {
                // Hands the bench's own record back before the bench ends with this pass of the
                // loop.
                ASSERT_TRUE(module.resetDSPInfo(&bench.dsp()));
            }
        }
}

TEST(BasicSmoother, TimeInSamplesFromItsSecondInput)
{
    struct Case
    {
        float time;
        double coefficient; // of a unit step's first sample: 1 - coefficient
    };
    const Case cases[] = {
        {0.0f, 0.0},                          // passes the input through
        {100.0f, std::pow(0.01, 1.0 / 100)},  // 99 % in 100 samples
        {-100.0f, std::pow(0.01, 1.0 / 100)}, // a negative time by its magnitude
    };
    for (const Case& c : cases)
    {
        ModuleBench bench(48000, 64);
        auto& smoother = dynamic_cast<BasicSmoother&>(bench.create("com.zentor.Smoother.basic"));
        bench.setAudioInput(BasicSmoother::InputSignal, 1.0f);
        bench.setAudioInput(BasicSmoother::InputTime, c.time);
        // For 100 and -100 samples out[99] is 1 - 0.01 = 0.99; for a time of 0 the coefficient is
        // 0 and the output is 1 from the first sample.
        bench.runFrames(100);
        const std::vector<float>& out = bench.output(0);
        EXPECT_NEAR(out[0], 1.0 - c.coefficient, 1e-7) << c.time;
        EXPECT_NEAR(out[99], 1.0 - std::pow(c.coefficient, 100), 1e-6) << c.time;
        // Long after the step the level must have settled without rounding past 1.
        bench.run(64);
        for (float v : bench.output(0))
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << c.time;
        EXPECT_NEAR(smoother.getCoefficient(), c.coefficient, 1e-15) << c.time;
    }
}

TEST(BasicSmoother, ATimeChangingEverySampleRecomputesEverySample)
{
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.Smoother.basic");
    bench.setAudioInput(BasicSmoother::InputSignal, 1.0f);
    // 1, 2, 3 ... samples.
    bench.setAudioInput(BasicSmoother::InputTime, [](uint64_t n) { return float(n + 1); });
    bench.run(1);
    double level = 0.0;
    for (size_t n = 0; n < 64; ++n)
    {
        // The same recursion written out: the distance to 1 shrinks by 0.01^(1 / time) on each
        // sample. Time 1 leaves 0.01, so 0.99; time 2 leaves a tenth of that, so 0.999.
        level = 1.0 + (level - 1.0) * std::exp(std::log(0.01) / double(n + 1));
        ASSERT_NEAR(bench.output(0)[n], level, 1e-6) << n;
    }
}

TEST(Followers, ValuePathEqualsAudioPath)
{
    for (const char* type :
         {"com.zentor.EnvelopeFollower", "com.zentor.Smoother", "com.zentor.Smoother.basic"})
    {
        ModuleBench audio(48000, 64), values(48000, 64);
        for (ModuleBench* bench : {&audio, &values})
        {
            bench->create(type);
            bench->setAudioInput(0, [](uint64_t n) { return float(std::sin(n * 0.01)); });
            // Only the basic smoother gets a second input here. Its time runs through 50 to 56
            // samples, so both paths have to follow a changing coefficient.
            if (std::string(type).find("basic") != std::string::npos)
                bench->setAudioInput(1, [](uint64_t n) { return float(50 + n % 7); });
        }
        audio.run(8);
        // 512 single values against 8 blocks of 64. The comparison is exact, so both paths must do
        // the same arithmetic in the same order.
        values.runValues(512);
        for (size_t i = 0; i < 512; ++i)
            ASSERT_EQ(values.output(0)[i], audio.output(0)[i]) << type << " " << i;
    }
}

} // namespace
} // namespace zentor::test
