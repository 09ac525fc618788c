/*
 * Holds the arithmetic behind the graph canvases and their ramp dialogs, with no window state.
 * During a drag, a pointer column becomes a point index, skipped columns are filled along a
 * whole-pixel line, and a height becomes a parameter value. For a dialog, the text fields are
 * first checked and ordered into a run, and the ramp functions then give the value of one inner
 * point at a time. The callers set the end points themselves.
 */
#include "gui/graphs/GraphPlot.h"

#include "foundation/TextConversions.h"
#include "gui/panels/OwnPanelText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zentor
{

namespace
{

// 1 / e: the exponential run then reaches the last value at its end.
constexpr double kInverseE = 0.36787944117144233;

int readPointField(const std::string& text)
{
    int32_t point = 0;
    if (!readIntegerBound(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                          point))
        return 0;
    return point;
}

// False for a text that reads as an infinite or undefined number; otherwise
// the number, 0 for a text that is none.
bool readValueField(const std::string& text, double& value)
{
    value = 0.0;
    double read = 0.0;
    if (ZStringToDouble(text, &read))
    {
        value = read;
        return std::isfinite(read);
    }
    // This second reading is only a test and its number is not stored: text that begins with a
    // finite number but failed the conversion above still counts as 0, while "inf" or "nan"
    // rejects the field.
    char* end = nullptr;
    const double loose = std::strtod(text.c_str(), &end);
    return end == text.c_str() || std::isfinite(loose);
}

} // namespace

int PlotArea::indexAt(int x) const
{
    const int index = x - margin;
    return index >= 0 && index < points ? index : -1;
}

int PlotArea::clampColumn(int x) const
{
    return points > 0 ? std::clamp(x, margin, margin + points - 1) : x;
}

int PlotArea::clampHeight(int y) const
{
    return std::clamp(y, top, bottom());
}

double PlotArea::valueAt(double y, double minimum, double maximum) const
{
    // y is a double, so the division keeps fractions. With top 20, height 128 and range 0 to 127,
    // y = 84 gives (1 - 0.5) * 127 = 63.5.
    return (1.0 - (y - top) / height) * (maximum - minimum) + minimum;
}

float PlotArea::heightOf(double normalized) const
{
    return float(top + (1.0 - normalized) * height);
}

void fillSkippedPoints(const PlotArea& plot, int lastX, int lastY, int x, int y,
                       const std::function<void(int index, int y)>& fill)
{
    if (lastX < 0)
        return;
    const int distance = lastX - x;
    int from = 0;
    int to = 0;
    int fromY = 0;
    int slope = 0;
    // A drag to the right runs from the last position, one to the left from the new position, so
    // the fill below can count upward in both cases. From (50, 100) to (54, 110) the slope is 10 /
    // 4 = 2, and columns 51 to 53 get 102, 104 and 106. A height change smaller than the distance
    // gives slope 0, a flat run.
    if (distance < -1)
    {
        // Integer division truncates toward zero.
        slope = (y - lastY) / -distance;
        from = lastX - plot.margin;
        to = x - plot.margin;
        fromY = lastY;
    }
    else if (distance > 1)
    {
        slope = (lastY - y) / distance;
        from = x - plot.margin;
        to = lastX - plot.margin;
        fromY = y;
    }
    else
        return;
    // Both ends are left out: the earlier one was handled by the previous step and the caller sets
    // the new one. The bounds keep fill from getting an index outside the plot.
    for (int index = std::max(from + 1, 0); index < to && index < plot.points; ++index)
        fill(index, plot.clampHeight(fromY + (index - from) * slope));
}

bool readTableRun(const std::string& startPoint, const std::string& startValue, const std::string& endPoint,
                  const std::string& endValue, int shape, int points, double minimum, double maximum,
                  TableRun& run)
{
    const int start = readPointField(startPoint);
    const int end = readPointField(endPoint);
    double startNumber = 0.0;
    double endNumber = 0.0;
    if (!readValueField(startValue, startNumber) || !readValueField(endValue, endNumber))
        return false;
    // Both range tests are written as "inside" comparisons, so a NaN fails them instead of
    // slipping through.
    const auto pointInRange = [points](int point) { return point >= 0 && point < points; };
    const auto valueInRange = [minimum, maximum](double value)
    { return value >= minimum && value <= maximum; };
    if (!pointInRange(start) || !pointInRange(end) || !valueInRange(startNumber) || !valueInRange(endNumber))
        return false;
    // An out-of-range choice, such as -1 for no selection, falls back to linear and does not
    // reject the run.
    if (shape < 0 || shape > int(RampShape::Log10))
        shape = int(RampShape::Linear);
    run.shape = RampShape(shape);
    // Points and values are swapped together: 10 with 0.5 and 4 with 0.2 becomes first 4 with 0.2,
    // last 10 with 0.5.
    if (start <= end)
    {
        run.first = start;
        run.last = end;
        run.firstValue = startNumber;
        run.lastValue = endNumber;
    }
    else
    {
        run.first = end;
        run.last = start;
        run.firstValue = endNumber;
        run.lastValue = startNumber;
    }
    return true;
}

double tableRunValue(const TableRun& run, int k, double minimum, double maximum)
{
    const double va = run.firstValue;
    const double vb = run.lastValue;
    const double n = double(run.last - run.first);
    // A run on a single point has n = 0; t then stays 0 and nothing is divided by zero.
    const double t = n > 0.0 ? k / n : 0.0;
    double value = va;
    switch (run.shape)
    {
    case RampShape::Linear:
        value = n > 0.0 ? va + k * (vb - va) / n : va;
        break;
    case RampShape::Exponential:
        // At t = 0.5 the factor is exp(0.5) / e, about 0.61; near t = 0 it is about 0.37, so the
        // curve jumps away from va at its start. Equal values match neither branch and leave va.
        if (vb > va)
            value = va + std::exp(t) * (vb - va) * kInverseE;
        else if (vb < va)
            value = va - std::exp(t) * (va - vb) * kInverseE;
        break;
    case RampShape::Log10:
        // log10(1000) is 3, hence the division: t = 0.1 gives 2 / 3 of the rise and t = 1 all of
        // it. Below t = 0.001 the logarithm is negative and the curve passes va on the other side,
        // held only by the final clamp.
        if (vb > va)
            value = va + std::log10(1000.0 * t) * (vb - va) / 3.0;
        else if (vb < va)
            value = va - std::log10(1000.0 * t) * (va - vb) / 3.0;
        break;
    }
    return std::clamp(value, minimum, maximum);
}

bool curveRunValue(RampShape shape, int startValue, int endValue, int lo, int hi, int j, int& value)
{
    // Needs hi > lo, or this divides by zero; the canvas's loop over the columns strictly between
    // them guarantees it.
    const float t = float(j - lo) / float(hi - lo);
    const float start = float(startValue);
    float v = start;
    switch (shape)
    {
    case RampShape::Linear:
        v = start + float(j - lo) * (float(endValue - startValue) / float(hi - lo));
        break;
    case RampShape::Exponential:
        if (startValue == endValue)
            return false;
        // The distance is raised to the power t, so from 0 to 100 the midpoint is 100^0.5 = 10. A
        // distance of 0 has no such curve, which is why equal values return before this.
        v = startValue < endValue ? start + std::pow(float(endValue - startValue), t)
                                  : start - std::pow(float(startValue - endValue), t);
        break;
    case RampShape::Log10:
        if (startValue == endValue)
            return false;
        v = startValue < endValue
                ? start + std::log10(1000.0f * t) * (1.0f / 3.0f) * float(endValue - startValue)
                : start - std::log10(1000.0f * t) * (1.0f / 3.0f) * float(startValue - endValue);
        break;
    }
    // Clamping first keeps the truncation within the int range.
    value = int(std::clamp(v, 0.0f, 127.0f));
    return true;
}

} // namespace zentor
