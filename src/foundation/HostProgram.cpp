#include "foundation/HostProgram.h"

#include "foundation/FileUtilities.h"
#include "foundation/Registry.h"
#include "foundation/SettingsKeys.h"
#include "platform/dialogs/DialogHost.h"

namespace zentor
{

namespace
{

std::string readFolder(const char* valueName)
{
    char buffer[kRegistryStringBytes] = {};
    if (!readRegistryString(kRegistrySettingsKey, valueName, buffer, kRegistryCurrentUser))
        return {};
    return buffer;
}

} // namespace

bool askForBaseFolder(std::string& folder)
{
    platform::DialogHost* host = platform::dialogHost();
    std::string chosen;
    if (!host || !host->chooseFolder("Select Trunel Directory", &chosen) || chosen.empty())
        return false;
    folder = chosen;
    return true;
}

bool launchHostProgram(bool prefer64)
{
    std::string folder;
    if (prefer64)
        folder = readFolder(SettingsKeys::Application_baseDir_x64);
    if (folder.empty())
        folder = readFolder(SettingsKeys::Application_baseDir);
    if (folder.empty() && !askForBaseFolder(folder))
        return false;
    if (prefer64 && runProgram(folder + "/" + kHostProgram64))
        return true;
    return runProgram(folder + "/" + kHostProgram32);
}

} // namespace zentor
