/*
 * Adds the VST 3 entry and exit calls to the shared counting of LibraryCache. load and release
 * pass straight to the base class, which calls back into enter and leave at the first load and the
 * last release. Both look the function up, run it under the guard and turn a bad outcome into a
 * reason text.
 */
#include "platform/library/VST3DLLCache.h"

#include "platform/guard/FaultGuard.h"

namespace zentor::platform
{
namespace
{

using ModuleEntryFunction = bool (*)(void* handle);
using ModuleExitFunction = bool (*)();

std::string failure(const char* what, GuardOutcome outcome, int signalNumber)
{
    if (outcome == GuardOutcome::Threw)
        return std::string(what) + " threw";
    return std::string(what) + " faulted (" + faultName(signalNumber) + ")";
}

} // namespace

VST3DLLCache& VST3DLLCache::instance()
{
    // Never deleted, so no static destructor unloads plug-in libraries while the process exits.
    static VST3DLLCache* cache = new VST3DLLCache();
    return *cache;
}

SharedLibrary* VST3DLLCache::load(const std::string& path, bool& initFailed)
{
    return loadPath(path, &initFailed);
}

bool VST3DLLCache::release(const std::string& path, bool skipExit)
{
    return releasePath(path, skipExit);
}

LibraryCache::Entered VST3DLLCache::enter(SharedLibrary& library, std::string& reason)
{
    // Threads the library starts, from its entry on: a fault of theirs in
    // its code stops them instead of the program.
    if (void* code = library.ownSymbol("GetPluginFactory"))
        watchForeignCode(code);
    // ownSymbol keeps out a function of the same name that the loader finds in a dependency. A
    // library without its own entry is ready as it stands.
    auto entry = reinterpret_cast<ModuleEntryFunction>(library.ownSymbol("ModuleEntry"));
    if (!entry)
        return Entered::Ready;
    bool ready = false;
    void* handle = library.nativeHandle();
    auto call = [&] { ready = entry(handle); };
    int signalNumber = 0;
    const GuardOutcome outcome = runGuardedCall(call, &signalNumber);
    if (outcome != GuardOutcome::Returned)
    {
        reason = failure("ModuleEntry", outcome, signalNumber);
        return Entered::Failed;
    }
    return ready ? Entered::Ready : Entered::Refused;
}

bool VST3DLLCache::leave(SharedLibrary& library, std::string& reason)
{
    auto exit = reinterpret_cast<ModuleExitFunction>(library.ownSymbol("ModuleExit"));
    if (!exit)
        return true;
    // The answer of the exit function is dropped: only a throw or a fault makes leaving fail.
    auto call = [&] { exit(); };
    int signalNumber = 0;
    const GuardOutcome outcome = runGuardedCall(call, &signalNumber);
    if (outcome != GuardOutcome::Returned)
    {
        reason = failure("ModuleExit", outcome, signalNumber);
        return false;
    }
    return true;
}

} // namespace zentor::platform
