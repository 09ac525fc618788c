// The lookup table: its six rules over the circular table, the guard
// points, pool files loaded into the points, and a saved patch naming one.

#include "modules/values/LookupTable.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A pool file while it lives.
class PoolFile
{
public:
    // The pool takes ownership of a one-channel, 48 kHz file that it knows by its full path. A
    // refused file fails the test at this point but does not stop it, since the check is an
    // EXPECT.
    PoolFile(const std::string& path, std::vector<float> samples) : path(path)
    {
        EXPECT_TRUE(Singleton<MediaPool>::instance().addAudioFile(std::make_unique<ZxAudioFile>(
            path, 48000.0, std::vector<std::vector<float>>{std::move(samples)})));
    }
    // The pool is a singleton shared by every test in the process, so a file left behind would
    // still be there for the tests that run later.
    ~PoolFile() { Singleton<MediaPool>::instance().removeFile(path); }

    std::string path;
};

// Point i of the default table, as the parameter's default holds it.
double sinePoint(int i)
{
    // Eight times atan(1) is 2 pi, so i = 128 gives sin(pi / 2) = 1. The trip through float drops
    // the digits a float table point cannot hold, which lets callers compare exactly.
    return double(float(std::sin(8.0 * std::atan(1.0) * i / 512.0)));
}

// One sample through the table, on the block path.
float lookUp(ModuleBench& bench, float input)
{
    // Outputs pile up from run to run, so without this the sample read below would be the first
    // one of an earlier run.
    bench.clearOutputs();
    bench.setAudioInput(0, input);
    bench.run(1);
    return bench.output(0)[0];
}

// The cast is to a reference, so a registry row that made some other type would throw
// std::bad_cast instead of handing back a null pointer. The rule is passed as its number, which is
// also its place in the list of choices.
LookupTable& makeTable(ModuleBench& bench, int rule)
{
    auto& table = dynamic_cast<LookupTable&>(bench.create("com.zentor.LookupTable"));
    bench.setParameter(LookupTable::ParameterInterpolation, rule);
    return table;
}

TEST(LookupTable, StartsAsOnePeriodOfASine)
{
    ModuleBench bench(48000, 64);
    LookupTable& table = makeTable(bench, LookupTable::Truncation);
    EXPECT_EQ(table.getInterpolation(), LookupTable::Truncation);
    // The comparison is exact: each point must be the double sine rounded once to float.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(table.tablePoint(i), float(std::sin(2.0 * M_PI * i / 512.0))) << i;
    // The guard points repeat the table beyond both ends: -2 and -1 hold points 510 and 511, and
    // 512 to 514 hold points 0 to 2. That is just the reach of the 6-point rule, which reads from
    // i - 2 to i + 3: position 0 needs point -2 and position 511 needs point 514.
    for (int k : {-2, -1})
        EXPECT_EQ(table.tablePoint(k), table.tablePoint(k + 512)) << k;
    for (int k : {512, 513, 514})
        EXPECT_EQ(table.tablePoint(k), table.tablePoint(k - 512)) << k;
    // The order matters as much as the names, because a rule is stored as its index here. The
    // patch test below sets 4.0 and expects Hermite4.
    const std::vector<std::string> rules = {"Truncation",      "Rounding",        "2-point linear",
                                            "4-point spline4", "4-point hermite", "6-point spline"};
    EXPECT_EQ(table.getParameter(LookupTable::ParameterInterpolation)->getChoices(), rules);
    // A point's number is also its parameter id, so ids 0 to 511 belong to the points.
    Parameter* point = table.getParameter(7);
    EXPECT_EQ(point->getName(), "Point 7");
    EXPECT_EQ(point->getMin(), -1.0);
    EXPECT_EQ(point->getMax(), 1.0);
    EXPECT_EQ(point->getDecimals(), 6);
    std::string attribute;
    EXPECT_TRUE(
        table.getParameter(LookupTable::ParameterAudioFile)->getAttribute("isMediaPoolAudio", attribute));
    EXPECT_EQ(attribute, "1");
    EXPECT_FALSE(table.getParameter(LookupTable::ParameterMediaPoolShortcut)->isExposed());
}

// One constant input and the point or pair of points it must read. Keeping point numbers instead
// of values shows the wrap in the table of cases itself.
struct PointCase
{
    int rule;
    float input;
    // The output is point a, or halfway between a and b when b >= 0.
    int a, b;
};

class TableBlocks : public ::testing::TestWithParam<int>
{
};

