#pragma once
// The panel of both MIDI monitor modules: "Freeze" as a check box, the
// "MIDI Activity" lines in a multi-line field shown scrolled to their end
// after each refresh, and "Clear Buffer" as a "Send command" button that
// sets it to 1. The field is filled without a text event. GUI thread only.

#include "gui/framework/ContainedGUI.h"

#include <wx/panel.h>
#include <wx/textctrl.h>

class CheckBox;
class TextBox;

namespace zentor
{

class Trunel;
class ZButton;

class MIDIMonitorGUI : public wxPanel, public ContainedGUI
{
public:
    MIDIMonitorGUI(Trunel& module, wxWindow* window);

    void refreshParameters(const std::set<int32_t>& parameterIds) override;

    CheckBox* freezeBox() const { return freeze; }
    TextBox* activityField() const { return activity; }
    ZButton* clearButton() const { return clear; }

private:
    void onFreeze(wxCommandEvent& event);
    void onClear(wxCommandEvent& event);
    // The field holds the activity text with the default style over all of it.
    void showActivity();

    Trunel& module;
    CheckBox* freeze = nullptr;
    TextBox* activity = nullptr;
    ZButton* clear = nullptr;
    wxTextAttr activityStyle;
};

} // namespace zentor
