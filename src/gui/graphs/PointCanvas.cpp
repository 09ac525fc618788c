/*
 * Turns mouse strokes on a scrolled canvas into parameter changes and repaints the curve from a
 * cache of heights. One mouse handler tracks the capture and the last drag position, and passes
 * hovering, drag steps and double clicks to the derived canvas. The height canvas sets the points
 * a stroke crossed, reports each change through the panel and asks for a repaint; changes from
 * outside refresh the same cache. Positions are unscrolled before use, to match the coordinates
 * the paint draws in. The settings dialog's common layout and its OK and Cancel handling are here
 * too.
 */
#include "gui/graphs/PointCanvas.h"

#include "foundation/Translation.h"
#include "gui/framework/ContainedGUI.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dc.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace zentor
{

PointCanvas::PointCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter, const wxSize& size,
                         int units)
    : wxScrolledWindow(parent, wxID_ANY, wxPoint(0, 0), size, wxHSCROLL | wxVSCROLL), module(module),
      reporter(reporter), label(translate("Point"))
{
    applySkinBackground(this);
    EnableScrolling(true, false);
    SetScrollbars(10, 0, units, 0);
    // The font must be set before the margin is measured, since GetCharWidth depends on it.
    SetFont(*wxSMALL_FONT);
    area.margin = 7 * GetCharWidth();
    // Every mouse event goes to the one handler.
    Bind(wxEVT_LEFT_DOWN, &PointCanvas::onMouse, this);
    Bind(wxEVT_LEFT_UP, &PointCanvas::onMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &PointCanvas::onMouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &PointCanvas::onMouse, this);
    Bind(wxEVT_MIDDLE_UP, &PointCanvas::onMouse, this);
    Bind(wxEVT_MIDDLE_DCLICK, &PointCanvas::onMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &PointCanvas::onMouse, this);
    Bind(wxEVT_RIGHT_UP, &PointCanvas::onMouse, this);
    Bind(wxEVT_RIGHT_DCLICK, &PointCanvas::onMouse, this);
    Bind(wxEVT_MOTION, &PointCanvas::onMouse, this);
    Bind(wxEVT_ENTER_WINDOW, &PointCanvas::onMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &PointCanvas::onMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &PointCanvas::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &PointCanvas::onCaptureLost, this);
}

// A window must not be destroyed while it holds the capture, or the toolkit keeps a pointer to a
// dead window.
PointCanvas::~PointCanvas()
{
    if (HasCapture())
        ReleaseMouse();
}

void PointCanvas::onMouse(wxMouseEvent& event)
{
    if (event.LeftDClick())
    {
        // The double click's press holds the capture; the dialog takes the
        // pointer from here.
        if (HasCapture())
            ReleaseMouse();
        lastX = lastY = -1;
        doubleClicked();
        return;
    }
    if (event.LeftDown())
    {
        lastX = lastY = -1;
        // Captures stack in the toolkit, so a second one without a release would leave the mouse
        // held after the button goes up. The capture also keeps motion events coming when the
        // pointer leaves the canvas.
        if (!HasCapture())
            CaptureMouse();
    }
    else if (event.LeftUp())
    {
        if (HasCapture())
            ReleaseMouse();
    }
    const wxPoint at = CalcUnscrolledPosition(event.GetPosition());
    // A press on the plot starts the stroke there: a fast first move fills
    // the points from it.
    if (event.LeftDown() && area.indexAt(at.x) >= 0)
    {
        lastX = at.x;
        lastY = at.y;
    }
    // A drag counts only while the capture is held, so a button pressed elsewhere and moved over
    // the canvas draws nothing. A press outside the plot leaves lastX at -1, and the stroke then
    // starts at the first column it enters.
    if (event.Moving())
        hover(at.x, at.y);
    else if (event.Dragging() && HasCapture())
    {
        dragStep(at.x, at.y);
        return;
    }
    if (event.LeftUp())
        lastX = lastY = -1;
    // Events that are not drag steps or double clicks go on to the default handling, such as
    // taking the focus on a press or scrolling with the wheel.
    event.Skip();
}