TEST_P(TableBlocks, TruncationRoundingAndLinearReadTheirPoints)
{
    using T = LookupTable;
    // Truncation drops the fraction toward zero and then wraps: -0.9 becomes 0, -1.0 becomes -1
    // and so 511, and 1023.5 becomes 1023 and so 511. Rounding takes a half upward, so 127.5 reads
    // 128, while 511.5 becomes 512 and reads point 0. Linear at -0.5 lies between points 511 and
    // 0, which only works if the index is rounded down and not toward zero.
    const std::vector<PointCase> cases = {
        {T::Truncation, 128.0f, 128, -1}, {T::Truncation, 128.9f, 128, -1}, {T::Truncation, 640.0f, 128, -1},
        {T::Truncation, -1.0f, 511, -1},  {T::Truncation, -0.9f, 0, -1},    {T::Truncation, 1023.5f, 511, -1},
        {T::Rounding, 127.5f, 128, -1},   {T::Rounding, 127.4f, 127, -1},   {T::Rounding, -0.4f, 0, -1},
        {T::Rounding, -0.6f, 511, -1},    {T::Rounding, 511.5f, 0, -1},     {T::Linear, 511.5f, 511, 0},
        {T::Linear, 10.5f, 10, 11},       {T::Linear, 300.0f, 300, -1},     {T::Linear, -0.5f, 511, 0},
    };
    for (const PointCase& c : cases)
    {
        ModuleBench bench(48000, GetParam());
        makeTable(bench, c.rule);
        bench.setAudioInput(0, c.input);
        bench.run(1);
        // The halfway value is worked out in double in the form (b - a) * f + a and rounded to
        // float once at the end. Another order of operations could differ in the last bit and fail
        // the exact comparison below.
        const double expected =
            c.b < 0 ? sinePoint(c.a) : (sinePoint(c.b) - sinePoint(c.a)) * 0.5 + sinePoint(c.a);
        // The input is constant, so every sample of the block must agree, whether the block has 4
        // samples or 64.
        for (size_t n = 0; n < size_t(GetParam()); ++n)
            ASSERT_EQ(bench.output(0)[n], float(expected)) << c.rule << " at " << c.input;
    }
    ModuleBench bench(48000, 64);
    makeTable(bench, T::Truncation);
    // Point 128 is the top of the sine and comes out as exactly 1.0f, which ties the table to a
    // known number without going through sinePoint.
    EXPECT_EQ(lookUp(bench, 128.0f), 1.0f) << "sin(pi / 2)";
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, TableBlocks, ::testing::Values(4, 64));

// Points 0 and 511 each have a copy among the guard points, and a change to either must reach its
// copy too. Otherwise reads across the wrap would go on using the old value.
TEST(LookupTable, LinearFollowsAChangeOfPointZeroAtTheWrap)
{
    ModuleBench bench(48000, 64);
    LookupTable& table = makeTable(bench, LookupTable::Linear);
    bench.setParameter(0, 0.75);
    EXPECT_EQ(table.tablePoint(512), 0.75f);
    // Position 511.5 lies between point 511 and the copy of point 0 at 512, so the new 0.75 counts
    // for half of the result.
    EXPECT_FLOAT_EQ(lookUp(bench, 511.5f), float((0.75 - sinePoint(511)) * 0.5 + sinePoint(511)));
    bench.setParameter(511, -0.5);
    EXPECT_EQ(table.tablePoint(-1), -0.5f);
    bench.setParameter(LookupTable::ParameterInterpolation, LookupTable::Rounding);
    // Rounding takes -0.6 to -1, which is point 511 and therefore the -0.5 just set.
    EXPECT_EQ(lookUp(bench, -0.6f), -0.5f);
}

