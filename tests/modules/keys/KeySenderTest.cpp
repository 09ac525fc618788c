// The key sender on the module bench, sending through a recording
// synthesizer: what a trigger sends and when, what it ignores, keys left
// held, the setting that lets it send, and its clock inside a DSP adapter.

#include "modules/keys/KeySender.h"
#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "modules/keys/RecordingKeySynth.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <vector>

namespace zentor::test
{
namespace
{

// Integer setting that gates the sending. The fixture writes 1 before each test and 0 after it, so
// a test that needs it off has to write 0 itself.
constexpr char kAllow[] = "KeySender.allowKeystrokes";
// Frames per block on the benches below. Trigger frames count from the start of the bench, so
// kBlock + 20 is frame 84, the 21st frame of the second block.
constexpr int kBlock = 64;

// Turns the setting on and installs the recording synthesizer around each test. The synthesizer is
// a member, so it outlives a bench that is local to a test body, and releases sent while that
// bench is destroyed are still recorded.
class KeySenderTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with the setting
    // in an unknown state.
    void SetUp() override { ASSERT_TRUE(Prefs::writeInt(kAllow, 1)); }
    void TearDown() override { Prefs::writeInt(kAllow, 0); }

    // Each block: the post-block tick, the block, then GUI idle.
    static void runWithIdle(ModuleBench& bench, int blocks)
    {
        // The idle has to come last in each round: keys go out during GUI idle, so without it a
        // trigger would only be queued.
        for (int i = 0; i < blocks; ++i)
        {
            bench.tickClock();
            bench.run(1);
            bench.guiIdle();
        }
    }

    // A signal of `value` at one frame (none for -1) and 0 elsewhere.
    static ModuleBench::Signal triggerAt(int64_t frame, float value = 1.0f)
    {
        // The frame is compared as signed, so -1 matches no frame that a bench reaches and gives a
        // silent input.
        return [frame, value](uint64_t at) { return int64_t(at) == frame ? value : 0.0f; };
    }

