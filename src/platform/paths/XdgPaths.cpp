/*
 * Works out per-user folders from the environment and the password database, falling back to fixed
 * defaults, and creates folder chains on request. The lookups build on one another, down to
 * homeFolder, and only makeFolders changes the disk. No result is cached, so a changed variable or
 * user-dirs.dirs shows at the next call.
 */
#include "platform/paths/XdgPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace zentor::platform
{

namespace
{
// A relative value counts as unset: XDG_CONFIG_HOME=conf gives an empty string here, and the
// caller then uses its default.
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

namespace
{

bool isFolder(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_<kind>_DIR="$HOME/..." or an absolute path; empty when not named.
std::string namedUserFolder(const std::string& kind)
{
    std::ifstream in(xdgConfigHome() + "/user-dirs.dirs");
    const std::string key = "XDG_" + kind + "_DIR=";
    std::string line;
    while (std::getline(in, line))
    {
        // The first line that starts with the key decides, even when its value turns out unusable.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Cutting five characters keeps the slash: "$HOME/Music" with home /home/u becomes
        // /home/u/Music.
        if (value.compare(0, 5, "$HOME") == 0)
            value = homeFolder() + value.substr(5);
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

} // namespace

std::string userFolder(const std::string& kind)
{
    const std::string named = namedUserFolder(kind);
    // xdg-user-dirs names the home folder itself for a kind the user dropped.
    if (isFolder(named))
        return named;
    const std::string common = homeFolder() + (kind == "MUSIC" ? "/Music" : "/Documents");
    return isFolder(common) ? common : homeFolder();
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
    // Parents come first: for /a/b/c with only /a present, the calls go down to /a, then make /a/b
    // and /a/b/c.
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may make the folder after the stat above.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace zentor::platform
