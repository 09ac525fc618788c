/*
 * Shows three parameters of a module as a check box, a text field and a button, and writes the
 * user's changes back. The constructor creates the controls and fills them from the parameters'
 * current values. After that, refreshParameters carries values from the module to the controls,
 * and the two event handlers carry them the other way and report each change. Parameters are
 * looked up on each use and may be null, in which case the control stays but has nothing to act
 * on.
 */
#include "gui/panels/MIDIMonitorPanel.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/sizer.h>

namespace zentor
{

namespace
{

// Ids passed to getParameter and looked for in the set given to refreshParameters.
constexpr int32_t kFreeze = 0;
constexpr int32_t kActivity = 1;
constexpr int32_t kClear = 2;

wxString monitorNameOf(const Parameter* parameter)
{
    return parameter ? wxString::FromUTF8(parameter->getName()) : wxString();
}

} // namespace

MIDIMonitorGUI::MIDIMonitorGUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY), module(module),
      activityStyle(*wxBLACK, wxNullColour,
                    wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL))
{
    PanelIds ids(window);
    const int freezeId = ids.next();
    const int activityId = ids.next();
    const int clearId = ids.next();
    applySkinBackground(this);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // Column and row numbers start at 0, so the extra space goes to the second column and the
    // second row, which holds the text field.
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(1);

    const Parameter* frozen = module.getParameter(kFreeze);
    grid->Add(new StaticText(this, wxID_ANY, monitorNameOf(frozen)), 1, wxALL | wxALIGN_RIGHT, 5);
    freeze = new CheckBox(this, freezeId, wxEmptyString);
    bool on = false;
    if (frozen)
        frozen->getValue(on);
    freeze->SetValue(on);
    grid->Add(freeze, 1, wxALL, 5);

    const Parameter* lines = module.getParameter(kActivity);
    grid->Add(new StaticText(this, wxID_ANY, monitorNameOf(lines)), 1, wxALL | wxALIGN_RIGHT, 5);
    activity = new TextBox(this, activityId, wxEmptyString, wxDefaultPosition, wxSize(300, 190),
                           wxTE_MULTILINE | wxTE_RICH);
    activity->SetDefaultStyle(activityStyle);
    if (lines && !lines->getTextValue().empty())
        showActivity();
    grid->Add(activity, 1, wxALL | wxEXPAND, 5);

    grid->Add(new StaticText(this, wxID_ANY, monitorNameOf(module.getParameter(kClear))), 1,
              wxALL | wxALIGN_RIGHT, 5);
    clear = new ZButton(this, clearId, wxString::FromUTF8(translate("Send command")), false);
    grid->Add(clear, 1, wxALL, 5);

    SetSizer(grid);
    grid->SetSizeHints(this);

    freeze->Bind(wxEVT_CHECKBOX, &MIDIMonitorGUI::onFreeze, this);
    // The button's action is taken as a menu event, not as wxEVT_BUTTON.
    clear->Bind(wxEVT_MENU, &MIDIMonitorGUI::onClear, this);
}

void MIDIMonitorGUI::showActivity()
{
    const Parameter* lines = module.getParameter(kActivity);
    activity->ChangeValue(lines ? wxString::FromUTF8(lines->getTextValue()) : wxString());
    // The style is laid over the whole text again after each replacement, so the fixed-width font
    // does not depend on the default style alone.
    activity->SetStyle(0, activity->GetLastPosition(), activityStyle);
}

void MIDIMonitorGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    if (parameterIds.count(kFreeze))
    {
        bool on = false;
        if (const Parameter* frozen = module.getParameter(kFreeze))
            frozen->getValue(on);
        freeze->SetValue(on);
    }
    if (parameterIds.count(kActivity))
    {
        showActivity();
        // The newest lines in view.
        const long end = activity->GetLastPosition();
        // Has to follow showActivity, because the end position is that of the new text.
        activity->SetInsertionPoint(end);
        activity->ShowPosition(end);
    }
}

void MIDIMonitorGUI::onFreeze(wxCommandEvent& event)
{
    if (Parameter* frozen = module.getParameter(kFreeze))
    {
        // The value is set before the report, so whoever handles the report finds the new state.
        frozen->setValue(freeze->GetValue());
        reportParameterChange(&module, frozen);
    }
    // Skipping lets other handlers see the event too, also when the parameter is null.
    event.Skip();
}

void MIDIMonitorGUI::onClear(wxCommandEvent& event)
{
    if (Parameter* request = module.getParameter(kClear))
    {
        // Each press writes the same 1; nothing here sets it back to 0.
        request->setValue(1);
        reportParameterChange(&module, request);
    }
    event.Skip();
}

} // namespace zentor