    // Collects keys from every bench in one test. A test that uses several benches must empty it
    // between them.
    RecordingKeySynth synth;
};

// Follows one press and one release through two blocks. The modifier goes down before the key and
// comes up after it, so the key is always sent with the modifier held.
TEST_F(KeySenderTest, PressesOnTheIdleAfterKeyDownAndReleasesAfterKeyUp)
{
    ModuleBench bench(48000, kBlock);
    bench.create("com.zentor.KeySender");
    bench.setParameter(KeySender::ParameterModifier, 3); // "SHIFT"
    bench.setParameter(KeySender::ParameterKey, 1);      // "a"
    bench.setAudioInput(KeySender::InputKeyDown, triggerAt(10));
    bench.setAudioInput(KeySender::InputKeyUp, triggerAt(kBlock + 20));

    // The first block is stepped by hand instead of through runWithIdle, because the recorder has
    // to be checked between the block and the idle.
    bench.tickClock();
    bench.run(1);
    EXPECT_TRUE(synth.take().empty()) << "nothing is sent before GUI idle";
    bench.guiIdle();
    EXPECT_EQ(synth.take(), (std::vector<SentKey>{press(16), press(65)}));
    // This is the block that holds frame 84, the key-up trigger, so the releases appear now, in
    // the reverse order of the presses.
    runWithIdle(bench, 1);
    EXPECT_EQ(synth.take(), (std::vector<SentKey>{release(65), release(16)}));
    runWithIdle(bench, 2);
    EXPECT_TRUE(synth.take().empty());
}

// One sender setup and the keys it must send, in order. Both frames count from the start of the
// bench, and `value` is the sample written at both of them.
struct SendCase
{
    const char* name;
    int modifier;
    int key;
    int64_t downFrame;
    int64_t upFrame;
    float value;
    std::vector<SentKey> expected;
};

// GoogleTest prints the parameter through this when a case fails, which matters because the
// generated test names carry only an index.
std::ostream& operator<<(std::ostream& out, const SendCase& c)
{
    return out << c.name;
}

class KeySenderSends : public KeySenderTest, public ::testing::WithParamInterface<SendCase>
{
};

// Checks only the complete sequence of keys. When each of them goes out is covered by the idle
// test above.
TEST_P(KeySenderSends, WhatItsTriggersAndChoicesAskFor)
{
    const SendCase& c = GetParam();
    ModuleBench bench(48000, kBlock);
    bench.create("com.zentor.KeySender");
    bench.setParameter(KeySender::ParameterModifier, c.modifier);
    bench.setParameter(KeySender::ParameterKey, c.key);
    bench.setAudioInput(KeySender::InputKeyDown, triggerAt(c.downFrame, c.value));
    bench.setAudioInput(KeySender::InputKeyUp, triggerAt(c.upFrame, c.value));
    // Three blocks cover frames 0 to 191. The latest trigger is at frame 127, so there is still a
    // whole block after it in which a repeated key would show up.
    runWithIdle(bench, 3);
    EXPECT_EQ(synth.take(), c.expected);
}

// A trigger is a sample of exactly 1, so 0.999 and 2 send nothing. Triggers act in frame order:
// with key up at 20 and key down at 40, the release goes first, and on a shared frame the press
// does. A choice of "None" drops only its own half of the pair. COMMAND sends the same code as
// CTRL, 17, and the three enter keys all send 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeySenderSends,
    ::testing::Values(
        SendCase{"a with SHIFT", 3, 1, 5, 70, 1.0f, {press(16), press(65), release(65), release(16)}},
        SendCase{"None with CTRL", 2, 0, 5, 70, 1.0f, {press(17), release(17)}},
        SendCase{"None with None", 0, 0, 5, 70, 1.0f, {}},
        SendCase{"just below one", 3, 1, 5, 70, 0.999f, {}}, SendCase{"two", 3, 1, 5, 70, 2.0f, {}},
        SendCase{"both on one frame", 0, 1, 5, 5, 1.0f, {press(65), release(65)}},
        SendCase{"release before press in one block", 0, 1, 40, 20, 1.0f, {release(65), press(65)}},
        SendCase{"COMMAND", 4, 26, 5, 70, 1.0f, {press(17), press(90), release(90), release(17)}},
        SendCase{"ALT", 1, 36, 5, 70, 1.0f, {press(18), press(57), release(57), release(18)}},
        SendCase{"ENTER", 0, 44, 5, 70, 1.0f, {press(13), release(13)}},
        SendCase{"RETURN", 0, 50, 5, 70, 1.0f, {press(13), release(13)}},
        SendCase{"NUM-ENTER", 0, 67, 5, 70, 1.0f, {press(13), release(13)}},
        SendCase{
            "F13 on the last frame", 0, 80, kBlock - 1, 2 * kBlock - 1, 1.0f, {press(124), release(124)}}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return "case" + std::to_string(info.index); });

// Process mode runs through the same steps as a control, which shows that the trigger would have
// been seen and that the zeros in the other modes come from the mode.
TEST_F(KeySenderTest, AMutedOrBypassedSenderGathersNothing)
{
    for (int32_t mode : {ProcessingModeProcess, ProcessingModeMute, ProcessingModeBypass})
    {
        ModuleBench bench(48000, kBlock);
        Trunel& sender = bench.create("com.zentor.KeySender");
        bench.setParameter(KeySender::ParameterKey, 1);
        sender.setMode(mode, false);
        // Counts the samples read from the input. The signal holds this counter by reference, and
        // the counter is destroyed before the bench, so the input is replaced by a constant
        // further down.
        int pulled = 0;
        bench.setAudioInput(KeySender::InputKeyDown,
                            [&pulled](uint64_t frame)
                            {
                                ++pulled;
                                return frame == 3 ? 1.0f : 0.0f;
                            });
        runWithIdle(bench, 2);
        if (mode == ProcessingModeProcess)
        {
            // Two blocks of 64 give 128 reads, so each frame is read once. Frame 3 occurs only in
            // the first block, which leaves a single press.
            EXPECT_EQ(pulled, 2 * kBlock);
            EXPECT_EQ(synth.take(), (std::vector<SentKey>{press(65)}));
        }
        else
        {
            // No reads at all means that the inputs are not even gathered in this mode, which is
            // more than keys being held back at the idle.
            EXPECT_EQ(pulled, 0) << "mode " << mode;
            EXPECT_TRUE(synth.take().empty()) << "mode " << mode;
        }
        // In process mode "a" is still held here. Stopping and idling sends its release, and the
        // last take drops it, so that the next mode starts with an empty recorder.
        sender.setMode(ProcessingModeProcess, false);
        bench.setAudioInput(KeySender::InputKeyDown, 0.0f);
        bench.stop();
        bench.guiIdle();
        synth.take();
    }
}

