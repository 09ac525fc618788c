#include "platform/library/VSTDLLCache.h"

namespace zentor::platform
{

VSTDLLCache& VSTDLLCache::instance()
{
    static VSTDLLCache* cache = new VSTDLLCache();
    return *cache;
}

SharedLibrary* VSTDLLCache::load(const std::string& path)
{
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
    error.clear();
    Entry& entry = entries[path];
    entry.library = std::move(library);
    entry.count = 1;
    return entry.library.get();
}

void VSTDLLCache::release(const std::string& path)
{
    auto found = entries.find(path);
    if (found == entries.end())
        return;
    if (--found->second.count > 0)
        return;
    entries.erase(found);
}

int VSTDLLCache::count(const std::string& path) const
{
    auto found = entries.find(path);
    return found == entries.end() ? 0 : found->second.count;
}

} // namespace zentor::platform
