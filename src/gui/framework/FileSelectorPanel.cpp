/*
 * Shows a path parameter as a file name and lets the user replace it through a file dialog.
 * onBrowse turns the parameter's attributes into a dialog request and a preference key, opens the
 * dialog in the remembered folder, stores the new folder, and passes the chosen path to the
 * parameter's source or, without one, to the parameter itself. Saved audio paths first get the
 * extension of the chosen filter. The label is set here directly and through setFileName.
 */
#include "gui/framework/FileSelectorPanel.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/MediaFileChooser.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterSource.h"
#include "platform/dialogs/FileDialogHost.h"
#include "platform/paths/XdgPaths.h"

#include <wx/filename.h>
#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <vector>

namespace zentor
{

namespace
{

std::string fileNameOf(const std::string& path)
{
    return wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string();
}

// ASCII only: the program's locale may lower letters otherwise.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

// The extension of the format of the filter chosen in the audio save dialog
// ("wav", "aiff", "flac", "w64"), in place of the path's own when that
// differs in more than case or is missing.
std::string withAudioExtension(const std::string& path, int filterIndex)
{
    // The order must match the filters of the audio save dialog in onBrowse, because the filter's
    // index picks the extension.
    static const char* const extensions[] = {"wav", "aiff", "flac", "w64"};
    if (filterIndex < 0 || filterIndex >= int(std::size(extensions)))
        return path;
    std::filesystem::path chosen(path);
    const std::string own = chosen.extension().string();
    // A size above 1 rules out a missing extension and a lone dot. With filter 0 "take.WAV" stays
    // as it is and "take" becomes "take.wav"; with filter 2 "take.mp3" becomes "take.flac".
    if (own.size() > 1 && lowerCase(own.substr(1)) == extensions[filterIndex])
        return path;
    chosen.replace_extension(extensions[filterIndex]);
    return chosen.string();
}

} // namespace

FileSelectorPanel::FileSelectorPanel(wxWindow* parent, wxWindowID id, Parameter* parameter,
                                     bool skinBackground)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      parameter(parameter)
{
    if (skinBackground)
        applySkinBackground(this);
    button = new ZButton(this, kBrowseButtonId, "...", false);
    // The button's command rises to the panel.
    Bind(wxEVT_MENU, &FileSelectorPanel::onBrowse, this, kBrowseButtonId);

    const std::string path = parameter ? parameter->getTextValue() : std::string();
    // The trailing spaces are part of the text given to translate, so trimming them would ask for
    // a different text.
    const wxString text = path.empty() ? wxString::FromUTF8(translate("No Selection               "))
                                       : wxString::FromUTF8(fileNameOf(path));
    label = new StaticText(this, wxID_ANY, text);

    // One column: the label takes the first row, which grows with the panel, and the button sits
    // below it at its own size.
    auto* sizer = new wxFlexGridSizer(1, 0, 0);
    sizer->AddGrowableCol(0);
    sizer->AddGrowableRow(0);
    sizer->Add(label, 0, wxEXPAND | wxALL, 5);
    sizer->Add(button, 0, wxALL, 5);
    SetSizer(sizer);
    sizer->Fit(this);
}

void FileSelectorPanel::setFileName(const std::string& path)
{
    const wxFileName name(wxString::FromUTF8(path));
    // "/music/take.wav" shows as "take.wav", while "/music/" has no name part and is shown whole.
    label->SetLabel(name.IsOk() && !name.GetFullName().empty() ? name.GetFullName()
                                                               : wxString::FromUTF8(path));
}

bool FileSelectorPanel::Enable(bool enable)
{
    // The button is switched explicitly along with the panel; the result reports the panel's
    // change alone.
    button->Enable(enable);
    return wxPanel::Enable(enable);
}

void FileSelectorPanel::onBrowse(wxCommandEvent&)
{
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    if (!parameter || !dialogs)
        return;
    // These defaults stand when the parameter lacks the attribute, which makes a bare parameter a
    // save of audio.
    std::string operation = "save";
    std::string type = "audio";
    if (parameter->hasAttribute("fileOperation"))
        parameter->getAttribute("fileOperation", operation);
    if (parameter->hasAttribute("fileType"))
        parameter->getAttribute("fileType", type);

    platform::FileDialogHost::FileRequest request;
    // The key also marks a known pair of operation and type. Any other pair leaves it null, and
    // the function returns before a dialog opens.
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
        request.filter = withEveryFileFirst(request.filter);
    }
    if (!key)
        return;

    std::string folder;
    std::error_code ignored;
    // The remembered folder is used only if it still exists as a directory; otherwise the user's
    // music folder is the start, for MIDI and PVOC files too. The error code overload returns
    // false where the other one would throw.
    request.folder = Prefs::readString(key, &folder) && std::filesystem::is_directory(folder, ignored)
                         ? folder
                         : platform::userFolder("MUSIC");
    int filterIndex = 0;
    // The request holds a pointer to this local, so it has to live until chooseFiles returns.
    // Index 0 stands for the first filter if the dialog reports none.
    request.chosenFilter = &filterIndex;
    std::vector<std::string> paths;
    if (!dialogs->chooseFiles(request, &paths) || paths.empty())
        return;

    std::string path = paths.front();
    // The folder is remembered only after a choice; a cancelled dialog has already returned and
    // leaves the preference alone.
    Prefs::writeString(key, std::filesystem::path(path).parent_path().string());
    // Only saved audio is adjusted, as the filter index has a matching extension for that dialog
    // alone. This comes before the label and the parameter are set, so both get the final path.
    if (request.dialog == platform::FileDialogHost::FileDialog::Save && type == "audio")
        path = withAudioExtension(path, filterIndex);
    label->SetLabel(wxString::FromUTF8(fileNameOf(path)));
    ParameterSource* owner = parameter->getSource();
    if (owner)
    {
        // The text is set before the update is fired, so that listeners find the new path.
        owner->setParameterText(parameter, path);
        owner->fireParameterUpdate(parameter, true);
    }
    else
    {
        // Without a source there is nothing to fire the update through, so the value is set on the
        // parameter directly.
        parameter->setValue(path);
    }
}

} // namespace zentor
