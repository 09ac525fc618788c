/*
 * Shows a bank of variables as lines that can be dragged, in a scrolled canvas inside a panel. A
 * user's edit runs from onMouse, directly or through the number dialog, into the canvas model,
 * whose notification reports it through the panel. Changes from outside come in through
 * refreshParameters, which updates the model before repainting. Painting and mouse handling both
 * use unscrolled x positions and the client height, and must keep doing so for a line to appear
 * where it was dragged.
 */
#include "gui/panels/VariablesMultiPanel.h"

#include "foundation/Translation.h"
#include "gui/framework/ParameterDialogs.h"
#include "gui/framework/TrunelGUI.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>

namespace zentor
{

namespace
{

std::string displayTextOf(Trunel& module, int32_t index)
{
    std::string display;
    if (Parameter* parameter = module.getParameter(index))
        module.getDisplayValue(parameter, display);
    return display;
}

std::string numberText(double value)
{
    char text[64];
    // Always six decimals, so 0.5 reads "0.500000"; snprintf cuts a longer text to the buffer.
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

// A column per value and the labels' margin, but no wider than the canvas
// shows at first: it scrolls the rest itself.
wxSize VariablesMultiGUI::firstPanelSize(int32_t count)
{
    return wxSize(std::min(20 * count + 40, VariablesMultiCanvas::kWidestShown + 5), 400);
}

VariablesMultiCanvas::VariablesMultiCanvas(wxWindow* panel, Trunel& module, int32_t count,
                                           ContainedGUI& reporter)
    : wxScrolledWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(500, 300), wxHSCROLL), module(module),
      values(module, count), label(translate("Value"))
{
    applySkinBackground(this);
    // Replaces the model's default notification, so edits are reported through the reporter. It is
    // held by reference and must outlive the canvas.
    values.setChangeNotification([this, &reporter](Parameter& parameter)
                                 { reporter.reportParameterChange(&this->module, &parameter); });
    EnableScrolling(true, false);
    // One scroll unit is 10 pixels. The virtual width is 40 plus a multiple of 20, so the division
    // loses nothing: five values give 140 pixels, 14 units.
    SetScrollbars(10, 0, values.virtualWidth() / 10, 0);
    Bind(wxEVT_PAINT, &VariablesMultiCanvas::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &VariablesMultiCanvas::onMouse, this);
    Bind(wxEVT_LEFT_UP, &VariablesMultiCanvas::onMouse, this);
    // The second press of a double click arrives as this event instead of another left-down, so it
    // needs its own binding.
    Bind(wxEVT_LEFT_DCLICK, &VariablesMultiCanvas::onMouse, this);
    Bind(wxEVT_MOTION, &VariablesMultiCanvas::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &VariablesMultiCanvas::onCaptureLost, this);
}

VariablesMultiCanvas::~VariablesMultiCanvas()
{
    // A window must not be destroyed while it still holds the mouse capture.
    if (HasCapture())
        ReleaseMouse();
}

void VariablesMultiCanvas::showStatus(const std::string& text)
{
    // SetStatusText needs a status bar, so a frame without one is passed over like a missing
    // frame.
    if (statusFrame && statusFrame->GetStatusBar())
        statusFrame->SetStatusText(wxString::FromUTF8(text), 0);
}

wxSize VariablesMultiCanvas::DoGetBestSize() const
{
    // std::clamp requires kWidestShown to be at least 500.
    return wxSize(std::clamp(values.virtualWidth(), 500, kWidestShown), 300);
}

bool VariablesMultiCanvas::updateRange()
{
    if (!values.updateRange())
        return false;
    Refresh();
    return true;
}

void VariablesMultiCanvas::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    draw(dc);
}

void VariablesMultiCanvas::draw(wxDC& dc)
{
    // Shifts the origin by the scroll position, so everything below draws in unscrolled
    // coordinates, axis labels included.
    DoPrepareDC(dc);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(*wxNORMAL_FONT);
    const int32_t height = GetClientSize().GetHeight();
    for (const auto& axis : values.axisLabels(height, dc.GetCharHeight()))
        dc.DrawText(wxString::FromUTF8(axis.text), 0, axis.y);
    for (int32_t i = 0; i < values.valueCount(); ++i)
    {
        const int32_t y = values.lineY(i, height);
        const int32_t x =
            VariablesMultiCanvasModel::kColumnStart + VariablesMultiCanvasModel::kColumnWidth * i;
        dc.DrawLine(x, y, x + VariablesMultiCanvasModel::kColumnWidth, y);
    }
}

void VariablesMultiCanvas::onMouse(wxMouseEvent& event)
{
    // Event positions are relative to the visible part; the model's columns count from the start
    // of the scrolled width.
    const wxPoint at = CalcUnscrolledPosition(event.GetPosition());
    const int32_t index = values.columnAt(at.x);
    if (event.LeftDClick())
    {
        // The double click's press holds the capture; the dialog takes the
        // pointer from here.
        if (HasCapture())
            ReleaseMouse();
        if (index >= 0)
            askForValue(index);
        return;
    }
    // The capture keeps motion events coming when the pointer leaves the canvas during a drag.
    if (event.LeftDown() && !HasCapture())
        CaptureMouse();
    else if (event.LeftUp() && HasCapture())
        ReleaseMouse();
    // Moving means no button is down, so hovering only shows the value. A drag edits only while
    // the canvas holds the capture, and the column is looked up again for each event, so one sweep
    // can set several values.
    if (event.Moving() && index >= 0)
        showStatus(label + " " + std::to_string(index) + " : " + displayTextOf(module, index));
    else if (event.Dragging() && HasCapture() && index >= 0)
    {
        const double height = GetClientSize().GetHeight();
        values.drag(at.x, at.y, height);
        showStatus(label + " " + std::to_string(index) + " : " + numberText(values.shownValue(index)));
        Refresh();
    }
    // Lets the toolkit's own handling of the event go on as well.
    event.Skip();
}

// Bound although empty, because the toolkit asserts when a window that captured the mouse leaves
// this event unhandled. Nothing needs undoing: without the capture, onMouse stops editing.
void VariablesMultiCanvas::onCaptureLost(wxMouseCaptureLostEvent&) {}

void VariablesMultiCanvas::askForValue(int32_t index)
{
    Parameter* parameter = module.getParameter(index);
    if (!parameter)
        return;
    double current = 0.0;
    parameter->getValue(current);
    double entered = current;
    // Repaints only when the dialog was confirmed and the model took the number; an unchanged or
    // out-of-range entry leaves the picture alone.
    if (parameterDialogRunner().enterNumber(parameter->getName(), translate("Change value"), current,
                                            entered) &&
        values.enter(index, entered))
        Refresh();
}

VariablesMultiGUI::VariablesMultiGUI(Trunel& module, wxWindow* window, int32_t count)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, firstPanelSize(count), wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), count(count), label(translate("Value "))
{
    applySkinBackground(this);
    drawing = new VariablesMultiCanvas(this, module, count, *this);
    // In a window that is no wxFrame the cast gives null and showStatus does nothing.
    drawing->setStatusFrame(dynamic_cast<wxFrame*>(window));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(drawing, 1, wxEXPAND | wxLEFT, 5);
    SetSizer(column);
}

Parameter* VariablesMultiGUI::getControlParameter(int)
{
    // The values are drawn lines without control ids, so no id leads to a parameter.
    return nullptr;
}

void VariablesMultiGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    // The set is ordered, so this ends as the highest id of the bank that changed, and the status
    // text names that one. Ids outside the bank are skipped.
    int32_t last = -1;
    for (int32_t id : parameterIds)
        if (id >= 0 && id < count)
        {
            drawing->model().refreshValue(id);
            last = id;
        }
    if (last < 0)
        return;
    // updateRange repaints by itself when the range moved; otherwise the new values still need a
    // repaint.
    if (!drawing->updateRange())
        drawing->Refresh();
    drawing->showStatus(label + std::to_string(last) + " : " + displayTextOf(module, last));
}

} // namespace zentor
