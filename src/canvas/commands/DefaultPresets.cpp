/*
 * Finds a preset file named after a module's type and loads it into the module. The user folder is
 * tried before the base folder, and the type identifier is checked first because it becomes part
 * of the path.
 */
#include "canvas/commands/DefaultPresets.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/PresetFileService.h"
#include "platform/paths/XdgPaths.h"

#include <sys/stat.h>

namespace zentor::canvas
{

namespace
{

bool isFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string presetsPath(const std::string& folder, const std::string& typeId)
{
    return folder + "/presets/default/" + typeId + ".tprs";
}

} // namespace

DefaultPresetFolders defaultPresetFolders()
{
    DefaultPresetFolders folders;
    folders.user = platform::trunelUserDataFolder();
    Prefs::readString(SettingsKeys::Application_baseDir_x64, &folders.base);
    return folders;
}

bool isPlainTypeFileName(const std::string& typeId)
{
    // The length 3 keeps the null character in the set, which a plain C string would end at. Two
    // dots in a row are refused anywhere, so "a..b" fails and "a.b" passes.
    return !typeId.empty() && typeId.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           typeId.find("..") == std::string::npos;
}

bool loadDefaultPresets(Trunel& module, const DefaultPresetFolders& folders)
{
    if (!module.hasFlags(TrunelFlags::Presets) || !isPlainTypeFileName(module.getTypeId()))
        return false;
    std::string path;
    // The choice rests on existence alone: if the user's file exists but fails to load, the base
    // folder is not tried.
    if (!folders.user.empty() && isFile(presetsPath(folders.user, module.getTypeId())))
        path = presetsPath(folders.user, module.getTypeId());
    else if (!folders.base.empty() && isFile(presetsPath(folders.base, module.getTypeId())))
        path = presetsPath(folders.base, module.getTypeId());
    PresetFileService* service = getPresetFileService();
    if (path.empty() || !service)
        return false;
    if (!service->loadPresetsFromFile(module, path))
        return false;
    module.finishLoadPresets();
    // An empty preset list leaves the preset number as it is, since there is no preset 0 to
    // recall.
    if (!module.getPresets().empty())
        if (Parameter* number = module.getParameter(BuiltinParameter::PresetNumber))
        {
            module.setParameterInt(number, 0);
            module.fireParameterUpdate(number, true);
        }
    return true;
}

} // namespace zentor::canvas
