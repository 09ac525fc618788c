#pragma once
// The data folders of this process, made once at start-up. GUI thread.

#include <string>

namespace zentor
{

struct ApplicationState;

// The setting naming the folder under which the all-users data folder lies
// ("<folder>/Zentor/Trunel"); unset or empty: the base folder serves. Read
// from the system settings file when the user's store has no value.
inline constexpr char kAllUsersDataSetting[] = "Application.allUsersDataDir";

// Fills the data-folder list of state: entry 0 the per-user folder
// (platform::trunelUserDataFolder), entry 1 the all-users folder (see above),
// entry 2 empty; creates both with their "Skins" and "groups" subfolders.
// An entry whose folder is unknown keeps the base folder. Folders that
// cannot be made are not reported.
void makeDataFolders(ApplicationState& state);

} // namespace zentor
