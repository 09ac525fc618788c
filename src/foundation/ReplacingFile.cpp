/*
 * Writes new content to a temporary in the destination's folder and renames it over the
 * destination on commit, so the old file stays whole until the new one is complete. The
 * constructor resolves the target, creates the temporary and sets up a buffered stream; sync
 * flushes, fsyncs and closes it; commit calls sync, renames, then fsyncs the folder. discard,
 * which the destructor also runs, removes what was not committed. A process-wide set of held
 * temporaries lets the constructor clear leftovers without removing one that another object here
 * is still writing.
 */
#include "foundation/ReplacingFile.h"

#include "foundation/Log.h"
#include "foundation/RegularFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <streambuf>
#include <vector>

namespace zentor
{

namespace
{

constexpr int kNameAttempts = 100;
constexpr size_t kBufferSize = 64 * 1024;

// Names need only be unlikely to exist: the file is created exclusively, and
// a name that exists is passed over.
std::atomic<unsigned> nameCounter{0};

// The file that writing to the path would change: the end of a symlink chain
// when the path exists, else the path itself.
std::string resolvedTarget(const std::string& path)
{
    char resolved[PATH_MAX];
    // A rename onto a symlink would replace the link and not the file behind it, hence the
    // resolving. realpath fails for a file that does not exist yet, and the path is then used as
    // given.
    if (::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

// The temporaries that ReplacingFile objects of this process hold now.
std::mutex liveMutex;
std::set<std::string> liveTemporaries;

void holdTemporary(const std::string& path)
{
    std::lock_guard<std::mutex> lock(liveMutex);
    liveTemporaries.insert(path);
}

void releaseTemporary(const std::string& path)
{
    std::lock_guard<std::mutex> lock(liveMutex);
    liveTemporaries.erase(path);
}

bool isHeld(const std::string& path)
{
    std::lock_guard<std::mutex> lock(liveMutex);
    return liveTemporaries.count(path) != 0;
}

// The process id in a temporary's name ".<name>.<pid>-<n>.tmp", or 0 when
// the entry is not a temporary of that destination name.
pid_t temporaryOwner(const std::string& entry, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    const std::string suffix = ".tmp";
    // For the name "a.txt", ".a.txt.123-4.tmp" leaves the middle "123-4" and so the owner 123.
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    const size_t dash = middle.find('-');
    // Both sides of the dash must have digits, and at most nine before it keep the number within
    // the range of pid_t.
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 9)
        return 0;
    for (size_t i = 0; i < middle.size(); ++i)
        if (i != dash && (middle[i] < '0' || middle[i] > '9'))
            return 0;
    return static_cast<pid_t>(std::atol(middle.substr(0, dash).c_str()));
}

bool processExists(pid_t process)
{
    // Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but may
    // not be signalled, so it counts as alive.
    return ::kill(process, 0) == 0 || errno == EPERM;
}

// Removes the temporaries of the destination that no save will finish.
void removeStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return;
    // Collected first and removed after the listing, so the folder does not change under readdir.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(directory))
    {
        const pid_t owner = temporaryOwner(entry->d_name, name);
        if (owner <= 0)
            continue;
        // Spelled as the constructor spells its candidate, because isHeld compares the text of the
        // path.
        const std::string path = folder + "/" + entry->d_name;
        // This process's own temporary is stale when no object holds it; another's is stale when
        // its process is gone.
        if (owner == ::getpid() ? !isHeld(path) : !processExists(owner))
            stale.push_back(path);
    }
    ::closedir(directory);
    for (const std::string& path : stale)
        ::unlink(path.c_str());
}

// Makes a rename in the folder durable.
void syncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: by now the rename has succeeded, and commit reports success whether or not the
    // folder could be synced.
    if (descriptor < 0)
        return;
    (void)::fsync(descriptor);
    ::close(descriptor);
}

void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        folder = ".";
        name = path;
    }
    else
    {
        // "/x" splits into "/" and "x", "a/b/x" into "a/b" and "x".
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool writeAll(int descriptor, const char* data, size_t length)
{
    while (length > 0)
    {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t written = ::write(descriptor, data, length);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

class ReplacingFile::Buffer : public std::streambuf
{
public:
    explicit Buffer(int descriptor) : descriptor(descriptor), storage(kBufferSize)
    {
        setp(storage.data(), storage.data() + storage.size());
    }

    bool failed() const { return writeFailed; }

protected:
    // Called when the storage is full. Draining makes room for c; an eof argument asks for the
    // drain alone, and not_eof then turns it into a value that does not read as failure.
    int_type overflow(int_type c) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain()
    {
        // A failure sticks: nothing more is written after it, so later bytes cannot follow a gap
        // and pass for a good file.
        if (writeFailed)
            return false;
        const size_t pending = static_cast<size_t>(pptr() - pbase());
        if (pending > 0 && !writeAll(descriptor, pbase(), pending))
            writeFailed = true;
        setp(storage.data(), storage.data() + storage.size());
        return !writeFailed;
    }

    // Borrowed: ReplacingFile closes it.
    int descriptor;
    std::vector<char> storage;
    bool writeFailed = false;
};

ReplacingFile::ReplacingFile(const std::string& destination) : target(resolvedTarget(destination))
{
    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A FIFO, device or folder is never replaced, whatever the permissions.
    if (exists && !S_ISREG(existing.st_mode))
    {
        logError("Not written: " + notRegularFileMessage(target));
        return;
    }
    // rename asks for permission on the folder and not on the file, so a write-protected file has
    // to be refused here.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return;

    std::string folder;
    std::string name;
    splitPath(target, folder, name);
    for (int attempt = 0; attempt < kNameAttempts && descriptor < 0; ++attempt)
    {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%d-%u", static_cast<int>(::getpid()), nameCounter++);
        // In the target's own folder, since rename cannot cross file systems.
        std::string candidate = folder + "/." + name + "." + suffix + ".tmp";
        // Held before it exists, so that no other save here takes it for stale.
        holdTemporary(candidate);
        descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Saved at once, because releaseTemporary may change errno. Only EEXIST is worth another
        // name; other errors end the attempts.
        const int openError = errno;
        if (descriptor >= 0)
        {
            temporary = std::move(candidate);
            break;
        }
        releaseTemporary(candidate);
        if (openError != EEXIST)
            break;
    }
    if (descriptor < 0)
        return;
    // Runs after this object's temporary is held, so the scan passes over it.
    removeStaleTemporaries(folder, name);
    // The replacement keeps the permissions of the file it replaces.
    if (exists)
        (void)::fchmod(descriptor, existing.st_mode & 07777);
    buffer = std::make_unique<Buffer>(descriptor);
    output = std::make_unique<std::ostream>(buffer.get());
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::sync()
{
    // After a success the descriptor is closed already, so a repeated call, such as the one commit
    // makes, returns here.
    if (synced)
        return true;
    if (descriptor < 0)
        return false;
    output->flush();
    const bool written = output->good() && !buffer->failed();
    const bool onDisk = written && ::fsync(descriptor) == 0;
    // Closed even when the flush or fsync failed, so the descriptor does not leak; an error from
    // close itself also fails the save.
    const bool closed = ::close(descriptor) == 0;
    descriptor = -1;
    if (onDisk && closed)
    {
        synced = true;
        return true;
    }
    ::unlink(temporary.c_str());
    releaseTemporary(temporary);
    temporary.clear();
    return false;
}

bool ReplacingFile::commit()
{
    // On failure sync has removed the temporary already, so nothing is left to clean up.
    if (!sync())
        return false;
    // The rename uses up the temporary. With this cleared and the descriptor closed, a second
    // commit fails in sync.
    synced = false;
    const bool renamed = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!renamed)
        ::unlink(temporary.c_str());
    // Released only after the rename or unlink, so the name stays held for as long as the
    // temporary may exist.
    releaseTemporary(temporary);
    temporary.clear();
    if (!renamed)
        return false;
    std::string folder;
    std::string name;
    splitPath(target, folder, name);
    syncFolder(folder);
    return true;
}

// Has no effect after a commit, when the descriptor is closed and the temporary's name empty, so
// the destructor can call it in any state.
void ReplacingFile::discard()
{
    if (descriptor >= 0)
    {
        ::close(descriptor);
        descriptor = -1;
    }
    synced = false;
    if (!temporary.empty())
    {
        ::unlink(temporary.c_str());
        releaseTemporary(temporary);
        temporary.clear();
    }
}

bool replaceFileWith(const std::string& path, std::string_view bytes)
{
    ReplacingFile file(path);
    if (!file.isOpen())
        return false;
    file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed write needs no check of its own: it leaves the stream or buffer marked, and sync
    // inside commit then refuses the save.
    return file.commit();
}

} // namespace zentor
