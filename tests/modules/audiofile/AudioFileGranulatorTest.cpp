// The granulator: its 15-bit draws, pitch, silent grains, static lengths and
// fades under seeded generators, a new file restarting the grains, files too
// short to loop, jumps far beyond the file, and "Fade" changed while blocks
// run.

#include "modules/audiofile/AudioFileGranulator.h"

#include "AudioFilePlayerFixtures.h"
#include "foundation/Random.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

using Settings = std::vector<std::pair<int32_t, double>>;

// s[k] = k / 4096: a file whose values tell their frame.
std::vector<std::vector<float>> frameRamp(uint32_t frames)
{
    // Dividing by a power of two is exact here, so neighbouring frames differ by precisely 1/4096.
    // The result has one channel.
    std::vector<float> s(frames);
    for (uint32_t k = 0; k < frames; ++k)
        s[k] = float(k) / 4096.0f;
    return {s};
}

// Both outputs of a granulator over the file, with both generators seeded.
std::pair<std::vector<float>, std::vector<float>> granulate(const PoolFile& file, const Settings& settings,
                                                            int blocks, int block = 256)
{
    ModuleBench bench(44100, block);
    bench.create("com.zentor.AudioFileGranulator");
    bench.setParameterText(SEGranYouL8::ParameterAudioFile, file.name());
    // Applied in the order given and after the file is set. Each value is followed by its update,
    // so that the module takes it over before the first block.
    for (const auto& [id, value] : settings)
    {
        Trunel& module = bench.module();
        module.setParameterDouble(module.getParameter(id), value);
        module.fireParameterUpdate(module.getParameter(id), true);
    }
    // Seeded last, just before the blocks run, so draws made during the setup don't count. Two
    // calls whose settings mean the same then draw the same grains and can be compared sample by
    // sample.
    ModuleBench::seedRandom(7);
    seedRandomInt15(7);
    bench.run(blocks);
    return {bench.output(0), bench.output(1)};
}

TEST(AudioFileGranulator, FifteenBitDrawsFollowTheLinearCongruentialSequence)
{
    // The sequence is pinned down because the seeded tests below depend on it: other draws would
    // give other grains. The order of the calls matters, as each one moves the shared generator
    // on.
    seedRandomInt15(1);
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t value : expected)
        EXPECT_EQ(randomInt15(), value);
}

TEST(AudioFileGranulator, EqualPitchesOfOneReadConsecutiveFrames)
{
    // The file's rate is half the bench's, yet the steps expected below are whole frames: pitch 1
    // moves one file frame per output frame, whatever the file's rate.
    PoolFile file("/tmp/granulator/ramp.wav", 22050.0, frameRamp(20000));
    const auto [out, right] = granulate(file,
                                        {{SEGranYouL8::ParameterMinPitch, 1.0},
                                         {SEGranYouL8::ParameterMaxPitch, 1.0},
                                         {SEGranYouL8::ParameterZeroPercent, 1.0},
                                         {SEGranYouL8::ParameterFade, 1.0},
                                         {SEGranYouL8::ParameterMinStaticLength, 500.0},
                                         {SEGranYouL8::ParameterMaxStaticLength, 500.0}},
                                        40);
    // Every step is one frame, but for the change of voice once a grain.
    size_t others = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (std::fabs(out[i] - out[i - 1] - 1.0f / 4096.0f) > 1e-6f)
            ++others;
    // A grain is 500 static frames and two fades of 1, so 502. In 10240 frames that allows 20
    // changes of voice, with 2 to spare for the ends.
    EXPECT_LE(others, out.size() / 502 + 2);
    // Without a single change of voice the run would never have left its first grain, and the
    // limit above would prove little.
    EXPECT_GT(others, 0u);
    EXPECT_EQ(right, out) << "a mono file on both outputs";
}

