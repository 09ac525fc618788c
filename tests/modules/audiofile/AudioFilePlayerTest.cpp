// The audio file player: the pool's files in its "Audio File" choices, the
// position clamp of each interpolation kind, trigger and gate, how file
// channels reach the outputs, the information outputs, the hand-over of a
// chosen file between threads, and the indexed variant's look-up while the
// pool changes.

#include "modules/audiofile/AudioFilePlayer.h"

#include "AudioFilePlayerFixtures.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/MediaPoolFileChoice.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Inputs of the choice variant.
constexpr int kTrigger = 0, kGate = 1, kPosition = 2, kPlayerAmplitude = 3;

// Plays from the first frame: trigger 1 at frame 0, gate open, amplitude 1.
void startPlaying(ModuleBench& bench, int offset = 0)
{
    // The input function receives a frame count that runs on across blocks, so the trigger fires
    // once per bench. Sound in any later block therefore comes from the player's latch, not from a
    // new trigger. The offset shifts the inputs for the indexed variant: with offset 1 the trigger
    // goes to input 1, the gate to 2 and the amplitude to 4.
    bench.setAudioInput(offset + kTrigger, [](uint64_t frame) { return frame == 0 ? 1.0f : 0.0f; });
    bench.setAudioInput(offset + kGate, 1.0f);
    bench.setAudioInput(offset + kPlayerAmplitude, 1.0f);
}

std::vector<std::string> choicesOf(Trunel& module)
{
    return module.getParameter(BasicAudioFilePlayer::ParameterAudioFile)->getChoices();
}

// Two modules share the process-wide pool here, so that a load or unload is seen to reach the
// choices of both. Names are file names without their folder; a second "first.wav" from another
// folder is listed as "first.wav_1" so that each choice stays distinct.
TEST(AudioFilePlayer, ChoicesFollowThePoolAndAChosenFileCannotBeUnloaded)
{
    const std::string none = MediaPoolFileChoice::kNone;
    EXPECT_EQ(none, "        None");
    // Held by pointer because this file has to leave the pool before the test ends, while both
    // players still exist; the other two leave at the end of their scope.
    auto first = std::make_unique<PoolFile>("/tmp/choices/first.wav", 44100.0, rampChannels(1, 16));
    ModuleBench bench(44100, 64);
    Trunel& player = bench.create("com.zentor.BasicAudioFilePlayer");
    Trunel& other = bench.createCompanion("com.zentor.BasicAudioFilePlayer_4");
    EXPECT_EQ(choicesOf(player), (std::vector<std::string>{none, "first.wav"}));
    {
        PoolFile second("/tmp/choices/second.wav", 44100.0, rampChannels(1, 16));
        PoolFile third("/tmp/elsewhere/first.wav", 44100.0, rampChannels(1, 16));
        for (Trunel* module : {&player, &other})
        {
            EXPECT_EQ(choicesOf(*module),
                      (std::vector<std::string>{none, "first.wav", "second.wav", "first.wav_1"}));
            // The parameter's maximum is the last choice's index: None plus three files gives
            // indexes 0 to 3. It has to move with the list, or the newest file could not be
            // chosen.
            EXPECT_EQ(module->getParameter(0)->getMax(), 3.0);
        }
        bench.setParameterText(BasicAudioFilePlayer::ParameterAudioFile, "second.wav");
        // The reference is taken when the choice is made, not when a block picks it up. Otherwise
        // the pool could free the file between the choice and the next block.
        EXPECT_EQ(second.references(), 1) << "the pending file is referenced at once";
        EXPECT_FALSE(PoolFile::pool().unload(second.path));
        bench.run(1);
        EXPECT_FALSE(PoolFile::pool().unload(second.path)) << "nor can the current one be unloaded";
        // Choosing None gives the reference back, but only once a block has taken that choice,
        // hence the run before the count is checked. The count must be 0 before the scope ends,
        // since the pool refuses to unload a file that is still referenced.
        bench.setParameterText(BasicAudioFilePlayer::ParameterAudioFile, none);
        bench.run(1);
        EXPECT_EQ(second.references(), 0);
    }
    EXPECT_EQ(choicesOf(player), (std::vector<std::string>{none, "first.wav"}));
    EXPECT_EQ(choicesOf(other), (std::vector<std::string>{none, "first.wav"}));
    first.reset();
    EXPECT_EQ(choicesOf(player), (std::vector<std::string>{none}));
    std::string marked;
    EXPECT_TRUE(player.getParameter(0)->getAttribute("isMediaPoolAudio", marked));
    EXPECT_EQ(marked, "1");
}

