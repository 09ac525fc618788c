// The indexed value list: the entry at the input's position, its length,
// the shuffled version and the lock.

#include "modules/values/IndexedValueList.h"
#include "foundation/Random.h"
#include "model/parameters/Parameter.h"
#include "modules/values/ValueListText.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

using Indexed = IndexedValueList;

class IndexedBlocks : public ::testing::TestWithParam<int>
{
};

TEST_P(IndexedBlocks, SendsTheEntryAtTheTruncatedIndex)
{
    struct Case
    {
        float index;
        float value;
    };
    // The index is cut toward zero, not rounded: 1.9 reads entry 1 and -0.5 reads entry 0. From -1
    // down and from 3 up the output is 0. 1e10 doesn't fit a 32-bit integer, and C++ leaves such a
    // conversion undefined, so the range must be settled before converting.
    const std::vector<Case> cases = {{1.9f, 6.0f}, {-0.5f, 5.0f}, {-1.0f, 0.0f}, {3.0f, 0.0f},
                                     {2.0f, 7.0f}, {0.0f, 5.0f},  {1e10f, 0.0f}, {-1e10f, 0.0f}};
    ModuleBench bench(48000, GetParam());
    bench.create("com.zentor.IndexedValueList");
    bench.setParameterText(Indexed::ParameterValues, "5;6;7");
    // Each case holds for two frames, so a repeated index is tested too.
    bench.setAudioInput(0, [&cases](uint64_t n) { return cases[(n / 2) % cases.size()].index; });
    bench.runFrames(2 * cases.size());
    for (size_t n = 0; n < 2 * cases.size(); ++n)
    {
        EXPECT_EQ(bench.output(Indexed::OutputValue)[n], cases[n / 2].value) << cases[n / 2].index;
        // The length is sent whether or not the index hits an entry.
        EXPECT_EQ(bench.output(Indexed::OutputCount)[n], 3.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, IndexedBlocks, ::testing::Values(4, 64));

TEST(IndexedValueList, AChangedListIsReadAtTheSameIndex)
{
    ModuleBench bench(48000, 4);
    Indexed& list = dynamic_cast<Indexed&>(bench.create("com.zentor.IndexedValueList"));
    bench.setParameterText(Indexed::ParameterValues, "5;6;7");
    bench.setAudioInput(0, 1.0f);
    bench.run(1);
    list.oscCallback("/Indexed Value List/value_list_set", {OSCArgument::fromString("8;9")});
    // The input stays at 1 throughout, so the new list must be read although the index didn't
    // change: entry 1 is 6 up to sample 3 and 9 from sample 4, where the next block begins.
    bench.deliverCommands();
    bench.run(1);
    EXPECT_EQ(bench.output(Indexed::OutputValue)[3], 6.0f);
    EXPECT_EQ(bench.output(Indexed::OutputValue)[4], 9.0f);
    EXPECT_EQ(bench.output(Indexed::OutputCount)[4], 2.0f);
}

// The permutation is kept as text in a parameter; parsing it gives the tests the order to expect
// without knowing the random numbers.
std::vector<float> shuffledText(Trunel& module)
{
    std::string text;
    module.getParameter(Indexed::ParameterShuffledVersion)->getValue(text);
    std::vector<float> values;
    readValueList(text, values);
    return values;
}

TEST(IndexedValueList, TheShuffledVersionTakesEffectAtTheHeldIndex)
{
    // Seeded before anything is shuffled, so the check on the first entry below gives the same
    // result on each run.
    seedRandomInt15(3);
    ModuleBench bench(48000, 4);
    Indexed& list = dynamic_cast<Indexed&>(bench.create("com.zentor.IndexedValueList"));
    bench.setParameterText(Indexed::ParameterValues, "5;6;7;8;9");
    bench.setAudioInput(0, 0.0f);
    bench.run(1);
    bench.setParameter(Indexed::ParameterUseShuffled, 1.0);
    const std::vector<float> shuffled = shuffledText(list);
    ASSERT_EQ(shuffled.size(), 5u);
    // With 5 still first, the outputs before and after the switch would be equal and prove
    // nothing.
    ASSERT_NE(shuffled[0], 5.0f) << "seed 3 moves the first entry";
    bench.run(1);
    // Sample 4 opens the second block, 8 the third and 12 the fourth, so each change must show at
    // once.
    EXPECT_EQ(bench.output(Indexed::OutputValue)[4], shuffled[0]) << "switching on";
    bench.setParameter(Indexed::ParameterShuffle, 1.0);
    bench.run(1);
    EXPECT_EQ(bench.output(Indexed::OutputValue)[8], shuffledText(list)[0]) << "a fresh permutation";
    bench.setParameter(Indexed::ParameterUseShuffled, 0.0);
    bench.run(1);
    EXPECT_EQ(bench.output(Indexed::OutputValue)[12], 5.0f) << "switching off";
}

TEST(IndexedValueList, AStoredShuffleShorterThanTheListReadsZeroPastItsEnd)
{
    // Set up before the bench takes it over, so list and stored shuffle can disagree: 3 entries
    // against 1.
    auto made = std::make_unique<Indexed>();
    made->setTypeId("com.zentor.IndexedValueList");
    for (const auto& [id, text] :
         std::vector<std::pair<int32_t, std::string>>{{Indexed::ParameterValues, "5;6;7"},
                                                      {Indexed::ParameterUseShuffled, "1"},
                                                      {Indexed::ParameterShuffledVersion, "9;"}})
        made->setParameter(id, text);
    ModuleBench bench(48000, 4);
    bench.adopt(std::move(made));
    // The index equals the sample number: 0 finds the 9, 1 and 2 lie within the list but past the
    // shuffle, and 3 is past both.
    bench.setAudioInput(0, [](uint64_t n) { return float(n); });
    bench.run(1);
    const std::vector<float> expected = {9.0f, 0.0f, 0.0f, 0.0f};
    for (size_t n = 0; n < 4; ++n)
        EXPECT_EQ(bench.output(Indexed::OutputValue)[n], expected[n]) << n;
}

TEST(IndexedValueList, AHeldLockLeavesTheOutputsAsTheyWere)
{
    ModuleBench bench(48000, 4);
    Indexed& list = dynamic_cast<Indexed&>(bench.create("com.zentor.IndexedValueList"));
    bench.setParameterText(Indexed::ParameterValues, "5;6;7");
    // Index 0 from the second block on, which a block without the lock would read.
    bench.setAudioInput(0, [](uint64_t n) { return n >= 4 ? 0.0f : float(n == 3 ? 2 : 1); });
    bench.run(1);
    {
        HeldLock held(list.getLock());
        bench.run(1);
    }
    // The first block reads the indexes 1, 1, 1, 2. Its last value differs from the others, so
    // repeating the whole block can be told from holding the last sample, which would give 7
    // throughout.
    const std::vector<float> block = {6.0f, 6.0f, 6.0f, 7.0f};
    for (size_t n = 0; n < 8; ++n)
        EXPECT_EQ(bench.output(Indexed::OutputValue)[n], block[n % 4]) << n;
    EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
}

} // namespace
} // namespace zentor::test
