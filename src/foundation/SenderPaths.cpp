#include "foundation/SenderPaths.h"

#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "platform/paths/XdgPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zentor
{

namespace
{

struct KindRules
{
    const char* folderName;
    const char* allowKey;
    // The words of the refusal lines.
    const char* label;
    const char* place;
};

const KindRules& rulesOf(SenderFileKind kind)
{
    static const KindRules rules[] = {
        {"presets", SettingsKeys::OSC_allowAnyPresetPath, "presets", "the presets folders"},
        {"maps", "OSC.allowAnyMapPath", "map", "the maps folder"},
        {"patches", kAllowAnyFilePathKey, "patch", "the patches folder"},
        {"media", kAllowAnyFilePathKey, "media", "the media folder"},
        {"recordings", kAllowAnyFilePathKey, "recording", "the recordings folder"},
    };
    return rules[static_cast<int>(kind)];
}

bool anyPathAllowed(const KindRules& rules)
{
    int32_t allowed = 0;
    Prefs::readInt(rules.allowKey, &allowed);
    return allowed == 1;
}

std::string programPresetsFolder()
{
    std::string base;
    Prefs::readString(SettingsKeys::Application_baseDir_x64, &base);
    return base.empty() ? std::string() : base + "/presets";
}

// Whether the deepest folder of the path that exists lies in the folder, its
// links followed: folders made below it then lie there too.
bool existingPartLiesIn(const std::string& path, const std::string& realFolder)
{
    std::string part = path;
    while (true)
    {
        const std::string real = realPathOf(part);
        if (!real.empty())
            return liesIn(real, realFolder);
        const size_t slash = part.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return false;
        part.erase(slash);
    }
}

// The path below a folder with every link resolved, or empty when it leads
// outside the folder: its own folder's real path must lie in the folder's,
// and its last piece, when it exists, must be a regular file and no link
// (opened without following one, so the check and the later open see the
// same thing unless the folder changes in between).
std::string resolveInFolder(const std::string& folder, const std::string& relative)
{
    const std::string realFolder = realPathOf(folder);
    const std::string joined = folder + "/" + relative;
    const size_t slash = joined.rfind('/');
    const std::string name = joined.substr(slash + 1);
    const std::string realParent = realPathOf(joined.substr(0, slash));
    if (name.empty() || name == "." || realParent.empty() || !liesIn(realParent, realFolder))
        return std::string();
    const std::string resolved = realParent + "/" + name;
    const int descriptor = ::open(resolved.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? resolved : std::string();
    struct stat status = {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    return regular ? resolved : std::string();
}

std::string refuse(const KindRules& rules, const std::string& reason, const std::string& path,
                   std::string* refusal)
{
    const std::string line = std::string("OSC ") + rules.label + " path refused (" + reason + "): " + path;
    if (refusal)
        *refusal = line;
    else
        logError(line);
    return std::string();
}

} // namespace

std::string userFolderOf(SenderFileKind kind)
{
    return platform::trunelUserDataFolder() + "/" + rulesOf(kind).folderName;
}

std::string confineSenderPath(const std::string& path, SenderFileKind kind, bool writing, size_t maxLength,
                              std::string* refusal)
{
    const KindRules& rules = rulesOf(kind);
    if (path.size() > maxLength)
        return refuse(rules, "too long", path.substr(0, 80) + "...", refusal);
    if (anyPathAllowed(rules))
        return path;
    if (!isConfinablePath(path) || path.find('\\') != std::string::npos)
        return refuse(rules, std::string("it must lie inside ") + rules.place, path, refusal);
    const std::string userFolder = userFolderOf(kind);
    std::string resolved;
    if (writing)
    {
        platform::makeFolders(userFolder);
        const std::string target = userFolder + "/" + path;
        const std::string targetFolder = target.substr(0, target.rfind('/'));
        if (existingPartLiesIn(targetFolder, realPathOf(userFolder)))
        {
            platform::makeFolders(targetFolder);
            resolved = resolveInFolder(userFolder, path);
        }
    }
    else
    {
        resolved = resolveInFolder(userFolder, path);
        const std::string programFolder = kind == SenderFileKind::Presets ? programPresetsFolder() : "";
        if ((resolved.empty() || !fileExists(resolved)) && !programFolder.empty())
        {
            const std::string inProgram = resolveInFolder(programFolder, path);
            if (!inProgram.empty() && fileExists(inProgram))
                resolved = inProgram;
        }
    }
    if (resolved.empty())
        return refuse(rules, std::string("it leads to no regular file inside ") + rules.place, path, refusal);
    if (resolved.size() > maxLength)
        return refuse(rules, "too long", path, refusal);
    return resolved;
}

} // namespace zentor