// The player first plays the file, so that the silence checked afterwards is known to come from
// choosing None and not from a missing trigger or a closed gate.
TEST(AudioFilePlayer, NoneOrAnUnknownNameIsSilentWithNoFramesAtTheEnginesRate)
{
    PoolFile file("/tmp/none/tone.wav", 48000.0, rampChannels(2, 100));
    {
        const std::string name = MediaPoolFileChoice::kNone;
        ModuleBench bench(44100, 64);
        bench.create("com.zentor.BasicAudioFilePlayer");
        bench.setParameterText(0, file.name());
        startPlaying(bench);
        bench.setAudioInput(kPosition, 10.0f);
        bench.run(1);
        ASSERT_NE(bench.output(0)[5], 0.0f);
        EXPECT_EQ(bench.output(2)[5], 100.0f);
        EXPECT_EQ(bench.output(3)[5], 48000.0f);
        bench.setParameterText(0, name);
        // Outputs pile up over the runs of a bench. Without this call the loops below would also
        // read the block that still played the file and fail on its samples.
        bench.clearOutputs();
        bench.run(1);
        for (int k = 0; k < 2; ++k)
            for (float y : bench.output(k))
                ASSERT_EQ(y, 0.0f);
        for (float y : bench.output(2))
            ASSERT_EQ(y, 0.0f);
        // With no file the rate output gives the engine's rate instead of 0, so a patch that
        // divides by it keeps a usable number.
        for (float y : bench.output(3))
            ASSERT_EQ(y, 44100.0f);
        EXPECT_EQ(file.references(), 0);
    }
    // A name the pool does not know chooses no file.
    class Listener : public MediaPoolUser
    {
        void mediaFileLoaded(const std::string&, const std::string&) override {}
        void mediaFileUnloaded(const std::string&, const std::string&) override {}
    } listener;
    // Declared after the file and the listener, so it is destroyed before both; the choice still
    // references the file at the end of the test.
    MediaPoolFileChoice choice(&listener);
    // A failed look-up returns false, yet it still leaves a pending choice, namely that of no
    // file. That is why takePending succeeds two lines on and current() is null afterwards: an
    // unknown name replaces the old file instead of keeping it.
    EXPECT_FALSE(choice.choose("missing.wav"));
    // This thread now acts as the idle side: it claims the choice, takes what is pending, and
    // gives the claim back with releaseClaim at the end.
    EXPECT_TRUE(choice.claimForIdle());
    EXPECT_TRUE(choice.takePending());
    EXPECT_EQ(choice.current(), nullptr);
    EXPECT_TRUE(choice.choose(file.name()));
    EXPECT_TRUE(choice.takePending());
    EXPECT_NE(choice.current(), nullptr);
    EXPECT_FALSE(choice.takePending()) << "nothing pending";
    choice.releaseClaim();
    // Exactly one reference is left, that of the current file. Two would mean that taking the
    // pending file counted it again, none that the hand-over dropped it.
    EXPECT_EQ(file.references(), 1);
}

