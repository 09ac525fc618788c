/*
 * Describes the system from os-release and uname, and loaded libraries from their files' names. A
 * path from loadedLibraryPaths can be passed to libraryVersionText, which reads the name only and
 * never opens the library. Failed lookups end in fallback text, not an error.
 */
#include "platform/os/OsInfo.h"

#include <link.h>
#include <sys/utsname.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace zentor::platform
{

namespace
{
std::string prettyName(const std::string& root)
{
    std::ifstream in(root + "/etc/os-release");
    std::string line;
    std::string name = "Linux";
    // When the file cannot be opened the loop never runs and the name stays "Linux".
    while (std::getline(in, line))
    {
        if (line.compare(0, 12, "PRETTY_NAME=") != 0)
            continue;
        name = line.substr(12);
        // A lone quote is both front and back, so the size check keeps it from being stripped as a
        // pair.
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        break;
    }
    return name;
}
} // namespace

std::string osDescription(const std::string& root)
{
    std::string text = prettyName(root);
    utsname info{};
    if (uname(&info) == 0)
        text += std::string(" ") + info.sysname + " (build " + info.release + ")";
    else
        text += " (build unknown)";
    return text;
}

std::vector<std::string> loadedLibraryPaths()
{
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data)
        {
            // The main program is reported with an empty name and is left out.
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            // Any other value would end the walk early.
            return 0;
        },
        &paths);
    return paths;
}

std::string libraryVersionText(const std::string& path)
{
    std::string name = path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        name = resolved;
    size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    size_t so = name.find(".so.");
    if (so == std::string::npos)
        return "nothing to say";

    unsigned numbers[4] = {0, 0, 0, 0};
    const char* p = name.c_str() + so + 4;
    for (unsigned i = 0; i < 4 && *p; ++i)
    {
        if (*p < '0' || *p > '9')
            break;
        numbers[i] = static_cast<unsigned>(std::strtoul(p, const_cast<char**>(&p), 10));
        if (*p == '.')
            ++p;
    }
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]) +
           "." + std::to_string(numbers[3]);
}

} // namespace zentor::platform