// The four fractional rules as written out, over points y(k) of a table.
template <typename Y> double byFormula(int rule, Y y, int i, double f)
{
    // The argument y must accept indexes outside 0 to 511, since i - 2 and i + 3 are fetched for
    // every rule, even for Linear, which uses only y0 and y1.
    const double y0 = y(i), y1 = y(i + 1), y2 = y(i + 2), y3 = y(i + 3), ym1 = y(i - 1), ym2 = y(i - 2);
    switch (rule)
    {
    case LookupTable::Linear:
        return (y1 - y0) * f + y0;
    // A polynomial of fifth degree in f over four points. At f = 0 only y0 is left. At f = 1 the
    // terms in f^3 to f^5 cancel (15 - 6 - 9 = 0 and 5 - 2 - 3 = 0) and the rest gives y1, so
    // neighbouring segments meet at the points.
    case LookupTable::Spline4:
        return (((((y0 - y1) * 15 + (y2 - ym1) * 5 + ((y1 - y0) * 6 + (ym1 - y2) * 2) * f) * f +
                  ((y1 - y0) * 9 + (ym1 - y2) * 3)) *
                     f +
                 (y1 - 2 * y0 + ym1)) *
                    f +
                (y1 - ym1)) *
                   (f * 0.5) +
               y0;
    // A cubic over the same four points. At f = 1 the brackets add up to y1 - y0, so this curve
    // also runs through both of its inner points.
    case LookupTable::Hermite4:
        return ((((y0 - y1) * 1.5 + (y2 - ym1) * 0.5) * f + (ym1 - 2.5 * y0 + 2 * y1 - 0.5 * y2)) * f +
                (y1 - ym1) * 0.5) *
                   f +
               y0;
    default:
        // Reached for Spline6, the only rule here that uses all six points. At f = 1 the weights
        // of y2, y3, ym1 and ym2 each sum to zero and those of y1 and y0 to 24 and -24. The last
        // factor is 1/24 to float precision, so the curve arrives at y1.
        return ((((((ym1 - y2) * 25 + (y1 - y0) * 50 + (y3 - ym2) * 5) * f +
                   (126 * y0 - 124 * y1 + 61 * y2 - 64 * ym1 - 12 * y3 + 13 * ym2)) *
                      f +
                  (66 * y1 - 70 * y0 - 33 * y2 + 39 * ym1 + 7 * y3 - 9 * ym2)) *
                     f +
                 (16 * (y1 + ym1) - ym2 - 30 * y0 - y2)) *
                    f +
                (2 * (ym2 - y2) + 16 * (y1 - ym1))) *
                   (f * 0.0416666679084301) +
               y0;
    }
}

TEST(LookupTable, TheSplineRulesMatchTheirFormulas)
{
    // A table far from a sine, so every neighbour weighs: point k = ((k * 37) mod 101) / 50 - 1.
    auto y = [](int k)
    {
        // The mask wraps negative indexes as well: -1 & 511 is 511. The formula thus sees the same
        // circular table as the module does through its guard points.
        k &= 511;
        // Values stay within -1 to 1, the range of a point. For k = 3 the product 111 leaves 10,
        // which gives -0.8. The float cast matches what the table can hold.
        return double(float(((k * 37) % 101) / 50.0 - 1.0));
    };
    // 0.0 and 0.3 reach back to points -2 and -1, 509.9 to 511.75 reach past the end, and 767.125
    // has to wrap to 255.125. None is negative, so int(x) below is the floor.
    const std::vector<float> inputs = {0.0f, 0.3f, 1.7f, 2.5f, 255.25f, 509.9f, 510.6f, 511.75f, 767.125f};
    for (int rule : {LookupTable::Linear, LookupTable::Spline4, LookupTable::Hermite4, LookupTable::Spline6})
    {
        ModuleBench bench(48000, 4);
        LookupTable& table = makeTable(bench, rule);
        for (int k = 0; k < 512; ++k)
        {
            Parameter* point = table.getParameter(k);
            // The value goes in before the update is fired, so whoever hears the update finds the
            // new point already there.
            table.setParameterDouble(point, y(k));
            table.fireParameterUpdate(point, true);
        }
        for (float x : inputs)
        {
            const int i = int(x);
            const double expected = byFormula(rule, y, i, double(x) - i);
            // The formula runs in double while the module returns a float, so the two are compared
            // within a tolerance and not bit for bit.
            EXPECT_NEAR(lookUp(bench, x), expected, 1e-6) << rule << " at " << x;
        }
    }
}

