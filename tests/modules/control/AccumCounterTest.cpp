// The accumulator and the counter: declarations, tables of runs on the
// block path (blocks of 4 and 64) and the value path, resets, looping and
// its wrap output, the wrap of accumulators far outside their range, and
// the counter's bounds, reset and OSC methods.

#include "ControlPaths.h"
#include "model/parameters/Parameter.h"
#include "modules/control/Accum.h"
#include "modules/control/Counter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(Accum, DeclaresItsPortsAndParameters)
{
    ModuleBench bench(48000, 64);
    Trunel& accum = bench.create("com.zentor.Accum");
    EXPECT_EQ(accum.getName(), "Accum");
    EXPECT_EQ(channelNames(accum, ChannelDirectionInput),
              (std::vector<std::string>{"Value to Accum", "Start Value", "Reset to start",
                                        "Inclusive Lower Bound", "Exclusive Higher Bound"}));
    EXPECT_EQ(channelNames(accum, ChannelDirectionOutput),
              (std::vector<std::string>{"Accum Value", "Wrap Around"}));
    EXPECT_TRUE(accum.hasFlags(TrunelFlags::OneSampleBlock | TrunelFlags::Default));
    Parameter* type = accum.getParameter(Accum::ParameterAccumulationType);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getName(), "Accumulation Type");
    // The order of these choices matters, as the parameter stores the index: the table of runs
    // below sets the operation by number.
    EXPECT_EQ(type->getChoices(), (std::vector<std::string>{"+=", "-=", "*=", "/="}));
    ASSERT_NE(accum.getParameter(Accum::ParameterLoop), nullptr);
    EXPECT_EQ(accum.getParameter(Accum::ParameterLoop)->getName(), "Loop values between Low/High");
}

struct AccumCase
{
    const char* label;
    int op;
    bool loop;
    // value, start, reset, lower bound, higher bound; empty: unconnected.
    std::vector<std::vector<float>> inputs;
    // One expected number per sample; the length of this list also sets how many samples are
    // rendered, so wrap must be as long.
    std::vector<float> value;
    std::vector<float> wrap;
};

std::vector<float> repeat(float v, size_t n)
{
    return std::vector<float>(n, v);
}

