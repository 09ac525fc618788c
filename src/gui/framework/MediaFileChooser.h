#pragma once
// The file chooser of the editor panels that work with media files: one or
// more files of a kind are picked in the file dialog and loaded into the
// media pool; the folder they came from is remembered per kind. GUI thread.

#include <functional>
#include <string>

class wxWindow;

namespace zentor
{

namespace MediaKind
{
constexpr int Audio = 0;
constexpr int MIDI = 1;
constexpr int PVOC = 2;
constexpr int Any = 3;
} // namespace MediaKind

// Each file that fails to load is reported alone ("File not found : <path>",
// "This is not an audio file : <path>", "Load failed : <path>") through
// showError; the others still load. A cancelled dialog changes nothing.
void chooseMediaFiles(int kind, const std::function<void(const std::string& text)>& showError);
// The same, each error shown in status field 0 of the editor window when it
// is a frame with a status bar.
void chooseMediaFilesFor(int kind, wxWindow* editorWindow);

// The filter with a leading "All Files|*.*" made "All Files|*": GTK's
// pattern "*.*" hides the names without a dot.
std::string withEveryFileFirst(const std::string& filter);

} // namespace zentor
