#pragma once
// The VST 2 and module plug-in libraries loaded by path, each once, with a
// count of the users that hold it (the counting is LibraryCache's: a
// library that fails to load is not recorded, so asking again after the
// file was mended loads it). It only loads and unloads. GUI thread.

#include "platform/library/LibraryCache.h"

#include <string>

namespace zentor::platform
{

class VSTDLLCache : public LibraryCache
{
public:
    // Made on first use; lives until the process ends.
    static VSTDLLCache& instance();

    // The library of the path, loaded on the first request and counted on
    // each; null, with the loader's reason in lastError(), when it cannot
    // be loaded. The library stays valid until its last release.
    SharedLibrary* load(const std::string& path) { return loadPath(path, nullptr); }
    // Lowers the count of the path; unloads and forgets the library at the
    // last release. Nothing for a path it does not hold.
    void release(const std::string& path) { releasePath(path, false); }

protected:
    Entered enter(SharedLibrary&, std::string&) override { return Entered::Ready; }
    bool leave(SharedLibrary&, std::string&) override { return true; }
};

} // namespace zentor::platform
