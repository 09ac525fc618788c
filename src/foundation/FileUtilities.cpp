#include "foundation/FileUtilities.h"

#include "foundation/Log.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/memory/MemoryInfo.h"
#include "platform/process/ProcessSpawn.h"
#include "platform/shell/ShellOpen.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace zentor
{

namespace
{
std::mutex tempLock;
std::string tempFolder;
} // namespace

std::string getTempDirectory()
{
    std::lock_guard<std::mutex> hold(tempLock);
    if (tempFolder.empty())
    {
        const char* value = std::getenv("TMPDIR");
        std::string folder = value && *value ? value : "/tmp";
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        tempFolder = folder;
    }
    return tempFolder;
}

void resetTempDirectoryForTesting()
{
    std::lock_guard<std::mutex> hold(tempLock);
    tempFolder.clear();
}

bool fileExists(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0;
}

bool diskIsFull(const std::string& path)
{
    std::string at = path;
    struct statvfs status;
    // The nearest folder that exists.
    while (::statvfs(at.c_str(), &status) != 0)
    {
        const size_t slash = at.find_last_of('/');
        if (slash == std::string::npos || at.empty())
            return false;
        at = slash == 0 ? std::string("/") : at.substr(0, slash);
        if (at == "/" && ::statvfs(at.c_str(), &status) != 0)
            return false;
    }
    return uint64_t(status.f_bavail) * uint64_t(status.f_frsize) < (uint64_t(1) << 20);
}

bool deleteFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

bool runProgram(const std::string& path)
{
    if (!fileExists(path))
        return false;
    return platform::spawnDetached(path, {});
}

void shellOpen(const std::string& pathOrAddress)
{
    platform::xdgOpen(pathOrAddress);
}

void showMessage(void* ownerWindow, const std::string& caption, const std::string& text)
{
    if (platform::DialogHost* host = platform::dialogHost())
        host->showMessage(ownerWindow, caption, text);
    else
        logInfoLine() << caption << ": " << text;
}

void getMemoryStatus(MemoryStatus* status)
{
    if (!status)
        return;
    *status = MemoryStatus{};
    const platform::MemoryFigures figures = platform::readMemoryFigures();
    status->totalPhysical = figures.totalPhysical;
    status->availablePhysical = figures.availablePhysical;
    status->totalPageFile = figures.totalPageFile;
    status->availablePageFile = figures.availablePageFile;
    status->totalVirtual = figures.totalVirtual;
    status->availableVirtual = figures.availableVirtual;
}

void findFilesRecursive(const std::string& rootFolder, const std::string& pattern,
                        std::set<std::string>& paths)
{
    std::string root = rootFolder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // Folders already searched, by device and inode.
    std::set<std::pair<dev_t, ino_t>> searched;
    std::vector<std::string> work{root};
    while (!work.empty())
    {
        std::vector<std::string> next;
        for (const std::string& folder : work)
        {
            struct stat st
            {
            };
            if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                !searched.insert({st.st_dev, st.st_ino}).second)
                continue;
            DIR* dir = opendir(folder.c_str());
            if (!dir)
                continue;
            const std::string prefix = folder == "/" ? folder : folder + "/";
            while (dirent* entry = readdir(dir))
            {
                if (entry->d_name[0] == '.')
                    continue;
                const std::string path = prefix + entry->d_name;
                struct stat item
                {
                };
                if (stat(path.c_str(), &item) != 0)
                    continue;
                if (S_ISDIR(item.st_mode))
                    next.push_back(path);
                else if (S_ISREG(item.st_mode) && fnmatch(pattern.c_str(), entry->d_name, 0) == 0)
                    paths.insert(path);
            }
            closedir(dir);
        }
        work = std::move(next);
    }
}

bool readLine(std::istream& in, std::string& text)
{
    text.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!in || !buffer)
        return false;
    bool readAnything = false;
    for (;;)
    {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
        {
            in.setstate(std::ios::eofbit);
            if (!readAnything)
                in.setstate(std::ios::failbit);
            return readAnything;
        }
        readAnything = true;
        if (c == '\n')
            return true;
        if (c == '\r')
        {
            if (buffer->sgetc() == '\n')
                buffer->sbumpc();
            return true;
        }
        text.push_back(static_cast<char>(c));
    }
}

std::string fileExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string toForwardSlashes(const std::string& path)
{
    std::string result = path.substr(0, 2047);
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

bool isConfinablePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

std::string realPathOf(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool liesIn(const std::string& realPath, const std::string& realFolder)
{
    if (realFolder.empty())
        return false;
    if (realPath == realFolder || realFolder == "/")
        return true;
    return realPath.size() > realFolder.size() && realPath.compare(0, realFolder.size(), realFolder) == 0 &&
           realPath[realFolder.size()] == '/';
}

} // namespace zentor
