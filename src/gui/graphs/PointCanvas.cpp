#include "gui/graphs/PointCanvas.h"

#include "foundation/Translation.h"
#include "gui/framework/ContainedGUI.h"
#include "gui/framework/TrunelGUI.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dc.h>
#include <wx/frame.h>
#include <wx/settings.h>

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
    if (event.Moving())
        hover(at.x, at.y);
    else if (event.Dragging() && HasCapture())
    {
        dragStep(at.x, at.y);
        return;
    }
    if (event.LeftUp())
        lastX = lastY = -1;
    event.Skip();
}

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
    const wxPoint left = CalcUnscrolledPosition(box.GetTopLeft());
    // A segment reaches one column each way.
    first = std::max(left.x - area.margin - 1, 0);
    last = std::min(left.x + box.GetWidth() - area.margin + 1, area.points - 1);
}

void PointCanvas::preparePaint(wxDC& dc)
{
    DoPrepareDC(dc);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(*wxSMALL_FONT);
}

void PointCanvas::drawPolyline(wxDC& dc)
{
    if (polyline.size() == 1)
        dc.DrawPoint(polyline.front());
    else if (polyline.size() > 1)
        dc.DrawLines(int(polyline.size()), polyline.data());
}

} // namespace zentor
