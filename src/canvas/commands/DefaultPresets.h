#pragma once
// The default presets of a freshly made module: the file
// "<folder>/presets/default/<type identifier>.tprs", taken from the per-user
// data folder when it is there, else from the program's folder. GUI thread.

#include <string>

namespace zentor
{
class Trunel;
}

namespace zentor::canvas
{

struct DefaultPresetFolders
{
    // The per-user data folder.
    std::string user;
    // The program's folder ("Application.baseDir_x64").
    std::string base;
};

// The folders as the process sees them now.
DefaultPresetFolders defaultPresetFolders();

// Whether the type identifier can name a file: one plain path component,
// not empty, without a separator and without "..".
bool isPlainTypeFileName(const std::string& typeId);

// For a module with presets whose type identifier is a plain file name and
// whose file exists: replaces its presets by the file's and, when it then
// has any, recalls the first. Returns whether a file was loaded.
bool loadDefaultPresets(Trunel& module, const DefaultPresetFolders& folders);

} // namespace zentor::canvas