// Each interpolation kind has its own lowest frame: kinds 0 to 2 can start at frame 0, kinds 3 and
// 4 at frame 1 and kind 5 at frame 2. A position of -5 with kind 5 therefore reads s[2], not s[0].
TEST(AudioFilePlayer, PositionsAreClampedToTheFileAndRaisedForTheWideKinds)
{
    const auto data = rampChannels(1, 50);
    const std::vector<float>& s = data[0];
    PoolFile file("/tmp/clamp/ramp.wav", 44100.0, data);
    const struct
    {
        int kind;
        size_t frameAtMinusFive;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ModuleBench bench(44100, 8);
        bench.create("com.zentor.BasicAudioFilePlayer");
        bench.setParameterText(0, file.name());
        bench.setParameter(BasicAudioFilePlayer::ParameterInterpolation, c.kind);
        startPlaying(bench);
        // One position for each frame of the 8-frame block: two below the start, one that is no
        // number, the last frame 49, three beyond it, and 12 as an ordinary position. Every kind
        // must return the stored sample unchanged at a whole position, which is why the checks
        // compare for equality.
        const std::vector<float> positions = {-5.0f, -0.25f, NAN, 49.0f, 50.0f, 1e9f, INFINITY, 12.0f};
        bench.setAudioSamples(kPosition, positions);
        bench.run(1);
        const std::vector<float>& out = bench.output(0);
        EXPECT_EQ(out[0], s[c.frameAtMinusFive]);
        EXPECT_EQ(out[1], s[c.frameAtMinusFive]);
        // NaN fails every comparison, so a clamp written as two plain comparisons would let it
        // through and it would then become a frame index. It has to end up at the kind's lowest
        // frame, just as 0 does.
        EXPECT_EQ(out[2], s[c.frameAtMinusFive]) << "no number reads as 0";
        for (int i = 3; i < 7; ++i)
            EXPECT_EQ(out[i], s[49]) << "beyond the end holds the last frame, " << positions[i];
        EXPECT_EQ(out[7], s[12]);
        EXPECT_EQ(bench.output(1), out) << "a mono file on both outputs";
    }
}

// A trigger counts from 1 up to but not including 2: 1.999 starts, 2.0 and 0.999 do not. The gate
// is not a plain "at least 1" test either, since -1.0 leaves it open while -0.5, 0.999 and NaN
// close it.
TEST(AudioFilePlayer, TriggersFromOneToTwoStartAndAGateBelowOneStops)
{
    PoolFile file("/tmp/trigger/level.wav", 44100.0, {std::vector<float>(64, 0.5f)});
    const struct
    {
        float trigger;
        float gate;
        bool plays;
    } cases[] = {{1.0f, 1.0f, true},   {1.999f, 1.0f, true},  {2.0f, 1.0f, false},  {0.999f, 1.0f, false},
                 {-1.0f, 1.0f, false}, {1.0f, 0.999f, false}, {1.0f, -0.5f, false}, {1.0f, -1.0f, true},
                 {1.0f, 7.5f, true},   {1.0f, NAN, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << " gate " << c.gate);
        ModuleBench bench(44100, 16);
        bench.create("com.zentor.BasicAudioFilePlayer");
        bench.setParameterText(0, file.name());
        const float trigger = c.trigger, gate = c.gate;
        bench.setAudioInput(kTrigger, [trigger](uint64_t frame) { return frame == 2 ? trigger : 0.0f; });
        bench.setAudioInput(kGate, gate);
        // Amplitude 2 on a file of constant 0.5 gives 1.0, which shows that the amplitude is
        // applied. As all frames of the file are equal, the position has no influence on the
        // result.
        bench.setAudioInput(kPlayerAmplitude, 2.0f);
        bench.setAudioInput(kPosition, 3.0f);
        bench.run(2);
        const std::vector<float>& out = bench.output(0);
        EXPECT_EQ(out[1], 0.0f);
        // The trigger's own frame already sounds, without a frame of delay, and frame 1 before it
        // is still silent.
        EXPECT_EQ(out[2], c.plays ? 1.0f : 0.0f);
        EXPECT_EQ(out[31], c.plays ? 1.0f : 0.0f) << "the latch carries over to the next block";
    }
    // Closing the gate clears the latch: opening it again needs a new trigger.
    ModuleBench bench(44100, 16);
    bench.create("com.zentor.BasicAudioFilePlayer");
    bench.setParameterText(0, file.name());
    // Frame 0 starts the file and the gate of 0.5 at frame 5 stops it. Although the gate is open
    // again from frame 6, frames 6 to 11 stay silent until the second trigger at frame 12.
    bench.setAudioInput(kTrigger, [](uint64_t frame) { return frame == 0 || frame == 12 ? 1.0f : 0.0f; });
    bench.setAudioInput(kGate, [](uint64_t frame) { return frame == 5 ? 0.5f : 1.0f; });
    bench.setAudioInput(kPlayerAmplitude, 1.0f);
    bench.run(1);
    const std::vector<float> expected = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0,    0,    0,
                                         0,    0,    0,    0,    0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(bench.output(0), expected);
}

