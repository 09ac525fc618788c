// The factory's construction, the probe of one library through the probe
// program, the palette entries and module creation. The caches and the
// scans are VST3FactoryCaches.cpp.

#include "plugins/vst3/VST3Factory.h"

#include "factory/InstanceNaming.h"
#include "foundation/Log.h"
#include "model/module/Trunel.h"
#include "platform/process/ChildRunner.h"
#include "plugins/PluginLibraryFile.h"
#include "plugins/vst3/VST3Bundles.h"
#include "plugins/vst3/VST3Module.h"
#include "plugins/vst3/VST3Probe.h"

#include <sys/stat.h>

namespace zentor
{
namespace
{

bool exists(const std::string& path)
{
    struct stat status = {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

} // namespace

VST3Factory::VST3Factory(VST3FactorySetup factorySetup) : setup(std::move(factorySetup))
{
    logInfo("VST3Factory init");
    folders = vst3Folders();
    if (setup.dataFolder.empty())
    {
        logError("VST3 caches location fallback");
        recordCachePath = setup.baseFolder + "/vst3.cache";
        fileListCachePath = setup.baseFolder + "/vst3filelist2.cache";
    }
    else
    {
        recordCachePath = setup.dataFolder + "/vst3_x64.cache";
        fileListCachePath = setup.dataFolder + "/vst3filelist_x64.cache";
    }
    if (!exists(recordCachePath) || !exists(fileListCachePath))
    {
        resetCache();
        buildEntries();
        return;
    }
    loadRecordCache();
    loadFileListCache();
    if (!refresh())
        buildEntries();
}

VST3Factory::~VST3Factory()
{
    clear();
}

void VST3Factory::getDescriptions(std::vector<TrunelDescription>& list)
{
    logInfoLine() << "VST3Factory size: " << entries.size();
    list.reserve(list.size() + entries.size());
    for (const auto& entry : entries)
        list.push_back(entry.second.description);
}

Trunel* VST3Factory::createTrunel(TrunelContext* context, const std::string& identifier)
{
    const int32_t number = instanceCounts[identifier]++;
    const auto found = entries.find(identifier);
    if (found == entries.end())
        return nullptr;
    const VST3PaletteEntry& entry = found->second;
    if (Trunel* placeholder = missingLibraryPlaceholder(context, identifier, entry.description.displayName,
                                                        entry.libraryPath, "VST3"))
        return placeholder;
    Trunel* module = makeVST3Module(identifier, entry.description.displayName, entry.description.reference,
                                    entry.libraryPath);
    if (module)
        nameNewInstance(*module, context, number);
    return module;
}

void VST3Factory::rescan()
{
    folders = vst3Folders();
    usedPaths.clear();
    resetCache();
    buildEntries();
}

void VST3Factory::clear()
{
    entries.clear();
    idToPath.clear();
    instanceCounts.clear();
    records.clear();
    usedPaths.clear();
    fileList.clear();
}

void VST3Factory::reload()
{
    entries.clear();
    usedPaths.clear();
    buildEntries();
}

bool VST3Factory::refresh()
{
    const bool changed = applyDifferences();
    if (changed)
    {
        entries.clear();
        usedPaths.clear();
        buildEntries();
    }
    return changed;
}

void VST3Factory::probeFile(const std::string& libraryPath, std::vector<VST3ClassRecord>& found)
{
    platform::ChildOptions options;
    options.timeLimitMs = setup.probeTimeLimitMs;
    options.keepStandardError = setup.probeStandardError;
    ++probeCount;
    const platform::ChildRun run = platform::runChild(setup.probeProgram, {libraryPath}, options);
    if (run.end == platform::ChildRun::End::NotStarted)
        throw ProbeNotStarted("the probe program " + setup.probeProgram + " could not be started");

    const VST3ProbeReport report = decodeVST3ProbeReport(run.report);
    if (!report.logText.empty())
    {
        logRaw(report.logText);
        if (report.logText.back() != '\n')
            logRaw("\n");
    }
    if (run.succeeded() && report.lastStage == char(VST3ProbeStage::Done))
    {
        switch (report.failureKind)
        {
        case 0:
            found.insert(found.end(), report.records.begin(), report.records.end());
            return;
        case 'v':
            throw VST3LoadingException(report.failureText);
        case 's':
            throw std::runtime_error(report.failureText);
        default:
            throw UnknownProbeFailure{report.failureText};
        }
    }
    const std::string reason = platform::describeChildEnd(run);
    if (report.lastStage == 0 || report.lastStage == char(VST3ProbeStage::Load))
        throw VST3LoadingException(libraryPath + " caused an error while loading (" + reason + ")");
    throw UnknownProbeFailure{reason};
}

void VST3Factory::buildEntries()
{
    for (const auto& [libraryPath, record] : records)
    {
        std::string name = record.className;
        std::string path = std::string(record.isInstrument == 1 ? "VST3 Instruments\t" : "VST3\t") +
                           record.vendor + "\t" + name;
        if (record.hasBusConfig != 0)
        {
            const std::string text = record.inputCount == -1 && record.outputCount == -1
                                         ? std::string("default ins default outs")
                                         : std::to_string(record.inputCount) + " ins " +
                                               std::to_string(record.outputCount) + " outs";
            path += "\t" + text;
            name += " " + text;
        }
        if (usedPaths.count(path))
        {
            for (int n = 1;; ++n)
            {
                const std::string candidate = path + "_" + std::to_string(n);
                if (!usedPaths.count(candidate))
                {
                    path = candidate;
                    name += "_" + std::to_string(n);
                    break;
                }
            }
        }
        usedPaths.insert(path);
        if (entries.count(record.classId))
            continue;
        entries.emplace(record.classId, VST3PaletteEntry{TrunelDescription(record.classId, std::move(name),
                                                                           std::move(path), record.vendor, 0),
                                                         libraryPath});
    }
}

bool VST3Factory::anyFolderExists() const
{
    for (const std::string& folder : folders)
        if (exists(folder))
            return true;
    return false;
}

std::map<std::string, VST3FileStamp> VST3Factory::librariesInFolders() const
{
    std::map<std::string, VST3FileStamp> found;
    for (const std::string& folder : folders)
        findVST3Libraries(folder, found);
    return found;
}

} // namespace zentor
