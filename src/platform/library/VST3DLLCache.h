#pragma once
// The VST 3 plug-in libraries loaded by path, each once, with a count of
// the users that hold it (LibraryCache). After the first load it calls the
// library's "ModuleEntry" with the loader's handle, when the library
// exports it, and before the last unload its "ModuleExit"; both run under
// the fault guard. A fault or throw in the entry is a load failure for the
// caller; one in the exit is reported by release. Either way the library
// is not entered again and stays mapped for the rest of the run. Before the
// entry, the library's code is watched for faults of the threads it starts
// (watchForeignCode, platform/guard/FaultGuard.h).
// GUI thread.

#include "platform/library/LibraryCache.h"

#include <string>

namespace zentor::platform
{

class VST3DLLCache : public LibraryCache
{
public:
    // Made on first use; lives until the process ends.
    static VST3DLLCache& instance();

    // The library of the path, null (reason in lastError()) when it cannot
    // be loaded or its entry faulted. An entry that answers false sets
    // initFailed (which the caller clears first): the library stays loaded
    // and counted, and is released with skipExit.
    SharedLibrary* load(const std::string& path, bool& initFailed);
    // One use fewer; at the last, "ModuleExit" (not with skipExit, nor after
    // an entry that answered false) and the unload. False when the exit
    // faulted or threw, with the reason in lastError().
    bool release(const std::string& path, bool skipExit);

protected:
    Entered enter(SharedLibrary& library, std::string& reason) override;
    bool leave(SharedLibrary& library, std::string& reason) override;
};

} // namespace zentor::platform
