// Gain, Pan, the surround panner and the stereo squeezer: their gains and
// the ramps that glide every change.

#include "modules/mixers/GainModules.h"
#include "engine_records/DSPInfo.h"
#include "modules/mixers/MixerRamps.h"
#include "support/ModuleBench.h"
#include "support/NullContext.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(MixerRamps, LengthIs256SamplesAt44kHzRoundedUp)
{
    // The length scales with the sample rate: 256 * 48000 / 44100 = 278.6 gives 279. The 96000 Hz
    // case, 557.3 to 558, tells rounding up from rounding to nearest.
    EXPECT_EQ(gainRampLength(44100), 256);
    EXPECT_EQ(gainRampLength(48000), 279);
    EXPECT_EQ(gainRampLength(96000), 558);
}

TEST(Gain, AChangeFallsLinearlyOverTheRampThenHolds)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.Gain");
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(1, -2.0f);
    // Lets the ramp from silence to the default gain of 1.0 finish. Without it the change below
    // would start from an unfinished ramp and the expected line would not fit.
    bench.run(8);
    ASSERT_EQ(bench.output(0).back(), 1.0f);
    bench.clearOutputs();
    bench.setParameter(0, 0.5);
    bench.run(8);
    const std::vector<float>& left = bench.output(0);
    const std::vector<float>& right = bench.output(1);
    // Sample 0 still has the old gain, sample 128 is at 0.75, and the target is first reached at
    // sample 256.
    for (size_t i = 0; i < 256; ++i)
    {
        ASSERT_NEAR(left[i], 1.0 - 0.5 * i / 256.0, 1e-5) << i;
        // The right input is -2.0, so this ratio holds only if both channels use the same gain on
        // the same frame.
        ASSERT_NEAR(right[i], -2.0 * left[i], 1e-5) << i;
    }
    for (size_t i = 256; i < left.size(); ++i)
        ASSERT_EQ(left[i], 0.5f) << i;
}

// Every frame of both channels is its input times the gain, at block sizes
// that leave a tail after whole vectors and ramps that end inside a block.
TEST(Gain, EveryFrameIsTheInputTimesTheGainAtAnyBlockSize)
{
    // With blocks of 64 the 256-sample ramp ends on a block boundary; with blocks of 100 it ends
    // 56 samples into the third block.
    for (int blockSize : {1, 7, 64, 67, 100})
    {
        SCOPED_TRACE(blockSize);
        ModuleBench bench(44100, blockSize);
        bench.create("com.zentor.Gain");
        // The cast to int comes before the subtraction because an unsigned frame number below 48
        // would wrap. The periods 97 and 13 share no factor with the block sizes, so a sample
        // taken from a neighbouring block shows up as a wrong value.
        bench.setAudioInput(0, [](uint64_t frame) { return float(int(frame % 97) - 48); });
        bench.setAudioInput(1, [](uint64_t frame) { return float(frame % 13) * 0.25f; });
        bench.runFrames(512);
        bench.clearOutputs();
        // Taken after the settling run and before the change, so out[i] belongs to absolute frame
        // start + i, and the input can be recomputed from that.
        const uint64_t start = bench.samplePosition();
        bench.setParameter(0, 0.3);
        bench.runFrames(800);
        for (int k = 0; k < 2; ++k)
        {
            const std::vector<float>& out = bench.output(k);
            // At least 800 rather than exactly 800, since whole blocks of 7 or 67 do not add up to
            // it. The loop below checks whatever extra frames there are.
            ASSERT_GE(out.size(), 800u);
            for (size_t i = 0; i < out.size(); ++i)
            {
                const uint64_t frame = start + i;
                const float in = k == 0 ? float(int(frame % 97) - 48) : float(frame % 13) * 0.25f;
                // The gain falls from 1.0 to 0.3, so frame 128 expects 0.65. The tolerance grows
                // with the input, up to 4.9e-4 at a magnitude of 48, and the added 1.0 keeps it
                // above zero where the input is 0.
                if (i < 256)
                    ASSERT_NEAR(out[i], (1.0 - 0.7 * double(i) / 256.0) * in, 1e-5 * (1.0 + std::fabs(in)))
                        << "channel " << k << " frame " << i;
                else
                    ASSERT_NEAR(out[i], 0.3f * in, 1e-6 * std::fabs(in)) << "channel " << k << " frame " << i;
            }
        }
    }
}

TEST(Gain, TheValuePathRampsOverRampLengthCalls)
{
    ModuleBench bench(44100, 256);
    bench.create("com.zentor.Gain");
    bench.setAudioInput(0, 1.0f);
    // Each call yields one value and moves the ramp one step of 1/256, starting from silence. 300
    // calls are enough to pass its end.
    bench.runValues(300);
    const std::vector<float>& out = bench.output(0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[128], 0.5, 1e-6);
    EXPECT_EQ(out[256], 1.0f);
    // Call 255 should give 255/256 = 0.9961; a ramp that finished one call early would already be
    // at 1.0 here.
    EXPECT_LT(out[255], 1.0f);
}

