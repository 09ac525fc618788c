#pragma once
// The two dialogs that code below the GUI needs: a modal message box and a
// folder chooser, for a GUI to install (the program keeps its own boxes and
// installs none); without one, messages go to the log and no folder is
// chosen. GUI thread.

#include <string>

namespace zentor::platform
{

class DialogHost
{
public:
    virtual ~DialogHost() = default;
    // Modal box with an OK button, owned by the given window (null: none).
    virtual void showMessage(void* ownerWindow, const std::string& caption, const std::string& text) = 0;
    // File-system folders only; true and the chosen folder unless cancelled.
    virtual bool chooseFolder(const std::string& title, std::string* folder) = 0;
};

// Not owned; null removes it.
void setDialogHost(DialogHost* host);
DialogHost* dialogHost();

} // namespace zentor::platform
