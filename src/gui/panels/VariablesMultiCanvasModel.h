#pragma once
// The arithmetic of the canvas that shows a bank of variables as short
// horizontal lines, for the panel that draws it: value i owns the 20-pixel
// column from x = 40 + 20 i; a y position maps linearly onto the shown
// range (the smallest user minimum to the largest user maximum of the bank),
// y = 0 at the top; five axis labels mark the range. An empty shown range
// (every user minimum equal to the common maximum) draws every value at mid
// height.
//
// GUI thread only. The model reads the bank's parameters (ids 0 to count - 1)
// when made and on refreshValue; dragging and entering set the module's
// parameter and hand it to the change notification (by default
// fireParameterUpdate, as the panel's parameter-changed notification ends).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentor
{

class Parameter;
class Trunel;

class VariablesMultiCanvasModel
{
public:
    static constexpr int32_t kColumnStart = 40;
    static constexpr int32_t kColumnWidth = 20;

    struct AxisLabel
    {
        std::string text;
        int32_t y = 0;
    };

    using ChangeNotification = std::function<void(Parameter&)>;

    // Reads the shown values of the bank's `count` values and runs the
    // range update.
    VariablesMultiCanvasModel(Trunel& module, int32_t count);

    void setChangeNotification(ChangeNotification notification) { notify = std::move(notification); }

    int32_t valueCount() const { return int32_t(shown.size()); }
    // The scrolled width: a column per value and the axis labels' margin.
    int32_t virtualWidth() const { return kColumnStart + kColumnWidth * valueCount(); }
    // The value whose column holds x (trunc((x - 40) / 20), toward zero, so
    // x from 21 to 59 is value 0); -1 outside every column.
    int32_t columnAt(double x) const;
    // The number that y means for value i in a drawing `height` high,
    // limited to the parameter's user range.
    double valueAt(int32_t index, double y, double height) const;
    // The y of value i's line.
    int32_t lineY(int32_t index, int32_t height) const;
    // From the top label down: "%.2f" of the maximum at 0, then "%.2f -" at
    // three quarters, half and one quarter, and "%.2f _" of the minimum at
    // height - charHeight.
    std::vector<AxisLabel> axisLabels(int32_t height, int32_t charHeight) const;

    // A drag with a button held at (x, y): the value of the column takes
    // valueAt and its parameter is set and notified. False outside every column.
    bool drag(double x, double y, double height);
    // A number typed in for value i: taken (and notified) only when it
    // differs from the parameter and lies within its user range.
    bool enter(int32_t index, double number);

    // The shown range from the parameters' user ranges; true when it changed.
    bool updateRange();
    // Shown value i from its parameter again (the panel's parameters-changed).
    void refreshValue(int32_t index);

    double shownValue(int32_t index) const { return shown[size_t(index)].value; }
    double shownMinimum() const { return minimum; }
    double shownMaximum() const { return maximum; }

private:
    struct Shown
    {
        double userMin = 0.0;
        double userMax = 0.0;
        double value = 0.0;
    };

    void set(int32_t index, double number);

    Trunel& module;
    ChangeNotification notify;
    std::vector<Shown> shown;
    double minimum = 0.0;
    double maximum = 0.0;
};

} // namespace zentor