// Each row is rendered anew on each path and must give the same numbers, so state has to carry
// over block borders: 70 samples cross one border with blocks of 64 and 17 with blocks of 4.
TEST(Accum, TableOfRunsOnEveryPath)
{
    std::vector<float> counting;
    // The first output is 11, not 10: the start value is loaded and the step applied within the
    // same sample.
    for (int i = 1; i <= 70; ++i)
        counting.push_back(10.0f + float(i));
    std::vector<float> resetAt3(8, 0.0f);
    resetAt3[3] = 1.0f;
    // A reset counts from 1 up to but not including 2, so none of these four values, just outside
    // or far from that range, may restart the sum.
    std::vector<float> noResets = {0.999f, 2.0f, 0.0f, -1.0f};
    // Steps and bounds are fractions that binary floats hold exactly, so results are compared
    // without a tolerance. In the loop row 0.75 + 0.25 reaches the exclusive bound 1 and becomes 0
    // with the wrap output at 1. Below the range, 0 - 0.75 = -0.75 comes back as 0.25, then 0.25 -
    // 0.75 = -0.5 as 0.5. A reset on sample 3 reloads 0 and adds 1, giving 1.
    const AccumCase cases[] = {
        {"+= 1 from 10 across blocks",
         Accum::AddTo,
         false,
         {repeat(1, 70), repeat(10, 70)},
         counting,
         repeat(0, 70)},
        {"-= 2 from 1", Accum::SubtractFrom, false, {repeat(2, 3), repeat(1, 3)}, {-1, -3, -5}, repeat(0, 3)},
        {"*= 2 from 1", Accum::MultiplyBy, false, {repeat(2, 4), repeat(1, 4)}, {2, 4, 8, 16}, repeat(0, 4)},
        {"*= with no start stays 0", Accum::MultiplyBy, false, {repeat(3, 4)}, repeat(0, 4), repeat(0, 4)},
        {"/= 2 from 8, then by 0 keeps",
         Accum::DivideBy,
         false,
         {{2, 2, 0, 0, 2}, repeat(8, 5)},
         {4, 2, 2, 2, 1},
         repeat(0, 5)},
        {"reset on sample 3 applies the step too",
         Accum::AddTo,
         false,
         {repeat(1, 8), repeat(0, 8), resetAt3},
         {1, 2, 3, 1, 2, 3, 4, 5},
         repeat(0, 8)},
        {"0.999 and 2.0 are no reset",
         Accum::AddTo,
         false,
         {repeat(1, 4), repeat(0, 4), noResets},
         {1, 2, 3, 4},
         repeat(0, 4)},
        {"loop 0 to 1 by 0.25",
         Accum::AddTo,
         true,
         {repeat(0.25f, 8), {}, {}, repeat(0, 8), repeat(1, 8)},
         {0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f, 0.0f},
         {0, 0, 0, 1, 0, 0, 0, 1}},
        {"swapped bounds loop the same",
         Accum::AddTo,
         true,
         {repeat(0.25f, 4), {}, {}, repeat(1, 4), repeat(0, 4)},
         {0.25f, 0.5f, 0.75f, 0.0f},
         {0, 0, 0, 1}},
        {"equal bounds hold the bound without a wrap",
         Accum::AddTo,
         true,
         {repeat(0.5f, 4), {}, {}, repeat(2, 4), repeat(2, 4)},
         repeat(2, 4),
         repeat(0, 4)},
        {"below the range wraps up",
         Accum::SubtractFrom,
         true,
         {repeat(0.75f, 3), {}, {}, repeat(0, 3), repeat(1, 3)},
         {0.25f, 0.5f, 0.75f},
         {1, 1, 1}},
        {"a huge start wraps at once",
         Accum::AddTo,
         true,
         {repeat(0, 3), repeat(1e20f, 3), {}, repeat(0, 3), repeat(1, 3)},
         repeat(0, 3),
         {1, 0, 0}},
    };
    for (const AccumCase& c : cases)
    {
        Render r{"com.zentor.Accum", {{0, double(c.op)}, {1, c.loop ? 1.0 : 0.0}}, c.inputs, c.value.size()};
        for (Path path : allPaths)
        {
            const auto outputs = render(r, path);
            EXPECT_EQ(outputs[0], c.value) << c.label << ", " << pathName(path);
            EXPECT_EQ(outputs[1], c.wrap) << c.label << ", " << pathName(path);
        }
    }
}

