#pragma once
// The per-user folders of the XDG base-directory rules.

#include <string>

namespace zentor::platform
{

std::string homeFolder();
// $XDG_CONFIG_HOME or ~/.config
std::string xdgConfigHome();
// $XDG_DATA_HOME or ~/.local/share
std::string xdgDataHome();
// $XDG_RUNTIME_DIR when set and absolute, else empty.
std::string xdgRuntimeDir();

// One of the user's own visible folders as xdg-user-dirs names it
// ("DOCUMENTS", "MUSIC": XDG_<kind>_DIR in <config home>/user-dirs.dirs),
// else ~/Documents or ~/Music where it exists, else the home folder.
std::string userFolder(const std::string& kind);

// The program's per-user data folder: <data home>/Zentor/Trunel.
std::string trunelUserDataFolder();

// Creates a folder and its missing parents (mode 0700 for new ones); true when it exists afterwards.
bool makeFolders(const std::string& path);

} // namespace zentor::platform
