/*
 * Keeps one open library per path with a use count and closes it when the count falls to zero.
 * loadPath opens a library and passes it to the derived class's enter; releasePath passes it to
 * leave before closing it. Both consult the set of faulted paths: loadPath turns such a path away,
 * and releasePath lets its library go without closing it.
 */
#include "platform/library/LibraryCache.h"

namespace zentor::platform
{

int LibraryCache::count(const std::string& path) const
{
    auto found = entries.find(path);
    return found == entries.end() ? 0 : found->second.count;
}

void LibraryCache::markFaulted(const std::string& path)
{
    faulted.insert(path);
}

bool LibraryCache::hasFaulted(const std::string& path) const
{
    return faulted.count(path) != 0;
}

SharedLibrary* LibraryCache::loadPath(const std::string& path, bool* refused)
{
    if (faulted.count(path))
    {
        error = "the library faulted before and is not entered again";
        return nullptr;
    }
    auto found = entries.find(path);
    if (found != entries.end())
    {
        ++found->second.count;
        return found->second.library.get();
    }
    auto library = std::make_unique<SharedLibrary>();
    if (!library->open(path))
    {
        error = library->lastError();
        return nullptr;
    }
    std::string reason;
    const Entered entered = enter(*library, reason);
    if (entered == Entered::Failed)
    {
        faulted.insert(path);
        // Left mapped: its code may still be needed by what it started.
        library->release();
        error = reason;
        return nullptr;
    }
    error.clear();
    // The entry is made only once opening and entering are over, so a failed load leaves no count
    // behind.
    Entry& entry = entries[path];
    entry.library = std::move(library);
    entry.count = 1;
    entry.refused = entered == Entered::Refused;
    if (entry.refused && refused)
        *refused = true;
    return entry.library.get();
}

int LibraryCache::closeAll()
{
    int held = 0;
    while (!entries.empty())
    {
        auto first = entries.begin();
        // One release must be the last one here: a count of 3 becomes 1, and releasePath then
        // lowers it to 0.
        first->second.count = 1;
        // The key is copied because releasePath erases the entry and still reads its path argument
        // afterwards.
        releasePath(std::string(first->first), false);
        ++held;
    }
    return held;
}

bool LibraryCache::releasePath(const std::string& path, bool skipLeave)
{
    auto found = entries.find(path);
    if (found == entries.end())
        return true;
    if (--found->second.count > 0)
        return true;
    // The library leaves the map before its exit code runs, so the path already counts as not held
    // whether leaving succeeds or faults.
    std::unique_ptr<SharedLibrary> library = std::move(found->second.library);
    const bool refused = found->second.refused;
    entries.erase(found);
    if (faulted.count(path))
    {
        library->release();
        return true;
    }
    if (!skipLeave && !refused)
    {
        std::string reason;
        if (!leave(*library, reason))
        {
            faulted.insert(path);
            library->release();
            error = reason;
            return false;
        }
    }
    library->close();
    return true;
}

} // namespace zentor::platform
