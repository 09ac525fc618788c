// The variables: one value or a bank of them, on every sample or by index.

#include "model/parameters/Parameter.h"
#include "modules/values/Variable.h"
#include "modules/values/VariablesMulti.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The int parameter is the block size handed to the bench. The suite runs at 4 and at 64, so the
// 128 frames below span many small blocks or just two large ones.
class VariableBlocks : public ::testing::TestWithParam<int>
{
};

TEST_P(VariableBlocks, SendsItsValueOnEverySample)
{
    struct Case
    {
        const char* type;
        double set;
        float value;
    };
    for (const Case& c : std::vector<Case>{{"com.zentor.Variable", 0.25, 0.25f},
                                           {"com.zentor.Variable", -1e30, -1e30f},
                                           {"com.zentor.VariableInt", 7.0, 7.0f},
                                           {"com.zentor.VariableInt", -123456.0, -123456.0f}})
    {
        // A fresh bench for every case means no value or output is carried over from the case
        // before. 128 frames divide evenly by both block sizes, giving 32 blocks of 4 or 2 blocks
        // of 64.
        ModuleBench bench(48000, GetParam());
        bench.create(c.type);
        bench.setParameter(0, c.set);
        bench.runFrames(128);
        for (size_t n = 0; n < 128; ++n)
            ASSERT_EQ(bench.output(0)[n], c.value) << c.type << " " << n;
        // The 128 samples already gathered must go first, because the next check compares the
        // whole output with a vector of exactly three values.
        bench.clearOutputs();
        bench.runValues(3);
        EXPECT_EQ(bench.output(0), std::vector<float>(3, c.value)) << c.type << ": the value path";
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, VariableBlocks, ::testing::Values(4, 64));

TEST(Variable, ABlockStillHoldingTheValueIsNotWrittenAgain)
{
    ModuleBench bench(48000, 64);
    Trunel& variable = bench.create("com.zentor.Variable");
    bench.setParameter(0, 0.25);
    bench.run(1);
    // A mark the module would overwrite if it wrote the block again.
    variable.getSampleOut(0)[5] = 9.0f;
    // Output gathers across runs, so with 64-frame blocks the second run starts at index 64 and
    // the mark is expected at 64 + 5. In the third run, the changed value 0.5 must cover the mark
    // at 128 + 5.
    bench.run(1);
    EXPECT_EQ(bench.output(0)[64 + 5], 9.0f);
    bench.setParameter(0, 0.5);
    bench.run(1);
    EXPECT_EQ(bench.output(0)[128 + 5], 0.5f) << "a new value is written";
}

TEST(Variable, RangesOfTheNumberAndTheIntegerForm)
{
    struct Case
    {
        const char* type;
        ParameterKind kind;
        double min, max, userMax;
    };
    // The number form spans the full finite float range, held as doubles. The integer form is
    // symmetric around zero, so its minimum is -2147483647, one above the lowest 32-bit integer.
    for (const Case& c : std::vector<Case>{
             {"com.zentor.Variable", ParameterKind::Number, -3.4028234663852886e38, 3.4028234663852886e38,
              1.0},
             {"com.zentor.VariableInt", ParameterKind::Int, -2147483647.0, 2147483647.0, 100.0}})
    {
        ModuleBench bench(48000, 64);
        Parameter* value = bench.create(c.type).getParameter(0);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getKind(), c.kind) << c.type;
        EXPECT_EQ(value->getMin(), c.min) << c.type;
        EXPECT_EQ(value->getMax(), c.max) << c.type;
        EXPECT_EQ(value->getUserMin(), 0.0) << c.type;
        EXPECT_EQ(value->getUserMax(), c.userMax) << c.type;
    }
}

class BankBlocks : public ::testing::TestWithParam<int>
{
};

TEST_P(BankBlocks, TheIndexedBankSendsTheValueAtTheTruncatedIndex)
{
    ModuleBench bench(48000, GetParam());
    Trunel& bank = bench.create("com.zentor.VariablesMulti2_8");
    for (int32_t i = 0; i < 8; ++i)
        bench.setParameter(i, 10.0 + i);
    struct Case
    {
        float index;
        float value;
    };
    // Values are 10 + index, and the fraction is cut towards zero: 3.7 gives slot 3 and 13, while
    // -0.5 gives slot 0 and 10. Whole indices outside 0 to 7 give 0. The 1e12 cases lie beyond the
    // 32-bit integer range and must also give 0.
    const std::vector<Case> cases = {{3.7f, 13.0f},  {-0.5f, 10.0f}, {8.0f, 0.0f},  {-1.0f, 0.0f},
                                     {7.99f, 17.0f}, {0.0f, 10.0f},  {1e12f, 0.0f}, {-1e12f, 0.0f}};
    // The frame number picks the index to send, and the modulo keeps the lookup within the table
    // if more frames are asked for than there are cases.
    bench.setAudioInput(0, [&cases](uint64_t n) { return cases[n % cases.size()].index; });
    bench.runFrames(cases.size());
    for (size_t n = 0; n < cases.size(); ++n)
        EXPECT_EQ(bench.output(0)[n], cases[n].value) << cases[n].index;
    EXPECT_EQ(bank.getChannelList(ChannelDirectionOutput).size(), 1u);
}

TEST_P(BankBlocks, ThePlainBankHasAnOutputPerValue)
{
    ModuleBench bench(48000, GetParam());
    Trunel& bank = bench.create("com.zentor.VariablesMulti_96");
    const auto& outputs = bank.getChannelList(ChannelDirectionOutput);
    ASSERT_EQ(outputs.size(), 96u);
    EXPECT_TRUE(bank.getChannelList(ChannelDirectionInput).empty());
    for (int32_t i = 0; i < 96; ++i)
    {
        EXPECT_EQ(outputs[size_t(i)].name, "Sample Output Channel " + std::to_string(i + 1));
        // Values run from -3.0 to 44.5 in steps of 0.5. All are exact as floats, so the comparison
        // below needs no tolerance, and all differ, so a swapped output would show.
        bench.setParameter(i, 0.5 * i - 3.0);
    }
    // The number in a parameter name starts at 0 and is padded to three places, whereas the output
    // channel names above count from 1.
    EXPECT_EQ(bank.getParameter(0)->getName(), "Value   0");
    EXPECT_EQ(bank.getParameter(12)->getName(), "Value  12");
    EXPECT_EQ(bank.getParameter(95)->getName(), "Value  95");
    bench.runFrames(8);
    for (int32_t i = 0; i < 96; ++i)
        for (size_t n = 0; n < 8; ++n)
            ASSERT_EQ(bench.output(i)[n], float(0.5 * i - 3.0)) << i;
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, BankBlocks, ::testing::Values(4, 64));

} // namespace
} // namespace zentor::test
