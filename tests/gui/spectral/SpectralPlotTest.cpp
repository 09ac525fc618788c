// The spectral canvases' decisions without the toolkit: the logarithmic
// frequency axis, the rows and columns of the plot, the bins a drag writes,
// the tool buttons' values, the graph EQ's resulting curve and the curve
// text exchanged by drag and drop.

#include "gui/spectral/SpectralPlot.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// The plot's first pixel column. As it is not 0, a mapping that forgets the offset between columns
// and pixels fails.
constexpr int kLeft = 42;

// Makes the width equal to the point count, so a column is one pixel wide unless a test widens the
// plot. At the default height of 240 the pixel rows equal the reference rows.
SpectralPlot plotOf(int points, double sampleRate, int height = 240, bool decibels = true, float scale = 1.0f)
{
    SpectralPlot plot;
    plot.points = points;
    plot.halfRate = sampleRate / 2.0;
    plot.left = kLeft;
    plot.width = points;
    plot.height = height;
    plot.decibels = decibels;
    plot.valueScale = scale;
    return plot;
}

TEST(SpectralPlot, ColumnsShowBinsOnALogarithmicAxisLabelledFromTwiceTheSpacingToHalfTheRate)
{
    const SpectralPlot plot = plotOf(512, 44100.0);
    // Low columns share a bin, as 0 to 3 all show bin 0, while high ones skip some: 510 shows 499
    // and 511 shows 505.
    const std::pair<int, int> columns[] = {{0, 0},     {1, 0},     {2, 0},     {3, 0},
                                           {100, 3},   {200, 10},  {256, 21},  {480, 344},
                                           {500, 441}, {501, 446}, {510, 499}, {511, 505}};
    for (const auto& [column, bin] : columns)
        EXPECT_EQ(plot.columnToBin(column), bin) << "column " << column;

    std::vector<std::string> labels;
    for (double frequency : plot.axisFrequencies())
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", frequency);
        labels.emplace_back(text);
    }
    // The bin spacing is 22050 / 512 = 43.07 Hz, so the axis starts at 86.13. The top is 256 times
    // that, reached in seven equal ratios of about 2.21.
    EXPECT_EQ(labels, (std::vector<std::string>{"86.13", "190.20", "419.99", "927.41", "2047.89", "4522.10",
                                                "9985.60", "22050.00"}));

    // Every size the preferences offer: the bins never fall and stay below
    // the point count.
    for (int points : {256, 512, 2048, 8192, 16384, 65536})
        for (double rate : {44100.0, 48000.0, 96000.0})
        {
            const SpectralPlot sized = plotOf(points, rate);
            // Starting from 0 also rules out a negative bin in the first column.
            int previous = 0;
            for (int column = 0; column < points; ++column)
            {
                const int bin = sized.columnToBin(column);
                ASSERT_GE(bin, previous) << points << " bins at " << rate << ", column " << column;
                ASSERT_LT(bin, points) << points << " bins at " << rate << ", column " << column;
                previous = bin;
            }
            // There is one label for every 64 points: 4 at 256 points and 1024 at 65536.
            EXPECT_EQ(sized.axisFrequencies().size(), size_t(points / 64));
            EXPECT_NEAR(sized.axisFrequencies().back(), rate / 2.0, 1e-6);
        }
}

