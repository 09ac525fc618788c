// The stepped value list: the list text, the triggers, the saved position,
// the shuffled version, the lock and the OSC method.

#include "foundation/Random.h"
#include "model/parameters/Parameter.h"
#include "modules/values/TrunelValueList.h"
#include "modules/values/ValueListText.h"
#include "support/CommaLocale.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using List = TrunelValueList;

// Gives the level on the listed frames and zero elsewhere. Frames are counted on across blocks, so
// frame 10 is hit with blocks of 4 as well as of 64. The set is captured by value because the
// signal outlives this call.
ModuleBench::Signal pulsesAt(std::set<uint64_t> frames, float level = 1.0f)
{
    return [frames, level](uint64_t n) { return frames.count(n) ? level : 0.0f; };
}

// The flag picks the registered type: the second variant has the index, total and wrap outputs,
// while the first sends the value alone.
List& makeList(ModuleBench& bench, const std::string& values, bool secondVariant = true)
{
    auto& list =
        dynamic_cast<List&>(bench.create(secondVariant ? "com.zentor.ValueList2" : "com.zentor.ValueList"));
    bench.setParameterText(List::ParameterValues, values);
    return list;
}

struct SyntaxCase
{
    const char* text;
    std::vector<float> values;
};

// An entry that does not parse is dropped, not read as zero. Spaces before a number are accepted
// but a space after it spoils the entry, so "1 ;2" keeps only the 2. A comma counts as a decimal
// point and D as an exponent mark. Overflow is held at plus or minus 4294967295, which a float
// rounds to 4294967296, and underflow gives 0.
const std::vector<SyntaxCase> kSyntaxCases = {
    {"1 ;2", {2.0f}},
    {"1; 2", {1.0f, 2.0f}},
    {"1,5;x;2e1", {1.5f, 20.0f}},
    {"1;2;", {1.0f, 2.0f}},
    {"", {}},
    {"  ;;", {}},
    {"  3 ; ;-4.25D-1 ", {-0.425f}},
    {"1e999;-1e999;1e-999", {4294967295.0f, -4294967295.0f, 0.0f}},
};

// The argument only labels the messages. The locale in force is whatever the caller has set.
void expectSyntax(const char* locale)
{
    for (const SyntaxCase& c : kSyntaxCases)
    {
        ModuleBench bench(48000, 64);
        List& list = makeList(bench, c.text, false);
        EXPECT_EQ(list.getValues(), c.values) << locale << " '" << c.text << "'";
        if (c.values.empty())
        {
            // A trigger on an empty list must neither fail nor produce anything: a maximum and
            // minimum of 0 together mean that every sample is 0.
            bench.setAudioInput(List::InputNext, pulsesAt({3}));
            bench.run(1);
            EXPECT_EQ(*std::max_element(bench.output(0).begin(), bench.output(0).end()), 0.0f) << c.text;
            EXPECT_EQ(*std::min_element(bench.output(0).begin(), bench.output(0).end()), 0.0f) << c.text;
        }
    }
}

TEST(ValueList, ReadsItsTextUnderAnyLocale)
{
    expectSyntax("default");
    // Created after the first pass, so that pass runs under the locale the process already had.
    // Without a comma locale the test is skipped, with the first pass already checked.
    CommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << "no comma locale";
    expectSyntax("comma");
}

class ValueListBlocks : public ::testing::TestWithParam<int>
{
};

TEST_P(ValueListBlocks, NextTriggersStepAndWrap)
{
    ModuleBench bench(48000, GetParam());
    makeList(bench, "1;2;3");
    bench.setAudioInput(List::InputNext, pulsesAt({10, 20, 30}));
    bench.runFrames(64);
    const std::vector<float>& value = bench.output(List::OutputValue);
    const std::vector<float>& index = bench.output(List::OutputIndex);
    const std::vector<float>& total = bench.output(List::OutputTotal);
    const std::vector<float>& wrap = bench.output(List::OutputWrap);
    // An ASSERT, since the loop below indexes 64 frames directly.
    ASSERT_GE(value.size(), 64u);
    for (uint64_t n = 0; n < 64; ++n)
    {
        // A trigger acts on its own sample: frame 10 already carries the second entry. The entries
        // are 1, 2 and 3, so the zero-based index is always the value less one.
        const float expected = n < 10 ? 1.0f : n < 20 ? 2.0f : n < 30 ? 3.0f : 1.0f;
        ASSERT_EQ(value[n], expected) << n;
        ASSERT_EQ(index[n], expected - 1.0f) << n;
        ASSERT_EQ(total[n], 3.0f) << n;
        // The wrap output is a pulse of one sample, on the frame where the third trigger goes from
        // the last entry to the first.
        ASSERT_EQ(wrap[n], n == 30 ? 1.0f : 0.0f) << n;
    }
}

