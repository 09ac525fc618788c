#pragma once
// The plug-in libraries loaded by path, each once, with a count of the
// modules that hold it. A library that fails to load is not recorded, so
// asking again after the file was mended loads it. GUI thread.

#include "platform/library/SharedLibrary.h"

#include <map>
#include <memory>
#include <string>

namespace zentor::platform
{

class VSTDLLCache
{
public:
    // Made on first use; lives until the process ends.
    static VSTDLLCache& instance();

    // The library of the path, loaded on the first request and counted on
    // each; null, with the loader's reason in lastError(), when it cannot
    // be loaded. The library stays valid until its last release.
    SharedLibrary* load(const std::string& path);
    // Lowers the count of the path; unloads and forgets the library at the
    // last release. Nothing for a path it does not hold.
    void release(const std::string& path);
    // The count of the path, 0 when it is not held.
    int count(const std::string& path) const;
    const std::string& lastError() const { return error; }

private:
    struct Entry
    {
        std::unique_ptr<SharedLibrary> library;
        int count = 0;
    };
    std::map<std::string, Entry> entries;
    std::string error;
};

} // namespace zentor::platform
