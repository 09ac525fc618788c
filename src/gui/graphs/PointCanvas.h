#pragma once
// The base of the graph editors' canvases: a scrolled window that shows a
// row of point parameters as one curve, one pixel column a point, and lets
// the user draw over it with the left button.
//
// Every mouse event goes to one handler, in this order: a left double click
// runs the canvas's double-click action (its "Graph Settings" dialog); a
// left press takes the mouse capture, a left release gives it back; a
// motion with no button shows the point under the pointer; a motion with a
// button while the capture is held is one drag step; any other left release
// ends the drag. Positions are the event's, made unscrolled. The last drag
// position is cleared on every press and when the capture is lost (a modal
// dialog opened by a double click takes the pointer while the first press
// holds it), so no later drag fills from a stale point.
//
// GUI thread only.

#include "gui/graphs/GraphPlot.h"
#include "gui/widgets/ModalDialog.h"

#include <wx/scrolwin.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class Choice;
class wxDC;
class wxFrame;
class wxPanel;

namespace zentor
{

class ContainedGUI;
class Parameter;
class Trunel;

class PointCanvas : public wxScrolledWindow
{
public:
    // Gives the mouse back when it holds it.
    ~PointCanvas() override;

    // The editor window whose status field 0 shows the point texts.
    void setStatusFrame(wxFrame* frame) { statusFrame = frame; }
    const PlotArea& plotArea() const { return area; }
    // The last drag position in unscrolled pixels, (-1, -1) when none.
    wxPoint lastDragPosition() const { return wxPoint(lastX, lastY); }
    // "<label> <index>: <display text>" of the point into the status field
    // 0, cut to limit characters.
    void showPoint(int index, size_t limit);

protected:
    // A child of the panel with the size; scrolled horizontally only, by
    // 10 pixels a unit over `units` units. The small stock font sets the
    // margin until the first paint.
    PointCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter, const wxSize& size, int units);

    virtual void doubleClicked() {}
    // Motion with no button at (x, y).
    virtual void hover(int x, int y) = 0;
    // Motion with a button held while the canvas holds the capture.
    virtual void dragStep(int x, int y) = 0;

    // Text into the status field 0, cut to limit characters.
    void showStatus(const wxString& text, size_t limit);
    // The parameter set to the value through the module's float or double
    // setter, then reported through the panel.
    void setPointFloat(Parameter* point, float value);
    void setPointDouble(Parameter* point, double value);
    // The first and last point whose segments the update rectangle (client
    // pixels) touches, first > last when none.
    void visibleColumns(const wxRect& update, int& first, int& last) const;
    // The curve from point first to point last, one polyline.
    template <typename HeightOf> void drawCurve(wxDC& dc, int first, int last, HeightOf heightOf);
    // Prepares the paint: the scroll offset, the black pen, the background
    // cleared, the small stock font.
    void preparePaint(wxDC& dc);

    Trunel& module;
    ContainedGUI& reporter;
    wxFrame* statusFrame = nullptr;
    PlotArea area;
    const std::string label;
    int lastX = -1;
    int lastY = -1;

private:
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void drawPolyline(wxDC& dc);

    std::vector<wxPoint> polyline;
};

template <typename HeightOf> void PointCanvas::drawCurve(wxDC& dc, int first, int last, HeightOf heightOf)
{
    polyline.clear();
    for (int index = first; index <= last; ++index)
        polyline.emplace_back(area.margin + index, heightOf(index));
    drawPolyline(dc);
}

// A canvas of one point parameter a column, from point 0 on, whose cache
// holds each point's height: a point's value runs from minimum at the
// bottom of the plot to maximum at its top. The hover shows the point under
// the pointer; a drag sets the point under it (and those a fast stroke
// skipped) to the value of its height, shown in the status field.
class HeightCanvas : public PointCanvas
{
public:
    // The cache entry from the point parameter's value.
    void pointChanged(int index);
    float cachedHeight(int index) const { return heights[size_t(index)]; }
    // The cache entries of the points among the ids; when there is one, the
    // last is shown and the canvas repainted.
    void pointsChanged(const std::set<int32_t>& parameterIds);

protected:
    // The plot of points columns from top over height pixels; the cache
    // from the parameters.
    HeightCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter, const wxSize& size, int units,
                 int points, int top, int height, double minimum, double maximum);

    // The curve's columns that the paint's update region touches.
    void drawVisibleCurve(wxDC& dc);

    const double minimum;
    const double maximum;

private:
    void hover(int x, int y) override;
    void dragStep(int x, int y) override;
    void setPointAt(int index, int y);

    std::vector<float> heights;
};

// The base of the canvases' "Graph Settings" dialogs: four labelled
// fields ("Start Point ", "Value ", "End Point ", "Value ") that the dialog
// makes, the "Function " drop-down (linear, exponential, log10) and OK and
// Cancel. OK runs accept(), which ends the dialog; Cancel ends it with
// 5101. GUI thread only.
class GraphSettingsDialog : public ModalDialog
{
public:
    Choice* functionChoice() const { return function; }

protected:
    GraphSettingsDialog(wxWindow* parent, long style);

    // The layout, with field index 0 .. 3 made on the panel by makeField;
    // called once by the dialog's constructor.
    void layOut(const std::function<wxWindow*(wxPanel* panel, int index)>& makeField);
    virtual void accept() = 0;

private:
    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);

    Choice* function = nullptr;
};

} // namespace zentor