TEST(LookupTable, APositionReadsTheSameAFullTableAwayAndNeverOutside)
{
    // These fractions are multiples of 1/32, so moving them by 512 or 1024 is exact in float. The
    // shifted position has the very same fraction, and the outputs can be compared with EXPECT_EQ.
    const std::vector<float> inputs = {0.25f, 3.5f, 100.75f, 511.5f, 511.96875f};
    // Positions that no integer index can follow: 3e9 is already above 2147483647, and converting
    // such a float, an infinity or a NaN straight to a 32-bit int is undefined in C++.
    const std::vector<float> wild = {-1e30f,
                                     1e30f,
                                     -3e9f,
                                     3e9f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    for (int rule = 0; rule < 6; ++rule)
    {
        ModuleBench bench(48000, 4);
        makeTable(bench, rule);
        for (float x : inputs)
        {
            const float here = lookUp(bench, x);
            EXPECT_EQ(lookUp(bench, x + 512.0f), here) << rule << " at " << x << " + 512";
            // Truncation goes toward zero below 0: -0.9 reads point 0.
            if (rule == LookupTable::Truncation)
                continue;
            // With truncation 0.25 - 512 = -511.75 would become -511 and read point 1 instead of
            // point 0, which is why that rule is left out of the downward shifts.
            EXPECT_EQ(lookUp(bench, x - 512.0f), here) << rule << " at " << x << " - 512";
            EXPECT_EQ(lookUp(bench, x - 1024.0f), here) << rule << " at " << x << " - 1024";
        }
        for (float x : wild)
        {
            const float out = lookUp(bench, x);
            // Which point a wild position reads is left open. The output only has to be finite and
            // near the table's range of -1 to 1, with some room for a spline to swing past its
            // points.
            EXPECT_TRUE(std::isfinite(out) && std::fabs(out) <= 1.5f) << rule << " at " << x << ": " << out;
        }
    }
}

// Counts the point updates the module hears.
class CountingLookupTable : public LookupTable
{
public:
    // Only ids of points are noted, so an update of the file choice or the rule does not add to
    // the count. The call to the base class has to stay, or the table would no longer follow its
    // parameters.
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        if (id >= 0 && id < kPoints)
            updated.insert(id);
        LookupTable::parameterUpdate(id, parameter);
    }
    // A set, so a point fired twice counts once: its size tells how many different points were
    // heard, not how many updates.
    std::set<int32_t> updated;
};

std::vector<float> hundredSamples()
{
    std::vector<float> samples(100);
    // A falling ramp from 1.5 at sample 0 through 1.0 at sample 20 to -0.975 at sample 99. The
    // first 20 samples lie above a point's maximum of 1.0, so clamping would show, and 100 samples
    // leave most of the table uncovered.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 1.5f - float(i) / 40.0f;
    return samples;
}

TEST(LookupTable, APoolFileSetsEveryPointAndFiresIt)
{
    const std::vector<float> samples = hundredSamples();
    // Declared before the bench and so destroyed after it: the module is gone by the time this
    // file leaves the pool. Unloading under a living module is the next test's subject.
    PoolFile file("/media/tables/ramp.wav", samples);
    auto made = std::make_unique<CountingLookupTable>();
    made->setTypeId("com.zentor.LookupTable");
    // The pointer is taken before the move below, after which made is null. The subclass has no
    // registry row, so it gets its type id by hand and is adopted rather than created.
    CountingLookupTable* counting = made.get();
    ModuleBench bench(48000, 64);
    auto& table = dynamic_cast<LookupTable&>(bench.adopt(std::move(made)));
    Parameter* choice = table.getParameter(LookupTable::ParameterAudioFile);
    const std::vector<std::string>& choices = choice->getChoices();
    ASSERT_GE(choices.size(), 2u);
    // The leading spaces belong to the entry, and choosing it by text further down needs them too.
    EXPECT_EQ(choices.front(), "        None");
    EXPECT_NE(std::find(choices.begin(), choices.end(), "ramp.wav"), choices.end());

    // Forgets the points heard while the module was set up, so the count below belongs to the file
    // load alone.
    counting->updated.clear();
    // The file is chosen by its bare name, though the pool holds it under the full path.
    bench.setParameterText(LookupTable::ParameterAudioFile, "ramp.wav");
    EXPECT_EQ(counting->updated.size(), 512u) << "every point fired";
    for (int32_t i = 0; i < 512; ++i)
    {
        // Starts outside anything the file or the table holds, so a getValue that wrote nothing
        // would be noticed.
        double value = -9.0;
        table.getParameter(i)->getValue(value);
        // A file shorter than the table fills the rest with zeros: points 100 to 511 lose their
        // sine values.
        const float expected = i < 100 ? samples[size_t(i)] : 0.0f;
        ASSERT_EQ(float(value), expected) << i;
        ASSERT_EQ(table.tablePoint(i), expected) << i;
    }
    // The guard points follow the file as well. Point -1 copies point 511, now zero, and point 512
    // copies sample 0, which is 1.5.
    EXPECT_EQ(table.tablePoint(-1), 0.0f);
    EXPECT_EQ(table.tablePoint(512), samples[0]);
    bench.setParameter(LookupTable::ParameterInterpolation, LookupTable::Truncation);
    // Sample 3 is 1.425, above the 1.0 maximum of a point parameter, and must come out of the
    // block path unchanged.
    EXPECT_EQ(lookUp(bench, 3.0f), samples[3]) << "the file's samples are not clamped";

    bench.setParameterText(LookupTable::ParameterAudioFile, "        None");
    EXPECT_EQ(table.tablePoint(3), samples[3]) << "no file keeps the table";
}

