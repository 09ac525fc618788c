// The graph editors' decisions without the toolkit: the points a fast drag
// skipped on each of the three plots, what a height and a column stand for,
// and the runs of the "Graph Settings" dialogs.

#include "gui/graphs/GraphPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace zentor
{
namespace
{

// A plot is given as left edge, number of points, top edge and height. The lookup plot thus covers
// columns 42 to 553 and heights 20 to 260, the remap plot heights 20 to 148. Heights are pixels
// that grow downwards.
constexpr int kMargin = 42;
const PlotArea kLookup{kMargin, 512, 20, 240};
const PlotArea kFIR{40, 4096, 0, 400};
const PlotArea kRemap{kMargin, 128, 20, 128};

using Filled = std::vector<std::pair<int, int>>;

// Collects what the callback receives, in order, so that the order of the points is compared too.
Filled fill(const PlotArea& plot, int lastX, int lastY, int x, int y)
{
    Filled filled;
    fillSkippedPoints(plot, lastX, lastY, x, y,
                      [&](int index, int height) { filled.emplace_back(index, height); });
    return filled;
}

// Both ends are included: run(11, 19, 39, -1) gives 39 at column 11, 38 at 12 and so on down to 31
// at 19.
Filled run(int from, int to, int firstHeight, int step)
{
    Filled filled;
    for (int index = from; index <= to; ++index)
        filled.emplace_back(index, firstHeight + (index - from) * step);
    return filled;
}

// The two ends of a drag are not part of the fill, so neighbouring columns give nothing. The step
// for each column is cut to a whole number: 5 down over 10 columns is 0.5 and becomes 0, which
// keeps all nine points at 100. A drag to the left gives the same points, in the same order, as
// its mirror image.
TEST(GraphPlot, AFastDragFillsTheSkippedPointsOnWholePixelStepsOnEveryPlot)
{
    struct Row
    {
        const char* name;
        PlotArea plot;
        int lastX, lastY, x, y;
        Filled expected;
    };
    // Clamping is done point by point and does not bend the line. From -300 to 500 over 4 columns
    // the step is 200, so the points are -100, 100 and 300, and only the first is moved, to 0.
    const Row rows[] = {
        {"lookup: 10 right, 5 down: slope 0.5 truncated", kLookup, kMargin + 10, 100, kMargin + 20, 105,
         run(11, 19, 100, 0)},
        {"remap: column 10 at 40 to 20 at 30", kRemap, kMargin + 10, 40, kMargin + 20, 30,
         run(11, 19, 39, -1)},
        {"remap leftward: the same points alike", kRemap, kMargin + 20, 30, kMargin + 10, 40,
         run(11, 19, 39, -1)},
        {"lookup leftward, falling", kLookup, kMargin + 20, 100, kMargin + 16, 60, run(17, 19, 70, 10)},
        {"one column right fills nothing", kLookup, kMargin + 10, 40, kMargin + 11, 200, {}},
        {"one column left fills nothing", kRemap, kMargin + 11, 40, kMargin + 10, 140, {}},
        {"the same column fills nothing", kFIR, 50, 40, 50, 300, {}},
        {"no last position", kRemap, -1, -1, kMargin + 20, 30, {}},
        {"FIR: clamped to the top edge", kFIR, 40, -300, 44, 500, {{1, 0}, {2, 100}, {3, 300}}},
        {"FIR: clamped to the bottom edge", kFIR, 40, 300, 43, 900, {{1, 400}, {2, 400}}},
        {"remap: clamped to the plot", kRemap, kMargin, 20, kMargin + 3, 20 + 3 * 100, {{1, 120}, {2, 148}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fill(row.plot, row.lastX, row.lastY, row.x, row.y), row.expected);
    }
}

// The top edge stands for the maximum and the bottom edge for the minimum, in a straight line
// between them: height 140 is halfway from 20 to 260 and gives 0 in the range -1 to 1.
TEST(GraphPlot, HeightsStandForTheRangeAndColumnsOutsideThePointsForNone)
{
    struct Row
    {
        const char* name;
        PlotArea plot;
        double y, minimum, maximum, value;
    };
    const Row rows[] = {
        {"lookup top", kLookup, 20, -1, 1, 1},      {"lookup middle", kLookup, 140, -1, 1, 0},
        {"lookup bottom", kLookup, 260, -1, 1, -1}, {"FIR top: normalized 1", kFIR, 0, 0, 1, 1},
        {"FIR bottom: 0", kFIR, 400, 0, 1, 0},      {"remap top", kRemap, 20, 0, 127, 127},
        {"remap bottom", kRemap, 148, 0, 127, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.plot.valueAt(row.y, row.minimum, row.maximum), row.value);
    }
    // Takes a share of the plot's height and not a value of the range: 1.0 is the top edge, 0.0
    // the bottom one.
    EXPECT_FLOAT_EQ(kLookup.heightOf(1.0), 20.0f);
    EXPECT_FLOAT_EQ(kLookup.heightOf(0.5), 140.0f);
    EXPECT_FLOAT_EQ(kRemap.heightOf(0.0), 148.0f);

    // Columns run from 0 to one less than the number of points, and -1 marks a position outside on
    // either side, so a caller must check before using it as an index.
    EXPECT_EQ(kLookup.indexAt(kMargin - 1), -1);
    EXPECT_EQ(kLookup.indexAt(kMargin), 0);
    EXPECT_EQ(kLookup.indexAt(kMargin + 511), 511);
    EXPECT_EQ(kLookup.indexAt(kMargin + 512), -1);
    EXPECT_EQ(kFIR.indexAt(39), -1);
    EXPECT_EQ(kFIR.indexAt(40 + 4096), -1);
    EXPECT_EQ(kRemap.indexAt(kMargin + 128), -1);
    EXPECT_EQ(kRemap.clampHeight(-50), 20);
    // The bottom edge itself, 20 + 128, is still allowed.
    EXPECT_EQ(kRemap.clampHeight(500), 148);
    EXPECT_EQ(kFIR.clampHeight(401), 400);
}

// Points run from 0 up to but not including 512, while both ends of the value range are allowed.
// Points in the wrong order are swapped together with their values, so each value stays with its
// point. Letters count as 0, but "nan", "inf" and a number too large are refused.
TEST(GraphPlot, TheLookupDialogTakesPointsAndValuesInRangeOnly)
{
    struct Row
    {
        const char* name;
        const char *startPoint, *startValue, *endPoint, *endValue;
        bool accepted;
        TableRun run;
    };
    const Row rows[] = {
        {"defaults", "0", "-1.0", "511", "1.0", true, {0, 511, -1.0, 1.0}},
        {"start above end: values go with their points",
         "400",
         "1.0",
         "100",
         "-1.0",
         true,
         {100, 400, -1.0, 1.0}},
        {"equal points", "7", "0.5", "7", "-0.5", true, {7, 7, 0.5, -0.5}},
        {"no number counts as 0", "x", "y", "3", "0.25", true, {0, 3, 0.0, 0.25}},
        {"end point 512", "0", "-1.0", "512", "1.0", false, {}},
        {"negative point", "-1", "-1.0", "5", "1.0", false, {}},
        {"value 1.5", "0", "1.5", "511", "1.0", false, {}},
        {"nan", "0", "nan", "511", "1.0", false, {}},
        {"inf", "0", "-1.0", "511", "inf", false, {}},
        {"huge", "0", "-1.0", "511", "1e999", false, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TableRun read;
        ASSERT_EQ(
            readTableRun(row.startPoint, row.startValue, row.endPoint, row.endValue, 0, 512, -1.0, 1.0, read),
            row.accepted);
        // After a refusal the contents of the run are not looked at; callers can rely only on the
        // result.
        if (!row.accepted)
            continue;
        EXPECT_EQ(read.first, row.run.first);
        EXPECT_EQ(read.last, row.run.last);
        EXPECT_DOUBLE_EQ(read.firstValue, row.run.firstValue);
        EXPECT_DOUBLE_EQ(read.lastValue, row.run.lastValue);
    }
}

// The second argument counts from the start of the run and is not a table index. In the run from
// 100 to 400, 150 is half of the 300 steps and gives 0.0, and 75 is a quarter and gives -0.5.
TEST(GraphPlot, TableRunsFollowTheirShapeAndStayInRange)
{
    const TableRun linear{100, 400, -1.0, 1.0, RampShape::Linear};
    EXPECT_DOUBLE_EQ(tableRunValue(linear, 150, -1.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(tableRunValue(linear, 75, -1.0, 1.0), -0.5);

    const TableRun rising{0, 511, -1.0, 1.0, RampShape::Exponential};
    const double atOne = tableRunValue(rising, 1, -1.0, 1.0);
    // The exponential run does not start at its first value: just after the start it is near -1 +
    // 2/e, about -0.26, and from there it climbs to 1.
    const double base = -1.0 + 2.0 / std::exp(1.0);
    EXPECT_GT(atOne, base);
    EXPECT_LT(atOne, base + 0.01);
    EXPECT_NEAR(tableRunValue(rising, 510, -1.0, 1.0), 1.0, 0.01);
    EXPECT_LE(tableRunValue(rising, 510, -1.0, 1.0), 1.0);
    const TableRun falling{0, 10, 1.0, -1.0, RampShape::Exponential};
    EXPECT_LT(tableRunValue(falling, 5, -1.0, 1.0), tableRunValue(falling, 4, -1.0, 1.0));

    // log10 starts below the first value (log10 of less than 1): clamped.
    const TableRun logarithmic{0, 1000, -1.0, 1.0, RampShape::Log10};
    EXPECT_DOUBLE_EQ(tableRunValue(logarithmic, 1, -1.0, 1.0), -1.0);
    // A tenth of the way along, the logarithm has covered two thirds of the span: -1 + 2 * 2/3,
    // about 0.33.
    EXPECT_NEAR(tableRunValue(logarithmic, 100, -1.0, 1.0), -1.0 + 2.0 * 2.0 / 3.0, 1e-12);

    for (RampShape shape : {RampShape::Linear, RampShape::Exponential, RampShape::Log10})
    {
        // With equal ends, every shape must give that value itself.
        const TableRun flat{10, 20, 0.25, 0.25, shape};
        EXPECT_DOUBLE_EQ(tableRunValue(flat, 5, -1.0, 1.0), 0.25);
    }
}

// Here the position is an index within lo to hi, not a distance from the start: 60 between 20 and
// 100 is halfway, and 63.5 is cut to 63. The log10 row at a tenth gives two thirds of 127, 84.67,
// cut to 84. With equal values the curved shapes return false and leave the points alone, while
// the linear one fills them.
TEST(GraphPlot, RemapRunsRiseTruncatedAndEqualValuesKeepTheCurvedStretch)
{
    struct Row
    {
        const char* name;
        RampShape shape;
        int startValue, endValue, lo, hi, j;
        bool changes;
        int value;
    };
    const Row rows[] = {
        {"linear middle", RampShape::Linear, 0, 127, 20, 100, 60, true, 63},
        {"linear first step", RampShape::Linear, 0, 127, 20, 100, 21, true, 1},
        {"linear falling", RampShape::Linear, 127, 0, 0, 127, 1, true, 126},
        {"linear equal values fill", RampShape::Linear, 50, 50, 0, 10, 5, true, 50},
        {"exponential equal values keep", RampShape::Exponential, 50, 50, 0, 10, 5, false, 0},
        {"log10 equal values keep", RampShape::Log10, 50, 50, 0, 10, 5, false, 0},
        {"exponential rising", RampShape::Exponential, 0, 127, 0, 2, 1, true, 11},
        {"exponential falling", RampShape::Exponential, 127, 0, 0, 2, 1, true, 115},
        {"log10 below the start clamps", RampShape::Log10, 0, 127, 0, 1000, 1, true, 0},
        {"log10 at a tenth", RampShape::Log10, 0, 127, 0, 10, 1, true, 84},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Starts at a number outside the expected results, so a call that returns true without
        // setting it would fail the comparison.
        int value = -1;
        ASSERT_EQ(curveRunValue(row.shape, row.startValue, row.endValue, row.lo, row.hi, row.j, value),
                  row.changes);
        if (row.changes)
            EXPECT_EQ(value, row.value);
    }
}

} // namespace
} // namespace zentor
