/*
 * Answers the interface's questions with wxWidgets dialogs, converting UTF-8 std::string to
 * wxString on the way in and back on the way out; the methods keep no state.
 */
#include "app/mainwindow/MainWindowDialogs.h"

#include "app/startup/ApplicationServices.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace zentor
{

bool ToolkitDialogs::chooseFile(wxWindow* parent, const FileRequest& request, std::string& path,
                                std::string& folder)
{
    const long style = request.save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : wxFD_OPEN;
    wxFileDialog dialog(parent, wxString::FromUTF8(request.message), wxString::FromUTF8(request.folder),
                        wxString::FromUTF8(request.defaultName), wxString::FromUTF8(request.wildcard), style);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Written only after OK, so a cancelled dialog leaves the caller's path and folder untouched.
    path = dialog.GetPath().utf8_string();
    folder = dialog.GetDirectory().utf8_string();
    return true;
}

MainWindowDialogs::Answer ToolkitDialogs::ask(wxWindow* parent, const std::string& message,
                                              const std::string& caption)
{
    switch (wxMessageBox(wxString::FromUTF8(message), wxString::FromUTF8(caption),
                         wxYES_NO | wxCANCEL | wxICON_QUESTION, parent))
    {
    case wxYES:
        return Yes;
    case wxNO:
        return No;
    // A result other than Yes or No counts as Cancel, the answer on which askSaveChanges() stops.
    default:
        return Cancel;
    }
}

void ToolkitDialogs::showError(const std::string& text, bool quiet)
{
    // Qualified because the unqualified name would find this member and recurse.
    zentor::showError(text, quiet);
}

} // namespace zentor
