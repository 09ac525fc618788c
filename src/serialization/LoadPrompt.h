#pragma once
// What a load or save asks of the user: message boxes, yes/no questions, a file
// to choose, a progress dialog. The core only calls this interface; the GUI
// installs its implementation at start-up, and tests install a scripted one.
// Without one the core runs headless: questions are answered "no", no file is
// chosen, nothing is shown. GUI thread only; the calls are modal.

#include <string>

namespace zentor
{

class LoadPrompt
{
public:
    virtual ~LoadPrompt() = default;

    // A modal message box titled with the product name, as an error or as information.
    virtual void showMessage(const std::string& text, bool error) = 0;
    // A modal question with the given title; true for "yes".
    virtual bool askYesNo(const std::string& text, const std::string& title) = 0;
    // A dialog to pick an existing file: title, start folder, proposed name,
    // wildcard ("*.wav"). True with the chosen path, false when cancelled.
    virtual bool chooseFile(const std::string& title, const std::string& folder, const std::string& fileName,
                            const std::string& wildcard, std::string& path) = 0;
    // A progress dialog from 0 to maximum. updateProgress returns false when
    // the user asked to stop.
    virtual void beginProgress(const std::string& title, const std::string& message, int maximum) = 0;
    virtual bool updateProgress(int value, const std::string& message) = 0;
    virtual void endProgress() = 0;
};

// Installs the prompt (not owned); null puts the headless one back.
void setLoadPrompt(LoadPrompt* prompt);
LoadPrompt& getLoadPrompt();

// The application's error box: unless quiet, the text is first written as an
// error line and shown as an error; quiet shows it as information, unlogged.
void showError(const std::string& text, bool quiet = false);

} // namespace zentor
