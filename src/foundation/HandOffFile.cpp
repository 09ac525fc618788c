#include "foundation/HandOffFile.h"

#include "foundation/FileUtilities.h"
#include "platform/paths/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace zentor
{

namespace
{

// The file holds at most three short lines; anything past this is ignored.
constexpr size_t kMaximumRead = 4096;

// The number a line begins with (blanks and a sign allowed), or -1.
int parseLineNumber(const std::string& line)
{
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return -1;
    return static_cast<int>(number);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

std::string handOffFilePath()
{
    const std::string folder = platform::privateRuntimeFolder(getTempDirectory());
    return folder.empty() ? std::string() : folder + "/trunel.params";
}

bool writeHandOffFile(int sampleRate, int blockSize, int slave)
{
    const std::string path = handOffFilePath();
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool written = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) == 0;
    if (written && slave == 1)
    {
        char text[120];
        const int length = std::snprintf(text, sizeof text, "rewire\n%d\n%d\n", sampleRate, blockSize);
        written = length > 0 && writeAll(fd, text, static_cast<size_t>(length));
    }
    return close(fd) == 0 && written;
}

bool readHandOffFile(int* sampleRate, int* blockSize, int* slave)
{
    const std::string path = handOffFilePath();
    struct stat st
    {
    };
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        char chunk[512];
        ssize_t got;
        while (text.size() < kMaximumRead &&
               ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)))
            if (got > 0)
                text.append(chunk, static_cast<size_t>(got));
    }
    close(fd);

    std::istringstream in(text);
    std::string line;
    if (readLine(in, line) && line == "rewire" && slave)
        *slave = 1;
    if (readLine(in, line) && sampleRate)
        *sampleRate = parseLineNumber(line);
    if (readLine(in, line) && blockSize)
        *blockSize = parseLineNumber(line);
    return true;
}

bool handOffFileTime(int64_t* time)
{
    const std::string path = handOffFilePath();
    struct stat st
    {
    };
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return false;
    if (time)
        *time = static_cast<int64_t>(st.st_mtime);
    return true;
}

bool deleteHandOffFile()
{
    const std::string path = handOffFilePath();
    return !path.empty() && unlink(path.c_str()) == 0;
}

} // namespace zentor