TEST(SpectralPlot, RowsAndColumnsMapAsTheReferencePlotAtTwoHeights)
{
    struct Row
    {
        int height;
        int width;
        double reference;
        int row;         // of the reference row
        int rowBack;     // a pixel row
        int reference2;  // its reference row
        double decibels; // to its row
        int decibelRow;
        int column;
        int pixel;
    };
    // Reference rows run from 20 at 0 dB to 260 at -100 dB, 2.4 rows a decibel, so -30 dB is 20 +
    // 72 = 92. At height 480 the distance from row 20 doubles, giving 164. Going back truncates:
    // row 165 is 72.5 reference rows down and gives 92. Decibels outside the range are clamped,
    // but rowToReference lets row 261 through.
    const Row rows[] = {
        {240, 512, 20, 20, 92, 92, -30.0, 92, 100, kLeft + 100},
        {240, 512, 260, 260, 261, 261, -150.0, 260, 511, kLeft + 511},
        {240, 512, 92, 92, 20, 20, 10.0, 20, 0, kLeft},
        {480, 1024, 92, 164, 164, 92, -30.0, 164, 100, kLeft + 200},
        {480, 1024, 260, 500, 165, 92, -100.0, 500, 511, kLeft + 1022},
        {480, 1024, 21, 22, 21, 20, -0.1, 20, 3, kLeft + 6},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "height " << row.height << ", reference " << row.reference);
        SpectralPlot plot = plotOf(512, 44100.0, row.height);
        plot.width = row.width;
        EXPECT_EQ(plot.referenceToRow(row.reference), row.row);
        EXPECT_EQ(plot.rowToReference(row.rowBack), row.reference2);
        EXPECT_EQ(plot.decibelsToRow(row.decibels), row.decibelRow);
        EXPECT_EQ(plot.columnToPixel(row.column), row.pixel);
        EXPECT_EQ(plot.pixelToColumn(row.pixel), row.column);
        // At width 1024 a column covers two pixels, and both have to lead back to it.
        EXPECT_EQ(plot.pixelToColumn(row.pixel + row.width / 512 - 1), row.column)
            << "the column's last pixel";
    }
    const SpectralPlot plot = plotOf(512, 44100.0, 480);
    EXPECT_DOUBLE_EQ(plot.rowToDecibels(164), -30.0);
    EXPECT_DOUBLE_EQ(plot.rowToDecibels(500), -100.0);
    // Pixels on either side of the plot give -1, which callers can tell from column 0.
    EXPECT_EQ(plot.pixelToColumn(kLeft - 1), -1);
    EXPECT_EQ(plot.pixelToColumn(kLeft + 512), -1);

    // A plot grown with its window to widths that are no whole number of
    // pixels a column: each column's first and last pixel point at it.
    for (const int width : {700, 1000, 1537})
    {
        SCOPED_TRACE(testing::Message() << "width " << width);
        SpectralPlot wide = plotOf(512, 44100.0, 240);
        wide.width = width;
        int wrong = 0;
        for (int column = 0; column < 512; ++column)
        {
            const int firstPixel = wide.columnToPixel(column);
            // The last column has no successor, so its end comes from the plot's right edge. At
            // width 700 some columns are one pixel wide and others two.
            const int lastPixel = (column + 1 < 512 ? wide.columnToPixel(column + 1) : kLeft + width) - 1;
            // Adds at most 1 for each column, so a broken mapping gives one failure per width
            // instead of hundreds.
            wrong += wide.pixelToColumn(firstPixel) != column || wide.pixelToColumn(lastPixel) != column;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wide.pixelToColumn(kLeft + width), -1);
    }
}

TEST(SpectralPlot, PointsAndValuesStandForTheirRowsInDecibelAndLinearPlots)
{
    const SpectralPlot decibel = plotOf(512, 44100.0, 480);
    // The scale of 5000 affects valueOfRow but not referenceOfNormalized, which takes a fraction
    // of full scale.
    const SpectralPlot linear = plotOf(512, 44100.0, 240, false, 5000.0f);
    struct Row
    {
        const char* name;
        const SpectralPlot& plot;
        float normalized;
        float reference;
    };
    // Results are reference rows, so the 480 high plot still ends at 260. -40 dB is 20 + 40 * 2.4
    // = 116, and the linear quarter is 260 - 240 / 4 = 200. Zero and NaN have no usable logarithm
    // and have to land on the bottom row.
    const Row points[] = {
        {"0 dB at the top", decibel, 1.0f, 20.0f},
        {"-40 dB", decibel, 0.01f, 116.0f},
        {"0 on the bottom row", decibel, 0.0f, 260.0f},
        {"-120 dB on the bottom row", decibel, 1e-6f, 260.0f},
        {"NaN on the bottom row", decibel, std::numeric_limits<float>::quiet_NaN(), 260.0f},
        {"linear: a quarter", linear, 0.25f, 200.0f},
        {"linear: the top", linear, 1.0f, 20.0f},
        {"linear: 0", linear, 0.0f, 260.0f},
    };
    for (const Row& row : points)
        EXPECT_EQ(row.plot.referenceOfNormalized(row.normalized), row.reference) << row.name;

    EXPECT_FLOAT_EQ(decibel.valueOfRow(20), 1.0f);
    // This takes real pixel rows: 164 at height 480 is -30 dB, or 10 to the power of -1.5.
    EXPECT_NEAR(decibel.valueOfRow(164), 0.0316227766f, 1e-7);
    EXPECT_NEAR(decibel.valueOfRow(500), 1e-5f, 1e-10);
    EXPECT_FLOAT_EQ(linear.valueOfRow(20), 5000.0f);
    EXPECT_FLOAT_EQ(linear.valueOfRow(200), 1250.0f);
    EXPECT_FLOAT_EQ(linear.valueOfRow(260), 0.0f);

    EXPECT_EQ(decibel.hoverText(1000.5, 0.1), "1000.500000Hz: -20.000000dB");
    // 0.000009 is about -100.9 dB, below the plot's range, so the text shows minus infinity.
    EXPECT_EQ(decibel.hoverText(1000.5, 0.000009), "1000.500000Hz: -oodB");
    EXPECT_EQ(linear.hoverText(43.0, 1000.0), "43.000000Hz: 1000.000000");
    // Here the value comes from the row and the last argument is the scale. The bottom row already
    // reads as minus infinity, although rowToDecibels gives -100 for it.
    EXPECT_EQ(decibel.drawText(86.0, 164, 1.0), "86.000000Hz: -30.000000dB");
    EXPECT_EQ(decibel.drawText(86.0, 500, 1.0), "86.000000Hz: -oodB");
    EXPECT_EQ(linear.drawText(86.0, 200, 5000.0), "86.000000Hz: 1250.000000");
}

