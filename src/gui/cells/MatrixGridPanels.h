#pragma once
// The editors of the modules whose state is a grid of cells (CellGrid):
// MatrixMixerGUI, a knob per cell (the cell's gain), and
// MatrixSequencerGUI, per cell a check box ("Enable"), a lamp ("Active Pos")
// and a knob ("Value"), with the two range boxes under the grid. A knob's
// 0 to 255 stands for its parameter's normalised value. Every control is
// bound to its parameter by the control itself; what changes elsewhere
// comes back through refreshParameters, and the editor window's status
// line shows the parameter last set or refreshed. GUI thread only.

#include "gui/cells/CellPanelIds.h"
#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class LED2;
class TextBox;
class wxFrame;

namespace zentor
{

class CellGrid;
class Trunel;
class ZKnob;

class MatrixGridPanel : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    Parameter* getControlParameter(int controlId) override;
    Parameter* getParameterOfControl(const wxWindow& control) override;

    // The knob of the cell, null outside the grid.
    ZKnob* knobAt(int32_t row, int32_t column) const;
    int32_t rows() const { return rowCount; }
    int32_t columns() const { return columnCount; }

protected:
    MatrixGridPanel(Trunel& module, CellGrid& grid, wxWindow* window);

    // The first parameter id of the cell.
    int32_t cellBase(int32_t row, int32_t column) const;
    // A knob for the parameter, added to the maps.
    ZKnob* makeKnob(wxWindow* parent, int32_t parameterId);
    void bind(wxWindow& control, int32_t parameterId);
    // Brings one control up to date; false when the panel has none for the id.
    virtual bool refreshOne(int32_t parameterId, Parameter& parameter);
    void showStatus(Parameter& parameter);

    Trunel& module;
    wxFrame* editorWindow = nullptr;
    std::vector<ZKnob*> knobs;
    std::unordered_map<const wxWindow*, int32_t> parameterByControl;
    std::map<int32_t, wxWindow*> controlByParameter;
    std::map<int, int32_t> parameterById;

private:
    void onKnob(wxCommandEvent& event);

    int32_t rowCount;
    int32_t columnCount;
    int32_t first;
    int32_t perCell;

protected:
    CellPanelIds ids;
};

class MatrixMixerGUI : public MatrixGridPanel
{
public:
    MatrixMixerGUI(Trunel& module, CellGrid& grid, wxWindow* window);
};

class MatrixSequencerGUI : public MatrixGridPanel
{
public:
    MatrixSequencerGUI(Trunel& module, CellGrid& grid, wxWindow* window);

    void idle(double elapsedMs) override;

    wxWindow* enableBoxAt(int32_t row, int32_t column) const;
    LED2* lampAt(int32_t row, int32_t column) const;
    // The boxes of parameters 0 and 1 (the value range).
    TextBox* rangeBox(int which) const { return which == 0 ? minimum : maximum; }

protected:
    bool refreshOne(int32_t parameterId, Parameter& parameter) override;

private:
    void onCheck(wxCommandEvent& event);
    void onRangeBox(wxCommandEvent& event);

    std::vector<wxWindow*> enableBoxes;
    std::vector<LED2*> lamps;
    TextBox* minimum = nullptr;
    TextBox* maximum = nullptr;
};

} // namespace zentor
