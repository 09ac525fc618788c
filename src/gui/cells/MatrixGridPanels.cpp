/*
 * Lays out a grid of cells, each bound to a run of consecutive module parameters, and keeps
 * controls and parameters in step both ways. bind() records each pairing in lookup tables; control
 * events use them to find the parameter to set, and refreshParameters uses them to find the
 * control to redraw. The mixer shows one knob a cell, while the sequencer adds a switch, a lamp
 * and two text boxes for its range and handles these itself before falling back on the shared knob
 * code.
 */
#include "gui/cells/MatrixGridPanels.h"

#include "foundation/TextConversions.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/GenericPanelPlan.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/LED2.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZKnob.h"
#include "model/editors/EditorPorts.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/frame.h>
#include <wx/sizer.h>

namespace zentor
{

namespace
{

// Width and height of a knob in pixels.
constexpr int kKnobSize = 30;
// The sequencer's range: parameters 0 and 1.
constexpr int32_t kMinimumId = 0;
constexpr int32_t kMaximumId = 1;

wxString text(const std::string& value)
{
    return wxString::FromUTF8(value);
}

bool boolValue(const Parameter& parameter)
{
    bool on = false;
    parameter.getValue(on);
    return on;
}

} // namespace

// --- The grid ---

MatrixGridPanel::MatrixGridPanel(Trunel& module, CellGrid& grid, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxSize(220, 220), wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), editorWindow(wxDynamicCast(window, wxFrame)), rowCount(std::max(0, grid.gridRows())),
      columnCount(std::max(0, grid.gridColumns())), first(grid.firstCellParameterId()),
      perCell(std::max(1, grid.parametersPerCell())), ids(window)
{
    // The initialisers hold the row and column counts at zero or above, so a grid reporting
    // negative sizes gives no cells, and parametersPerCell at 1 or above, so neighbouring cells
    // never share a base id.
    applySkinBackground(this);
    // Knob events travel up from the child to this panel, so one binding serves all knobs,
    // including those made later.
    Bind(wxEVT_SLIDER, &MatrixGridPanel::onKnob, this);
}

// Cells are numbered row by row. With first = 2, 4 columns and 3 parameters a cell, row 1, column
// 2 starts at 2 + (1 * 4 + 2) * 3 = 20.
int32_t MatrixGridPanel::cellBase(int32_t row, int32_t column) const
{
    return first + (row * columnCount + column) * perCell;
}

// Knobs must be made row by row, one for each cell, because knobAt() finds them by their place in
// the creation order.
ZKnob* MatrixGridPanel::makeKnob(wxWindow* parent, int32_t parameterId)
{
    const Parameter* parameter = module.getParameter(parameterId);
    // Without a parameter the knob is still made, at position 0 and without a tool tip, so the
    // knobs after it keep their index.
    const int position = parameter ? generic::sliderPosition(*parameter, false) : 0;
    auto* knob = new ZKnob(parent, ids.next(), 0, 255, position, false, wxDefaultPosition,
                           wxSize(kKnobSize, kKnobSize));
    knob->setControlListener(this);
    if (parameter)
        knob->SetToolTip(text(parameter->getName()));
    knobs.push_back(knob);
    bind(*knob, parameterId);
    return knob;
}

// Enters the pair in three tables: by window for events, by parameter for refreshes and by id for
// getControlParameter(). A parameter has one control here; binding a second would replace the
// first for refreshes.
void MatrixGridPanel::bind(wxWindow& control, int32_t parameterId)
{
    parameterByControl[&control] = parameterId;
    controlByParameter[parameterId] = &control;
    parameterById[control.GetId()] = parameterId;
}

ZKnob* MatrixGridPanel::knobAt(int32_t row, int32_t column) const
{
    // Row and column are checked separately, since the index alone would not do: column 4 in a
    // grid 4 wide would yield the first cell of the next row.
    if (row < 0 || column < 0 || row >= rowCount || column >= columnCount)
        return nullptr;
    const size_t index = size_t(row * columnCount + column);
    return index < knobs.size() ? knobs[index] : nullptr;
}

Parameter* MatrixGridPanel::getControlParameter(int controlId)
{
    const auto found = parameterById.find(controlId);
    return found == parameterById.end() ? nullptr : module.getParameter(found->second);
}

Parameter* MatrixGridPanel::getParameterOfControl(const wxWindow& control)
{
    const auto found = parameterByControl.find(&control);
    return found == parameterByControl.end() ? nullptr : module.getParameter(found->second);
}

void MatrixGridPanel::onKnob(wxCommandEvent& event)
{
    auto* knob = dynamic_cast<ZKnob*>(event.GetEventObject());
    Parameter* parameter = knob ? getParameterOfControl(*knob) : nullptr;
    if (!parameter)
    {
        event.Skip();
        return;
    }
    // The knob runs from 0 to 255, so the value handed on is a fraction from 0 to 1: position 51
    // gives 0.2.
    setParameterFromControl(&module, parameter, knob->getValue() / 255.0, editorWindow);
}

void MatrixGridPanel::showStatus(Parameter& parameter)
{
    // editorWindow is null when the window is not a wxFrame, and a frame may have no status bar;
    // in both cases the text is dropped.
    if (editorWindow && editorWindow->GetStatusBar())
        editorWindow->SetStatusText(text(generic::statusLine(module, parameter)), 0);
}

// The result tells refreshParameters() whether a control here shows the parameter, and so whether
// it may appear in the status line.
bool MatrixGridPanel::refreshOne(int32_t parameterId, Parameter& parameter)
{
    const auto found = controlByParameter.find(parameterId);
    if (found == controlByParameter.end())
        return false;
    if (auto* knob = dynamic_cast<ZKnob*>(found->second))
    {
        knob->setValue(generic::sliderPosition(parameter, false));
        return true;
    }
    return false;
}

void MatrixGridPanel::refreshParameters(const std::set<int32_t>& parameterIds)
{
    // The set runs in ascending order, so the status line shows the highest id that has a control,
    // written once for the whole batch.
    Parameter* last = nullptr;
    for (int32_t id : parameterIds)
        if (Parameter* parameter = module.getParameter(id); parameter && refreshOne(id, *parameter))
            last = parameter;
    if (last)
        showStatus(*last);
}

// --- The matrix mixer ---

MatrixMixerGUI::MatrixMixerGUI(Trunel& module, CellGrid& grid, wxWindow* window)
    : MatrixGridPanel(module, grid, window)
{
    auto* whole = new wxBoxSizer(wxVERTICAL);
    // The sizer gets at least one column even when the grid has none.
    auto* cells = new wxFlexGridSizer(std::max(1, columns()), 5, 5);
    for (int32_t row = 0; row < rows(); ++row)
        for (int32_t column = 0; column < columns(); ++column)
        {
            auto* cell = new wxBoxSizer(wxVERTICAL);
            cell->Add(makeKnob(this, cellBase(row, column)), 0, wxALIGN_CENTER_HORIZONTAL);
            cells->Add(cell, 1, wxEXPAND | wxALL, 5);
        }
    whole->Add(cells, 0, wxALL, 5);
    SetSizerAndFit(whole);
}

// --- The matrix sequencer ---

MatrixSequencerGUI::MatrixSequencerGUI(Trunel& module, CellGrid& grid, wxWindow* window)
    : MatrixGridPanel(module, grid, window)
{
    auto* whole = new wxBoxSizer(wxVERTICAL);
    auto* cells = new wxFlexGridSizer(std::max(1, columns()), 5, 5);
    for (int32_t row = 0; row < rows(); ++row)
        for (int32_t column = 0; column < columns(); ++column)
        {
            // Three consecutive parameters make up a cell: base is the switch, base + 1 the knob
            // and base + 2 the lamp. With a base of 20 they are 20, 21 and 22.
            const int32_t base = cellBase(row, column);
            auto* cell = new wxBoxSizer(wxVERTICAL);
            auto* top = new wxBoxSizer(wxHORIZONTAL);
            auto* enable = new CheckBox(this, ids.next(), wxEmptyString);
            if (const Parameter* parameter = module.getParameter(base))
            {
                enable->SetValue(boolValue(*parameter));
                enable->SetToolTip(text(parameter->getName()));
            }
            enable->setControlListener(this);
            bind(*enable, base);
            // Added even when the parameter is missing, so that enableBoxAt() can index by row and
            // column; lamps follows the same rule.
            enableBoxes.push_back(enable);
            top->Add(enable, 0, wxALIGN_CENTER | wxALL, 5);
            auto* lamp = new LED2(this, ids.next(), *wxRED, wxSize(12, 12));
            const Parameter* active = module.getParameter(base + 2);
            lamp->setMode(active && boolValue(*active) ? LED2::Lit : LED2::Dark);
            bind(*lamp, base + 2);
            lamps.push_back(lamp);
            top->Add(lamp, 0, wxALL, 5);
            cell->Add(top, 0);
            cell->Add(makeKnob(this, base + 1), 0, wxALIGN_CENTER_HORIZONTAL);
            cells->Add(cell, 1, wxEXPAND | wxALL, 5);
        }
    whole->Add(cells, 0, wxALL, 5);

    auto* range = new wxBoxSizer(wxHORIZONTAL);
    for (const int32_t id : {kMinimumId, kMaximumId})
    {
        const Parameter* parameter = module.getParameter(id);
        range->Add(new StaticText(this, wxID_ANY, parameter ? text(parameter->getName()) : wxString()), 0,
                   wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
        // wxTE_PROCESS_ENTER makes the box send wxEVT_TEXT_ENTER, which onRangeBox() waits for.
        auto* box = new TextBox(this, ids.next(), parameter ? text(parameter->getTextValue()) : wxString(),
                                wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        bind(*box, id);
        (id == kMinimumId ? minimum : maximum) = box;
        range->Add(box, 0, wxLEFT, 5);
    }
    whole->Add(range, 0, wxALL, 5);
    SetSizerAndFit(whole);

    Bind(wxEVT_CHECKBOX, &MatrixSequencerGUI::onCheck, this);
    // Enter and loss of focus both commit the text, so a value typed before clicking elsewhere is
    // taken too.
    Bind(wxEVT_TEXT_ENTER, &MatrixSequencerGUI::onRangeBox, this);
    Bind(wxEVT_TEXTBOX_FOCUS_LOST, &MatrixSequencerGUI::onRangeBox, this);
}

wxWindow* MatrixSequencerGUI::enableBoxAt(int32_t row, int32_t column) const
{
    // A negative row or column can wrap to a huge index here, but the checks below reject it
    // before the vector is read.
    const size_t index = size_t(row * columns() + column);
    return row >= 0 && column >= 0 && row < rows() && column < columns() && index < enableBoxes.size()
               ? enableBoxes[index]
               : nullptr;
}

LED2* MatrixSequencerGUI::lampAt(int32_t row, int32_t column) const
{
    const size_t index = size_t(row * columns() + column);
    return row >= 0 && column >= 0 && row < rows() && column < columns() && index < lamps.size()
               ? lamps[index]
               : nullptr;
}

void MatrixSequencerGUI::onCheck(wxCommandEvent& event)
{
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    Parameter* parameter = box ? getParameterOfControl(*box) : nullptr;
    if (!parameter)
    {
        event.Skip();
        return;
    }
    parameter->setValue(box->GetValue());
    reportParameterChange(&module, parameter);
}

void MatrixSequencerGUI::onRangeBox(wxCommandEvent& event)
{
    auto* box = dynamic_cast<TextBox*>(event.GetEventObject());
    // Other text boxes are passed on. The null test comes first because minimum and maximum are
    // null until they are made.
    if (!box || (box != minimum && box != maximum))
    {
        event.Skip();
        return;
    }
    Parameter* parameter = module.getParameter(box == minimum ? kMinimumId : kMaximumId);
    if (!parameter)
        return;
    double value = 0.0;
    // The limits are tested only once the text has parsed as a number, and both limits are
    // themselves allowed.
    if (ZStringToDouble(box->GetValue().utf8_string(), &value) && value >= parameter->getUserMin() &&
        value <= parameter->getUserMax())
    {
        parameter->setValue(value);
        module.fireParameterUpdate(parameter, true);
        return;
    }
    // Reached for text that is no number or lies out of range: it is not clamped, and the box goes
    // back to the parameter's present value.
    box->ChangeValue(text(parameter->getTextValue()));
}

bool MatrixSequencerGUI::refreshOne(int32_t parameterId, Parameter& parameter)
{
    // The range boxes come first because the shared code updates knobs only. Ids 0 and 1 are taken
    // for the range whatever the grid reports, so the cells' parameters have to start at 2 or
    // later.
    if (parameterId == kMinimumId || parameterId == kMaximumId)
    {
        TextBox* box = parameterId == kMinimumId ? minimum : maximum;
        if (!box)
            return false;
        box->ChangeValue(text(parameter.getTextValue()));
        return true;
    }
    const auto found = controlByParameter.find(parameterId);
    if (found == controlByParameter.end())
        return false;
    // The bound control's type decides how the value is shown; anything that is neither a check
    // box nor a lamp goes to the shared code, which handles the knobs.
    if (auto* box = dynamic_cast<wxCheckBox*>(found->second))
    {
        box->SetValue(boolValue(parameter));
        return true;
    }
    if (auto* lamp = dynamic_cast<LED2*>(found->second))
    {
        lamp->setMode(boolValue(parameter) ? LED2::Lit : LED2::Dark);
        return true;
    }
    return MatrixGridPanel::refreshOne(parameterId, parameter);
}

// Passes the elapsed milliseconds to each lamp, so that timed changes in a lamp follow real time
// and not the number of idle calls.
void MatrixSequencerGUI::idle(double elapsedMs)
{
    for (LED2* lamp : lamps)
        lamp->advance(elapsedMs);
}

} // namespace zentor