// Taking off the width step by step would never end for 1e20, since 1e20 - 1 is 1e20 again in
// double, so the result has to be reached directly. For 12345678.25 in [10, 10.5) the distance
// from 10 is a multiple of 0.5 plus 0.25, which gives 10.25. An infinite accumulator falls to the
// lower bound, as does one below a range without an upper end.
TEST(Accum, WrapEndsForAnyAccumulatorAndBounds)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct
    {
        double accumulator, a, b;
        bool wrapped;
        double expected; // NaN: any value in [lo, hi) of the same class
    } cases[] = {
        {0.5, 0, 1, false, 0.5},
        {1.0, 0, 1, true, 0.0},
        {-0.25, 0, 1, true, 0.75},
        {1e20, 0, 1, true, 0.0},
        {-1e30, 0, 1, true, 0.0},
        {3e9 + 0.5, 0, 1, true, 0.5},
        {12345678.25, 10, 10.5, true, 10.25},
        {inf, 0, 1, true, 0.0},
        {5.0, 0, inf, false, 5.0},
        {-5.0, 0, inf, true, 0.0},
        {5.0, -inf, 1, true, -inf},
    };
    for (const auto& c : cases)
    {
        // Works on a copy because wrapAccumulator changes its argument in place; the case keeps
        // the original value for the failure message.
        double accumulator = c.accumulator;
        EXPECT_EQ(wrapAccumulator(accumulator, c.a, c.b), c.wrapped) << c.accumulator;
        EXPECT_EQ(accumulator, c.expected) << c.accumulator << " in [" << c.a << ", " << c.b << ")";
    }
    // A NaN bound takes the other bound for both; two NaN bounds give NaN.
    double accumulator = 3.0;
    // With one NaN bound both bounds become 1, and equal bounds hold the value there without
    // reporting a wrap, so 3 turns into 1 and the result is false.
    EXPECT_FALSE(wrapAccumulator(accumulator, nan, 1.0));
    EXPECT_EQ(accumulator, 1.0);
    // Starts from the 1.0 left by the call above. Two NaN bounds leave no number to hold on to:
    // the accumulator turns NaN and this does count as a wrap.
    EXPECT_TRUE(wrapAccumulator(accumulator, nan, nan));
    EXPECT_TRUE(std::isnan(accumulator));
}

TEST(Counter, DeclaresItsPortsParametersAndMethods)
{
    ModuleBench bench(48000, 64);
    Trunel& counter = bench.create("com.zentor.Counter");
    EXPECT_EQ(counter.getName(), "Counter");
    EXPECT_EQ(channelNames(counter, ChannelDirectionInput),
              (std::vector<std::string>{"Number of samples to increment at", "Reset Trigger Input"}));
    EXPECT_EQ(channelNames(counter, ChannelDirectionOutput), std::vector<std::string>{"Counter Value"});
    EXPECT_TRUE(counter.hasFlags(TrunelFlags::OneSampleBlock));
    EXPECT_FALSE(counter.hasFlags(TrunelFlags::RandomizeMutate));
    const std::pair<int32_t, const char*> bounds[] = {{Counter::ParameterMinValue, "Min Value"},
                                                      {Counter::ParameterMaxValue, "Max Value"}};
    for (const auto& [id, name] : bounds)
    {
        Parameter* bound = counter.getParameter(id);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->getName(), name);
        EXPECT_EQ(bound->getGuiType(), GuiType::Textbox);
        EXPECT_EQ(bound->getDecimals(), 0);
        EXPECT_FALSE(bound->isExposed());
        double value = 0.0;
        bound->getValue(value);
        // The defaults are 1 and 16. Other tests here rely on the minimum of 1, for instance where
        // only the maximum is set.
        EXPECT_EQ(value, id == Counter::ParameterMinValue ? 1.0 : 16.0);
    }
    std::vector<std::string> methods;
    counter.getOSCMethods(methods);
    // The counter's own methods come last in the list, after any others, so they are looked up
    // from the end. The size is asserted first because methods.size() - 2 would wrap around on a
    // shorter list.
    ASSERT_GE(methods.size(), 2u);
    EXPECT_EQ(methods[methods.size() - 2], "min_set");
    EXPECT_EQ(methods.back(), "max_set");
    std::string help;
    EXPECT_TRUE(counter.getOSCMethodDescription("max_set", help));
    EXPECT_EQ(help, "Set the max value:\n[int]");
}