TEST_P(ValueListBlocks, TheFirstVariantSendsTheValueAlone)
{
    ModuleBench bench(48000, GetParam());
    makeList(bench, "1;2;3", false);
    ASSERT_EQ(bench.module().getChannelList(ChannelDirectionOutput).size(), 1u);
    bench.setAudioInput(List::InputPrevious, pulsesAt({5}));
    bench.runFrames(8);
    EXPECT_EQ(bench.output(0)[4], 1.0f);
    // A previous trigger on the first entry goes round to the last, on frame 5 itself.
    EXPECT_EQ(bench.output(0)[5], 3.0f);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, ValueListBlocks, ::testing::Values(4, 64));

// One situation on frame 2 and the outputs expected there. The three trigger levels may be set
// together, which is how the order of precedence is tested.
struct TriggerCase
{
    const char* name;
    const char* values;
    // Triggers on frame 2 of the next, reset and previous inputs.
    float next, reset, previous;
    // Before: next triggers on frames 0 and 1 (to stand on entry 2 of 3).
    bool stepFirst;
    float value;
    float index;
    float wrap;
};

TEST(ValueList, TriggersOnOneSample)
{
    // Reset comes before next and next before previous when they fall on one sample. A level of
    // 1.0 triggers, while 0.999 and 2.0 do not. Reset raises the wrap output even on an empty
    // list, whereas next on an empty list does not. With a single entry every next is a wrap.
    const std::vector<TriggerCase> cases = {
        {"reset wins over next", "1;2;3", 1.0f, 1.0f, 0.0f, true, 1.0f, 0.0f, 1.0f},
        {"next wins over previous", "1;2;3", 1.0f, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f},
        {"previous at the first wraps to the last", "1;2;3", 0.0f, 0.0f, 1.0f, false, 3.0f, 2.0f, 1.0f},
        {"previous steps back", "1;2;3", 0.0f, 0.0f, 1.0f, true, 2.0f, 1.0f, 0.0f},
        {"0.999 is no trigger", "1;2;3", 0.999f, 0.999f, 0.999f, false, 1.0f, 0.0f, 0.0f},
        {"2.0 is no trigger", "1;2;3", 2.0f, 2.0f, 2.0f, false, 1.0f, 0.0f, 0.0f},
        {"an empty list wraps on reset", "", 0.0f, 1.0f, 0.0f, false, 0.0f, 0.0f, 1.0f},
        {"an empty list stays on next", "", 1.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f},
        {"a list of one wraps on next", "7", 1.0f, 0.0f, 0.0f, false, 7.0f, 0.0f, 1.0f},
    };
    for (const TriggerCase& c : cases)
    {
        ModuleBench bench(48000, 4);
        makeList(bench, c.values);
        // Two early triggers move the position from 0 to 2, so that frame 2 starts from the last
        // entry.
        const std::set<uint64_t> before = c.stepFirst ? std::set<uint64_t>{0, 1} : std::set<uint64_t>{};
        bench.setAudioInput(List::InputNext,
                            [&c, before](uint64_t n) {
                                // Frame 2 belongs to the case under test and is looked at first.
                                // The case is captured by reference, which holds because the bench
                                // lives no longer than this pass of the loop.
                                return n == 2 ? c.next : before.count(n) ? 1.0f : 0.0f;
                            });
        bench.setAudioInput(List::InputReset, pulsesAt({2}, c.reset));
        bench.setAudioInput(List::InputPrevious, pulsesAt({2}, c.previous));
        bench.run(1);
        EXPECT_EQ(bench.output(List::OutputValue)[2], c.value) << c.name;
        EXPECT_EQ(bench.output(List::OutputIndex)[2], c.index) << c.name;
        EXPECT_EQ(bench.output(List::OutputWrap)[2], c.wrap) << c.name;
        // Frame 3 has no trigger, so it shows that the value stays after the trigger is over.
        EXPECT_EQ(bench.output(List::OutputValue)[3], c.value) << c.name << ": the value holds";
    }
}

