/*
 * Runs one library through load, factory, query and exit, announcing each stage before it starts
 * so that a listener knows where a crash or hang happened. The cache holds the library between
 * load and release, and each early return after a successful load gives it back first.
 * queryClasses does the asking and appends to the caller's records, which therefore stay filled
 * even if the exit then fails. The report decoder at the end serves the process that reads the
 * outcome.
 */
#include "plugins/vst3/VST3Probe.h"

#include "foundation/Log.h"
#include "platform/library/VST3DLLCache.h"
#include "plugins/vst2/VSTProbeReport.h"
#include "plugins/vst3/FUID.h"
#include "plugins/vst3/VST3CacheFile.h"
#include "plugins/vst3/Vst3Abi.h"

#include <cstdint>
#include <cstring>

namespace zentor
{
namespace
{

void announce(VST3ProbeStageListener* listener, VST3ProbeStage stage)
{
    if (listener)
        listener->stageReached(stage);
}

// A text field of a record the plug-in filled, up to its first zero.
template <size_t N> std::string textOf(const char (&field)[N])
{
    // The bound N matters when the plug-in filled the field to its last byte and left no zero.
    return std::string(field, strnlen(field, N));
}

VST3ClassRecord recordOf(const std::string& libraryPath, const std::string& name, const std::string& vendor,
                         const std::string& classId)
{
    VST3ClassRecord record;
    record.libraryPath = libraryPath;
    record.className = name;
    record.vendor = vendor;
    record.classId = classId;
    return record;
}

void queryClasses(vst3::IPluginFactory& factory, const std::string& libraryPath,
                  std::vector<VST3ClassRecord>& records)
{
    vst3::PFactoryInfo factoryInfo;
    // The call's result is not looked at: zeroed beforehand, a record the factory leaves untouched
    // reads as empty texts.
    std::memset(&factoryInfo, 0, sizeof factoryInfo);
    factory.getFactoryInfo(&factoryInfo);
    const std::string vendor = textOf(factoryInfo.vendor);
    logInfoLine() << "Factory Info, vendor = " << vendor << " url = " << textOf(factoryInfo.url)
                  << " email = " << textOf(factoryInfo.email);
    const int32_t count = factory.countClasses();

    void* second = nullptr;
    // The second interface is preferred because its class info adds subcategories, versions and
    // flags. A successful query hands over a reference, released after the loop.
    if (factory.queryInterface(vst3::IPluginFactory2::iid.bytes, &second) == vst3::kResultOk && second)
    {
        auto* factory2 = static_cast<vst3::IPluginFactory2*>(second);
        for (int32_t i = 0; i < count; ++i)
        {
            vst3::PClassInfo2 info;
            std::memset(&info, 0, sizeof info);
            factory2->getClassInfo2(i, &info);
            const std::string category = textOf(info.category);
            // Also skips a class whose info was left untouched, since its zeroed category is
            // empty.
            if (category != vst3::kVstAudioEffectClass)
                continue;
            const std::string classId = vst3::registryText(info.cid);
            const std::string subCategories = textOf(info.subCategories);
            logInfoLine() << "Class Info2 " << i << ": name = " << textOf(info.name)
                          << " category = " << category << " subcategories = " << subCategories
                          << " version = " << textOf(info.version)
                          << " sdkversion = " << textOf(info.sdkVersion) << " cid = " << classId;
            // The vendor is the factory's, also for classes that carry their own in PClassInfo2.
            VST3ClassRecord record = recordOf(libraryPath, textOf(info.name), vendor, classId);
            // A substring search, as the field can join several names: "Instrument|Synth" gives 1,
            // "Fx" gives 0.
            record.isInstrument = subCategories.find("Instrument") != std::string::npos ? 1 : 0;
            if (info.classFlags & vst3::kSimpleModeSupported)
            {
                record.simpleMode = 1;
                logInfo("Simple mode supported");
            }
            records.push_back(record);
        }
        factory2->release();
    }
    else
    {
        // The older info has neither subcategories nor flags, so isInstrument and simpleMode keep
        // the defaults of VST3ClassRecord.
        for (int32_t i = 0; i < count; ++i)
        {
            vst3::PClassInfo info;
            std::memset(&info, 0, sizeof info);
            factory.getClassInfo(i, &info);
            const std::string category = textOf(info.category);
            if (category != vst3::kVstAudioEffectClass)
                continue;
            const std::string classId = vst3::registryText(info.cid);
            logInfoLine() << "Class Info " << i << ": name = " << textOf(info.name)
                          << " category = " << category << " cid = " << classId;
            records.push_back(recordOf(libraryPath, textOf(info.name), vendor, classId));
        }
    }
}

} // namespace

void probeVST3Library(const std::string& libraryPath, std::vector<VST3ClassRecord>& records,
                      VST3ProbeStageListener* listener)
{
    platform::VST3DLLCache& cache = platform::VST3DLLCache::instance();
    // Leaves the log line open: a load that works closes it with a dot, the two failures below
    // with a bare newline before their error line.
    logRaw(libraryPath);
    announce(listener, VST3ProbeStage::Load);
    bool initFailed = false;
    platform::SharedLibrary* library = nullptr;
    try
    {
        library = cache.load(libraryPath, initFailed);
    }
    catch (...)
    {
        // Whatever was thrown becomes the one exception type that callers know as a loading
        // failure.
        throw VST3LoadingException(libraryPath + " caused an error while loading");
    }
    if (!library)
    {
        // Null has two meanings: a library that faulted is thrown to the caller, one that merely
        // could not be loaded is logged and yields no records.
        if (cache.hasFaulted(libraryPath))
            throw VST3LoadingException(libraryPath + " caused an error while loading (" + cache.lastError() +
                                       ")");
        logRaw("\n");
        logErrorLine() << "loading failed for " << libraryPath;
        return;
    }
    if (initFailed)
    {
        logRaw("\n");
        logErrorLine() << "loading error for " << libraryPath;
        // The entry refused, so the library's exit is skipped; the later releases pass false
        // because its entry succeeded.
        cache.release(libraryPath, true);
        return;
    }
    logRaw(".\n");

    announce(listener, VST3ProbeStage::Factory);
    auto entry = reinterpret_cast<vst3::GetFactoryProc>(library->ownSymbol("GetPluginFactory"));
    if (!entry)
    {
        logError("no plugin factory!");
        cache.release(libraryPath, false);
        return;
    }
    vst3::IPluginFactory* factory = entry();
    if (!factory)
    {
        cache.release(libraryPath, false);
        return;
    }

    announce(listener, VST3ProbeStage::Query);
    queryClasses(*factory, libraryPath, records);
    // Before the cache's release, which may unload the code that the factory's own release runs
    // in.
    factory->release();

    announce(listener, VST3ProbeStage::Exit);
    // Runs the library's exit; the reason is copied from the cache into the exception.
    if (!cache.release(libraryPath, false))
        throw VST3ProbeFault{cache.lastError()};
}

// The frame walk is the shared decodeProbeFrames; the lambda supplies the part peculiar to VST 3,
// turning a cache line into a VST3ClassRecord.
VST3ProbeReport decodeVST3ProbeReport(const std::string& bytes)
{
    return decodeProbeFrames<VST3ProbeReport>(bytes, [](const std::string& line, VST3ClassRecord& record)
                                              { return parseVST3RecordLine(line, record); });
}

} // namespace zentor
