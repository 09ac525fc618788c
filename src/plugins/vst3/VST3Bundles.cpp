/*
 * Searches folders on disk for VST 3 libraries and collects them in a map from library path to
 * size and time stamp. One function picks the root folders, another trims a root and starts the
 * recursive walk, and a third stamps a single path in the same text form, so stamps from both ways
 * can be compared. The set of visited folders lives for one search, while the map belongs to the
 * caller and can gather several.
 */
#include "plugins/vst3/VST3Bundles.h"

#include "plugins/PluginLibraryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace zentor
{
namespace
{

bool endsWith(const std::string& text, const char* tail)
{
    // The text must be longer than the tail, so cutting the tail off leaves at least one
    // character.
    const size_t length = std::strlen(tail);
    return text.size() > length && text.compare(text.size() - length, length, tail) == 0;
}

bool isFolderPath(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isSharedLibrary(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The 16 identification bytes of an ELF header and the two-byte type after them; a shorter
    // file fails the length test.
    unsigned char head[18] = {};
    const ssize_t got = ::read(descriptor, head, sizeof head);
    ::close(descriptor);
    // ELF, and of type ET_DYN (little-endian).
    return got == ssize_t(sizeof head) && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' &&
           head[3] == 'F' && head[16] == 3 && head[17] == 0;
}

VST3FileStamp stampOf(const struct stat& status)
{
    return VST3FileStamp{std::to_string(int32_t(status.st_size)), std::to_string(uint32_t(status.st_mtime))};
}

// Folders are told by the listing's entry type; a link, or an entry the
// file system does not type, takes a stat.
bool isFolderEntry(const std::string& path, unsigned char type)
{
    if (type == DT_DIR)
        return true;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void walk(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& visited,
          std::map<std::string, VST3FileStamp>& libraries)
{
    struct stat status = {};
    // stat follows links, so a linked folder is known by the device and inode of its target. It is
    // recorded before descending, which stops a link to a parent folder from recursing forever.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        !visited.insert({status.st_dev, status.st_ino}).second)
        return;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    // Names are copied because the next readdir may overwrite the entry, and the directory is
    // closed before descending, so deep trees do not hold one descriptor per level.
    std::vector<std::pair<std::string, unsigned char>> names;
    while (const dirent* entry = ::readdir(directory))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name, entry->d_type);
    ::closedir(directory);
    // readdir gives no fixed order; sorting settles which path is recorded when several links lead
    // to the same folder.
    std::sort(names.begin(), names.end());
    std::string path;
    for (const auto& [name, type] : names)
    {
        path.assign(folder).append("/").append(name);
        const bool folderEntry = isFolderEntry(path, type);
        if (endsWith(name, ".vst3"))
        {
            struct stat library = {};
            if (folderEntry)
            {
                std::string inside;
                inside.reserve(path.size() + name.size() + 24);
                // "/p/Foo.vst3" becomes "/p/Foo.vst3/Contents/x86_64-linux/Foo.so"; the 5 is the
                // length of ".vst3".
                inside.append(path)
                    .append("/Contents/x86_64-linux/")
                    .append(name, 0, name.size() - 5)
                    .append(".so");
                // emplace leaves an entry that is already there, so a path found again keeps its
                // first stamp.
                if (::stat(inside.c_str(), &library) == 0 && S_ISREG(library.st_mode))
                    libraries.emplace(inside, stampOf(library));
            }
            else if (::stat(path.c_str(), &library) == 0 && S_ISREG(library.st_mode) && isSharedLibrary(path))
            {
                libraries.emplace(path, stampOf(library));
            }
            // Whatever is named "*.vst3" ends here, taken or not, so a bundle is not searched for
            // further libraries.
            continue;
        }
        if (folderEntry)
            walk(path, visited, libraries);
    }
}

} // namespace

bool statVST3Stamp(const std::string& path, VST3FileStamp& stamp)
{
    struct stat status = {};
    // On failure the caller's stamp is left untouched.
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return false;
    stamp = stampOf(status);
    return true;
}

std::vector<std::string> vst3Folders()
{
    const char* named = std::getenv("VST3_PATH");
    if (named && *named)
        return splitPluginFolders(named, ':');
    std::vector<std::string> folders;
    std::vector<std::string> standard;
    const char* home = std::getenv("HOME");
    if (home && *home)
        standard.push_back(std::string(home) + "/.vst3");
    standard.push_back("/usr/lib/vst3");
    standard.push_back("/usr/local/lib/vst3");
    for (const std::string& folder : standard)
        if (isFolderPath(folder))
            folders.push_back(folder);
    return folders;
}

void findVST3Libraries(const std::string& folder, std::map<std::string, VST3FileStamp>& libraries)
{
    std::set<std::pair<dev_t, ino_t>> visited;
    std::string root = folder;
    // "/p/" and "/p" must give the same map keys; a lone "/" is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    walk(root, visited, libraries);
}

} // namespace zentor