// One next trigger on the first frame of every run.
float stepOnce(ModuleBench& bench)
{
    bench.clearOutputs();
    bench.setAudioSamples(List::InputNext, {1.0f});
    bench.run(1);
    // The trigger sits on sample 0 and acts at once, so the first sample already holds the entry
    // stepped to.
    return bench.output(List::OutputValue)[0];
}

TEST(ValueList, WithoutSavePositionAStopGoesBackToTheFirstEntry)
{
    ModuleBench bench(48000, 64);
    makeList(bench, "1;2;3");
    EXPECT_EQ(stepOnce(bench), 2.0f);
    EXPECT_EQ(stepOnce(bench), 3.0f);
    bench.stop();
    bench.start();
    // The position was 2 before the stop. Had it been kept, this step would wrap and give 1.0;
    // giving 2.0 means it started again from the first entry.
    EXPECT_EQ(stepOnce(bench), 2.0f);
}

TEST(ValueList, SavePositionKeepsThePositionAcrossAStop)
{
    ModuleBench bench(48000, 64);
    makeList(bench, "1;2;3");
    bench.setParameter(List::ParameterSavePosition, 1.0);
    EXPECT_EQ(stepOnce(bench), 2.0f);
    bench.stop();
    bench.start();
    // The position was 1 before the stop and is kept, so the next step reaches the third entry.
    EXPECT_EQ(stepOnce(bench), 3.0f);
}

// A value list made outside the factory, with parameters set as the patch
// reader sets them (before initialisation).
TrunelValueList* newList(bool secondVariant, const std::vector<std::pair<int32_t, std::string>>& texts)
{
    // Returned as a raw pointer for the caller to hand on, either to a patch or to a unique_ptr.
    // Every parameter goes in as text, so a switch is written "1" or "0".
    auto* list = new TrunelValueList(secondVariant);
    list->setTypeId(secondVariant ? "com.zentor.ValueList2" : "com.zentor.ValueList");
    for (const auto& [id, text] : texts)
        list->setParameter(id, text);
    return list;
}

// Next triggers on every sample of one block of a module outside a bench:
// the position moves on by the block size.
void stepEverySample(Trunel& list, ConstantModule& trigger, CycleStamp stamp)
{
    // The link lasts for a single pull. Unlinking keeps the trigger, which the patch does not own,
    // from stepping the list again later.
    linkModules(trigger, 0, list, List::InputNext);
    pullAudio(list, List::OutputValue, stamp);
    unlinkModules(trigger, 0, list, List::InputNext);
}

TEST(ValueList, SavePositionKeepsThePositionInASavedPatch)
{
    for (bool save : {false, true})
    {
        PatchRoundTrip patch;
        ConstantModule trigger(1.0f);
        // The trigger lives outside a bench, so it needs the patch's own context and DSP before it
        // can give audio.
        ASSERT_TRUE(trigger.init(&patch.context, &patch.dsp));
        // Five entries, one block of 256 next triggers: position 1.
        auto& list = dynamic_cast<List&>(patch.add(newList(
            false, {{List::ParameterValues, "1;2;3;4;5"}, {List::ParameterSavePosition, save ? "1" : "0"}})));
        stepEverySample(list, trigger, 0);
        // 256 steps through five entries come to 256 mod 5 = 1, a position that can be told from a
        // fresh start at 0.
        ASSERT_EQ(list.getPosition(), 1u);
        Trunel* reopened = patch.reopen();
        auto* copy = dynamic_cast<List*>(reopened);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getPosition(), save ? 1u : 0u) << "save " << save;
        // The position is written as custom data only while saving is switched on. A patch without
        // the switch carries no key at all.
        EXPECT_EQ(copy->hasCustomData(List::kPositionKey), save);
    }
}