TEST(Gain, ChangesFromAnotherThreadGlideWithoutJumps)
{
    // The parameter thread only hands targets over; each ramp's step and
    // countdown are prepared by the processing thread for one change, so no
    // ramp ends early and snaps: between two samples the gain moves at most
    // one step of the largest change.
    ModuleBench bench(44100, 64);
    Trunel& gain = bench.create("com.zentor.Gain");
    bench.setAudioInput(0, 1.0f);
    bench.run(8);
    bench.clearOutputs();
    Parameter* amplitude = gain.getParameter(0);
    // Atomic because the main thread sets it while the editor thread reads it in its loop
    // condition.
    std::atomic<bool> done{false};
    std::thread editor(
        [&]
        {
            for (int i = 0; !done; ++i)
            {
                // Alternates between the two ends of the range, so each request asks for the
                // largest change the checks below allow for.
                gain.setParameterDouble(amplitude, i % 2 ? 1.0 : 0.0);
                gain.fireParameterUpdate(amplitude, true);
                // A pause of varying length, 0 to 600 turns, so that changes arrive at different
                // points of a ramp. The volatile counter keeps the empty loop from being optimised
                // away.
                for (volatile int spin = 0; spin < (i % 7) * 100; ++spin)
                {
                }
            }
        });
    bench.run(2000);
    done = true;
    // The join has to come before the assertions: a failing ASSERT returns from the test, and
    // destroying a thread that is still joinable terminates the program. It also ends the use of
    // gain before the bench goes away.
    editor.join();
    const std::vector<float>& out = bench.output(0);
    for (size_t i = 1; i < out.size(); ++i)
    {
        ASSERT_TRUE(out[i] >= 0.0f && out[i] <= 1.0f + 1e-6f) << out[i];
        // A full swing from 0 to 1 over 256 samples moves 0.0039 per sample. A ramp that was cut
        // short and snapped to its target would jump further than that.
        ASSERT_LE(std::fabs(out[i] - out[i - 1]), 1.0f / 256 + 1e-5f) << i;
    }
}

// A channel whose input has no cable is silent, block after block, whatever
// its output held before: the cable's last block, a block in bypass with the
// cable, the same with a fade back into processing.
TEST(Gain, AnInputWithoutACableGivesSilence)
{
    // Declared before the context and the modules that receive its address, so it is destroyed
    // after them.
    DSPInfo dsp(44100, 64, 512, 2, 0, false);
    NullContext context(&dsp);
    ConstantModule source(0.75f, 2);
    Gain gain;
    ASSERT_TRUE(source.init(&context, &dsp));
    ASSERT_TRUE(gain.init(&context, &dsp));
    // The modules are wired by hand so that the cable of channel 1 can be removed and restored
    // between blocks, while channel 0 stays connected as a control.
    linkModules(source, 0, gain, 0);
    linkModules(source, 1, gain, 1);
    CycleStamp stamp = 0;
    // Moves on by one block, then pulls both outputs with the same stamp, so they belong to the
    // same block. Channel 0 must stay at 0.75 in every step. The result is a copy, independent of
    // the module's buffer.
    auto pull = [&](uint32_t output)
    {
        stamp += dsp.blockSize;
        const float* left = pullAudio(gain, 0, stamp);
        EXPECT_NEAR(left[dsp.blockSize - 1], 0.75f, 1e-6) << "the cabled channel, stamp " << stamp;
        const float* out = pullAudio(gain, output, stamp);
        return std::vector<float>(out, out + dsp.blockSize);
    };
    // Every sample has to be exactly zero; a short remnant at the start of the block counts as
    // sound.
    auto silent = [](const std::vector<float>& block)
    { return std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; }); };
    // Past the ramp from silence.
    for (; stamp < 8 * dsp.blockSize; stamp += dsp.blockSize)
        pullAudio(gain, 1, stamp);
    // Makes sure the output of channel 1 really holds 0.75 before the first cable is pulled;
    // otherwise the silence checks could pass on a buffer that was never filled.
    ASSERT_EQ(pull(1).back(), 0.75f);

    struct Step
    {
        const char* what;
        int mode;
        bool cabled;
        bool silent;
    };
    // The order matters, as each step starts from the buffers, mode and cable left by the one
    // before. Each bypass step refills the output with sound, so that the following cable removal
    // has something old to leak.
    const Step steps[] = {
        {"the cable goes", ProcessingModeProcess, false, true},
        {"the next block", ProcessingModeProcess, false, true},
        {"a cable in bypass", ProcessingModeBypass, true, false},
        {"the cable goes, back to processing", ProcessingModeProcess, false, true},
        {"the next block", ProcessingModeProcess, false, true},
        {"a cable in bypass without fades", ProcessingModeBypass, true, false},
        {"the cable goes, processing without fades", ProcessingModeProcess, false, true},
    };
    bool cabled = true;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // The fade setting is read from the step's text: only names containing "without fades"
        // turn fades off. Rewording a step can therefore change what it tests.
        gain.setUseFades(std::string(step.what).find("without fades") == std::string::npos);
        // Links or unlinks only when the state differs from the last step, so a cable is never
        // added or removed twice.
        if (step.cabled != cabled)
        {
            if (step.cabled)
                linkModules(source, 1, gain, 1);
            else
                unlinkModules(source, 1, gain, 1);
            cabled = step.cabled;
        }
        // Set after the cabling and before the pull, so the mode change and the cable change fall
        // into the same block.
        gain.setMode(step.mode, false);
        const std::vector<float> block = pull(1);
        EXPECT_EQ(silent(block), step.silent) << block.back();
    }
}

