// The variables: one value or a bank of them, on every sample or by index,
// and the arithmetic of the bank's canvas.

#include "model/Parameter.h"
#include "modules/values/Variable.h"
#include "modules/values/VariablesMulti.h"
#include "modules/values/VariablesMultiCanvasModel.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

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
        ModuleBench bench(48000, GetParam());
        bench.create(c.type);
        bench.setParameter(0, c.set);
        bench.runFrames(128);
        for (size_t n = 0; n < 128; ++n)
            ASSERT_EQ(bench.output(0)[n], c.value) << c.type << " " << n;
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
    const std::vector<Case> cases = {{3.7f, 13.0f},  {-0.5f, 10.0f}, {8.0f, 0.0f},  {-1.0f, 0.0f},
                                     {7.99f, 17.0f}, {0.0f, 10.0f},  {1e12f, 0.0f}, {-1e12f, 0.0f}};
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
        bench.setParameter(i, 0.5 * i - 3.0);
    }
    EXPECT_EQ(bank.getParameter(0)->getName(), "Value   0");
    EXPECT_EQ(bank.getParameter(12)->getName(), "Value  12");
    EXPECT_EQ(bank.getParameter(95)->getName(), "Value  95");
    bench.runFrames(8);
    for (int32_t i = 0; i < 96; ++i)
        for (size_t n = 0; n < 8; ++n)
            ASSERT_EQ(bench.output(i)[n], float(0.5 * i - 3.0)) << i;
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, BankBlocks, ::testing::Values(4, 64));

VariablesMulti& makeBank(ModuleBench& bench, const char* type = "com.zentor.VariablesMulti_8")
{
    return dynamic_cast<VariablesMulti&>(bench.create(type));
}

TEST(VariablesCanvas, ColumnsOfXPositions)
{
    ModuleBench bench(48000, 64);
    VariablesMultiCanvasModel canvas(makeBank(bench));
    struct Case
    {
        double x;
        int32_t column;
    };
    for (const Case& c : std::vector<Case>{
             {20.0, -1}, {21.0, 0}, {59.9, 0}, {60.0, 1}, {80.0, 2}, {99.9, 2}, {199.0, 7}, {200.0, -1}})
        EXPECT_EQ(canvas.columnAt(c.x), c.column) << c.x;
    ModuleBench wide(48000, 64);
    EXPECT_EQ(VariablesMultiCanvasModel(makeBank(wide, "com.zentor.VariablesMulti_96")).virtualWidth(), 1960);
}

TEST(VariablesCanvas, DraggingSetsTheValueOfTheColumnWithinItsUserRange)
{
    struct Case
    {
        double x, y;
        double value;
    };
    for (const Case& c : std::vector<Case>{{80.0, 75.0, 0.75},
                                           {99.0, 75.0, 0.75},
                                           {85.0, 150.0, 0.5},
                                           {85.0, -40.0, 1.0},
                                           {85.0, 340.0, 0.0}})
    {
        ModuleBench bench(48000, 64);
        VariablesMulti& bank = makeBank(bench);
        VariablesMultiCanvasModel canvas(bank);
        ASSERT_TRUE(canvas.drag(c.x, c.y, 300.0));
        double value = -1.0;
        bank.getParameter(2)->getValue(value);
        EXPECT_DOUBLE_EQ(value, c.value) << c.y;
        EXPECT_DOUBLE_EQ(bank.getValue(2), c.value) << c.y << ": the update was fired";
        EXPECT_DOUBLE_EQ(canvas.shownValue(2), c.value) << c.y;
    }

    // A narrower user range of one value limits its drag alone.
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = makeBank(bench);
    bank.getParameter(2)->setUserMin(0.25);
    bank.getParameter(2)->setUserMax(0.5);
    VariablesMultiCanvasModel canvas(bank);
    canvas.drag(85.0, 0.0, 300.0);
    EXPECT_DOUBLE_EQ(bank.getValue(2), 0.5);
    canvas.drag(85.0, 300.0, 300.0);
    EXPECT_DOUBLE_EQ(bank.getValue(2), 0.25);
    EXPECT_FALSE(canvas.drag(10.0, 100.0, 300.0));
}

TEST(VariablesCanvas, AnEntryOutsideTheUserRangeChangesNothing)
{
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = makeBank(bench);
    VariablesMultiCanvasModel canvas(bank);
    int notified = 0;
    canvas.setChangeNotification(
        [&](Parameter& parameter)
        {
            ++notified;
            bank.fireParameterUpdate(&parameter, true);
        });
    EXPECT_FALSE(canvas.enter(2, 2.0));
    EXPECT_FALSE(canvas.enter(2, 0.0)) << "the same value";
    EXPECT_EQ(bank.getValue(2), 0.0);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(canvas.enter(2, 0.5));
    EXPECT_TRUE(canvas.enter(2, 1.0)) << "the bound is inside";
    EXPECT_EQ(bank.getValue(2), 1.0);
    EXPECT_EQ(canvas.shownValue(2), 1.0);
    EXPECT_EQ(notified, 2);
}

std::vector<std::string> labelTexts(const VariablesMultiCanvasModel& canvas)
{
    std::vector<std::string> texts;
    for (const auto& label : canvas.axisLabels(300, 12))
        texts.push_back(label.text);
    return texts;
}

TEST(VariablesCanvas, TheShownRangeAndTheAxisLabels)
{
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = makeBank(bench);
    bank.getParameter(5)->setUserMax(10.0);
    VariablesMultiCanvasModel canvas(bank);
    EXPECT_EQ(labelTexts(canvas),
              (std::vector<std::string>{"10.00", "7.50 -", "5.00 -", "2.50 -", "0.00 _"}));
    std::vector<int32_t> ys;
    for (const auto& label : canvas.axisLabels(300, 12))
        ys.push_back(label.y);
    EXPECT_EQ(ys, (std::vector<int32_t>{0, 69, 144, 219, 288}));
    EXPECT_FALSE(canvas.updateRange()) << "unchanged";

    bank.getParameter(1)->setUserMin(-2.0);
    EXPECT_TRUE(canvas.updateRange());
    EXPECT_EQ(canvas.shownMinimum(), -2.0);
    EXPECT_EQ(labelTexts(canvas).back(), "-2.00 _");

    bank.setParameterDouble(bank.getParameter(3), 4.0);
    canvas.refreshValue(3);
    EXPECT_EQ(canvas.lineY(3, 300), 300 - 150) << "4 is half way from -2 to 10";
}

TEST(VariablesCanvas, AnEmptyShownRangeDrawsEveryValueAtMidHeight)
{
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = makeBank(bench);
    // Every user range closed onto 0.5.
    for (int32_t i = 0; i < 8; ++i)
    {
        bank.getParameter(i)->setUserMax(0.5);
        bank.getParameter(i)->setUserMin(0.5);
    }
    VariablesMultiCanvasModel canvas(bank);
    ASSERT_EQ(canvas.shownMinimum(), canvas.shownMaximum());
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(canvas.lineY(i, 300), 150) << i;
    EXPECT_EQ(canvas.axisLabels(300, 12).size(), 5u);
}

} // namespace
} // namespace zentor::test
