#pragma once
// "VariablesMultiGUI", the panel of a bank of variables: one scrolled canvas
// that draws every value as a short horizontal line in its own 20-pixel
// column (VariablesMultiCanvasModel holds the arithmetic). A drag with the
// left button sets the value under the pointer, a double click asks for a
// number; the editor window's status line shows the value under the pointer
// and the one set. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"
#include "gui/panels/VariablesMultiCanvasModel.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <string>

class wxDC;
class wxFrame;

namespace zentor
{

class Trunel;

class VariablesMultiCanvas : public wxScrolledWindow
{
public:
    // A child of the panel, scrolled horizontally over the bank's columns;
    // changes are reported through the panel.
    VariablesMultiCanvas(wxWindow* panel, Trunel& module, int32_t count, ContainedGUI& reporter);
    // Gives the mouse back when it holds it.
    ~VariablesMultiCanvas() override;

    // The editor window whose status field 0 the canvas writes.
    void setStatusFrame(wxFrame* frame) { statusFrame = frame; }
    void showStatus(const std::string& text);
    VariablesMultiCanvasModel& model() { return values; }
    // The shown range again; redrawn when it changed. True when it changed.
    bool updateRange();
    // The paint's drawing into any device context.
    void draw(wxDC& dc);

    static constexpr int kWidestShown = 1200;

protected:
    // Every column when they fit in kWidestShown pixels, never less than
    // the first size: the canvas scrolls beyond.
    wxSize DoGetBestSize() const override;

private:
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void askForValue(int32_t index);

    Trunel& module;
    VariablesMultiCanvasModel values;
    wxFrame* statusFrame = nullptr;
    const std::string label;
};

class VariablesMultiGUI : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    // A child of the window (the module's editor window) for the bank's
    // `count` values, parameters 0 to count - 1.
    VariablesMultiGUI(Trunel& module, wxWindow* window, int32_t count);

    // The shown values of the changed ids, the range again and the last
    // one's text in the status line.
    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    // The panel has no control bound to a parameter.
    Parameter* getControlParameter(int controlId) override;

    VariablesMultiCanvas* canvas() const { return drawing; }

private:
    static wxSize firstPanelSize(int32_t count);

    Trunel& module;
    const int32_t count;
    const std::string label;
    VariablesMultiCanvas* drawing = nullptr;
};

} // namespace zentor
