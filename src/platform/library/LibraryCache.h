#pragma once
// The counting both plug-in library caches share: each path is loaded by
// the system loader once, however many users ask for it, and unloaded at
// the release of its last user. The two caches differ only in what they
// call after the first load and before the last unload (enter and leave).
//
// A load that fails keeps nothing, so once the file is mended a retry
// loads it, and a caller releases only what it got. A library whose code
// faulted (its entry, its exit, or a call a user reports) is refused from
// then on and never unloaded in this run: the fault may have left its
// state, its locks or the loader's half made. GUI thread; no lock.

#include "platform/library/SharedLibrary.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace zentor::platform
{

class LibraryCache
{
public:
    virtual ~LibraryCache() = default;

    // The count of the path, 0 when it is not held.
    int count(const std::string& path) const;
    // Why the last load failed, or what the last release reported.
    const std::string& lastError() const { return error; }

    // A user saw the library's code fault: it is not entered again and not
    // unloaded when its last user lets go.
    void markFaulted(const std::string& path);
    bool hasFaulted(const std::string& path) const;

    // Lets go of every library still held, whatever its count, each as its
    // last release would; for shut-down, when no user is left. The number
    // of libraries it let go of.
    int closeAll();

protected:
    enum class Entered
    {
        Ready,   // the library may be used
        Refused, // it answered that it is not ready: still loaded and counted
        Failed   // it faulted or threw: a load failure for the caller
    };

    // After the first load of a path. On Failed, why in reason.
    virtual Entered enter(SharedLibrary& library, std::string& reason) = 0;
    // Before the last unload of a library that was entered Ready; false,
    // with why in reason, when its code faulted or threw.
    virtual bool leave(SharedLibrary& library, std::string& reason) = 0;

    // The library of the path, or null with the reason in lastError().
    // *refused (when given) is set when the entry answered not ready.
    SharedLibrary* loadPath(const std::string& path, bool* refused);
    // One use fewer; at the last, leave (unless skipLeave, or the entry
    // refused) and unload. False when leaving faulted (lastError says how).
    bool releasePath(const std::string& path, bool skipLeave);

private:
    struct Entry
    {
        std::unique_ptr<SharedLibrary> library;
        int count = 0;
        bool refused = false;
    };
    std::map<std::string, Entry> entries;
    std::set<std::string> faulted;
    std::string error;
};

} // namespace zentor::platform
