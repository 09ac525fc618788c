/*
 * Draws rows of on/off cells, turns presses on them into parameter changes and sets two drop-downs
 * below each row. StepCellCanvas does the painting, the mouse handling and the double-click test,
 * and its subclasses add only what their cells look like. A press flips the parameter whose index
 * is the cell's, reports it through the owning panel and asks for a repaint; painting reads the
 * parameters afresh, so the canvases keep no copy of the cell states. The parameters of the two
 * drop-downs follow directly after those of the cells. The sequencer's playing step is not
 * reported but polled in idle.
 */
#include "gui/cells/StepCellPanels.h"

#include "gui/cells/CellPanelIds.h"
#include "gui/cells/CellRules.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "model/editors/EditorPorts.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace zentor
{

namespace
{
// The distance from one cell's left edge to the next. Cells are drawn one pixel larger, so
// neighbours share an outline: cell 0 covers x 5 to 24 and cell 1 covers 24 to 43. The last of 32
// cells ends at 613, inside the bitmap's 640.
constexpr int kCellSize = 19;
constexpr int kBitmapWidth = 640;
constexpr int kBitmapHeight = 40;
// The shift register's taps 0 to 31, then "Length" and "Direction".
constexpr int kTaps = 32;
constexpr int32_t kLength = 32;
constexpr int32_t kDirection = 33;

wxString nameOf(const Parameter* parameter)
{
    return parameter ? wxString::FromUTF8(parameter->getName()) : wxString();
}

// The fallback is what a missing parameter gives; each caller passes the value its control should
// then show.
int integerOf(const Parameter* parameter, int fallback)
{
    int value = fallback;
    if (parameter)
        parameter->getValue(value);
    return value;
}

bool flagOf(const Parameter* parameter)
{
    bool on = false;
    if (parameter)
        parameter->getValue(on);
    return on;
}

// The texts count from 1 while item indexes count from 0, so callers subtract 1 from a parameter's
// value to select its item and add 1 to a selection to store it. Value 16 is item 15.
wxArrayString numbersUpTo(int count)
{
    wxArrayString items;
    for (int k = 1; k <= count; ++k)
        items.Add(wxString::Format("%d", k));
    return items;
}

// Selects the item when it exists, nothing otherwise.
void selectStepItem(Choice* choice, int index)
{
    if (index >= 0 && index < int(choice->GetCount()))
        choice->SetSelection(index);
}

// The labelled drop-down pairs of both panels.
wxFlexGridSizer* addLabelledChoice(wxWindow* panel, wxFlexGridSizer* grid, const Parameter* parameter,
                                   Choice* choice)
{
    grid->Add(new StaticText(panel, wxID_ANY, nameOf(parameter)), 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(choice, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return grid;
}
} // namespace

// --- StepCellCanvas ---

StepCellCanvas::StepCellCanvas(wxWindow* parent, ContainedGUI& owner, Trunel& module, int cells,
                               const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxPoint(0, 0), size, 0), module(module), owner(owner), cells(cells),
      bitmap(kBitmapWidth, kBitmapHeight)
{
    applySkinBackground(this);
    SetMinSize(size);
    Bind(wxEVT_PAINT, &StepCellCanvas::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &StepCellCanvas::onMouse, this);
    Bind(wxEVT_LEFT_UP, &StepCellCanvas::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &StepCellCanvas::onCaptureLost, this);
}

StepCellCanvas::~StepCellCanvas()
{
    // wxWidgets requires a window to give up the mouse capture before it is destroyed, and the
    // panel can close while the button is still down.
    if (HasCapture())
        ReleaseMouse();
}

void StepCellCanvas::drawCell(wxDC& dc, int i, bool on)
{
    const int x = 5 + kCellSize * i;
    dc.DrawRectangle(x, 5, kCellSize + 1, kCellSize + 1);
    if (on)
    {
        dc.DrawLine(x, 5, x + kCellSize, 5 + kCellSize);
        dc.DrawLine(x, 5 + kCellSize, x + kCellSize, 5);
    }
}

void StepCellCanvas::repaint()
{
    // Refresh only requests a paint event, so several calls can end in a single onPaint and the
    // two counters need not agree.
    ++repaints;
    Refresh();
}

void StepCellCanvas::onPaint(wxPaintEvent&)
{
    ++paints;
    // A paint handler has to create a wxPaintDC even if it drew nothing, because that marks the
    // area as painted; on some platforms the event would otherwise keep coming back.
    wxPaintDC window(this);
    // The row is built in the bitmap and copied in one step, so the cleared background never shows
    // on screen between two states.
    wxMemoryDC dc(bitmap);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    drawCells(dc);
    window.Blit(0, 0, kBitmapWidth, kBitmapHeight, &dc, 0, 0);
}

void StepCellCanvas::onMouse(wxMouseEvent& event)
{
    if (event.GetEventType() == wxEVT_LEFT_UP)
    {
        // The press captured the mouse, so this release arrives even when the pointer has left the
        // canvas.
        if (HasCapture())
            ReleaseMouse();
        return;
    }
    if (!HasCapture())
        CaptureMouse();
    // Only the horizontal position is passed on, so the height of the press within the canvas does
    // not matter. A negative result means that no cell was hit.
    const int cell = stepCellAt(event.GetX(), cells);
    if (cell < 0)
        return;
    const long time = event.GetTimestamp();
    // Take presses on one cell at 1000, 1200 and 1400 ms with a double-click time of 500 ms: the
    // first toggles, the second is swallowed and clears the stored time, and the third is then
    // compared with -1 instead of an earlier press, so it counts as a new click. The stored time
    // and cell are updated only for presses that are not swallowed.
    if (isSecondPressOfDoubleClick(time, cell, lastPressTime, lastPressCell,
                                   wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC)))
    {
        // The next press starts a new click.
        lastPressTime = -1;
        return;
    }
    lastPressTime = time;
    lastPressCell = cell;
    Parameter* cellSwitch = module.getParameter(cell);
    if (!cellSwitch)
        return;
    // The parameter is changed before it is reported and repainted, since the paint reads the
    // state back from the module.
    module.setParameterBool(cellSwitch, !flagOf(cellSwitch));
    owner.reportParameterChange(&module, cellSwitch);
    repaint();
}

// wxWidgets expects a window that captures the mouse to handle this event and asserts otherwise.
// The capture is already gone by then and no drag state is kept, so nothing is left to undo.
void StepCellCanvas::onCaptureLost(wxMouseCaptureLostEvent&) {}

// --- LFSRCanvas ---

LFSRCanvas::LFSRCanvas(wxWindow* parent, ContainedGUI& owner, Trunel& module)
    : StepCellCanvas(parent, owner, module, kTaps, wxSize(650, 50))
{
}

void LFSRCanvas::drawCells(wxDC& dc)
{
    // A missing length parameter counts as 32, which shows all taps as in use. With a length of
    // 16, cells 0 to 15 show their switches and 16 to 31 are filled black.
    const int length = integerOf(module.getParameter(kLength), kTaps);
    dc.SetBrush(*wxWHITE_BRUSH);
    for (int i = 0; i < kTaps; ++i)
    {
        if (i < length)
            drawCell(dc, i, flagOf(module.getParameter(i)));
        else
        {
            // The brush can stay black for the rest of the loop, because every later index is
            // beyond the length too.
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.DrawRectangle(5 + kCellSize * i, 5, kCellSize + 1, kCellSize + 1);
        }
    }
}

// --- GateTriggerSeqCanvas ---

GateTriggerSeqCanvas::GateTriggerSeqCanvas(wxWindow* parent, ContainedGUI& owner, Trunel& module, int steps)
    : StepCellCanvas(parent, owner, module, steps, wxSize(20 * steps + 10, 50)), steps(steps)
{
}

void GateTriggerSeqCanvas::setCurrentStep(int step)
{
    highlighted = step;
    repaint();
}

void GateTriggerSeqCanvas::drawCells(wxDC& dc)
{
    const wxPen green(*wxGREEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // Cells that would start beyond the bitmap are left out. The last possible one is cell 33, at
    // 5 + 19 * 33 = 632; cell 34 would start at 651.
    for (int i = 0; i < steps && 5 + kCellSize * i < kBitmapWidth; ++i)
    {
        // The pen is chosen anew for each cell, or the green would carry on into the cells after
        // the playing step. It colours the cross as well as the outline.
        dc.SetPen(i == highlighted ? green : *wxBLACK_PEN);
        drawCell(dc, i, flagOf(module.getParameter(i)));
    }
}

// --- LFSRGUI ---

LFSRGUI::LFSRGUI(Trunel& module, wxWindow* window) : wxPanel(window, wxID_ANY), module(module)
{
    CellPanelIds ids(window);
    const int lengthId = ids.next();
    const int directionId = ids.next();
    applySkinBackground(this);

    auto* outer = new wxFlexGridSizer(1, 5, 5);
    cellCanvas = new LFSRCanvas(this, *this, module);
    outer->Add(cellCanvas, 0, 0, 0);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    const Parameter* lengthParameter = module.getParameter(kLength);
    const Parameter* directionParameter = module.getParameter(kDirection);
    length = new Choice(this, lengthId, wxDefaultPosition, wxDefaultSize, numbersUpTo(kTaps));
    selectStepItem(length, integerOf(lengthParameter, kTaps) - 1);
    // The order is the parameter's own numbering, 0 for "Right" and 1 for "Left", so unlike the
    // length this selection is stored and shown without an offset.
    const wxString directions[] = {"Right", "Left"};
    direction = new Choice(this, directionId, wxDefaultPosition, wxDefaultSize, 2, directions);
    selectStepItem(direction, integerOf(directionParameter, 0));
    addLabelledChoice(this, grid, lengthParameter, length);
    addLabelledChoice(this, grid, directionParameter, direction);
    outer->Add(grid, 0, wxEXPAND | wxALL, 5);
    length->Bind(wxEVT_CHOICE, &LFSRGUI::onChoice, this);
    direction->Bind(wxEVT_CHOICE, &LFSRGUI::onChoice, this);
    SetSizer(outer);
    outer->Fit(this);
}

void LFSRGUI::onChoice(wxCommandEvent& event)
{
    Parameter* parameter = nullptr;
    if (event.GetId() == length->GetId())
    {
        parameter = module.getParameter(kLength);
        if (parameter)
            parameter->setValue(int(length->GetSelection() + 1));
    }
    else if (event.GetId() == direction->GetId())
    {
        parameter = module.getParameter(kDirection);
        if (parameter)
            parameter->setValue(int(direction->GetSelection()));
    }
    else
    {
        event.Skip();
        return;
    }
    if (parameter)
        reportParameterChange(&module, parameter);
    // A new length moves the border between live and black cells. The repaint also follows a
    // change of direction, which leaves the row looking the same.
    cellCanvas->repaint();
}

void LFSRGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    bool repaint = false;
    for (int32_t id : parameterIds)
    {
        if (id == kLength)
            selectStepItem(length, integerOf(module.getParameter(id), kTaps) - 1);
        else if (id == kDirection)
            selectStepItem(direction, integerOf(module.getParameter(id), 0));
        // The taps and the length (ids 0 to 32) affect the drawing, the direction (33) does not.
        // The flag gathers them, so a set such as {3, 7, 32} asks for one repaint, not three.
        if (id >= 0 && id <= kLength)
            repaint = true;
    }
    if (repaint)
        cellCanvas->repaint();
}

// --- GateTriggerSeqGUI ---

GateTriggerSeqGUI::GateTriggerSeqGUI(Trunel& module, StepPosition& position, wxWindow* window)
    : wxPanel(window, wxID_ANY), module(module), position(position), steps(position.stepCount())
{
    CellPanelIds ids(window);
    const int startId = ids.next();
    const int endId = ids.next();
    applySkinBackground(this);

    auto* outer = new wxFlexGridSizer(1, 5, 5);
    cellCanvas = new GateTriggerSeqCanvas(this, *this, module, steps);
    outer->Add(cellCanvas, 0, 0, 0);
    auto* grid = new wxFlexGridSizer(4, 5, 5);
    // The two bounds come right after the step switches: with 16 steps, the start is parameter 16
    // and the end is parameter 17. onChoice and refreshParameters use the same layout.
    const Parameter* startParameter = module.getParameter(steps);
    const Parameter* endParameter = module.getParameter(steps + 1);
    start = new Choice(this, startId, wxDefaultPosition, wxDefaultSize, numbersUpTo(steps));
    // Missing parameters show the full range, from step 1 to the last one.
    selectStepItem(start, integerOf(startParameter, 1) - 1);
    end = new Choice(this, endId, wxDefaultPosition, wxDefaultSize, numbersUpTo(steps));
    selectStepItem(end, integerOf(endParameter, steps) - 1);
    addLabelledChoice(this, grid, startParameter, start);
    addLabelledChoice(this, grid, endParameter, end);
    outer->Add(grid, 0, wxEXPAND | wxALL, 5);
    start->Bind(wxEVT_CHOICE, &GateTriggerSeqGUI::onChoice, this);
    end->Bind(wxEVT_CHOICE, &GateTriggerSeqGUI::onChoice, this);
    SetSizer(outer);
    outer->Fit(this);
}

void GateTriggerSeqGUI::onChoice(wxCommandEvent& event)
{
    Choice* choice = event.GetId() == start->GetId() ? start : event.GetId() == end->GetId() ? end : nullptr;
    if (!choice)
    {
        event.Skip();
        return;
    }
    if (Parameter* parameter = module.getParameter(choice == start ? steps : steps + 1))
    {
        parameter->setValue(int(choice->GetSelection() + 1));
        reportParameterChange(&module, parameter);
    }
    cellCanvas->repaint();
}

void GateTriggerSeqGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    bool repaint = false;
    // Only the step switches change the drawn row; a new start or end just moves its drop-down.
    for (int32_t id : parameterIds)
    {
        if (id >= 0 && id < steps)
            repaint = true;
        else if (id == steps)
            selectStepItem(start, integerOf(module.getParameter(id), 1) - 1);
        else if (id == steps + 1)
            selectStepItem(end, integerOf(module.getParameter(id), steps) - 1);
    }
    if (repaint)
        cellCanvas->repaint();
}

void GateTriggerSeqGUI::idle(double)
{
    const int playing = position.currentStep();
    // Idle calls come repeatedly, so the canvas is repainted only when the step has moved.
    // lastStepShown and the canvas's highlighted step both begin at 0 and have to stay equal; a
    // module resting on step 0 therefore needs no first repaint.
    if (playing != lastStepShown)
    {
        cellCanvas->setCurrentStep(playing);
        lastStepShown = playing;
    }
}

} // namespace zentor