TEST(SpectralPlot, ADragWritesTheBinsBetweenItsStepsByTheTruncatedSlopeOrAtTheNewRow)
{
    const SpectralPlot plot = plotOf(512, 44100.0);
    const auto x = [](int column) { return kLeft + column; };
    // Builds the expected writes for consecutive bins, the row changing by step each time: run(11,
    // 20, 99, -1, true) goes from bin 11 at row 99 to bin 20 at row 90.
    const auto run = [](int from, int to, int firstRow, int step, bool point)
    {
        std::vector<BinWrite> writes;
        for (int bin = from; bin <= to; ++bin)
            writes.push_back({bin, firstRow + (bin - from) * step, point});
        return writes;
    };
    const auto with = [](std::vector<BinWrite> writes, BinWrite last)
    {
        writes.push_back(last);
        return writes;
    };
    struct Row
    {
        const char* name;
        int lastX, lastY, x, y;
        std::vector<BinWrite> expected;
    };
    // The slope is rows per column, truncated, but is applied once per bin: -56 rows over 56
    // columns gives -1, so bin 20 gets row 90 and bin 21 then jumps to the pointer's row 44.
    // Dragging left writes the same bins between, and the last write is the bin under the pointer.
    // Bins skipped between adjacent columns take the new row and are not marked as points.
    const Row rows[] = {
        {"right from bin 10 to 21, 56 columns up 56 rows: one row a bin", x(200), 100, x(256), 44,
         with(run(11, 20, 99, -1, true), {21, 44, true})},
        {"left from bin 21 to 10: the same line from the left position", x(256), 44, x(200), 100,
         with(run(11, 20, 99, -1, true), {10, 100, true})},
        {"right, a slope under one row truncates to 0", x(200), 100, x(256), 90,
         with(run(11, 20, 100, 0, true), {21, 90, true})},
        {"one column over the high bins: the skipped bins at the new row", x(500), 50, x(501), 60,
         with(run(442, 445, 60, 0, false), {446, 60, true})},
        {"one column left over the high bins", x(501), 60, x(500), 50,
         with(run(442, 445, 50, 0, false), {441, 50, true})},
        {"no last position: the bin alone", -1, -1, x(256), 44, {{21, 44, true}}},
        {"rows clamped to the plot", x(200), 100, x(256), 400,
         with(run(11, 20, 102, 2, true), {21, 260, true})},
        {"left of the plot", x(200), 100, kLeft - 1, 44, {}},
        {"past the last column", x(200), 100, x(512), 44, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<BinWrite> writes = dragWrites(plot, row.lastX, row.lastY, row.x, row.y);
        // Stops on a size mismatch, since the loop below indexes both lists with the same i.
        ASSERT_EQ(writes.size(), row.expected.size());
        for (size_t i = 0; i < writes.size(); ++i)
            EXPECT_EQ(writes[i], row.expected[i]) << "write " << i << ": bin " << writes[i].bin << " row "
                                                  << writes[i].row << " point " << writes[i].point;
    }
}

TEST(SpectralPlot, TheToolsMirrorDecibelsAboutMinus50AndLinearValuesWithinTheScale)
{
    const auto decibels = [](double value) { return 20.0 * std::log10(inverseDecibelValue(value)); };
    // The mirrored level is -100 minus the value's own, so -20 dB becomes -80. Levels under -100
    // dB are raised to it first, which is why -120 dB, 0 and NaN all come out at 0 dB.
    EXPECT_NEAR(decibels(1.0), -100.0, 1e-9) << "0 dB";
    EXPECT_NEAR(decibels(1e-6), 0.0, 1e-9) << "-120 dB";
    EXPECT_NEAR(decibels(0.1), -80.0, 1e-9) << "-20 dB";
    EXPECT_NEAR(decibels(1e-4), -20.0, 1e-9) << "-80 dB";
    EXPECT_NEAR(decibels(0.0), 0.0, 1e-9) << "0";
    EXPECT_NEAR(decibels(std::numeric_limits<double>::quiet_NaN()), 0.0, 1e-9) << "NaN";

    // Each row is value, scale and result. The result is the scale minus the value, and a value
    // above the scale gives 0 instead of a negative number.
    const double linear[][3] = {{1000, 5000, 4000}, {6000, 5000, 0}, {0, 5000, 5000}, {0.25, 1, 0.75}};
    for (const auto& row : linear)
        EXPECT_DOUBLE_EQ(inverseLinearValue(row[0], row[1]), row[2]) << row[0] << " of " << row[1];
}

TEST(SpectralPlot, TheResultingCurveIsTheSumOfGainAndInputInDecibelsWithinThePlot)
{
    struct Row
    {
        int height;
        float gain, input, result;
    };
    // 0 dB is row 20, so adding decibels means adding rows and taking 20 off once: 68 + 68 - 20 =
    // 116. 164 + 164 - 20 = 308 lies past the bottom and becomes 260. Inputs and results are
    // reference rows, so height 480 changes nothing.
    const Row rows[] = {
        {240, 20.0f, 92.0f, 92.0f},    // 0 dB and -30 dB
        {240, 164.0f, 164.0f, 260.0f}, // -60 dB twice: the bottom row
        {240, 68.0f, 68.0f, 116.0f},   // -20 dB twice
        {480, 20.0f, 92.0f, 92.0f},    {480, 164.0f, 164.0f, 260.0f},
    };
    for (const Row& row : rows)
        EXPECT_EQ(productReference(row.gain, row.input, row.height), row.result)
            << row.gain << " and " << row.input << " at height " << row.height;
}

TEST(SpectralPlot, CurveTextIsReadPieceByPieceUpToTheBinsAndBadPiecesCountAsTheirLeadingNumber)
{
    struct Row
    {
        const char* text;
        int limit;
        std::vector<float> values;
        int bad;
    };
    // A piece counts only once its semicolon is there, so an unfinished last piece is dropped
    // without being called bad. Numbers too large for a float and nan or inf become 0 and are
    // counted. Reading stops at the limit, so bad text after it is not counted. A decimal comma is
    // accepted as a point.
    const Row rows[] = {
        {"0.5;0.25;", 512, {0.5f, 0.25f}, 0},
        {"0.5;0.25", 512, {0.5f}, 0},
        {"abc;", 512, {0.0f}, 1},
        {"12abc;", 512, {12.0f}, 1},
        {"", 512, {}, 0},
        {"1e999;0.5;", 512, {0.0f, 0.5f}, 1},
        {"-1e999;", 512, {0.0f}, 1},
        {"1e300;", 512, {0.0f}, 1},
        {"nan;inf;", 512, {0.0f, 0.0f}, 2},
        {"1;2;3;", 2, {1.0f, 2.0f}, 0},
        {"1;2;abc;", 2, {1.0f, 2.0f}, 0},
        {"0,5;", 512, {0.5f}, 0},
    };
    for (const Row& row : rows)
    {
        const CurveText curve = parseCurveText(row.text, row.limit);
        EXPECT_EQ(curve.values, row.values) << '"' << row.text << '"';
        EXPECT_EQ(curve.badPieces, row.bad) << '"' << row.text << '"';
    }
}

TEST(SpectralPlot, CurveTextWritesEveryValueWithPointsUnderAnyLocale)
{
    const std::vector<float> values = {1.0f, 0.5f, 0.0f};
    // curveText asks for each value by index through this callback, so it needs no particular
    // container.
    const auto valueOf = [&](int i) { return values[size_t(i)]; };
    // 1 and 0 are written in a short form, while other values get six decimals.
    EXPECT_EQ(curveText(3, valueOf), "1.0;0.500000;0.0;");
    test::CommaLocale comma;
    // The skip leaves the test here, but the check above has already run.
    if (!comma.available())
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(curveText(2, valueOf), "1.0;0.500000;");
    // Under a comma locale, written text has to read back to the same values, so neither direction
    // may follow the locale's decimal sign.
    EXPECT_EQ(parseCurveText(curveText(3, valueOf), 3).values, values);
}

} // namespace
} // namespace zentor
