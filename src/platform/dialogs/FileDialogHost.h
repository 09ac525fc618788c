#pragma once
// The file and folder dialogs that code below the GUI opens for a plug-in.
// The GUI installs its implementation at start-up; without one, no file or
// folder is chosen. GUI thread; the dialogs are modal.

#include <string>
#include <vector>

namespace zentor::platform
{

class FileDialogHost
{
public:
    enum class FileDialog
    {
        Open,
        Save,
        OpenSeveral
    };
    struct FileRequest
    {
        FileDialog dialog = FileDialog::Open;
        // The dialog's message.
        std::string title;
        // An existing folder to start in, or empty.
        std::string folder;
        // "name|pattern" pairs joined by '|', as "Bank (*.fxb)|*.fxb".
        std::string filter;
        // The file name the dialog proposes, or empty.
        std::string fileName;
        // A save asks before it replaces an existing file.
        bool overwritePrompt = false;
        // When set, receives the index of the filter chosen when the dialog
        // ended with OK (0 for the first pair).
        int* chosenFilter = nullptr;
    };

    virtual ~FileDialogHost() = default;
    // True and the chosen paths (one unless OpenSeveral) unless cancelled.
    virtual bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) = 0;
    // A folder dialog that can make new folders; true unless cancelled.
    virtual bool chooseFolder(const std::string& title, std::string* folder) = 0;
};

// Not owned; null removes it.
void setFileDialogHost(FileDialogHost* host);
FileDialogHost* fileDialogHost();

} // namespace zentor::platform
