/*
 * Gives the XDG runtime folder when there is one, else a per-user folder under the given temp
 * folder, or empty.
 */
#include "platform/paths/RuntimeFolder.h"

#include "platform/paths/XdgPaths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zentor::platform
{

std::string privateRuntimeFolder(const std::string& tempFolder)
{
    std::string runtime = xdgRuntimeDir();
    if (!runtime.empty())
        return runtime;
    if (tempFolder.empty())
        return {};
    const std::string folder = tempFolder + "/trunel-" + std::to_string(geteuid());
    // The result is ignored since the folder may already exist; the checks below decide.
    mkdir(folder.c_str(), 0700);
    struct stat st
    {
    };
    // lstat does not follow a link, so a link under this name is refused.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return {};
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

} // namespace zentor::platform
