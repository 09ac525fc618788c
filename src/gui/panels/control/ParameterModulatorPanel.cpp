/*
 * Edits the user range of the module's parameter 0 through two text fields. onEntry runs on Enter
 * and on loss of focus and tells commit() which bound was meant; commit() hands the number to the
 * parameter or restores the real bound. shownMinimum and shownMaximum hold the bound last taken or
 * displayed, so that refreshParameters rewrites a field only for a different bound.
 */
#include "gui/panels/control/ParameterModulatorPanel.h"

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/sizer.h>

namespace zentor
{

namespace
{

wxString boundText(double bound)
{
    return wxString::FromUTF8(doubleToString(bound));
}

} // namespace

ParameterModulatorGUI::ParameterModulatorGUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY), module(module), modulation(module.getParameter(0))
{
    PanelIds ids(window);
    minimumId = ids.next();
    maximumId = ids.next();
    applySkinBackground(this);
    // Without the parameter both fields show 0 and the handlers return early.
    if (modulation)
    {
        shownMinimum = modulation->getUserMin();
        shownMaximum = modulation->getUserMax();
    }

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    minimum = new TextBox(this, minimumId, boundText(shownMinimum), wxDefaultPosition, wxDefaultSize,
                          wxTE_PROCESS_ENTER);
    maximum = new TextBox(this, maximumId, boundText(shownMaximum), wxDefaultPosition, wxDefaultSize,
                          wxTE_PROCESS_ENTER);
    grid->Add(new StaticText(this, wxID_ANY, wxString::FromUTF8(translate("Min"))), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP, 5);
    grid->Add(minimum, 1, wxEXPAND | wxTOP | wxRIGHT, 5);
    grid->Add(new StaticText(this, wxID_ANY, wxString::FromUTF8(translate("Max"))), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT | wxBOTTOM, 5);
    grid->Add(maximum, 1, wxEXPAND | wxRIGHT | wxBOTTOM, 5);
    row->Add(grid, 1, wxEXPAND | wxLEFT, 5);
    SetSizer(row);
    row->Fit(this);
    row->SetSizeHints(this);
    for (TextBox* field : {minimum, maximum})
    {
        field->Bind(wxEVT_TEXT_ENTER, &ParameterModulatorGUI::onEntry, this);
        field->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &ParameterModulatorGUI::onEntry, this);
    }
}

// wxWidgets destroys the child fields in the base class destructor, when this class's members are
// already gone. A focus loss sent at that moment would run onEntry on them, so the handlers are
// detached first.
ParameterModulatorGUI::~ParameterModulatorGUI()
{
    for (TextBox* field : {minimum, maximum})
    {
        field->Unbind(wxEVT_TEXT_ENTER, &ParameterModulatorGUI::onEntry, this);
        field->Unbind(wxEVT_TEXTBOX_FOCUS_LOST, &ParameterModulatorGUI::onEntry, this);
    }
}

void ParameterModulatorGUI::onEntry(wxCommandEvent& event)
{
    event.Skip();
    if (!modulation)
        return;
    if (event.GetId() == minimumId)
        commit(true);
    else if (event.GetId() == maximumId)
        commit(false);
}

// Needs modulation to be set, which onEntry checks.
void ParameterModulatorGUI::commit(bool isMinimum)
{
    TextBox* field = isMinimum ? minimum : maximum;
    double entered = 0.0;
    bool taken = ZStringToDouble(field->GetValue().utf8_string(), &entered);
    // The comparison is strict and comes before the setter: with a range of 0 to 1, a minimum of 1
    // never reaches setUserMin, while 0.5 does and can still be refused there.
    if (taken && isMinimum)
        taken = entered < modulation->getUserMax() && modulation->setUserMin(entered);
    else if (taken)
        taken = entered > modulation->getUserMin() && modulation->setUserMax(entered);
    // The module takes the new range with the next values it makes; the
    // field keeps the text as typed.
    if (taken)
    {
        (isMinimum ? shownMinimum : shownMaximum) = entered;
        return;
    }
    // Refused, by this panel or by the parameter's absolute range: the real
    // bound again.
    const double bound = isMinimum ? modulation->getUserMin() : modulation->getUserMax();
    (isMinimum ? shownMinimum : shownMaximum) = bound;
    field->ChangeValue(boundText(bound));
}

void ParameterModulatorGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    if (!modulation || !parameterIds.count(0))
        return;
    // Both sides are unrounded doubles, so exact comparison fits. If the parameter stored
    // something other than the number typed, that shows up as a difference here and the field gets
    // the stored bound.
    if (modulation->getUserMin() != shownMinimum)
    {
        shownMinimum = modulation->getUserMin();
        minimum->ChangeValue(boundText(shownMinimum));
    }
    if (modulation->getUserMax() != shownMaximum)
    {
        shownMaximum = modulation->getUserMax();
        maximum->ChangeValue(boundText(shownMaximum));
    }
}

} // namespace zentor
