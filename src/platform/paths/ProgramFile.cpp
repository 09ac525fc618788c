/*
 * Finds the running program's path with one readlink call.
 */
#include "platform/paths/ProgramFile.h"

#include <unistd.h>

#include <climits>

namespace zentor::platform
{

std::string programFilePath()
{
    std::string path(PATH_MAX, '\0');
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long target without an error, so a full buffer counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<size_t>(length));
    return path;
}

} // namespace zentor::platform
