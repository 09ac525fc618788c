#pragma once
// The services every window reaches through the application: the message
// routine, the frame geometry kept in the settings, and the dialogs that code
// below the GUI asks for (platform::DialogHost, platform::FileDialogHost).
// GUI thread only.

#include "platform/dialogs/DialogHost.h"
#include "platform/dialogs/FileDialogHost.h"

#include <string>

class wxTopLevelWindow;

namespace zentor
{

inline constexpr char kMessageCaption[] = "Zentor Trunel";
inline constexpr int kErrorAutoCloseMs = 5000;

// Unless quiet, writes text as an error line first. Then shows it in a
// message box (error icon, or the information icon when quiet) that closes
// by itself autoCloseMs after it appeared while the GUI timer runs; before
// the timer runs it waits for the user.
void showError(const std::string& text, bool quiet, int autoCloseMs = kErrorAutoCloseMs);

// Stores the frame's position and size under its title (title + ".x", ".y",
// ".w", ".h"); a minimised frame stores nothing, a position off the displays
// or on a task bar is stored as -1, -1.
void saveFrameGeometry(wxTopLevelWindow* frame);
// Applies what is stored under the frame's title: the size when known, the
// position when it is on a display; without a usable position the frame is
// centred.
void restoreFrameGeometry(wxTopLevelWindow* frame);
// Moves every other top-level window that covers the main window's menu bar
// or tool bar below them (and onto its screen). Once the main window shows.
void keepToolWindowsBelowMenuBar(wxTopLevelWindow* main);

// The message box and a folder dialog for the code below the GUI.
class ApplicationDialogHost : public platform::DialogHost
{
public:
    void showMessage(void* ownerWindow, const std::string& caption, const std::string& text) override;
    bool chooseFolder(const std::string& title, std::string* folder) override;
};

// The file and folder dialogs of plug-ins, owned by the application's top
// window.
class ApplicationFileDialogHost : public platform::FileDialogHost
{
public:
    bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) override;
    bool chooseFolder(const std::string& title, std::string* folder) override;
};

} // namespace zentor
