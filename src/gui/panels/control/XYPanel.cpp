/*
 * Keeps a cross in pad pixels and converts between these and parameters 0 and 1; parameter 2
 * chooses whether rows count from the top or the bottom edge. Mouse events go through OnMouseEvent
 * to moveCross, which sets the pixels, derives the values from them, writes and reports both
 * parameters through the parent panel and asks for a repaint. In the other direction
 * XYGUI::refreshParameters turns parameter values into pixels. The vertical conversions both
 * depend on the origin flag, so it has to be set before a Y value is placed.
 */
#include "gui/panels/control/XYPanel.h"

#include "gui/framework/TrunelGUI.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/CheckBox.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zentor
{

namespace
{

constexpr int kPadSize = 250;
// One pixel's share of the range, 1 / 250. It has to change together with kPadSize, or values read
// from the cross no longer match those used to place it.
constexpr float kPixel = 0.004f;
// The half length of the cross's arms, and how near a press picks it up.
constexpr int kArm = 5;

// A missing parameter reads as 0, so callers need no null test of their own.
float floatOf(const Parameter* parameter)
{
    float value = 0.0f;
    if (parameter)
        parameter->getValue(value);
    return value;
}

bool xyFlagOf(const Parameter* parameter)
{
    bool value = false;
    if (parameter)
        parameter->getValue(value);
    return value;
}

} // namespace

// The parent is kept as an XYGUI because reportParameterChange is called on it for each move.
XYCanvas::XYCanvas(XYGUI* parent, Trunel& module)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(260, 260), 0), module(module), parentPanel(parent),
      xParameter(module.getParameter(0)), yParameter(module.getParameter(1))
{
    applySkinBackground(this);
    Bind(wxEVT_PAINT, &XYCanvas::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &XYCanvas::OnMouseEvent, this);
    Bind(wxEVT_LEFT_UP, &XYCanvas::OnMouseEvent, this);
    Bind(wxEVT_MOTION, &XYCanvas::OnMouseEvent, this);
    // A capture taken away (another window grabs the pointer) ends the drag.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging = false; });
    // The flag comes first because setYValue reads it to choose the edge the row counts from.
    originAtBottom = xyFlagOf(module.getParameter(2));
    setXValue(floatOf(xParameter));
    setYValue(floatOf(yParameter));
}

// wxWidgets does not allow a window to be destroyed while it still holds the mouse capture.
XYCanvas::~XYCanvas()
{
    if (HasCapture())
        ReleaseMouse();
}

// Truncates to a whole pixel: 0.25 gives 62.5 and so column 62, which xOfCross reads back as
// 0.248. Nothing is clamped here, unlike in moveCross.
void XYCanvas::setXValue(float x)
{
    crossX = int(x * float(kPadSize));
}

// With the origin at the bottom, 0.25 gives row 62 and so crossY 250 - 62 = 188; yOfCross undoes
// the same flip.
void XYCanvas::setYValue(float y)
{
    const int row = int(y * float(kPadSize));
    crossY = originAtBottom ? kPadSize - row : row;
}

float XYCanvas::xOfCross() const
{
    return float(crossX) * kPixel;
}

float XYCanvas::yOfCross() const
{
    return float(originAtBottom ? kPadSize - crossY : crossY) * kPixel;
}

// Does nothing without a status frame, which is the case when the panel's window is not a wxFrame.
void XYCanvas::showReadout(float x, float y)
{
    if (!statusFrame)
        return;
    char readout[32];
    std::snprintf(readout, sizeof readout, " X: %.3f Y: %.3f", double(x), double(y));
    statusFrame->SetStatusText(wxString::FromUTF8(readout), 0);
}

void XYCanvas::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    dc.SetPen(*wxBLACK_PEN);
    dc.Clear();
    // The border of the area the cross moves in, and the cross centred on
    // its point.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The cross can stand on 0 to 250 inclusive, which is 251 pixels, hence the extra one.
    dc.DrawRectangle(0, 0, kPadSize + 1, kPadSize + 1);
    // DrawLine leaves out its end point, so the + 1 keeps the arms equal: a cross at 100 covers 95
    // to 105.
    dc.DrawLine(crossX - kArm, crossY, crossX + kArm + 1, crossY);
    dc.DrawLine(crossX, crossY - kArm, crossX, crossY + kArm + 1);
    // After the paint: the status bar's own update would draw inside this
    // one, which GTK does not allow.
    CallAfter([this] { showReadout(xOfCross(), yOfCross()); });
}

