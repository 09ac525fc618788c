#pragma once
// The editors of modules whose state is a row of on/off cells: the shift
// register (LFSRGUI: 32 taps, "Length" and "Direction") and the gate/trigger
// sequencer (GateTriggerSeqGUI: N steps, "Start Point" and "End Point", the
// playing step outlined in green). Each panel is a cell canvas above two
// labelled drop-downs; a press on a cell toggles its switch (the second
// press of a double-click is part of the first click and toggles nothing),
// the drop-downs set the two integers, and changes made elsewhere show on
// the next refresh. GUI thread only.

#include "gui/framework/ContainedGUI.h"

#include <wx/bitmap.h>
#include <wx/panel.h>

class Choice;

namespace zentor
{

class StepPosition;
class Parameter;
class Trunel;

// The row of 19-pixel cells, drawn through a 640 x 40 bitmap.
class StepCellCanvas : public wxPanel
{
public:
    StepCellCanvas(wxWindow* parent, ContainedGUI& owner, Trunel& module, int cells, const wxSize& size);
    ~StepCellCanvas() override;

    // Marks the whole row for painting again.
    void repaint();
    // The paints done and the repaints asked for so far.
    int paintCount() const { return paints; }
    int repaintCount() const { return repaints; }

protected:
    // Draws the cells into the bitmap's context (pen black, cleared white).
    virtual void drawCells(wxDC& dc) = 0;
    // Cell i drawn outlined, crossed when on, in the current pen.
    static void drawCell(wxDC& dc, int i, bool on);

    Trunel& module;

private:
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);

    ContainedGUI& owner;
    const int cells;
    wxBitmap bitmap;
    int paints = 0;
    int repaints = 0;
    long lastPressTime = -1;
    int lastPressCell = -1;
};

class LFSRCanvas : public StepCellCanvas
{
public:
    LFSRCanvas(wxWindow* parent, ContainedGUI& owner, Trunel& module);

protected:
    void drawCells(wxDC& dc) override;
};

class GateTriggerSeqCanvas : public StepCellCanvas
{
public:
    GateTriggerSeqCanvas(wxWindow* parent, ContainedGUI& owner, Trunel& module, int steps);

    // Outlines the step in green and repaints.
    void setCurrentStep(int step);
    int getCurrentStep() const { return highlighted; }

protected:
    void drawCells(wxDC& dc) override;

private:
    const int steps;
    int highlighted = 0;
};

class LFSRGUI : public wxPanel, public ContainedGUI
{
public:
    LFSRGUI(Trunel& module, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;

    LFSRCanvas* canvas() const { return cellCanvas; }
    Choice* lengthChoice() const { return length; }
    Choice* directionChoice() const { return direction; }

private:
    void onChoice(wxCommandEvent& event);

    Trunel& module;
    LFSRCanvas* cellCanvas = nullptr;
    Choice* length = nullptr;
    Choice* direction = nullptr;
};

class GateTriggerSeqGUI : public wxPanel, public ContainedGUI
{
public:
    GateTriggerSeqGUI(Trunel& module, StepPosition& position, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    // Follows the module's playing step.
    void idle(double elapsedMs) override;

    GateTriggerSeqCanvas* canvas() const { return cellCanvas; }
    Choice* startChoice() const { return start; }
    Choice* endChoice() const { return end; }

private:
    void onChoice(wxCommandEvent& event);

    Trunel& module;
    StepPosition& position;
    const int steps;
    int lastStepShown = 0;
    GateTriggerSeqCanvas* cellCanvas = nullptr;
    Choice* start = nullptr;
    Choice* end = nullptr;
};

} // namespace zentor
