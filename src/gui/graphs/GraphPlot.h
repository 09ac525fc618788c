#pragma once
// What the graph editors' canvases decide without the toolkit: which point
// lies under a pointer column, the value a height stands for, the heights of
// the points a fast drag skipped, and the runs their "Graph Settings"
// dialogs fill. The lookup-table, FIR-table and MIDI remap canvases differ
// only in their plot areas and in how they set a point; they call these.
// Any thread; the canvases call them on the GUI thread.

#include <cstdint>
#include <functional>
#include <string>

namespace zentor
{

// A plot of one pixel column a point, from x = margin, with heights from
// top (the value range's maximum) down to top + height (its minimum), in
// the canvas's unscrolled pixels.
struct PlotArea
{
    int margin = 0;
    int points = 0;
    int top = 0;
    int height = 0;

    int bottom() const { return top + height; }
    // The point of column x, -1 left of the margin or past the last point.
    int indexAt(int x) const;
    // Column x held to the plot's first and last point's columns.
    int clampColumn(int x) const;
    int clampHeight(int y) const;
    // The value that height y stands for in [minimum, maximum]: the top is
    // the maximum, the bottom the minimum.
    double valueAt(double y, double minimum, double maximum) const;
    // The height of a normalized value (0 at the bottom, 1 at the top).
    float heightOf(double normalized) const;
};

// The points strictly between the last drag position (lastX, lastY) and the
// new one (x, y), given as canvas pixels whose columns hold points: each
// takes a height on a line of whole pixels a point (the slope truncated
// toward zero) from the left one of the two positions, clamped to the plot,
// and is passed to fill in increasing index order. Nothing when there is no
// last position (lastX < 0) or the two are less than two columns apart.
void fillSkippedPoints(const PlotArea& plot, int lastX, int lastY, int x, int y,
                       const std::function<void(int index, int y)>& fill);

// The dialogs' functions.
enum class RampShape : int32_t
{
    Linear = 0,
    Exponential = 1,
    Log10 = 2,
};

// A run of a table's "Graph Settings": the first and last point and their
// values, the first being the smaller point.
struct TableRun
{
    int first = 0;
    int last = 0;
    double firstValue = 0.0;
    double lastValue = 0.0;
    RampShape shape = RampShape::Linear;
};

// The lookup table's dialog at OK: the point fields are base-10 integers and
// the value fields numbers, a field that does not convert counting as 0.
// True (OK) with the run when both points lie in 0 .. points - 1 and both
// values in [minimum, maximum] (NaN does not); each value goes with the
// point it was entered with.
bool readTableRun(const std::string& startPoint, const std::string& startValue, const std::string& endPoint,
                  const std::string& endValue, int shape, int points, double minimum, double maximum,
                  TableRun& run);

// The value of point first + k of a table run of n = last - first points,
// 0 < k < n, clamped to [minimum, maximum]. The exponential and log10 curves
// reach the last value at k = n; with equal values every point takes it.
double tableRunValue(const TableRun& run, int k, double minimum, double maximum);

// The value of column j of a MIDI remap run from lo (start value) to hi (end
// value), lo < j < hi, truncated toward zero and clamped to 0 .. 127; false
// when the column keeps its value (an exponential or log10 run between equal
// values).
bool curveRunValue(RampShape shape, int startValue, int endValue, int lo, int hi, int j, int& value);

} // namespace zentor
