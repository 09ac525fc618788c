/*
 * Classifies paths with stat and opens files for reading so that the decision rests on the opened
 * descriptor. openRegularFile does the open and the check; openRegularInput uses it as a gate
 * before the stream opens the path, and readRegularFile reads through its descriptor under a byte
 * limit.
 */
#include "foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentor
{

FileKind fileKindOf(const std::string& path)
{
    struct stat status;
    // Any failure of stat counts as Missing, not only an absent file, so isRegularOrAbsent is true
    // for a path in a folder that may not be searched.
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return FileKind::Missing;
    return S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Special;
}

bool isRegularOrAbsent(const std::string& path)
{
    return fileKindOf(path) != FileKind::Special;
}

std::string notRegularFileMessage(const std::string& path)
{
    return path + " is no regular file";
}

int openRegularFile(const std::string& path, std::string* problem)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int descriptor =
        path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
    {
        // For an empty path no open ran and errno would be left over from some earlier call, hence
        // the fixed ENOENT.
        if (problem)
            *problem = path + ": " + std::strerror(path.empty() ? ENOENT : errno);
        return -1;
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(descriptor);
        if (problem)
            *problem = notRegularFileMessage(path);
        return -1;
    }
    // The flag served only the open; the caller gets an ordinary blocking descriptor. If it cannot
    // be cleared, the open still counts as a success.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
}

bool openRegularInput(std::ifstream& stream, const std::string& path, std::ios::openmode mode)
{
    const int descriptor = openRegularFile(path);
    if (descriptor < 0)
    {
        // As a failed open leaves it: "!stream" and every read fail.
        stream.setstate(std::ios::failbit);
        return false;
    }
    // The stream opens the path again; what it names was checked just now.
    stream.open(path, mode | std::ios::in);
    ::close(descriptor);
    return stream.is_open();
}

bool readRegularFile(const std::string& path, size_t limit, std::string& bytes, std::string* problem)
{
    bytes.clear();
    const int descriptor = openRegularFile(path, problem);
    if (descriptor < 0)
        return false;
    struct stat status;
    bool read = ::fstat(descriptor, &status) == 0;
    if (read && uint64_t(status.st_size) > limit)
    {
        read = false;
        if (problem)
            *problem = path + " is larger than " + std::to_string(limit) + " bytes";
    }
    char block[65536];
    while (read)
    {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        // A signal arrived before any byte was read; the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            read = false;
            if (problem)
                *problem = path + ": " + std::strerror(errno);
            break;
        }
        if (got == 0)
            break;
        // Checked again because the file can grow after the fstat. With a limit of 100 and 60
        // bytes held, a block of 40 is taken and one of 41 refused.
        if (bytes.size() + size_t(got) > limit)
        {
            read = false;
            if (problem)
                *problem = path + " is larger than " + std::to_string(limit) + " bytes";
            break;
        }
        bytes.append(block, size_t(got));
    }
    ::close(descriptor);
    // A failure half way must not leave partial content with the caller.
    if (!read)
        bytes.clear();
    return read;
}

} // namespace zentor