// A mono file is doubled onto the first two outputs only, whatever the channel count; the outputs
// beyond stay silent. A file with more channels maps one to one: six channels on two outputs lose
// channels 2 to 5, on eight outputs they leave the last two silent.
TEST(AudioFilePlayer, FileChannelsReachTheOutputsByTheModulesChannelCount)
{
    PoolFile mono("/tmp/channels/mono.wav", 44100.0, rampChannels(1, 32));
    PoolFile six("/tmp/channels/six.wav", 22050.0, rampChannels(6, 32));
    const auto monoData = rampChannels(1, 32);
    const auto sixData = rampChannels(6, 32);
    const struct
    {
        const char* type;
        const PoolFile* file;
        // File channel on each output, -1 for silence.
        std::vector<int> sources;
    } cases[] = {
        {"com.zentor.BasicAudioFilePlayer", &mono, {0, 0}},
        {"com.zentor.BasicAudioFilePlayer_4", &mono, {0, 0, -1, -1}},
        {"com.zentor.BasicAudioFilePlayer", &six, {0, 1}},
        {"com.zentor.BasicAudioFilePlayer_4", &six, {0, 1, 2, 3}},
        {"com.zentor.BasicAudioFilePlayer_8", &six, {0, 1, 2, 3, 4, 5, -1, -1}},
        {"com.zentor.BasicAudioFilePlayer_6", &mono, {0, 0, -1, -1, -1, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.file->path);
        ModuleBench bench(44100, 16);
        bench.create(c.type);
        bench.setParameterText(0, c.file->name());
        bench.setParameter(BasicAudioFilePlayer::ParameterInterpolation, 0);
        startPlaying(bench);
        // Position equals frame and the kind is 0, so output sample i has to be file sample i
        // exactly. This lets the loop compare whole channels without a tolerance.
        bench.setAudioInput(kPosition, [](uint64_t frame) { return float(frame); });
        bench.run(1);
        const auto& data = c.file == &mono ? monoData : sixData;
        for (size_t k = 0; k < c.sources.size(); ++k)
            for (size_t i = 0; i < 16; ++i)
                ASSERT_EQ(bench.output(int(k))[i], c.sources[k] < 0 ? 0.0f : data[size_t(c.sources[k])][i])
                    << "output " << k << " frame " << i;
        // The two information outputs follow the audio outputs, so their index depends on the
        // module: frames at 2 and rate at 3 for the two-channel player, but at 4 and 5 for the
        // four-channel one.
        const int info = int(c.sources.size());
        EXPECT_EQ(bench.output(info)[0], 32.0f);
        EXPECT_EQ(bench.output(info + 1)[0], c.file == &mono ? 44100.0f : 22050.0f);
    }
}

TEST(AudioFilePlayer, AFileOfAnotherRateReportsItsRateAndPlaysAtThePatchsSpeed)
{
    loadSndfile();
    MediaPool& pool = PoolFile::pool();
    // This test reads a real sound file that has to be installed on the machine; without it the
    // load assertion ends the test at once.
    const std::string wav = "/usr/share/sounds/alsa/Front_Center.wav";
    ASSERT_EQ(pool.load(wav), MediaPool::kLoaded);
    // The pool owns the file, so this pointer is good only until the unload at the end. The bench
    // has its own scope for the same reason: the player must be gone and its reference returned
    // before unload can succeed.
    const ZxAudioFile* file = pool.getAudioFile(wav);
    ASSERT_EQ(file->getSampleRate(), 48000);
    {
        ModuleBench bench(44100, 256);
        bench.create("com.zentor.BasicAudioFilePlayer");
        bench.setParameterText(0, pool.getName(wav));
        bench.setParameter(BasicAudioFilePlayer::ParameterInterpolation, 2);
        startPlaying(bench);
        // The position moves on by one file frame per output frame, and the player adds no
        // conversion of its own. A 48000 Hz file in a 44100 Hz patch thus takes 48000 / 44100,
        // about 1.09 times as long, unless the patch scales the position.
        bench.setAudioInput(kPosition, [](uint64_t frame) { return float(frame) + 0.5f; });
        bench.run(40);
        const float* s = file->getChannelData(0);
        // Halfway between two frames, kind 2 gives their mean. The expected value is worked out in
        // double and rounded to float once, as an all-float sum could differ in the last bit and
        // fail the exact comparison.
        for (size_t i = 0; i + 1 < bench.output(0).size(); ++i)
            ASSERT_EQ(bench.output(0)[i], float((double(s[i + 1]) - s[i]) * 0.5 + s[i])) << i;
        EXPECT_EQ(bench.output(3)[0], 48000.0f);
        EXPECT_EQ(bench.output(2)[0], float(file->getNumFrames()));
    }
    EXPECT_TRUE(pool.unload(wav));
}

TEST(AudioFilePlayer, AChoiceTakesEffectAtTheNextBlockOrWhileMutedAtTheNextIdle)
{
    PoolFile low("/tmp/handover/low.wav", 44100.0, {std::vector<float>(64, 0.25f)});
    PoolFile high("/tmp/handover/high.wav", 44100.0, {std::vector<float>(64, 0.75f)});
    ModuleBench bench(44100, 16);
    Trunel& player = bench.create("com.zentor.BasicAudioFilePlayer");
    startPlaying(bench);
    bench.setParameterText(0, low.name());
    bench.run(1);
    EXPECT_EQ(bench.output(0).back(), 0.25f);
    bench.setParameterText(0, high.name());
    // Between the choice and the next block both files are referenced: low because it is still
    // playing, high because it is pending. The block then swaps them and lets low go.
    EXPECT_EQ(low.references(), 1);
    EXPECT_EQ(high.references(), 1);
    bench.run(1);
    EXPECT_EQ(bench.output(0).back(), 0.75f) << "the next block plays the new file";
    EXPECT_EQ(low.references(), 0);

    player.setUseFades(false);
    player.setMode(ProcessingModeMute, false);
    // A muted player gets no block that could take the choice, so high would stay referenced
    // without end. The idle call is the second way for a pending choice to be taken.
    bench.setParameterText(0, low.name());
    bench.run(2);
    EXPECT_EQ(high.references(), 1) << "no block took the choice";
    bench.idle();
    EXPECT_EQ(high.references(), 0) << "the idle call took it";
    EXPECT_EQ(low.references(), 1);
    player.setMode(ProcessingModeProcess, false);
    bench.clearOutputs();
    bench.run(1);
    // The trigger fired only at frame 0, so this level also shows that the latch outlived both the
    // mute and the change of file.
    EXPECT_EQ(bench.output(0).back(), 0.25f);
}

// Three threads meet here: one chooses files, one calls onIdle, and this one runs the blocks. Idle
// and block compete for the same pending choice, and each file's reference must be taken and
// returned once whoever wins.
TEST(AudioFilePlayer, RapidChoicesFromAnotherThreadLeaveNoReference)
{
    PoolFile a("/tmp/rapid/a.wav", 44100.0, {std::vector<float>(256, 0.5f)});
    PoolFile b("/tmp/rapid/b.wav", 44100.0, {std::vector<float>(256, -0.5f)});
    {
        ModuleBench bench(44100, 32);
        Trunel& player = bench.create("com.zentor.BasicAudioFilePlayer");
        startPlaying(bench);
        bench.setAudioInput(kPosition, 7.0f);
        std::atomic<bool> done{false};
        // The last pass has n = 999 and 999 % 3 = 0, so the final choice is a. The reference
        // counts at the end depend on this; another loop count may end on b or None.
        const std::string names[3] = {a.name(), b.name(), MediaPoolFileChoice::kNone};
        std::thread chooser(
            [&]()
            {
                Parameter* file = player.getParameter(0);
                MediaPool& pool = PoolFile::pool();
                for (int n = 0; n < 1000; ++n)
                {
                    player.setParameterText(file, names[n % 3]);
                    player.parameterUpdate(0, file);
                    // Other files come and go meanwhile, as the GUI thread loads them.
                    if (n % 10 == 0)
                    {
                        pool.addAudioFile(std::make_unique<ZxAudioFile>(
                            "/tmp/rapid/other.wav", 44100.0,
                            std::vector<std::vector<float>>{std::vector<float>(64, 0.125f)}));
                        pool.unload("/tmp/rapid/other.wav");
                    }
                }
                done = true;
            });
        std::thread idler(
            [&]()
            {
                while (!done.load())
                    static_cast<BasicAudioFilePlayer&>(player).onIdle();
            });
        while (!done.load())
            bench.run(1);
        chooser.join();
        idler.join();
        // Both threads have ended, so this block takes whatever choice is still pending. Without
        // it a replaced file could still be referenced when the counts are read.
        bench.run(1);
        // Only the levels of a, b and silence may appear. The 0.125 of the file that comes and
        // goes, or any other number, would mean a read from a file that was never chosen.
        for (float y : bench.output(0))
            ASSERT_TRUE(y == 0.5f || y == -0.5f || y == 0.0f) << y;
        EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
        EXPECT_EQ(a.references(), 1) << "the last choice, a, is held once";
        EXPECT_EQ(b.references(), 0);
    }
    EXPECT_EQ(a.references(), 0);
    EXPECT_EQ(b.references(), 0);
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// Inputs of the indexed variant.
constexpr int kIndex = 0;

// The index counts the pool's files in the order of loading, so the pool must hold no others here.
// Fractions are cut toward zero: 0.9 and -0.5 give file 0 and 1.5 gives file 1, while -1, 2, NaN
// and 1e12 give no file, with 0 frames and the engine's rate.
TEST(IndexedAudioFilePlayer, TheIndexPicksAPoolFileAndZeroFromTheStartIsTheFirst)
{
    PoolFile first("/tmp/indexed/first.wav", 44100.0, {std::vector<float>(64, 0.125f)});
    PoolFile second("/tmp/indexed/second.wav", 32000.0, {std::vector<float>(32, 0.5f)});
    const struct
    {
        float index;
        float level;
        float frames;
        float rate;
    } cases[] = {{0.0f, 0.125f, 64, 44100}, {0.9f, 0.125f, 64, 44100},  {1.0f, 0.5f, 32, 32000},
                 {1.5f, 0.5f, 32, 32000},   {-0.5f, 0.125f, 64, 44100}, {-1.0f, 0.0f, 0, 44100},
                 {2.0f, 0.0f, 0, 44100},    {NAN, 0.0f, 0, 44100},      {1e12f, 0.0f, 0, 44100}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        ModuleBench bench(44100, 16);
        bench.create("com.zentor.BasicAudioFilePlayer2");
        bench.setAudioInput(kIndex, c.index);
        startPlaying(bench, 1);
        bench.setAudioInput(1 + kPosition, 3.0f);
        bench.run(2);
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(bench.output(k).back(), c.level);
        EXPECT_EQ(bench.output(2).back(), c.frames);
        EXPECT_EQ(bench.output(3).back(), c.rate);
    }
    EXPECT_EQ(first.references(), 0);
    EXPECT_EQ(second.references(), 0);
}

// Frames 4 to 7 ask for index 5, which a pool of one file lacks. They are silent, but trigger and
// gate are not looked at there, so the latch set at frame 0 is still on when index 0 returns at
// frame 8.
TEST(IndexedAudioFilePlayer, WithoutAFileTheLatchIsKept)
{
    PoolFile only("/tmp/indexed/only.wav", 44100.0, {std::vector<float>(64, 0.25f)});
    ModuleBench bench(44100, 16);
    bench.create("com.zentor.BasicAudioFilePlayer2");
    // The trigger falls on frames without a file; the file comes back at 8.
    bench.setAudioInput(kIndex, [](uint64_t frame) { return frame < 4 ? 0.0f : frame < 8 ? 5.0f : 0.0f; });
    bench.setAudioInput(1 + kTrigger, [](uint64_t frame) { return frame == 0 ? 1.0f : 0.0f; });
    bench.setAudioInput(1 + kGate, [](uint64_t frame) { return frame == 6 ? 0.0f : 1.0f; });
    bench.setAudioInput(1 + kPlayerAmplitude, 1.0f);
    bench.run(1);
    const std::vector<float> expected = {0.25f, 0.25f, 0.25f, 0.25f, 0,     0,     0,     0,
                                         0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    EXPECT_EQ(bench.output(0), expected) << "the closed gate at frame 6 had no file to stop";
}

// One thread adds and removes files while the blocks look them up by index. A reader has to hold a
// reference while it reads, or the loader could free the samples under it.
TEST(IndexedAudioFilePlayer, IndexChangesWhileFilesLoadAndUnloadReadNoFreedFile)
{
    PoolFile steady("/tmp/indexed/steady.wav", 44100.0, {std::vector<float>(256, 0.5f)});
    ModuleBench bench(44100, 256);
    bench.create("com.zentor.BasicAudioFilePlayer2_4");
    // 200 changes a block over indexes 0 to 3.
    bench.setAudioInput(kIndex, [](uint64_t frame) { return float((frame / 1 + frame / 7) % 4); });
    bench.setAudioInput(1 + kTrigger, 1.0f);
    bench.setAudioInput(1 + kGate, 1.0f);
    bench.setAudioInput(1 + kPlayerAmplitude, 1.0f);
    // Positions run to 299, past the end of the steady file's 256 frames and of the shortest churn
    // file's 64, so the clamp must use the length of the file found for that frame and not that of
    // an earlier one.
    bench.setAudioInput(1 + kPosition, [](uint64_t frame) { return float(frame % 300); });
    std::atomic<bool> done{false};
    std::thread loader(
        [&]()
        {
            MediaPool& pool = PoolFile::pool();
            for (int n = 0; n < 400; ++n)
            {
                const std::string path = "/tmp/indexed/churn" + std::to_string(n % 3) + ".wav";
                pool.addAudioFile(std::make_unique<ZxAudioFile>(
                    path, 44100.0,
                    std::vector<std::vector<float>>(2, std::vector<float>(size_t(64 + n), 0.25f))));
                // Unload refuses while a block still references the file, so the loader tries
                // again until it is let go. A player that kept its reference for good would hang
                // this loop.
                while (!pool.unload(path))
                    std::this_thread::yield();
            }
            done = true;
        });
    int blocks = 0;
    // At least 20 blocks run even if the loader is done early, so the index still passes over a
    // settled pool for a while.
    while (!done.load() || blocks < 20)
    {
        bench.run(1);
        ++blocks;
    }
    loader.join();
    for (float y : bench.output(0))
        ASSERT_TRUE(y == 0.0f || y == 0.5f || y == 0.25f) << y;
    // Index -1 chooses no file, which makes the player drop whatever it held last. Only after that
    // block may the steady file's count be expected to be 0.
    bench.setAudioInput(kIndex, -1.0f);
    bench.run(1);
    EXPECT_EQ(steady.references(), 0);
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

TEST(AudioFilePlayer, WithoutAFileTheRateOutputFollowsTheEngine)
{
    for (const char* type : {"com.zentor.BasicAudioFilePlayer", "com.zentor.BasicAudioFilePlayer2"})
    {
        SCOPED_TRACE(type);
        ModuleBench bench(44100, 64);
        bench.create(type);
        // Input 0 means something different for each type: for the indexed player -1 is the index
        // of no file, for the other it is a trigger value that starts nothing, and its file choice
        // is still None.
        bench.setAudioInput(0, -1.0f);
        bench.run(1);
        EXPECT_EQ(bench.output(3).back(), 44100.0f);
        // The rate shown without a file must not be remembered from creation: after the change to
        // 48000 the next block has to give the new rate, with the frame count still 0.
        bench.changeSettings(48000, 64, 512, 2, false);
        bench.clearOutputs();
        bench.run(1);
        EXPECT_EQ(bench.output(3).back(), 48000.0f);
        EXPECT_EQ(bench.output(2).back(), 0.0f);
    }
}

} // namespace
} // namespace zentor::test
