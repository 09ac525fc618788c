#include "platform/paths/XdgPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zentor::platform
{

namespace
{
std::string absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return value;
    return {};
}
} // namespace

std::string homeFolder()
{
    std::string home = absoluteEnv("HOME");
    if (!home.empty())
        return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string xdgConfigHome()
{
    std::string dir = absoluteEnv("XDG_CONFIG_HOME");
    return dir.empty() ? homeFolder() + "/.config" : dir;
}

std::string xdgDataHome()
{
    std::string dir = absoluteEnv("XDG_DATA_HOME");
    return dir.empty() ? homeFolder() + "/.local/share" : dir;
}

std::string xdgRuntimeDir()
{
    return absoluteEnv("XDG_RUNTIME_DIR");
}

std::string trunelUserDataFolder()
{
    return xdgDataHome() + "/Zentor/Trunel";
}

bool makeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st
    {
    };
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace zentor::platform