// Tests a square, not the drawn lines: for a cross at 100, 100 a press at 105, 95 still hits.
bool XYCanvas::onCross(int mx, int my) const
{
    return std::abs(mx - crossX) <= kArm && std::abs(my - crossY) <= kArm;
}

// Clamping comes before the values are derived, so a pointer dragged outside the pad gives 0 or 1
// at that edge. Both parameters are written and reported even if the pointer moved along one axis
// only.
void XYCanvas::moveCross(int mx, int my)
{
    crossX = std::clamp(mx, 0, kPadSize);
    crossY = std::clamp(my, 0, kPadSize);
    const float x = xOfCross();
    const float y = yOfCross();
    if (xParameter)
    {
        xParameter->setValue(x);
        parentPanel->reportParameterChange(&module, xParameter);
    }
    if (yParameter)
    {
        yParameter->setValue(y);
        parentPanel->reportParameterChange(&module, yParameter);
    }
    showReadout(x, y);
    Refresh();
}

void XYCanvas::OnMouseEvent(wxMouseEvent& event)
{
    const int mx = event.GetX();
    const int my = event.GetY();
    if (event.LeftDown())
    {
        // Capturing keeps the motion and release events coming when the pointer leaves the pad;
        // the test avoids capturing twice.
        if (!HasCapture())
            CaptureMouse();
        // A press within the cross changes no value yet. The first motion then centres the cross
        // on the pointer, so the few pixels between press and centre are not kept as an offset.
        const bool picked = onCross(mx, my);
        dragging = true;
        if (!picked)
            moveCross(mx, my);
        return;
    }
    if (event.LeftUp())
    {
        // The capture may already have been lost by now, and releasing one that is not held is an
        // error in wxWidgets.
        if (HasCapture())
            ReleaseMouse();
        dragging = false;
    }
    if (HasCapture() && event.Dragging())
    {
        if (onCross(mx, my))
            dragging = true;
        if (dragging)
            moveCross(mx, my);
    }
}

// The cast yields null when the window is not a frame; the pad then works without a readout.
XYGUI::XYGUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxSize(300, 300), wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), frame(dynamic_cast<wxFrame*>(window))
{
    applySkinBackground(this);
    PanelIds ids(window);
    originId = ids.next();
    auto* grid = new wxFlexGridSizer(1, 5, 5);
    canvas = new XYCanvas(this, module);
    canvas->setStatusFrame(frame);
    grid->Add(canvas, 0);
    const Parameter* bottom = module.getParameter(2);
    // If parameter 2 is missing, the box gets an empty label and stays unticked, and onCommand
    // ignores its clicks.
    origin = new CheckBox(this, originId, wxString::FromUTF8(bottom ? bottom->getName() : std::string()));
    origin->SetValue(xyFlagOf(bottom));
    grid->Add(origin, 0, wxALIGN_CENTER | wxLEFT, 5);
    origin->Bind(wxEVT_CHECKBOX, &XYGUI::onCommand, this);
    SetSizer(grid);
    grid->SetSizeHints(this);
}

void XYGUI::onCommand(wxCommandEvent& event)
{
    event.Skip();
    if (event.GetId() != originId)
        return;
    Parameter* bottom = module.getParameter(2);
    if (!bottom)
        return;
    const bool on = origin->GetValue();
    // The parameter is set before the report, so whoever is told of the change can already read
    // the new state.
    bottom->setValue(on);
    reportParameterChange(&module, bottom);
    canvas->setOriginAtBottom(on);
}

void XYGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    const Parameter* x = module.getParameter(0);
    const Parameter* y = module.getParameter(1);
    bool moved = false;
    for (int32_t id : parameterIds)
    {
        if (id == 0)
        {
            canvas->setXValue(floatOf(x));
            moved = true;
        }
        else if (id == 1)
        {
            canvas->setYValue(floatOf(y));
            moved = true;
        }
        else if (id == 2)
        {
            const bool on = xyFlagOf(module.getParameter(2));
            canvas->setOriginAtBottom(on);
            origin->SetValue(on);
        }
    }
    // Redraws once after the loop, even when both coordinates changed together.
    if (moved)
    {
        canvas->Refresh();
        canvas->showReadout(floatOf(x), floatOf(y));
    }
}

} // namespace zentor
