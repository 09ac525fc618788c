#pragma once
// The modal dialogs that the main window's file and transport commands open:
// the file dialog, the question about unsaved changes and the message box.
// The window asks through this interface so that tests answer for the user;
// the default one shows the toolkit's dialogs. GUI thread.

#include <string>

class wxWindow;

namespace zentor
{

class MainWindowDialogs
{
public:
    enum Answer
    {
        Yes,
        No,
        Cancel,
    };

    struct FileRequest
    {
        std::string message;
        // Empty when the dialog starts where the toolkit likes.
        std::string folder;
        std::string defaultName;
        std::string wildcard;
        bool save = false;
    };

    virtual ~MainWindowDialogs() = default;
    // True with the chosen path and its folder when the user confirmed.
    virtual bool chooseFile(wxWindow* parent, const FileRequest& request, std::string& path,
                            std::string& folder) = 0;
    // Yes, No or Cancel with the question icon.
    virtual Answer ask(wxWindow* parent, const std::string& message, const std::string& caption) = 0;
    // The application's message routine (showError): logged unless quiet.
    virtual void showError(const std::string& text, bool quiet) = 0;
};

// The toolkit's file dialog and message box, and the application's error box.
class ToolkitDialogs : public MainWindowDialogs
{
public:
    bool chooseFile(wxWindow* parent, const FileRequest& request, std::string& path,
                    std::string& folder) override;
    Answer ask(wxWindow* parent, const std::string& message, const std::string& caption) override;
    void showError(const std::string& text, bool quiet) override;
};

} // namespace zentor