// Uses a trigger that recurs in every block, so any block gathered while the sender is inactive
// would contain one.
TEST_F(KeySenderTest, AnInactiveSenderGathersNothingAndSendsNothing)
{
    ModuleBench bench(48000, kBlock);
    Trunel& sender = bench.create("com.zentor.KeySender");
    bench.setParameter(KeySender::ParameterKey, 1);
    int pulled = 0;
    bench.setAudioInput(KeySender::InputKeyDown,
                        [&pulled](uint64_t frame)
                        {
                            ++pulled;
                            return frame % kBlock == 3 ? 1.0f : 0.0f;
                        });
    runWithIdle(bench, 1);
    EXPECT_EQ(synth.take(), (std::vector<SentKey>{press(65)}));
    // The inputs still point at the last block's trigger.
    sender.setActive(false);
    // The active block already read its 64 samples, so the count restarts to cover the inactive
    // blocks alone.
    pulled = 0;
    runWithIdle(bench, 2);
    EXPECT_EQ(pulled, 0);
    EXPECT_TRUE(synth.take().empty());
    // "a" is still held from the first block. The sender is made active again and its input
    // silenced before the stop and the idle let the key go.
    sender.setActive(true);
    bench.setAudioInput(KeySender::InputKeyDown, 0.0f);
    bench.stop();
    bench.guiIdle();
    synth.take();
}