TEST(AudioFileGranulator, ZeroPercentOneSilencesNoGrainAndZeroNearlyAll)
{
    // In a constant file the read position doesn't matter, so the output shows nothing but the
    // gain of the voices.
    PoolFile file("/tmp/granulator/level.wav", 44100.0, {std::vector<float>(5000, 0.5f)});
    // Short grains, so that 10240 frames hold many of them and the share of silent ones is
    // meaningful.
    const Settings fast = {{SEGranYouL8::ParameterMaxStaticLength, 200.0},
                           {SEGranYouL8::ParameterFade, 50.0}};
    Settings all = fast, none = fast;
    all.push_back({SEGranYouL8::ParameterZeroPercent, 1.0});
    none.push_back({SEGranYouL8::ParameterZeroPercent, 0.0});
    // Exactly 0.5 throughout, the fades included: the gains of the two voices must add up to 1
    // while one takes over from the other.
    for (float y : granulate(file, all, 40).first)
        ASSERT_EQ(y, 0.5f);
    size_t silent = 0;
    const std::vector<float> quiet = granulate(file, none, 40).first;
    for (float y : quiet)
        silent += y == 0.0f ? 1 : 0;
    // More than 9216 of the 10240 frames have to be silent.
    EXPECT_GT(silent, quiet.size() * 9 / 10);
}

