/*
 * Each function here goes through the one VST3DLLCache instance and keeps nothing of its own; the
 * cache's lastError supplies the reason in the load and release lines. A caller loads a path,
 * hands the library and the same path to getPluginFactory, and gives the path back with
 * releaseVST3Library once it no longer uses the factory, whose code lives in the library.
 */
#include "plugins/vst3/VST3Library.h"

#include "foundation/Log.h"
#include "platform/guard/FaultGuard.h"
#include "platform/library/VST3DLLCache.h"

namespace zentor
{

platform::SharedLibrary* loadVST3Library(const std::string& path, bool& initFailed)
{
    platform::VST3DLLCache& cache = platform::VST3DLLCache::instance();
    platform::SharedLibrary* library = cache.load(path, initFailed);
    if (!library)
    {
        logErrorLine() << "loading failed for " << path << ": " << cache.lastError();
        return nullptr;
    }
    // The pointer is non-null here too, so a caller tells a refused entry from success by
    // initFailed alone.
    if (initFailed)
        logErrorLine() << "loading error for " << path;
    return library;
}

void releaseVST3Library(const std::string& path, bool skipExit)
{
    platform::VST3DLLCache& cache = platform::VST3DLLCache::instance();
    if (!cache.release(path, skipExit))
        logErrorLine() << "releasing " << path << ": " << cache.lastError();
}

vst3::IPluginFactory* getPluginFactory(platform::SharedLibrary& library, const std::string& path)
{
    auto entry = reinterpret_cast<vst3::GetFactoryProc>(library.ownSymbol("GetPluginFactory"));
    if (!entry)
    {
        logErrorLine() << "no GetPluginFactory in " << path;
        return nullptr;
    }
    vst3::IPluginFactory* factory = nullptr;
    auto call = [&] { factory = entry(); };
    int signalNumber = 0;
    // factory is trusted only after Returned; signalNumber serves the fault line, as a throw has
    // no signal.
    const platform::GuardOutcome outcome = platform::runGuardedCall(call, &signalNumber);
    if (outcome != platform::GuardOutcome::Returned)
    {
        platform::VST3DLLCache::instance().markFaulted(path);
        if (outcome == platform::GuardOutcome::Threw)
            logErrorLine() << "GetPluginFactory threw in " << path;
        else
            logErrorLine() << "GetPluginFactory faulted (" << platform::faultName(signalNumber) << ") in "
                           << path;
        return nullptr;
    }
    if (!factory)
        logErrorLine() << "GetPluginFactory gave no factory in " << path;
    return factory;
}

} // namespace zentor
