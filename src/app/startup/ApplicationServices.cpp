/*
 * Shows the program's messages, keeps window geometry in the settings and answers the dialog
 * requests of code below the GUI. Geometry goes through one key per frame and suffix, so saving
 * and restoring agree as long as the frame's name or title is the same both times. Restoring and
 * the tool window check both fit a rectangle into the work area of the display its top left corner
 * is on.
 */
#include "app/startup/ApplicationServices.h"

#include "app/mainwindow/MessageDialog.h"
#include "app/mainwindow/WindowPlacement.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "gui/framework/HostGUITimer.h"
#include "gui/framework/TrunelGUI.h"
#include "platform/paths/XdgPaths.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace zentor
{

namespace
{

// The usable area of the display that holds the point, else of the first.
ScreenRect workAreaAt(const wxPoint& point)
{
    int index = wxDisplay::GetFromPoint(point);
    if (index == wxNOT_FOUND)
        index = 0;
    // With no display at all even index 0 is invalid, so an empty rectangle is the answer.
    if (wxDisplay::GetCount() == 0)
        return {};
    const wxRect area = wxDisplay(unsigned(index)).GetClientArea();
    return {area.x, area.y, area.width, area.height};
}

// A frame given a name of its own (the main window, whose title follows the
// patch) is stored under it; the others under their title.
std::string key(wxTopLevelWindow* frame, const char* suffix)
{
    // The two toolkit names are the defaults of frames and dialogs and so tell no window apart. A
    // frame named "main" stores its left edge under "main.x"; one with a default name and the
    // title "Mixer" uses "Mixer.x".
    const wxString name = frame->GetName();
    if (!name.empty() && name != wxFrameNameStr && name != wxDialogNameStr)
        return name.utf8_string() + suffix;
    return frame->GetTitle().utf8_string() + suffix;
}

bool chooseFolderFrom(wxWindow* owner, const std::string& title, long style, std::string* folder)
{
    wxDirDialog dialog(owner, wxString::FromUTF8(title), wxEmptyString, style);
    // With a null folder the dialog is still shown, but the answer is false. The folder is written
    // only after OK.
    if (dialog.ShowModal() != wxID_OK || !folder)
        return false;
    *folder = dialog.GetPath().utf8_string();
    return true;
}

} // namespace

void showError(const std::string& text, bool quiet, int autoCloseMs)
{
    if (!quiet)
        logError(text);
    auto* box =
        new trunel::MessageDialog(nullptr, kMessageCaption, text,
                                  quiet ? trunel::MessageDialog::Information : trunel::MessageDialog::Error);
    // The timer's idle calls drive the automatic close. The box must leave the listener list
    // before Destroy, or the timer would keep a pointer to a deleted window.
    HostGUITimer::instance().addGuiIdleListener(box);
    box->setAutoClose(true, autoCloseMs);
    box->showModal();
    HostGUITimer::instance().removeGuiIdleListener(box);
    box->Destroy();
}

void saveFrameGeometry(wxTopLevelWindow* frame)
{
    // The geometry of a minimised frame is not what the user wants back, so the values stored
    // earlier stay.
    if (!frame || frame->IsIconized())
        return;
    int x = 0, y = 0, width = 0, height = 0;
    frame->GetPosition(&x, &y);
    frame->GetSize(&width, &height);
    // Only the position is given up here; the size is still worth storing.
    if (!isPointOnDisplay(x, y))
        x = y = -1;
    Prefs::writeInt(key(frame, ".x"), x);
    Prefs::writeInt(key(frame, ".y"), y);
    Prefs::writeInt(key(frame, ".w"), width);
    Prefs::writeInt(key(frame, ".h"), height);
}

void restoreFrameGeometry(wxTopLevelWindow* frame)
{
    if (!frame)
        return;
    // -1 stands for unknown: a width or height that is still negative after reading leaves the
    // frame's size alone.
    int x = -1, y = -1, width = -1, height = -1;
    Prefs::readInt(key(frame, ".x"), &x);
    Prefs::readInt(key(frame, ".y"), &y);
    Prefs::readInt(key(frame, ".w"), &width);
    Prefs::readInt(key(frame, ".h"), &height);
    if (!isPointOnDisplay(x, y))
        x = y = -1;
    // A stored size larger than any screen is the largest the toolkit takes well.
    constexpr int kLargestSide = 16384;
    width = std::min(width, kLargestSide);
    height = std::min(height, kLargestSide);
    if (width >= 0 && height >= 0)
    {
        // With a stored size but no usable position, the frame's present position chooses the
        // display to fit into, and the centring below then places it.
        wxPoint position = frame->GetPosition();
        if (x != -1 && y != -1)
            position = wxPoint(x, y);
        // Wholly on the screen it starts on, whatever size was stored.
        const ScreenRect placed = placeInside({position.x, position.y, width, height}, workAreaAt(position));
        frame->SetSize(placed.x, placed.y, placed.width, placed.height,
                       wxSIZE_AUTO_WIDTH | wxSIZE_AUTO_HEIGHT);
    }
    if (x == -1 && y == -1)
        centreWindow(frame);
}

void keepToolWindowsBelowMenuBar(wxTopLevelWindow* main)
{
    if (!main || !main->IsShown() || main->IsIconized())
        return;
    const wxRect frame = main->GetScreenRect();
    // The client area starts below the menu bar and the tool bar.
    const int clearTop = main->ClientToScreen(wxPoint(0, 0)).y;
    for (wxWindow* window : wxTopLevelWindows)
    {
        // The toolkit's list holds plain windows, so the cast picks out those that can be
        // minimised and moved as frames.
        auto* tool = dynamic_cast<wxTopLevelWindow*>(window);
        // A window not shown yet has no place on the screen to move from.
        if (!tool || tool == main || !tool->IsShown() || tool->IsBeingDeleted() || tool->IsIconized())
            continue;
        const wxRect now = tool->GetScreenRect();
        // GetRight is the last column inside the frame, so 1 is added for the edge just past it: a
        // main window at x 100 and 800 wide gives 899 and passes 900.
        const ScreenRect placed =
            placeInside({now.x, now.y, now.width, now.height}, workAreaAt(now.GetTopLeft()), frame.GetLeft(),
                        frame.GetRight() + 1, clearTop);
        // A window already in place is not touched, which spares it needless move and size events.
        if (placed.x != now.x || placed.y != now.y || placed.width != now.width ||
            placed.height != now.height)
            tool->SetSize(placed.x, placed.y, placed.width, placed.height);
    }
}

void ApplicationDialogHost::showMessage(void* ownerWindow, const std::string& caption,
                                        const std::string& text)
{
    trunel::MessageDialog box(static_cast<wxWindow*>(ownerWindow), caption, text,
                              trunel::MessageDialog::Information);
    box.showModal();
}

bool ApplicationDialogHost::chooseFolder(const std::string& title, std::string* folder)
{
    return chooseFolderFrom(nullptr, title, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, folder);
}

bool ApplicationFileDialogHost::chooseFiles(const FileRequest& request, std::vector<std::string>* paths)
{
    // Saving replaces the opening style altogether, since a file to be saved need not exist;
    // opening several files only adds to it.
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (request.dialog == FileDialog::Save)
        style = wxFD_SAVE | (request.overwritePrompt ? wxFD_OVERWRITE_PROMPT : 0);
    else if (request.dialog == FileDialog::OpenSeveral)
        style |= wxFD_MULTIPLE;
    // Without a folder the toolkit starts in the working folder, which is
    // the program's own when started from its build.
    const std::string folder =
        wxDirExists(wxString::FromUTF8(request.folder)) ? request.folder : platform::userFolder("DOCUMENTS");
    wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString::FromUTF8(request.title),
                        wxString::FromUTF8(folder), wxString::FromUTF8(request.fileName),
                        wxString::FromUTF8(request.filter), style);
    if (dialog.ShowModal() != wxID_OK || !paths)
        return false;
    // The index counts from 0 in the order of the request's filter string.
    if (request.chosenFilter)
        *request.chosenFilter = dialog.GetFilterIndex();
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    // Cleared only now, so a cancelled dialog leaves the caller's list as it was.
    paths->clear();
    for (const wxString& path : chosen)
        paths->push_back(path.utf8_string());
    return !paths->empty();
}

bool ApplicationFileDialogHost::chooseFolder(const std::string& title, std::string* folder)
{
    // Without the must-exist style, so the user may also name or make a new folder, unlike in the
    // other host's folder dialog.
    return chooseFolderFrom(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, title, wxDD_DEFAULT_STYLE, folder);
}

} // namespace zentor
