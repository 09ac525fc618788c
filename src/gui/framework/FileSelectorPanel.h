#pragma once
// A text parameter that holds a file's path, shown as the file's name above
// a "..." button. The button opens a save or open dialog for audio, MIDI or
// phase-vocoder files, as the parameter's "fileOperation" ("save", "load")
// and "fileType" ("audio", "MIDI", "PVOC") attributes say (a save of audio
// without them); the chosen path is set on the parameter and its update
// fired. The folder of each kind of file is remembered. GUI thread only.

#include <wx/panel.h>

#include <string>

class StaticText;

namespace zentor
{

class Parameter;
class ZButton;

class FileSelectorPanel : public wxPanel
{
public:
    static constexpr int kBrowseButtonId = 10000;

    // The parameter is not owned and outlives the panel.
    FileSelectorPanel(wxWindow* parent, wxWindowID id, Parameter* parameter, bool skinBackground);

    // Shows the file name of the path, or the text itself when it names no
    // file (nothing for an empty path).
    void setFileName(const std::string& path);
    // The "..." button follows the panel.
    bool Enable(bool enable = true) override;

    ZButton* browseButton() const { return button; }
    StaticText* fileLabel() const { return label; }

private:
    void onBrowse(wxCommandEvent& event);

    ZButton* button = nullptr;
    StaticText* label = nullptr;
    Parameter* parameter = nullptr;
};

} // namespace zentor