// The count begins at 0, below the minimum, and takes its first step when the interval is full:
// with interval 4 samples 3, 7 and 11 give 1, 2 and 3, and sample 15 goes past the maximum to 1. A
// reset also restarts the interval: after one on sample 5 the next step is at sample 9 instead of
// 7.
TEST(Counter, CountsEveryIntervalAndResetsOnEveryPath)
{
    std::vector<float> resetAt5(16, 0.0f);
    resetAt5[5] = 1.0f;
    // 1.5 and 1.0 are resets and hold the count at 1. 0.999 and 2.0 are not, so the count moves on
    // to 2 and 3 on those samples.
    std::vector<float> levels = {1.5f, 1.0f, 0.999f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    struct
    {
        const char* label;
        std::vector<std::vector<float>> inputs;
        std::vector<float> expected;
    } cases[] = {
        {"interval 4, 1 to 3", {repeat(4, 17)}, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 1, 1}},
        {"a reset on sample 5", {repeat(4, 16), resetAt5}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3}},
        {"a reset level holds the minimum", {repeat(1, 8), levels}, {1, 1, 2, 3, 1, 2, 3, 1}},
        {"no interval counts every sample", {}, {1, 2, 3, 1, 2}},
        {"a negative interval keeps the previous one", {repeat(-3, 4)}, {1, 2, 3, 1}},
    };
    for (const auto& c : cases)
    {
        // The minimum keeps its default 1: setting it would raise the count to it.
        Render r{"com.zentor.Counter", {{Counter::ParameterMaxValue, 3}}, c.inputs, c.expected.size()};
        for (Path path : allPaths)
            EXPECT_EQ(render(r, path)[0], c.expected) << c.label << ", " << pathName(path);
    }
}

// After two blocks of 4 the count is 8. A maximum of 5 pulls it down to 5 first, and the next step
// then passes the maximum and lands on 1, so the block begins with 1 and not with 5 or 9.
TEST(Counter, BoundsBringTheCurrentValueWithinThemFromTheNextBlock)
{
    ModuleBench bench(48000, 4);
    bench.create("com.zentor.Counter");
    bench.setParameter(Counter::ParameterMaxValue, 10);
    bench.setAudioInput(0, 1.0f);
    bench.run(2);
    EXPECT_EQ(bench.output(0).back(), 8.0f);
    bench.setParameter(Counter::ParameterMaxValue, 5);
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(bench.output(0), (std::vector<float>{1, 2, 3, 4})) << "5 then past it to the minimum";

    // The last block ended on 4, which the new minimum allows, so counting goes on to 5 and then
    // back to 4. The range now has just these two values.
    bench.setParameter(Counter::ParameterMinValue, 4);
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(bench.output(0), (std::vector<float>{5, 4, 5, 4})) << "raised to 4, counting on";
}

TEST(Counter, OSCSetsTheBoundsFromIntegersOnly)
{
    DirectModule<Counter> counter;
    const auto bound = [&](int32_t id)
    {
        double value = 0.0;
        counter->getParameter(id)->getValue(value);
        return value;
    };
    // The method is found by its full address as well as by its bare name, which the next call
    // uses.
    counter->oscCallback("/trunel/Counter/max_set", {OSCArgument::fromInt(7)});
    EXPECT_EQ(bound(Counter::ParameterMaxValue), 7.0);
    counter->oscCallback("min_set", {OSCArgument::fromInt(3)});
    EXPECT_EQ(bound(Counter::ParameterMinValue), 3.0);
    // A float, a string and an empty list are ignored rather than converted or read as 0, so the
    // minimum has to stay 3.
    counter->oscCallback("min_set", {OSCArgument::fromFloat(5.0f)});
    counter->oscCallback("min_set", {OSCArgument::fromString("5")});
    counter->oscCallback("min_set", {});
    EXPECT_EQ(bound(Counter::ParameterMinValue), 3.0);

    // 0 raised to the minimum 3 at the next value, then counting to 7.
    std::vector<float> out;
    // No interval is connected, so each computeValues call counts one step. The count of 0 is
    // raised to 3 before the first step, which makes the first output 4; after 7 it returns to 3.
    for (int i = 0; i < 6; ++i)
    {
        counter->computeValues();
        out.push_back(counter->outputValue(0));
    }
    EXPECT_EQ(out, (std::vector<float>{4, 5, 6, 7, 3, 4}));
}

} // namespace
} // namespace zentor::test