TEST(ValueList, SavePositionKeepsThePositionOfEachPreset)
{
    ModuleBench bench(48000, 64);
    List& list = makeList(bench, "1;2;3;4;5");
    bench.setParameter(List::ParameterSavePosition, 1.0);
    // addPreset returns the index of the new preset; preset 0 is there from the start.
    ASSERT_EQ(list.addPreset(false, false), 1);
    ASSERT_EQ(list.addPreset(false, false), 2);
    list.setPreset(0);
    EXPECT_EQ(stepOnce(bench), 2.0f);
    EXPECT_EQ(stepOnce(bench), 3.0f);
    list.setPreset(1);
    EXPECT_EQ(list.getPosition(), 2u) << "preset 1 was made at the same position";
    EXPECT_EQ(stepOnce(bench), 4.0f);
    list.setPreset(0);
    // Preset 1 has moved on to position 3 in the meantime, yet returning to preset 0 brings back
    // its own 2, so the step that follows gives 4.0 and not 5.0.
    EXPECT_EQ(list.getPosition(), 2u);
    EXPECT_EQ(stepOnce(bench), 4.0f);
    list.setPreset(1);
    EXPECT_EQ(list.getPosition(), 3u);
}

TEST(ValueList, APositionRestoredPastTheEndReadsZeroAndStaysInTheList)
{
    struct Case
    {
        int32_t input;
        float value;
        float index;
        float wrap;
    };
    // From position 7 in a list of three, next goes past the end and wraps to entry 0, and
    // previous goes to the last entry rather than to 6, without a wrap pulse. Reset goes to entry
    // 0 with its usual pulse.
    for (const Case& c : std::vector<Case>{{List::InputNext, 10.0f, 0.0f, 1.0f},
                                           {List::InputPrevious, 30.0f, 2.0f, 0.0f},
                                           {List::InputReset, 10.0f, 0.0f, 1.0f}})
    {
        ModuleBench bench(48000, 4);
        List& list = makeList(bench, "10;20;30");
        bench.setParameter(List::ParameterSavePosition, 1.0);
        // As a patch or preset made with a longer list leaves it.
        list.setCustomData(List::kPositionKey, "7");
        // Setting the custom data only stores the text; postLoad turns it into the position. It is
        // taken as it is, without being limited to the length of the list.
        list.postLoad();
        ASSERT_EQ(list.getPosition(), 7u);
        bench.setAudioInput(c.input, pulsesAt({1}));
        bench.run(1);
        // Before any trigger the position is still 7, where there is no entry, and the output is
        // 0.
        EXPECT_EQ(bench.output(List::OutputValue)[0], 0.0f) << c.input;
        EXPECT_EQ(bench.output(List::OutputValue)[1], c.value) << c.input;
        EXPECT_EQ(bench.output(List::OutputIndex)[1], c.index) << c.input;
        EXPECT_EQ(bench.output(List::OutputWrap)[1], c.wrap) << c.input;
    }
}

TEST(ValueList, AHeldLockRepeatsTheHeldOutputsWithoutWaiting)
{
    ModuleBench bench(48000, 64);
    List& list = makeList(bench, "1;2;3");
    bench.setAudioSamples(List::InputNext, {1.0f});
    // One step first, so the held outputs are 2, 1 and 3 and cannot be mistaken for a fresh start.
    bench.run(1);
    bench.clearOutputs();
    bench.setAudioInput(List::InputNext, 1.0f);
    {
        // The lock is held during two blocks in which every sample is a next trigger. The block
        // path must go on without it.
        HeldLock held(list.getLock());
        bench.run(2);
    }
    for (size_t n = 0; n < 128; ++n)
    {
        ASSERT_EQ(bench.output(List::OutputValue)[n], 2.0f) << n;
        ASSERT_EQ(bench.output(List::OutputIndex)[n], 1.0f) << n;
        ASSERT_EQ(bench.output(List::OutputTotal)[n], 3.0f) << n;
        // Held output means the last values, but no wrap pulse is made up from the triggers that
        // were passed over.
        ASSERT_EQ(bench.output(List::OutputWrap)[n], 0.0f) << n;
    }
    // The 128 triggers under the lock are dropped, not saved up for later.
    EXPECT_EQ(list.getPosition(), 1u);
    // The guard watches the audio path for calls that are not allowed there, and the held lock
    // must not lead to one.
    EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
}

