#include "plugins/vst3/VST3Bundles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace zentor
{
namespace
{

bool endsWith(const std::string& text, const char* tail)
{
    const size_t length = std::strlen(tail);
    return text.size() > length && text.compare(text.size() - length, length, tail) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isSharedLibrary(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    unsigned char head[18] = {};
    const ssize_t got = ::read(descriptor, head, sizeof head);
    ::close(descriptor);
    // ELF, and of type ET_DYN (little-endian).
    return got == ssize_t(sizeof head) && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' &&
           head[3] == 'F' && head[16] == 3 && head[17] == 0;
}

void walk(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& visited,
          std::set<std::string>& libraries)
{
    struct stat status = {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        !visited.insert({status.st_dev, status.st_ino}).second)
        return;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    std::set<std::string> names;
    while (const dirent* entry = ::readdir(directory))
        if (entry->d_name[0] != '.')
            names.insert(entry->d_name);
    ::closedir(directory);
    for (const std::string& name : names)
    {
        const std::string path = folder + "/" + name;
        const bool folderEntry = isFolder(path);
        if (endsWith(name, ".vst3"))
        {
            if (folderEntry)
            {
                const std::string library =
                    path + "/Contents/x86_64-linux/" + name.substr(0, name.size() - 5) + ".so";
                struct stat libraryStatus = {};
                if (::stat(library.c_str(), &libraryStatus) == 0 && S_ISREG(libraryStatus.st_mode))
                    libraries.insert(library);
            }
            else if (isSharedLibrary(path))
            {
                libraries.insert(path);
            }
            continue;
        }
        if (folderEntry)
            walk(path, visited, libraries);
    }
}

} // namespace

std::vector<std::string> vst3Folders()
{
    std::vector<std::string> folders;
    const char* named = std::getenv("VST3_PATH");
    if (named && *named)
    {
        const std::string text(named);
        size_t start = 0;
        while (start <= text.size())
        {
            size_t end = text.find(':', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                folders.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return folders;
    }
    std::vector<std::string> standard;
    const char* home = std::getenv("HOME");
    if (home && *home)
        standard.push_back(std::string(home) + "/.vst3");
    standard.push_back("/usr/lib/vst3");
    standard.push_back("/usr/local/lib/vst3");
    for (const std::string& folder : standard)
        if (isFolder(folder))
            folders.push_back(folder);
    return folders;
}

void findVST3Libraries(const std::string& folder, std::set<std::string>& libraries)
{
    std::set<std::pair<dev_t, ino_t>> visited;
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    walk(root, visited, libraries);
}

} // namespace zentor
