/*
 * Asks the user for media files and loads them into the pool one after another. The kind selects
 * three things together: the settings key of the remembered folder, the dialog title and the file
 * filter. The chosen paths then go to the pool in dialog order, and failures are passed to a
 * callback as translated text. chooseMediaFilesFor is the same path with a callback that writes to
 * a window's status bar.
 */
#include "gui/framework/MediaFileChooser.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "media/MediaPool.h"
#include "platform/dialogs/FileDialogHost.h"
#include "platform/paths/XdgPaths.h"

#include <wx/frame.h>

#include <filesystem>
#include <vector>

namespace zentor
{

std::string withEveryFileFirst(const std::string& filter)
{
    // The character after the prefix must be the end or a separator, so that a longer pattern list
    // is left alone. "All Files|*.*|Wave|*.wav" becomes "All Files|*|Wave|*.wav", while "All
    // Files|*.*;*.wav" comes back unchanged.
    static const std::string dotted = "All Files|*.*";
    if (filter.compare(0, dotted.size(), dotted) == 0 &&
        (filter.size() == dotted.size() || filter[dotted.size()] == '|'))
        return "All Files|*" + filter.substr(dotted.size());
    return filter;
}

void chooseMediaFiles(int kind, const std::function<void(const std::string& text)>& showError)
{
    // The range test relies on the kinds being consecutive, 0 to 3. It also means that the default
    // branch below is reached by MediaKind::Any alone.
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    if (!dialogs || kind < MediaKind::Audio || kind > MediaKind::Any)
        return;
    MediaPool& pool = Singleton<MediaPool>::instance();
    const char* key = SettingsKeys::Application_mediaDir;
    const char* title = "Choose media file(s)";
    std::string filter;
    switch (kind)
    {
    case MediaKind::Audio:
        key = SettingsKeys::Application_audioDir;
        title = "Open an audio file";
        pool.getAudioFileFilter(filter, true);
        break;
    case MediaKind::MIDI:
        key = SettingsKeys::Application_midiDir;
        title = "Open a MIDI file";
        pool.getMIDIFileFilter(filter, true);
        break;
    case MediaKind::PVOC:
        key = SettingsKeys::Application_pvocDir;
        title = "Open a PVOC file";
        pool.getPVOCFileFilter(filter, true);
        break;
    default:
    {
        std::string audio;
        std::string midi;
        std::string pvoc;
        pool.getAudioFileFilter(audio, true);
        pool.getMIDIFileFilter(midi, false);
        pool.getPVOCFileFilter(pvoc, false);
        filter = audio;
        // An empty filter is skipped so that no stray separator gets in: "A|*.a", an empty second
        // and "P|*.p" join to "A|*.a|P|*.p".
        for (const std::string* more : {&midi, &pvoc})
            if (!more->empty())
                filter += "|" + *more;
        break;
    }
    }

    platform::FileDialogHost::FileRequest request;
    request.dialog = platform::FileDialogHost::FileDialog::OpenSeveral;
    request.title = translate(title);
    std::string folder;
    // Taking the error code keeps is_directory from throwing; a remembered folder that is gone or
    // unreadable just counts as not a directory.
    std::error_code ignored;
    // Until one is chosen, the user's music folder, never the program's.
    request.folder = Prefs::readString(key, &folder) && std::filesystem::is_directory(folder, ignored)
                         ? folder
                         : platform::userFolder("MUSIC");
    request.filter = withEveryFileFirst(filter);
    std::vector<std::string> paths;
    if (!dialogs->chooseFiles(request, &paths) || paths.empty())
        return;
    // Stored before any load, so that a failing file does not lose it.
    Prefs::writeString(key, std::filesystem::path(paths.front()).parent_path().string());
    for (const std::string& path : paths)
    {
        // Stays null for every other result of load, and then nothing is reported for that path.
        const char* message = nullptr;
        switch (pool.load(path))
        {
        case MediaPool::kFileMissing:
            message = "File not found";
            break;
        case MediaPool::kNotAudio:
            message = "This is not an audio file";
            break;
        case MediaPool::kLoadFailed:
            message = "Load failed";
            break;
        default:
            break;
        }
        // An empty callback is allowed: the files still load, and failures go unreported.
        if (message && showError)
            showError(translate(message) + " : " + path);
    }
}

void chooseMediaFilesFor(int kind, wxWindow* editorWindow)
{
    // Null for a null window or one that is not a frame; loading goes ahead all the same and the
    // messages are dropped.
    auto* frame = dynamic_cast<wxFrame*>(editorWindow);
    // Each message replaces the one before in the field, so after several failures the last one
    // remains readable.
    chooseMediaFiles(kind,
                     [frame](const std::string& message)
                     {
                         if (frame && frame->GetStatusBar())
                             frame->SetStatusText(wxString::FromUTF8(message), 0);
                     });
}

} // namespace zentor