// The permutation of a list: the same entries in some order.
void expectPermutation(std::vector<float> shuffled, std::vector<float> values)
{
    // Both lists are copies, so sorting leaves the caller's order alone. Comparing them sorted
    // also catches an entry that is lost or doubled.
    std::sort(shuffled.begin(), shuffled.end());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(shuffled, values);
}

std::string text(Trunel& module, int32_t id)
{
    std::string out;
    module.getParameter(id)->getValue(out);
    return out;
}

TEST(ValueList, ShufflesOverTheFifteenBitSequence)
{
    // The generator is shared state, so each part seeds it again to start from a known place.
    seedRandomInt15(1);
    EXPECT_EQ(randomInt15(), 41);
    EXPECT_EQ(randomInt15(), 18467);
    EXPECT_EQ(randomInt15(), 6334);
    EXPECT_EQ(randomInt15(), 26500);
    // From seed 1: j = 41 mod 2, 18467 mod 3, 6334 mod 4, 26500 mod 5 = 1, 2, 2, 0.
    seedRandomInt15(1);
    std::vector<float> five = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    shuffleValueList(five);
    // Entry i swaps with entry j, for i from 1 up. The first two swaps stay in place, then 3 swaps
    // with 2 and 4 with 0, which turns 0 1 2 3 4 into 4 1 3 2 0.
    EXPECT_EQ(five, (std::vector<float>{4.0f, 1.0f, 3.0f, 2.0f, 0.0f}));
    // Past 32768 entries each j takes two draws.
    std::vector<float> many(40000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = float(i);
    std::vector<float> shuffled = many;
    shuffleValueList(shuffled);
    EXPECT_NE(shuffled, many);
    expectPermutation(shuffled, many);
}

TEST(ValueList, TheShuffledVersionIsAPermutationKeptAsText)
{
    // Seeded before the list is made, so the permutations below are the same on every run.
    seedRandomInt15(7);
    ModuleBench bench(48000, 64);
    List& list = makeList(bench, "1;2;3;4;5;6;7;8");
    bench.setParameter(List::ParameterShuffle, 1.0);
    EXPECT_EQ(text(list, List::ParameterShuffledVersion), "") << "Shuffle does nothing while off";
    // Switching this on shuffles at once, without a press of the Shuffle button.
    bench.setParameter(List::ParameterUseShuffled, 1.0);
    const std::string shuffledText = text(list, List::ParameterShuffledVersion);
    ASSERT_FALSE(shuffledText.empty());
    EXPECT_EQ(shuffledText.back(), ';');
    std::vector<float> read;
    readValueList(shuffledText, read);
    // The text must read back to exactly the values in use, since the text is what a patch stores.
    EXPECT_EQ(read, list.getShuffledValues());
    expectPermutation(read, list.getValues());
    EXPECT_NE(read, list.getValues()) << "seed 7 moves some entry";

    // The block reads the shuffled entries in order.
    bench.setAudioInput(List::InputNext, pulsesAt({1, 2, 3}));
    bench.run(1);
    // Three triggers on frames 1 to 3 leave frame k at position k, so the output goes through the
    // shuffled order from its start.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(bench.output(List::OutputValue)[k], read[k]) << k;

    bench.setParameter(List::ParameterShuffle, 1.0);
    expectPermutation(list.getShuffledValues(), list.getValues());
    EXPECT_NE(text(list, List::ParameterShuffledVersion), shuffledText) << "a fresh permutation";

    bench.setParameter(List::ParameterUseShuffled, 0.0);
    // Switching it off clears both the values and their text, so no old order is left to be saved.
    EXPECT_TRUE(list.getShuffledValues().empty());
    std::vector<float> none;
    readValueList(text(list, List::ParameterShuffledVersion), none);
    EXPECT_TRUE(none.empty());
}

TEST(ValueList, TheShuffledVersionSurvivesASavedPatch)
{
    PatchRoundTrip patch;
    auto& list =
        dynamic_cast<List&>(patch.add(newList(false, {{List::ParameterValues, "0.5;1.25;-3;4e3;5;6"}})));
    Parameter* use = list.getParameter(List::ParameterUseShuffled);
    // Fired by hand, as in the bench-free lookup table tests; hearing this update is what makes
    // the module shuffle.
    list.setParameterBool(use, true);
    list.fireParameterUpdate(use, true);
    const std::vector<float> shuffled = list.getShuffledValues();
    ASSERT_EQ(shuffled.size(), 6u);
    auto* copy = dynamic_cast<List*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    // Compared in order, not as a permutation: reopening must take the stored order and not draw a
    // new one.
    EXPECT_EQ(copy->getShuffledValues(), shuffled);
    EXPECT_EQ(copy->getValues(), list.getValues());
}

TEST(ValueList, AStoredShuffleShorterThanTheListReadsZeroPastItsEnd)
{
    ModuleBench bench(48000, 4);
    // All three texts are in place before the bench adopts the module, so the stored shuffle is
    // used as it is and not replaced by a new one.
    bench.adopt(std::unique_ptr<Trunel>(newList(true, {{List::ParameterValues, "1;2;3"},
                                                       {List::ParameterUseShuffled, "1"},
                                                       {List::ParameterShuffledVersion, "9;"}})));
    bench.setAudioInput(List::InputNext, pulsesAt({1, 2, 3}));
    bench.run(1);
    // Position 0 reads 9, positions 1 and 2 lie past the stored shuffle and read 0, and the third
    // trigger wraps to 9 again.
    const std::vector<float> expected = {9.0f, 0.0f, 0.0f, 9.0f};
    for (size_t n = 0; n < 4; ++n)
        EXPECT_EQ(bench.output(List::OutputValue)[n], expected[n]) << n;
    EXPECT_EQ(bench.output(List::OutputTotal)[3], 3.0f) << "the length is the plain list's";
}

// Run under ThreadSanitizer too: lists received over OSC on a second
// thread while the GUI thread hands them to the module and reads them.
TEST(ValueList, ListsReceivedOverOSCOnAnotherThreadReachTheGUIThreadWhole)
{
    ModuleBench bench(48000, 64);
    List& list = makeList(bench, "1");
    std::atomic<bool> done{false};
    std::thread receiver(
        [&]
        {
            for (int i = 0; i < 10000; ++i)
                list.oscCallback("/Value List/value_list_set",
                                 {OSCArgument::fromString(std::to_string(i) + ";0.5")});
            done = true;
        });
    while (!done.load())
    {
        bench.deliverCommands();
        // The list is either the first one with a single entry or a received one with two, so more
        // would mean a mixture. An ASSERT here could return with the thread still joinable, and
        // destroying a joinable std::thread ends the program.
        EXPECT_LE(list.getValues().size(), 2u);
    }
    receiver.join();
    // The last list may have arrived after the loop's final delivery, so one more is needed before
    // the result is certain.
    bench.deliverCommands();
    EXPECT_EQ(list.getValues(), (std::vector<float>{9999.0f, 0.5f}));
    EXPECT_EQ(text(list, List::ParameterValues), "9999;0.5");
}

TEST(ValueList, OSCReplacesOrEmptiesTheList)
{
    ModuleBench bench(48000, 64);
    List& list = makeList(bench, "1;2;3");
    list.oscCallback("/Value List/value_list_set", {OSCArgument::fromString("4;5")});
    // Handed to the GUI thread, which sets the text.
    EXPECT_EQ(list.getValues(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(bench.deliverCommands(), 1u);
    EXPECT_EQ(list.getValues(), (std::vector<float>{4.0f, 5.0f}));
    EXPECT_EQ(text(list, List::ParameterValues), "4;5");
    // An argument that is not text empties the list, just as a call without arguments must leave
    // it empty.
    list.oscCallback("/Value List/value_list_set", {OSCArgument::fromInt(3)});
    bench.deliverCommands();
    EXPECT_TRUE(list.getValues().empty());
    list.oscCallback("/Value List/value_list_set", {});
    bench.deliverCommands();
    EXPECT_EQ(text(list, List::ParameterValues), "");

    std::vector<std::string> methods;
    list.getOSCMethods(methods);
    // The module's own method comes last, after whatever else getOSCMethods lists.
    EXPECT_EQ(methods.back(), "value_list_set");
    std::string help;
    EXPECT_TRUE(list.getOSCMethodDescription("value_list_set", help));
    EXPECT_EQ(help, "Set the value list :\n[string]");
    // An unknown method name gives false, so a caller can tell it from a known one.
    EXPECT_FALSE(list.getOSCMethodDescription("value_list_get", help));
}

} // namespace
} // namespace zentor::test