// The toolkit requires a window that captures the mouse to handle this event. The capture is
// already gone here, so nothing is released.
void PointCanvas::onCaptureLost(wxMouseCaptureLostEvent&)
{
    lastX = lastY = -1;
}

void PointCanvas::showStatus(const wxString& text, size_t limit)
{
    if (statusFrame && statusFrame->GetStatusBar())
        statusFrame->SetStatusText(text.Left(limit), 0);
}

void PointCanvas::showPoint(int index, size_t limit)
{
    Parameter* point = module.getParameter(index);
    if (!point)
        return;
    std::string display;
    module.getDisplayValue(point, display);
    showStatus(wxString::Format("%s %d: %s", wxString::FromUTF8(label), index, wxString::FromUTF8(display)),
               limit);
}

// The value is stored before the report, so whoever is told of the change can read the new value
// from the module. A null point is ignored, which lets callers pass a lookup result directly.
void PointCanvas::setPointFloat(Parameter* point, float value)
{
    if (!point)
        return;
    module.setParameterFloat(point, value);
    reporter.reportParameterChange(&module, point);
}

void PointCanvas::setPointDouble(Parameter* point, double value)
{
    if (!point)
        return;
    module.setParameterDouble(point, value);
    reporter.reportParameterChange(&module, point);
}

void PointCanvas::visibleColumns(const wxRect& box, int& first, int& last) const
{
    // The box is in client pixels, so its corner is unscrolled first. With margin 40, an
    // unscrolled left edge of 60 and width 10, the columns are 19 to 31. A box wholly beside the
    // plot gives first > last, and nothing is drawn.
    const wxPoint left = CalcUnscrolledPosition(box.GetTopLeft());
    // A segment reaches one column each way.
    first = std::max(left.x - area.margin - 1, 0);
    last = std::min(left.x + box.GetWidth() - area.margin + 1, area.points - 1);
}

void PointCanvas::preparePaint(wxDC& dc)
{
    // Shifts the device origin by the scroll offset, so all later drawing can use unscrolled
    // coordinates. It has to come before any drawing.
    DoPrepareDC(dc);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(*wxSMALL_FONT);
}

void PointCanvas::drawPolyline(wxDC& dc)
{
    // DrawLines needs at least two points, so a lone one is drawn as a dot; an empty list draws
    // nothing.
    if (polyline.size() == 1)
        dc.DrawPoint(polyline.front());
    else if (polyline.size() > 1)
        dc.DrawLines(int(polyline.size()), polyline.data());
}

HeightCanvas::HeightCanvas(wxWindow* parent, Trunel& module, ContainedGUI& reporter, const wxSize& size,
                           int units, int points, int top, int height, double minimum, double maximum)
    : PointCanvas(parent, module, reporter, size, units), minimum(minimum), maximum(maximum),
      heights(size_t(points), float(top))
{
    // The plot area has to be filled in before the loop: pointChanged rejects indexes from
    // area.points up and uses top and height for its result. A point without a parameter keeps the
    // initial height, the top.
    area.points = points;
    area.top = top;
    area.height = height;
    for (int index = 0; index < points; ++index)
        pointChanged(index);
}

void HeightCanvas::pointChanged(int index)
{
    if (index < 0 || index >= area.points)
        return;
    if (const Parameter* point = module.getParameter(index))
        heights[size_t(index)] = area.heightOf(point->toNormalized());
}

void HeightCanvas::pointsChanged(const std::set<int32_t>& parameterIds)
{
    int lastPoint = -1;
    // The set is in ascending order, so the point shown at the end is the one with the highest id.
    // Ids outside the plot belong to other parameters and are passed over.
    for (int32_t id : parameterIds)
        if (id >= 0 && id < area.points)
        {
            pointChanged(id);
            lastPoint = id;
        }
    if (lastPoint < 0)
        return;
    showPoint(lastPoint, 63);
    Refresh();
}

void HeightCanvas::drawVisibleCurve(wxDC& dc)
{
    int first = 0;
    int last = -1;
    // The update region is meaningful only during a paint event, so this must be called from the
    // paint handler.
    visibleColumns(GetUpdateRegion().GetBox(), first, last);
    drawCurve(dc, first, last, [this](int index) { return int(heights[size_t(index)]); });
}

