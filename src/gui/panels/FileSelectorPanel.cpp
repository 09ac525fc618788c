/*
 * Lets the user pick a path for a text parameter and shows its file name. The button leads to
 * onBrowse, which turns two attributes of the parameter into a dialog request and a settings key,
 * runs the dialog, remembers the folder under that key, and then updates label, parameter and
 * listeners in that order. The constructor and setFileName only show a path and leave the
 * parameter alone.
 */
#include "gui/panels/FileSelectorPanel.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "media/MediaPool.h"
#include "model/Parameter.h"
#include "model/ParameterSource.h"
#include "platform/dialogs/FileDialogHost.h"

#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace zentor
{

namespace
{

// Empty for a path that ends in a separator, which setFileName relies on to fall back to the full
// text.
std::string fileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Changes only the letters A to Z and leaves other bytes, such as those of UTF-8 characters, as
// they are.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// GTK's pattern for every file is "*": "*.*" hides names without a dot.
std::string everyFileFirst(const std::string& filter)
{
    // Only a leading entry that matches in full is rewritten, hence the test for the end or a bar
    // behind it. "All Files|*.*|Wave|*.wav" becomes "All Files|*|Wave|*.wav".
    static const std::string dotted = "All Files|*.*";
    if (filter.compare(0, dotted.size(), dotted) == 0 &&
        (filter.size() == dotted.size() || filter[dotted.size()] == '|'))
        return "All Files|*" + filter.substr(dotted.size());
    return filter;
}

// An audio file saved without one of the formats' extensions gets ".wav"
// (the dialog does not say which filter was chosen).
std::string withAudioExtension(const std::string& path)
{
    std::filesystem::path file(path);
    // Compared in lower case, so "take.WAV" keeps its name, while "take" becomes "take.wav".
    const std::string extension = lowerCase(file.extension().string());
    if (extension == ".wav" || extension == ".aiff" || extension == ".flac" || extension == ".w64")
        return path;
    file.replace_extension(".wav");
    return file.string();
}

} // namespace

FileSelectorPanel::FileSelectorPanel(wxWindow* parent, wxWindowID id, Parameter* parameter,
                                     bool skinBackground)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      parameter(parameter)
{
    if (skinBackground)
        applySkinBackground(this);
    browseButton = new ZButton(this, kButtonId, "...", false);
    browseButton->Bind(wxEVT_MENU, &FileSelectorPanel::onBrowse, this, kButtonId);
    // Stays empty without a parameter, so the label then shows the text for no selection.
    std::string text;
    if (parameter)
        parameter->getValue(text);
    const wxString shown = text.empty() ? wxString::FromUTF8(translate("No Selection               "))
                                        : wxString::FromUTF8(fileNameOf(text));
    fileLabel = new StaticText(this, wxID_ANY, shown);
    auto* sizer = new wxFlexGridSizer(1, 0, 0);
    sizer->AddGrowableCol(0);
    sizer->AddGrowableRow(0);
    sizer->Add(fileLabel, 0, wxEXPAND | wxALL, 5);
    sizer->Add(browseButton, 0, wxALL, 5);
    SetSizer(sizer);
    sizer->Fit(this);
}

void FileSelectorPanel::setFileName(const std::string& path)
{
    const std::string name = fileNameOf(path);
    fileLabel->SetLabel(wxString::FromUTF8(name.empty() ? path : name));
}

bool FileSelectorPanel::Enable(bool enable)
{
    browseButton->Enable(enable);
    return wxPanel::Enable(enable);
}

void FileSelectorPanel::onBrowse(wxCommandEvent&)
{
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    if (!parameter || !dialogs)
        return;
    // These two values stand unless the parameter's attributes overwrite them.
    std::string operation = "save";
    std::string type = "audio";
    parameter->getAttribute("fileOperation", operation);
    parameter->getAttribute("fileType", type);
    platform::FileDialogHost::FileRequest request;
    // Doubles as the sign that operation and type are known. Each recognised pair sets it, and a
    // null key further down ends the method before any dialog opens.
    const char* key = nullptr;
    MediaPool& pool = Singleton<MediaPool>::instance();
    if (operation == "save")
    {
        request.dialog = platform::FileDialogHost::FileDialog::Save;
        request.overwritePrompt = true;
        request.title = translate("Select a file");
        if (type == "audio")
        {
            key = SettingsKeys::Application_audioDir;
            request.filter =
                "Wave (*.wav)|*.wav|AIFF (*.aiff)|*.aiff|FLAC (*.flac)|*.flac|Wave64 (*.w64)|*.w64";
        }
        else if (type == "MIDI")
        {
            key = SettingsKeys::Application_midiDir;
            request.filter = "MIDI (*.mid)|*.mid";
        }
        else if (type == "PVOC")
        {
            key = SettingsKeys::Application_pvocDir;
            request.filter = "pvoc (*.pv)|*.pv";
        }
    }
    else if (operation == "load")
    {
        request.dialog = platform::FileDialogHost::FileDialog::Open;
        if (type == "audio")
        {
            key = SettingsKeys::Application_audioDir;
            pool.getAudioFileFilter(request.filter, true);
            request.title = translate("Open an audio file");
        }
        else if (type == "MIDI")
        {
            key = SettingsKeys::Application_midiDir;
            pool.getMIDIFileFilter(request.filter, true);
            request.title = translate("Open a MIDI file");
        }
        else if (type == "PVOC")
        {
            key = SettingsKeys::Application_pvocDir;
            request.filter = "PVOC (*.pv)|*.pv";
            request.title = translate("Open a PVOC file");
        }
        // Applied to all load filters; one that does not begin with the entry for all files passes
        // through unchanged.
        request.filter = everyFileFirst(request.filter);
    }
    if (!key)
        return;
    std::string folder;
    // With an error code is_directory answers false instead of throwing, so a remembered folder
    // that has been deleted is simply not proposed.
    std::error_code ignored;
    if (Prefs::readString(key, &folder) && std::filesystem::is_directory(folder, ignored))
        request.folder = folder;
    std::vector<std::string> paths;
    // A cancelled dialog ends here, before the settings, the label or the parameter have been
    // touched.
    if (!dialogs->chooseFiles(request, &paths) || paths.empty())
        return;
    std::string path = paths.front();
    // The folder is written under the key of this kind of file, so audio, MIDI and PVOC each
    // remember their own. Loading and saving share it.
    Prefs::writeString(key, std::filesystem::path(path).parent_path().string());
    // Must come before the label and the parameter are set, so that both get the name with its
    // extension.
    if (operation == "save" && type == "audio")
        path = withAudioExtension(path);
    fileLabel->SetLabel(wxString::FromUTF8(fileNameOf(path)));
    parameter->setValue(path);
    // Fired after setValue so that listeners find the new path. A parameter without a source keeps
    // the value and nobody is told.
    if (ParameterSource* owner = parameter->getSource())
        owner->fireParameterUpdate(parameter, true);
}

} // namespace zentor
