#include "canvas/menus/WxCanvasDialogs.h"

#include "canvas/CanvasServices.h"
#include "foundation/Translation.h"
#include "gui/dialogs/CCChoiceDialogs.h"
#include "gui/dialogs/LearnDialog.h"
#include "gui/dialogs/PolyphonyConfigDialog.h"
#include "gui/dialogs/VirtualParametersDialog.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/module/Trunel.h"
#include "platform/paths/XdgPaths.h"

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace zentor::canvas
{

int WxCanvasDialogs::runPolyphony(Trunel& module, PolyphonySettings& settings)
{
    PolyphonyConfigDialog dialog(parent, module);
    const int result = dialog.ShowModal();
    if (result == DialogResult::ok)
    {
        settings.voices = dialog.getVoiceCount();
        settings.noteProtection = dialog.getNoteProtection();
        settings.stealingPriority = dialog.getStealingPriority();
        settings.retrigger = dialog.getRetrigger();
    }
    return result == DialogResult::ok || result == DialogResult::unpolyphonize ? result
                                                                               : DialogResult::cancel;
}

void WxCanvasDialogs::runVirtualParameters(TrunelGroup& group)
{
    VirtualParametersDialog dialog(parent, group);
    dialog.ShowModal();
}

int WxCanvasDialogs::runControllerChoice(const std::vector<std::string>& names, int& chosen)
{
    wxArrayString choices;
    for (const std::string& name : names)
        choices.Add(wxString::FromUTF8(name));
    SingleCCChoiceDialog dialog(parent, choices);
    if (dialog.ShowModal() != wxID_OK || dialog.getSelection() < 0)
        return DialogResult::cancel;
    chosen = dialog.getSelection();
    return DialogResult::ok;
}

void WxCanvasDialogs::runLearn(Parameter& parameter, MIDIParamsSource& source)
{
    LearnDialog dialog(parent, parameter, source,
                       [](const std::string& text) { showApplicationInformation(text); });
    dialog.ShowModal();
}

bool WxCanvasDialogs::chooseColour(const ByteColour& start, ByteColour& chosen)
{
    wxColourData data;
    data.SetColour(wxColour(start.red, start.green, start.blue));
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const wxColour colour = dialog.GetColourData().GetColour();
    chosen = {colour.Red(), colour.Green(), colour.Blue()};
    return true;
}

bool WxCanvasDialogs::askYesNo(const std::string& title, const std::string& question)
{
    return wxMessageBox(wxString::FromUTF8(question), wxString::FromUTF8(title), wxYES_NO | wxICON_QUESTION,
                        parent) == wxYES;
}

bool WxCanvasDialogs::chooseGroupFile(const std::string& defaultName, std::string& path)
{
    // Saved groups live in the per-user groups folder, where the palette finds them.
    const std::string groups = platform::trunelUserDataFolder() + "/groups";
    const wxString folder = wxDirExists(wxString::FromUTF8(groups)) ? wxString::FromUTF8(groups) : wxString();
    wxFileDialog dialog(parent, wxString::FromUTF8(translate("Save group")), folder,
                        wxString::FromUTF8(defaultName), "Group files (*.tgrp)|*.tgrp",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath().utf8_string();
    return true;
}

} // namespace zentor::canvas
