/*
 * Fills the state's list of data folders and creates the folders with their subfolders, starting
 * from the base folder as the fallback.
 */
#include "app/startup/DataFolders.h"

#include "app/startup/ApplicationState.h"
#include "foundation/Prefs.h"
#include "platform/paths/XdgPaths.h"

namespace zentor
{

namespace
{

// Makes the folder with its subfolders and returns it.
std::string makeTrunelFolder(const std::string& trunelFolder)
{
    platform::makeFolders(trunelFolder + "/Skins");
    platform::makeFolders(trunelFolder + "/groups");
    return trunelFolder;
}

} // namespace

void makeDataFolders(ApplicationState& state)
{
    state.dataFolders = {state.baseFolder, state.baseFolder, std::string()};
    state.dataFolders[0] = makeTrunelFolder(platform::trunelUserDataFolder());
    std::string allUsersRoot;
    Prefs::readString(kAllUsersDataSetting, &allUsersRoot);
    // With "/srv/shared" in the setting, entry 1 becomes "/srv/shared/Zentor/Trunel"; otherwise it
    // keeps the base folder.
    if (!allUsersRoot.empty())
        state.dataFolders[1] = makeTrunelFolder(allUsersRoot + "/Zentor/Trunel");
}

} // namespace zentor
