#pragma once
// A file path held by a text parameter, shown as the file's name above a
// "..." button that opens the file dialog the parameter's "fileOperation"
// ("load" or "save") and "fileType" ("audio", "MIDI", "PVOC") attributes
// name; the folder is remembered per kind of file. GUI thread.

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
    static constexpr int kButtonId = 10000;

    FileSelectorPanel(wxWindow* parent, wxWindowID id, Parameter* parameter, bool skinBackground);

    // Shows the path's file name (the text itself when it is no file name).
    void setFileName(const std::string& path);
    // The button first, then the panel.
    bool Enable(bool enable = true) override;

    StaticText* label() const { return fileLabel; }
    ZButton* button() const { return browseButton; }

private:
    void onBrowse(wxCommandEvent& event);

    ZButton* browseButton = nullptr;
    StaticText* fileLabel = nullptr;
    Parameter* parameter = nullptr;
};

} // namespace zentor