TEST(Pan, TheDefaultCentreAndTheRightEnd)
{
    ModuleBench bench(44100, 64);
    Trunel& pan = bench.create("com.zentor.Pan");
    bench.setAudioInput(0, 1.0f);
    bench.run(8);
    // Only input 0 has a signal, yet both outputs carry it: at the centre each gain is cos(pi/4) =
    // sin(pi/4).
    EXPECT_EQ(bench.output(0).back(), 0.70710677f);
    EXPECT_EQ(bench.output(1).back(), 0.70710677f);
    bench.setParameter(0, 2.0 * std::atan(1.0));
    bench.run(8);
    // A bound instead of zero, because the cosine of pi/2 in double precision leaves about 6e-17.
    // An angle rounded to float would leave about 4e-8 and fail.
    EXPECT_LT(std::fabs(bench.output(0).back()), 1e-16f);
    EXPECT_EQ(bench.output(1).back(), 1.0f);

    struct Text
    {
        double value;
        const char* text;
    };
    // Same scale as the crossfader: value / (pi/4) - 1, with names at the two ends and the centre.
    const Text texts[] = {{0.0, "Left Signal"},
                          {std::atan(1.0), "Both Signals"},
                          {2.0 * std::atan(1.0), "Right Signal"},
                          {0.5, "-0.363380"}};
    for (const Text& t : texts)
    {
        Parameter* parameter = pan.getParameter(0);
        pan.setParameterDouble(parameter, t.value);
        std::string shown;
        pan.getDisplayValue(parameter, shown);
        EXPECT_EQ(shown, t.text) << t.value;
    }
}

TEST(SurroundPanner, FiveSpeakerGainsAtTheirAngles)
{
    struct Case
    {
        double angle;
        // In output order. A negative gain means that speaker plays with inverted polarity.
        float ls, lf, c, rf, rs;
    };
    // Angles are in degrees, with 0 at the front and positive ones to the right: at 30 the right
    // front leads with 0.84485. At 0 and 180 the left and right gains mirror each other, and -180
    // must equal 180.
    const Case cases[] = {
        {0.0, -0.04013f, 0.20084f, 0.93095f, 0.20084f, -0.04013f},
        {30.0, -0.01168f, -0.07651f, 0.49525f, 0.84485f, 0.0095f},
        {180.0, 0.67893f, -0.11404f, -0.07155f, -0.11404f, 0.67893f},
        {-180.0, 0.67893f, -0.11404f, -0.07155f, -0.11404f, 0.67893f},
    };
    for (const Case& c : cases)
    {
        ModuleBench bench(44100, 64);
        Trunel& panner = bench.create("com.zentor.DIV5");
        // Pins the centre speaker to output 2, which the order of the expected gains relies on.
        EXPECT_EQ(panner.getChannelList(ChannelDirectionOutput)[2].name, "C");
        bench.setParameter(0, c.angle);
        bench.setAudioInput(0, 1.0f);
        bench.run(8);
        const float expected[5] = {c.ls, c.lf, c.c, c.rf, c.rs};
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(bench.output(k).back(), expected[k], 1e-5) << c.angle << " output " << k;
    }
}

TEST(StereoSqueezer, WidthBlendsTheChannels)
{
    struct Case
    {
        double width;
        float left, right; // for inputs 1 and 0
    };
    // Left is (1 + width) / 2 of input 0 plus (1 - width) / 2 of input 1, and right is the
    // reverse. Width 0.5 with inputs 1 and 0 gives 0.75 and 0.25.
    const Case cases[] = {{1.0, 1.0f, 0.0f}, {0.0, 0.5f, 0.5f}, {0.5, 0.75f, 0.25f}};
    for (const Case& c : cases)
        for (bool values : {false, true})
        {
            // A new bench for each width and path. The width is set before anything runs, so the
            // very first sample, from blocks or from single values, must already have the final
            // blend.
            ModuleBench bench(44100, 64);
            bench.create("com.zentor.StereoSqueezer");
            bench.setParameter(0, c.width);
            bench.setAudioInput(0, 1.0f);
            bench.setAudioInput(1, 0.0f);
            if (values)
                bench.runValues(4);
            else
                bench.run(1);
            EXPECT_EQ(bench.output(0)[0], c.left) << c.width;
            EXPECT_EQ(bench.output(1)[0], c.right) << c.width;
        }
}

} // namespace
} // namespace zentor::test