TEST(AudioFileGranulator, SettingsThatActAsOthers)
{
    PoolFile file("/tmp/granulator/stereo.wav", 44100.0, rampChannels(2, 30000));
    // Each row pairs unusual settings with the ordinary ones they stand for. Reversed bounds are
    // put in order, a fade of 0 becomes 1, and NaN or infinity falls back to the default, which is
    // why that row's second list is empty.
    const struct
    {
        const char* what;
        Settings given;
        Settings actsAs;
    } cases[] = {
        {"static 3000/1000 as 1000/3000",
         {{SEGranYouL8::ParameterMinStaticLength, 3000.0}, {SEGranYouL8::ParameterMaxStaticLength, 1000.0}},
         {{SEGranYouL8::ParameterMinStaticLength, 1000.0}, {SEGranYouL8::ParameterMaxStaticLength, 3000.0}}},
        {"fade 0 as 1", {{SEGranYouL8::ParameterFade, 0.0}}, {{SEGranYouL8::ParameterFade, 1.0}}},
        {"no numbers as the defaults",
         {{SEGranYouL8::ParameterMinPitch, NAN},
          {SEGranYouL8::ParameterMaxStaticLength, INFINITY},
          {SEGranYouL8::ParameterStretch1, -INFINITY},
          {SEGranYouL8::ParameterFade, NAN}},
         {}},
        {"pitches swapped",
         {{SEGranYouL8::ParameterMinPitch, 0.5}, {SEGranYouL8::ParameterMaxPitch, -1.5}},
         {{SEGranYouL8::ParameterMinPitch, -1.5}, {SEGranYouL8::ParameterMaxPitch, 0.5}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto given = granulate(file, c.given, 60);
        const auto expected = granulate(file, c.actsAs, 60);
        // Exact equality works because granulate() seeds both generators again, so the runs can
        // differ only by their settings.
        EXPECT_EQ(given.first, expected.first);
        EXPECT_EQ(given.second, expected.second);
        EXPECT_NE(given.first, given.second) << "two channels of their own";
    }
}

TEST(AudioFileGranulator, AnotherFileRestartsTheGrainsAtItsStart)
{
    PoolFile first("/tmp/granulator/first.wav", 44100.0, frameRamp(9000));
    // A constant that the ramp never contains, as its values are 0 or above; one sample is enough
    // to tell the files apart.
    PoolFile second("/tmp/granulator/second.wav", 44100.0, {std::vector<float>(9000, -0.75f)});
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.AudioFileGranulator");
    bench.setParameter(SEGranYouL8::ParameterZeroPercent, 1.0);
    bench.setParameterText(0, first.name());
    bench.run(1);
    EXPECT_EQ(bench.output(0)[0], 0.0f) << "voice A at the first frame";
    // Moves the grains well into the first file, so that a restart can be told from simply playing
    // on.
    bench.run(20);
    bench.setParameterText(0, second.name());
    // Makes index 0 the first sample after the change of file.
    bench.clearOutputs();
    bench.run(1);
    // The full value in the very first sample: nothing of the old file is mixed in, and the new
    // grain doesn't begin with a fade from 0.
    EXPECT_EQ(bench.output(0)[0], -0.75f);
    // The module must have let go of the old file by now, or its samples would stay in use.
    EXPECT_EQ(first.references(), 0);
}

TEST(AudioFileGranulator, FilesTooShortToLoopAndJumpsFarBeyondStayInside)
{
    PoolFile one("/tmp/granulator/one.wav", 44100.0, {{0.5f}});
    PoolFile two("/tmp/granulator/two.wav", 44100.0, {{0.25f, 0.75f}});
    PoolFile ten("/tmp/granulator/ten.wav", 44100.0, frameRamp(10));
    // Opposite pitches of 2 and a wide range of stretch send the positions far past either end of
    // such tiny files, and the short grains make it happen often. No grain is silenced, so each
    // read can show in the output.
    const Settings far = {
        {SEGranYouL8::ParameterStretch1, 2.0},         {SEGranYouL8::ParameterStretch2, 0.01},
        {SEGranYouL8::ParameterMinPitch, 2.0},         {SEGranYouL8::ParameterMaxPitch, -2.0},
        {SEGranYouL8::ParameterMaxStaticLength, 40.0}, {SEGranYouL8::ParameterFade, 7.0},
        {SEGranYouL8::ParameterZeroPercent, 1.0}};
    for (float y : granulate(one, far, 10).first)
        ASSERT_EQ(y, 0.0f) << "one frame is silent";
    for (float y : granulate(two, far, 10).first)
        ASSERT_TRUE(y >= 0.25f && y <= 0.75f) << "two frames loop over [0, 1): " << y;
    // Interpolation and fades mix samples of the file, so the result must lie between its smallest
    // and largest value, 0 and 9/4096.
    for (float y : granulate(ten, far, 200).first)
        ASSERT_TRUE(y >= 0.0f && y <= 9.0f / 4096.0f) << y;
}

TEST(AudioFileGranulator, FadeChangedEveryBlockNeverReadsOutside)
{
    PoolFile file("/tmp/granulator/fades.wav", 44100.0, rampChannels(2, 3000));
    ModuleBench bench(44100, 16);
    Trunel& granulator = bench.create("com.zentor.AudioFileGranulator");
    bench.setParameterText(0, file.name());
    bench.setParameter(SEGranYouL8::ParameterMaxStaticLength, 30.0);
    std::atomic<bool> done{false};
    std::thread changer(
        [&]()
        {
            Parameter* fade = granulator.getParameter(SEGranYouL8::ParameterFade);
            // A fixed start gives the same series of fades in each run, though where they fall
            // within the blocks still varies.
            uint32_t state = 12345;
            while (!done.load())
            {
                state = state * 1664525u + 1013904223u;
                // The top 12 bits give 0 to 4095, which become fades from 0 to just above 3999, so
                // longer as well as shorter than the static part of at most 30.
                granulator.setParameterDouble(fade, double(state >> 20) / 4096.0 * 4000.0);
                // Called directly from this thread, so a new fade can arrive in the middle of a
                // running block.
                granulator.parameterUpdate(SEGranYouL8::ParameterFade, fade);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    // 10000 blocks of 16 frames: small blocks give the changes many block borders to fall on.
    bench.run(10000);
    done = true;
    // The thread uses references to local variables of this test, so it has to end before they do.
    changer.join();
    // A gain out of step with its fade, or a read outside the file, can show as a value that is
    // huge or not a number.
    for (float y : bench.output(0))
        ASSERT_TRUE(std::isfinite(y) && std::fabs(y) < 4.0f) << y;
}

} // namespace
} // namespace zentor::test