TEST(LookupTable, UnloadingTheChosenFileGoesBackToNone)
{
    ModuleBench bench(48000, 64);
    LookupTable& table = makeTable(bench, LookupTable::Linear);
    Parameter* choice = table.getParameter(LookupTable::ParameterAudioFile);
    const std::vector<float> samples = hundredSamples();
    {
        // The inner scope ends the file's life while the module still has it chosen.
        PoolFile file("/media/tables/gone.wav", samples);
        bench.setParameterText(LookupTable::ParameterAudioFile, "gone.wav");
        ASSERT_EQ(table.tablePoint(10), samples[10]);
    }
    // Fetched after the file has gone, so this is the list as the unloading left it.
    const std::vector<std::string>& choices = choice->getChoices();
    EXPECT_EQ(std::find(choices.begin(), choices.end(), "gone.wav"), choices.end());
    std::string current;
    choice->getValue(current);
    EXPECT_EQ(current, "        None");
    EXPECT_EQ(table.tablePoint(10), samples[10]) << "the table keeps its values";
}

TEST(LookupTable, APatchNamingAPooledFileTakesTheTableFromTheFile)
{
    const std::vector<float> samples = hundredSamples();
    PoolFile file("/media/tables/stored.wav", samples);
    PatchRoundTrip patch;
    auto* made = new LookupTable();
    made->setTypeId("com.zentor.LookupTable");
    auto& table = dynamic_cast<LookupTable&>(patch.add(made));
    // Sets a value and fires its update, for numbers and text alike, in the two steps used
    // throughout these tests.
    auto set = [&table](int32_t id, auto value)
    {
        Parameter* parameter = table.getParameter(id);
        parameter->setValue(value);
        table.fireParameterUpdate(parameter, true);
    };
    set(LookupTable::ParameterInterpolation, 4.0);
    set(LookupTable::ParameterAudioFile, std::string("stored.wav"));
    // Points edited after the load: stored, though the file differs.
    set(3, 0.875);
    set(200, -0.25);

    // From here on two things may disagree: the point parameters, restored as stored, and the
    // table the block reads, filled again from the pool file.
    auto* copy = dynamic_cast<LookupTable*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getInterpolation(), LookupTable::Hermite4);
    double point = 0.0;
    copy->getParameter(3)->getValue(point);
    EXPECT_EQ(float(point), 0.875f) << "the stored point stays";
    copy->getParameter(200)->getValue(point);
    EXPECT_EQ(float(point), -0.25f);
    // Parameter 3 says 0.875 while the table has the file's 1.425. Point 200 lies past the file's
    // 100 samples and so reads 0 in the table, not the stored -0.25.
    EXPECT_EQ(copy->tablePoint(3), samples[3]) << "the table comes from the file";
    EXPECT_EQ(copy->tablePoint(200), 0.0f);
    EXPECT_EQ(copy->tablePoint(514), samples[2]);
}

TEST(LookupTable, APatchNamingAFileThePoolLacksKeepsTheStoredPoints)
{
    PatchRoundTrip patch;
    auto* made = new LookupTable();
    made->setTypeId("com.zentor.LookupTable");
    auto& table = dynamic_cast<LookupTable&>(patch.add(made));
    Parameter* file = table.getParameter(LookupTable::ParameterAudioFile);
    // No PoolFile with this name exists in the test, so the patch stores a choice the pool cannot
    // meet.
    table.setParameterText(file, "elsewhere.wav");
    table.fireParameterUpdate(file, true);
    Parameter* point = table.getParameter(3);
    table.setParameterDouble(point, 0.125);
    table.fireParameterUpdate(point, true);
    auto* copy = dynamic_cast<LookupTable*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tablePoint(3), 0.125f);
    double stored = 0.0;
    copy->getParameter(4)->getValue(stored);
    // With no file to load, the table has to agree with the stored parameters, edited or not.
    EXPECT_EQ(copy->tablePoint(4), float(stored));
    // Rounding to six decimals moves a value by at most 5e-7, which is inside the tolerance but
    // too much for an exact comparison with the sine.
    EXPECT_NEAR(stored, sinePoint(4), 1e-6) << "written with six decimals";
}

} // namespace
} // namespace zentor::test