void HeightCanvas::hover(int x, int y)
{
    const int index = area.indexAt(x);
    if (index >= 0 && y >= area.top && y <= area.bottom())
        showPoint(index, 63);
}

// The cache takes the pixel height directly and the parameter the value computed from it. The
// index must be within the plot, as it is not checked here.
void HeightCanvas::setPointAt(int index, int y)
{
    heights[size_t(index)] = float(y);
    setPointFloat(module.getParameter(index), float(area.valueAt(y, minimum, maximum)));
}

void HeightCanvas::dragStep(int x, int y)
{
    // A stroke that leaves the plot sets the points up to its edge.
    if (area.indexAt(x) < 0 && lastX >= 0)
        x = area.clampColumn(x);
    const int index = area.indexAt(x);
    if (index < 0)
        return;
    // A pointer above or below the plot still draws, at the maximum or the minimum.
    y = area.clampHeight(y);
    showStatus(
        wxString::Format("%s %d : %f", wxString::FromUTF8(label), index, area.valueAt(y, minimum, maximum)),
        63);
    heights[size_t(index)] = float(y);
    // The skipped points are set before the current one, and the last position moves on only
    // afterwards, because the fill needs the old one. On a stroke's first step without a last
    // position nothing is filled.
    fillSkippedPoints(area, lastX, lastY, x, y,
                      [this](int skipped, int height) { setPointAt(skipped, height); });
    setPointAt(index, y);
    lastX = x;
    lastY = y;
    Refresh();
}

namespace
{

wxString settingsText(const char* literal)
{
    return wxString::FromUTF8(translate(literal));
}

} // namespace

GraphSettingsDialog::GraphSettingsDialog(wxWindow* parent, long style)
    : ModalDialog(parent, wxID_ANY, settingsText("Graph Settings"), wxDefaultPosition, wxDefaultSize, style)
{
}

// Runs from the derived constructor, not this base's, because makeField stores its controls in
// members of the derived dialog that do not exist earlier. Fields are added in index order, each
// after its label, to fill the four grid columns from left to right.
void GraphSettingsDialog::layOut(const std::function<wxWindow*(wxPanel* panel, int index)>& makeField)
{
    auto* panel = makeSkinnedPanel(this);
    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->AddGrowableRow(0);
    outer->AddGrowableCol(0);
    auto* grid = new wxFlexGridSizer(4, 5, 5);
    const char* labels[4] = {"Start Point ", "Value ", "End Point ", "Value "};
    for (int index = 0; index < 4; ++index)
    {
        grid->Add(new StaticText(panel, wxID_ANY, settingsText(labels[index])), 1);
        grid->Add(makeField(panel, index), 0);
    }
    grid->Add(new StaticText(panel, wxID_ANY, settingsText("Function ")), 1);
    wxArrayString shapes;
    for (const char* shape : {"linear", "exponential", "log10"})
        shapes.Add(settingsText(shape));
    function = new Choice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, shapes);
    function->SetSelection(0);
    grid->Add(function, 0);
    outer->Add(grid, 1, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new ZButton(panel, wxID_OK, settingsText("OK"), false), 1, wxALL, 5);
    buttons->Add(new ZButton(panel, wxID_CANCEL, settingsText("Cancel"), false), 1, wxALL, 5);
    outer->Add(buttons, 1, wxALIGN_CENTER | wxALL, 5);
    panel->SetSizer(outer);
    outer->Fit(panel);
    // The size hints come last, once all controls are in the sizer, so the dialog gets a size that
    // fits them and cannot be made smaller.
    outer->SetSizeHints(this);
    Bind(wxEVT_MENU, &GraphSettingsDialog::onOK, this, wxID_OK);
    Bind(wxEVT_MENU, &GraphSettingsDialog::onCancel, this, wxID_CANCEL);
    centreWindow(this);
}

// Does not end the dialog itself: accept() must call EndModal, after it has stored the choices the
// caller will read.
void GraphSettingsDialog::onOK(wxCommandEvent&)
{
    accept();
}

void GraphSettingsDialog::onCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

} // namespace zentor
