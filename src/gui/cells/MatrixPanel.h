#pragma once
// The panel of the square crosspoint matrices: a grid of 20-pixel cells,
// the input labels across the top and the output labels down the left
// (numbers, or the user's names cut to 2 characters), and for the audio
// matrices the "Use fade windows" check box under it. A crosspoint toggles
// when the press that the canvas captured is released over it; a
// double-click on a label renames that port (a double-click on a cell
// toggles it once, through its first click); a tip that follows the pointer
// names the cell under it. Crosspoints changed elsewhere show on the next
// refresh, names on the module's "MATRIXGUI_IONames_Refresh". GUI thread
// only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <memory>
#include <vector>

class CheckBox;

namespace zentor
{

class CrosspointPorts;
class Trunel;
class MatrixTip;

class MatrixGUI2;

class MatrixCanvas2 : public wxScrolledWindow
{
public:
    MatrixCanvas2(MatrixGUI2& panel, Trunel& module, CrosspointPorts& ports);
    ~MatrixCanvas2() override;

    // Labels again from the module's names, then a repaint.
    void refreshIONames();
    // True and "<input label> / <output label>" for a point (client
    // coordinates) on a crosspoint cell.
    bool getCellTip(const wxPoint& point, wxString& text) const;
    // The crosspoint copy; `input` and `output` 0-based.
    void setCell(int input, int output, int value);
    int getCell(int input, int output) const { return cells[size_t(input) * size_t(size) + size_t(output)]; }
    const std::vector<wxString>& getInputLabels() const { return inputLabels; }
    const std::vector<wxString>& getOutputLabels() const { return outputLabels; }
    // Replaces the tip window (tests record what it is told).
    void setTip(std::unique_ptr<MatrixTip> replacement);

private:
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onDoubleClick(wxMouseEvent& event);
    void onEnter(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void showTip();
    wxPoint unscrolled(const wxPoint& point) const;
    wxString labelFor(int index, bool isInput) const;

    MatrixGUI2& panel;
    Trunel& module;
    CrosspointPorts& ports;
    const int size;
    std::vector<wxString> inputLabels;
    std::vector<wxString> outputLabels;
    std::vector<int> cells;
    std::unique_ptr<MatrixTip> tip;
    wxString tipText;
    bool tipShown = false;
    long lastPressTime = -1;
    int lastPressCell = -1;
};

class MatrixGUI2 : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    MatrixGUI2(Trunel& module, CrosspointPorts& ports, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    Parameter* getControlParameter(int controlId) override;

    MatrixCanvas2* getCanvas() const { return canvas; }
    // Null for the MIDI matrices.
    CheckBox* getFadeBox() const { return fadeBox; }

private:
    void onCheckBox(wxCommandEvent& event);

    Trunel& module;
    MatrixCanvas2* canvas = nullptr;
    int size = 0;
    int crosspoints = 0;
    CheckBox* fadeBox = nullptr;
    int fadeBoxId = -1;
};

} // namespace zentor