// Tries every frame of both inputs, for each buffer size and for both settings of the vector
// switch, so that a frame skipped at the seam between grouped and leftover frames would be found.
TEST(KeySenderScan, FindsExactlyOneAtAnyFrameOfEitherInput)
{
    // Sizes at and around powers of two, so a scan that works in groups ends both with and without
    // leftovers. For example, 45 is 32 + 8 + 4 + 1.
    const uint32_t sizes[] = {1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 45, 64, 100, 256};
    // Values that a loose comparison would accept. 1.0000001f rounds to the next float above 1, a
    // test for "at least 1" would let 2 and infinity through, and NaN compares unequal to
    // everything.
    const float misses[] = {0.999f,
                            1.0000001f,
                            2.0f,
                            -1.0f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (bool wide : {true, false})
    {
        // The trace below prints the returned value and not the requested one, so a failure names
        // the path that was reported back.
        const bool isWide = KeySender::setWideVectorsForTesting(wide);
        for (uint32_t frames : sizes)
        {
            // One float past an aligned start: the loads are unaligned.
            std::vector<float> down(frames + 1, 0.0f), up(frames + 1, 0.0f);
            float* d = down.data() + 1;
            float* u = up.data() + 1;
            EXPECT_FALSE(KeySender::holdsTrigger(d, u, frames)) << frames;
            for (uint32_t at = 0; at < frames; ++at)
                for (float* input : {d, u})
                {
                    SCOPED_TRACE(testing::Message()
                                 << "wide " << isWide << ", " << frames << " frames, frame " << at
                                 << (input == d ? ", down" : ", up"));
                    // Each miss overwrites the one before it in the same slot while all other
                    // frames stay 0, so the result depends on that one value.
                    for (float miss : misses)
                    {
                        input[at] = miss;
                        EXPECT_FALSE(KeySender::holdsTrigger(d, u, frames)) << miss;
                    }
                    input[at] = 1.0f;
                    EXPECT_TRUE(KeySender::holdsTrigger(d, u, frames));
                    // With a count of `at` the trigger sits just past the end of the range. For
                    // frame 0 the range is empty, which must also give false.
                    EXPECT_FALSE(KeySender::holdsTrigger(d, u, at)) << "frames past the count are not read";
                    input[at] = 0.0f;
                }
        }
    }
    // The switch is static and outlives this test, so it is left on for the tests that run after
    // it in the same process.
    KeySender::setWideVectorsForTesting(true);
}

// A release sends the key that is chosen at that moment, not the one that was pressed. The sender
// therefore has to remember which codes are down, so that stopping can still let go of the old
// one.
TEST_F(KeySenderTest, AChangeOfKeyBetweenPressAndReleaseReleasesTheNewKeyAndStopReleasesTheOld)
{
    ModuleBench bench(48000, kBlock);
    bench.create("com.zentor.KeySender");
    bench.setParameter(KeySender::ParameterModifier, 2); // "CTRL"
    bench.setParameter(KeySender::ParameterKey, 1);      // "a"
    bench.setAudioInput(KeySender::InputKeyDown, triggerAt(1));
    bench.setAudioInput(KeySender::InputKeyUp, triggerAt(kBlock + 1));
    runWithIdle(bench, 1);
    EXPECT_EQ(synth.take(), (std::vector<SentKey>{press(17), press(65)}));
    bench.setParameter(KeySender::ParameterKey, 2); // "b"
    runWithIdle(bench, 1);
    // Code 66 was never pressed, yet it is released because "b" is now the choice. Code 17 comes
    // up with it, which leaves only 65 held.
    EXPECT_EQ(synth.take(), (std::vector<SentKey>{release(66), release(17)}));

    // "a" is still held: stopping releases it at the next idle, not before.
    bench.stop();
    EXPECT_TRUE(synth.take().empty());
    bench.guiIdle();
    EXPECT_EQ(synth.take(), (std::vector<SentKey>{release(65)}));
    // A second idle sends nothing, so the held key was forgotten once it had been released.
    bench.guiIdle();
    EXPECT_TRUE(synth.take().empty());
}

// Covers the two ways a held pair is let go without a key-up trigger: stopping followed by an
// idle, and destroying the module.
TEST_F(KeySenderTest, KeysLeftHeldAreReleasedKeyThenModifier)
{
    {
        ModuleBench bench(48000, kBlock);
        bench.create("com.zentor.KeySender");
        bench.setParameter(KeySender::ParameterModifier, 3);
        bench.setParameter(KeySender::ParameterKey, 41); // "BACKSPACE"
        bench.setAudioInput(KeySender::InputKeyDown, triggerAt(0));
        runWithIdle(bench, 1);
        EXPECT_EQ(synth.take(), (std::vector<SentKey>{press(16), press(8)}));
        bench.stop();
        bench.guiIdle();
        EXPECT_EQ(synth.take(), (std::vector<SentKey>{release(8), release(16)}));

        // Pressed again once processing went on, then the module is removed.
        bench.start();
        // The bench has already run a block, so the trigger is placed relative to the current
        // position. A fixed early frame would already have passed.
        bench.setAudioInput(KeySender::InputKeyDown, triggerAt(int64_t(bench.samplePosition()) + 2));
        runWithIdle(bench, 1);
        EXPECT_EQ(synth.take(), (std::vector<SentKey>{press(16), press(8)}));
    }
    // The test asks for no idle here, so removing the module has to get both releases out itself,
    // while the fixture's recorder is still installed.
    EXPECT_EQ(synth.take(), (std::vector<SentKey>{release(8), release(16)}));
}

TEST_F(KeySenderTest, WhileTheSettingIsOffNothingIsSentAndTheModuleSaysSoOnce)
{
    // Undoes what SetUp wrote, before the bench exists, so that the sender sees the setting off
    // from its first block.
    ASSERT_TRUE(Prefs::writeInt(kAllow, 0));
    LogCapture log;
    ModuleBench bench(48000, kBlock);
    bench.create("com.zentor.KeySender");
    bench.setParameter(KeySender::ParameterModifier, 3);
    bench.setParameter(KeySender::ParameterKey, 1);
    // Three blocks give three triggers, at frames 7, 71 and 135, and yet the line may be logged
    // only once.
    bench.setAudioInput(KeySender::InputKeyDown,
                        [](uint64_t frame) { return frame % kBlock == 7 ? 1.0f : 0.0f; });
    runWithIdle(bench, 3);
    EXPECT_TRUE(synth.take().empty());
    const std::string line =
        "KeySender: keystrokes are not sent while the setting \"KeySender.allowKeystrokes\" is not 1";
    EXPECT_EQ(log.count(line), 1u) << log.text();

    // What was queued while it was off is gone, not sent late.
    bench.setAudioInput(KeySender::InputKeyDown, 0.0f);
    // The input is silent by now, so a key sent after this point could only come from the triggers
    // of the earlier blocks.
    ASSERT_TRUE(Prefs::writeInt(kAllow, 1));
    runWithIdle(bench, 1);
    EXPECT_TRUE(synth.take().empty());
    bench.stop();
    bench.guiIdle();
    EXPECT_TRUE(synth.take().empty()) << "nothing was pressed, so nothing is released";
}

// Drives a sender by hand, without a bench, to watch where it registers. A listener left on a
// second clock would tick twice per cycle, and one left on a destroyed sender would dangle.
TEST_F(KeySenderTest, InsideADSPAdapterItTicksOnTheAdaptersClockOnExactlyOneList)
{
    DSPInfo instanceSettings(48000, kBlock, 512, 2, 0, false);
    DSPInfo adapted(96000, 32, 512, 2, 0, true);
    DSPInfo adaptedAgain(24000, 16, 512, 2, 0, true);
    ASSERT_NE(adapted.ownClock, nullptr);
    // The context stands for the instance and is built on its settings. The sender then starts on
    // the adapter's settings, so the two clocks can be told apart.
    BenchContext context(&instanceSettings);
    auto sender = std::make_unique<KeySender>();
    ASSERT_TRUE(sender->init(&context, &adapted));
    EXPECT_EQ(adapted.ownClock->postClockListenerCount(), 1u);
    EXPECT_TRUE(context.postClockListeners.empty());
    // Only the clock follows the adapter. GUI idle stays with the context, whichever settings are
    // in use.
    EXPECT_EQ(context.guiIdleListeners.size(), 1u);
    adapted.ownClock->firePostClock(320);
    EXPECT_EQ(sender->getLastStamp(), CycleStamp(320))
        << "the tick gathered the inputs of the adapter's cycle";

    struct Step
    {
        DSPInfo* settings;
        size_t onInstance, onAdapted, onAdaptedAgain;
    };
    // Each row adds up to one listener. The repeated rows check that setting the same clock again
    // does not register twice, and the others move between two adapters and the instance in both
    // directions.
    const Step steps[] = {{&instanceSettings, 1, 0, 0}, {&instanceSettings, 1, 0, 0},
                          {&adaptedAgain, 0, 0, 1},     {&adaptedAgain, 0, 0, 1},
                          {&adapted, 0, 1, 0},          {&instanceSettings, 1, 0, 0}};
    for (const Step& step : steps)
    {
        sender->preDSPInfoChanged();
        ASSERT_TRUE(sender->resetDSPInfo(step.settings));
        EXPECT_EQ(context.postClockListeners.size(), step.onInstance);
        EXPECT_EQ(adapted.ownClock->postClockListenerCount(), step.onAdapted);
        EXPECT_EQ(adaptedAgain.ownClock->postClockListenerCount(), step.onAdaptedAgain);
    }
    // The last step left the sender on the instance's clock. It goes back to the adapter so that
    // the destructor has to leave the adapter's list too.
    sender->preDSPInfoChanged();
    ASSERT_TRUE(sender->resetDSPInfo(&adapted));
    sender.reset();
    EXPECT_TRUE(context.postClockListeners.empty());
    EXPECT_TRUE(context.guiIdleListeners.empty());
    EXPECT_EQ(adapted.ownClock->postClockListenerCount(), 0u);
}

} // namespace
} // namespace zentor::test
