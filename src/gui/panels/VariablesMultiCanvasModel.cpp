/*
 * Keeps a copy of each parameter's value and user range and converts between these and canvas
 * coordinates. Drawing and dragging work on the copies, so after a change from outside
 * refreshValue must be called for the value and updateRange for the limits. Both kinds of edit,
 * drag and enter, end in set, which updates the copy, then the module, then notifies.
 */
#include "gui/panels/VariablesMultiCanvasModel.h"

#include "foundation/TextConversions.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zentor
{

VariablesMultiCanvasModel::VariablesMultiCanvasModel(Trunel& module, int32_t count)
    : module(module),
      notify([&module](Parameter& parameter) { module.fireParameterUpdate(&parameter, true); }),
      shown(size_t(std::max(count, 0)))
{
    for (int32_t i = 0; i < valueCount(); ++i)
        refreshValue(i);
    updateRange();
}

void VariablesMultiCanvasModel::refreshValue(int32_t index)
{
    if (index < 0 || index >= valueCount())
        return;
    double value = 0.0;
    if (Parameter* parameter = module.getParameter(index))
        parameter->getValue(value);
    shown[size_t(index)].value = value;
}

bool VariablesMultiCanvasModel::updateRange()
{
    double low = FLT_MAX;
    double high = FLT_MIN;
    for (int32_t i = 0; i < valueCount(); ++i)
    {
        Parameter* parameter = module.getParameter(i);
        // A missing parameter has no say in the common range, and its entry keeps the limits it
        // had.
        if (!parameter)
            continue;
        Shown& entry = shown[size_t(i)];
        entry.userMin = parameter->getUserMin();
        entry.userMax = parameter->getUserMax();
        low = std::min(low, entry.userMin);
        high = std::max(high, entry.userMax);
    }
    // False speaks of the common range only: single entries may have taken new limits above, which
    // valueAt uses from now on.
    if (low == minimum && high == maximum)
        return false;
    minimum = low;
    maximum = high;
    return true;
}

int32_t VariablesMultiCanvasModel::columnAt(double x) const
{
    const double column = std::trunc((x - kColumnStart) * 0.05);
    // At x = 25 the quotient is -0.75, which truncates to -0.0 and still passes as column 0; x =
    // 20 gives -1 and is outside.
    return column >= 0.0 && column < valueCount() ? int32_t(column) : -1;
}

double VariablesMultiCanvasModel::valueAt(int32_t index, double y, double height) const
{
    const Shown& entry = shown[size_t(index)];
    // With a range of 0 to 10 and height 200, y = 50 means 150 / 200 * 10 = 7.5; a parameter whose
    // user maximum is 5 then takes 5. A y beyond the drawing counts as its nearest edge.
    const double t =
        height > 0.0 ? (height - std::min(height, std::max(0.0, y))) / height * (maximum - minimum) + minimum
                     : minimum;
    return t < entry.userMin ? entry.userMin : t > entry.userMax ? entry.userMax : t;
}

int32_t VariablesMultiCanvasModel::lineY(int32_t index, int32_t height) const
{
    const double range = maximum - minimum;
    // Guards the division below against an empty range.
    if (!(range > 0.0))
        return height / 2;
    // The inverse of valueAt: 7.5 in a range of 0 to 10 at height 200 gives 200 - 150 = 50.
    return height - int32_t(std::trunc((shown[size_t(index)].value - minimum) / range * height));
}

std::vector<VariablesMultiCanvasModel::AxisLabel>
VariablesMultiCanvasModel::axisLabels(int32_t height, int32_t charHeight) const
{
    const double r = maximum - minimum;
    auto fixed = [](double value) { return numberToText(value, NumberFormat::Fixed, 2); };
    // Moves a label up by half a line so that its middle marks the share: 0.25 of 300 with
    // 16-pixel text gives 75 - 8 = 67.
    auto at = [&](double share) { return int32_t(std::trunc(share * height - 0.5 * charHeight)); };
    return {{fixed(maximum), 0},
            {fixed(minimum + 0.75 * r) + " -", at(0.25)},
            {fixed(minimum + 0.5 * r) + " -", at(0.5)},
            {fixed(minimum + 0.25 * r) + " -", at(0.75)},
            {fixed(minimum) + " _", height - charHeight}};
}

void VariablesMultiCanvasModel::set(int32_t index, double number)
{
    // The copy changes before the notification, so a listener that redraws at once sees the new
    // number. The index is not checked here; drag and enter do that.
    shown[size_t(index)].value = number;
    Parameter* parameter = module.getParameter(index);
    module.setParameterDouble(parameter, number);
    if (notify && parameter)
        notify(*parameter);
}

bool VariablesMultiCanvasModel::drag(double x, double y, double height)
{
    const int32_t index = columnAt(x);
    if (index < 0)
        return false;
    set(index, valueAt(index, y, height));
    return true;
}

bool VariablesMultiCanvasModel::enter(int32_t index, double number)
{
    Parameter* parameter = index >= 0 && index < valueCount() ? module.getParameter(index) : nullptr;
    if (!parameter)
        return false;
    double current = 0.0;
    parameter->getValue(current);
    // An unchanged number is refused so that it causes no notification; the negated range test
    // also refuses NaN.
    if (number == current || !(number >= parameter->getUserMin() && number <= parameter->getUserMax()))
        return false;
    set(index, number);
    return true;
}

} // namespace zentor
