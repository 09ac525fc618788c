// The factory's construction, its folder setting, the probe of one library
// through the probe program, the descriptions and module creation. The
// caches are VSTFactoryCaches.cpp.

#include "plugins/vst2/VSTFactory.h"

#include "factory/InstanceNaming.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "platform/process/ChildRunner.h"
#include "plugins/PluginLibraryFile.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst2/VSTProbe.h"
#include "plugins/vst2/VSTProbeReport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

namespace zentor
{
namespace
{

constexpr size_t kTextLimit = 127;

std::string cut(std::string text)
{
    if (text.size() > kTextLimit)
        text.resize(kTextLimit);
    return text;
}

// Accepts whatever stat can reach, not just folders; the constructor depends on this when it asks
// for the cache files.
bool folderExists(const std::string& path)
{
    struct stat status = {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

std::string readSettingString(const char* key)
{
    std::string value;
    Prefs::readString(key, &value);
    return value;
}

// The folders of a "|" list that exist, joined again.
std::string existingFolders(const std::vector<std::string>& folders)
{
    std::string joined;
    for (const std::string& folder : folders)
        if (folderExists(folder))
            joined += (joined.empty() ? "" : "|") + folder;
    return joined;
}

} // namespace

// The order matters: the folder setting and the three file paths must be known before a cache is
// loaded or reset, and the descriptions are built last, from the finished tables.
VSTFactory::VSTFactory(VSTFactorySetup factorySetup) : setup(std::move(factorySetup))
{
    logInfo("VSTFactory init");
    if (Prefs::readIntOr(SettingsKeys::VST_debug, SettingsDefaults::VST_debug) == 1)
    {
        logInfo("VST Plugin debugging turned on, THIS MIGHT slow down Trunel!");
        setVSTTrace(true);
    }
    pluginFolders = readSettingString(SettingsKeys::VST_path_x64);
    if (pluginFolders.empty())
        pluginFolders = readSettingString(SettingsKeys::VST_path);
    if (pluginFolders.empty())
        pluginFolders = findPluginFolders();
    logInfoLine() << "VST Path(s) : " << pluginFolders;

    if (setup.dataFolder.empty())
    {
        logError("VST caches location fallback");
        cacheFilePath = setup.baseFolder + "/vst2.cache";
        commaFileListPath = setup.baseFolder + "/vstfilelist2.cache";
        barFileListPath = setup.baseFolder + "/vstfilelist4.cache";
    }
    else
    {
        cacheFilePath = setup.dataFolder + "/vst_x64.cache";
        commaFileListPath = setup.dataFolder + "/vstfilelist_x64.cache";
        barFileListPath = setup.dataFolder + "/vstfilelist3_x64.cache";
    }

    bool built = false;
    // Without the cache file, or with neither file list, the tables cannot be restored, so every
    // library is probed anew. One list is enough, since loadFileLists can read either.
    if (!folderExists(cacheFilePath) || (!folderExists(commaFileListPath) && !folderExists(barFileListPath)))
    {
        resetCache(pluginFolders);
    }
    else
    {
        loadCache();
        loadFileLists();
        // With the value 2 the folders are compared at start. A refresh that found changes has
        // already built the descriptions; building again without clearing would find each menu
        // path in use and add suffixes to all of them.
        if (Prefs::readIntOr(SettingsKeys::VST_alwaysScan, SettingsDefaults::VST_alwaysScan) == 2)
            built = refresh();
    }
    if (!built)
        buildDescriptions();
}

VSTFactory::~VSTFactory()
{
    clear();
}

// Goes through the sources in order and returns the first that is not empty. A folder taken from a
// setting is returned without a look at the disk; only those from VST_PATH and the standard ones
// are tested for existence.
std::string VSTFactory::findPluginFolders()
{
    std::string folders = readSettingString(SettingsKeys::VST_path_x64);
    if (!folders.empty())
        return folders;
    folders = readSettingString(SettingsKeys::VST_path);
    if (!folders.empty())
        return folders;
    folders = readSettingString(SettingsKeys::old_VST_Path);
    if (!folders.empty())
    {
        // Copied to the newer key, where the next call finds it one step earlier.
        Prefs::writeString(SettingsKeys::VST_path, folders);
        return folders;
    }

    const std::string fallback = setup.baseFolder + "/VSTPlugins";
    logInfo("Finding VstPlugin folder...");
    const char* environment = std::getenv("VST_PATH");
    // getenv gives null for an unset variable, from which a std::string must not be built.
    const std::string named = environment ? environment : "";
    if (named.empty())
    {
        logInfo("VST_PATH non existant");
    }
    else
    {
        // The variable separates folders with ":", the setting with "|". "/a:/b" becomes "/a|/b",
        // or just "/b" when "/a" does not exist.
        folders = existingFolders(splitPluginFolders(named, ':'));
        if (folders.empty())
        {
            const std::string message = translate("VST Scan Error") + "\nthe VST path in VST_PATH:(" + named +
                                        ") is wrong.\nTrunel will default to " + fallback;
            logInfo(message);
            if (setup.showError)
                setup.showError(message, false);
        }
    }
    if (folders.empty())
    {
        const char* home = std::getenv("HOME");
        std::vector<std::string> standard;
        // An unset or empty HOME would otherwise put "/.vst" at the root of the file system on the
        // list.
        if (home && *home)
            standard.push_back(std::string(home) + "/.vst");
        standard.insert(standard.end(), {"/usr/local/lib/vst", "/usr/lib/vst", "/usr/lib/lxvst"});
        folders = existingFolders(standard);
    }
    if (folders.empty())
        folders = fallback;
    // Once this is stored, later calls return at the VST_path read above and no longer look at
    // VST_PATH or the standard folders.
    Prefs::writeString(SettingsKeys::VST_path, folders);
    return folders;
}

// Success needs both a child that ended well and a report that reached Done; only then are records
// appended. Otherwise the result is an exception whose type and text come from the reported
// failure or from the last stage reached.
void VSTFactory::probeLibrary(const std::string& rootFolder, const std::string& libraryPath,
                              std::vector<VSTCacheEntry>& records)
{
    platform::ChildOptions options;
    options.timeLimitMs = setup.probeTimeLimitMs;
    options.keepStandardError = setup.probeStandardError;
    std::vector<std::string> arguments;
    if (isVSTTraceOn())
        arguments.push_back("--trace");
    arguments.push_back(rootFolder);
    arguments.push_back(libraryPath);
    // Counted before the start, so a probe program that could not be started counts too.
    ++probeCount;
    const platform::ChildRun run = platform::runChild(setup.probeProgram, arguments, options);
    // Kept apart from the failures below because it says nothing about the library: scanLibraries
    // takes such a library off the file list again, so a later refresh finds it as new.
    if (run.end == platform::ChildRun::End::NotStarted)
        throw ProbeNotStarted("the probe program " + setup.probeProgram + " could not be started");

    // The log text is passed on before the outcome is judged, so what a crashed probe still
    // managed to report is logged as well.
    const VSTProbeReport report = decodeProbeReport(run.report);
    if (!report.logText.empty())
        logRaw(report.logText);
    if (run.succeeded() && report.lastStage == char(VSTProbeStage::Done))
    {
        // The child finished its work, but the library may still have failed in a way the probe
        // caught. The kind selects the exception thrown here: 'v' and 's' carry the reported text,
        // any other nonzero kind carries none.
        switch (report.failureKind)
        {
        case 0:
            records.insert(records.end(), report.records.begin(), report.records.end());
            return;
        case 'v':
            throw VSTLoadingException(report.failureText);
        case 's':
            throw std::runtime_error(report.failureText);
        default:
            throw UnknownProbeFailure{std::string()};
        }
    }

    const std::string reason = "(" + platform::describeChildEnd(run) + ")";
    // From here on the child ended badly or stopped short of Done, so the last stage tells what
    // the library was doing. Done with a bad end counts as a failure while unloading, and an
    // unknown stage value is treated as Load.
    switch (VSTProbeStage(report.lastStage))
    {
    case VSTProbeStage::Entry:
        throw UnknownProbeFailure{platform::describeChildEnd(run)};
    case VSTProbeStage::Infos:
        throw VSTLoadingException("caused an error while trying to access its infos " + reason);
    case VSTProbeStage::Close:
    case VSTProbeStage::Done:
        throw VSTLoadingException("caused an error while unloading " + reason);
    case VSTProbeStage::Load:
    default:
        throw std::runtime_error(libraryPath + " caused an error while loading " + reason);
    }
}

// Adds to descriptions, ioConfigs and usedMenuPaths without emptying them, so callers that build
// again must clear all three first. The entries come sorted by library path, which decides who
// gets a plain menu path and who gets a suffix.
void VSTFactory::buildDescriptions()
{
    const bool byCompany =
        Prefs::readIntOr(SettingsKeys::VST_sortCompanyNames, SettingsDefaults::VST_sortCompanyNames) > 0;
    const bool byInternalName =
        Prefs::readIntOr(SettingsKeys::VST_sortInternalNames, SettingsDefaults::VST_sortInternalNames) > 0;
    for (const auto& [path, entry] : cacheEntries)
    {
        std::string displayName =
            byInternalName && !entry.pluginName.empty() ? entry.pluginName : entry.fileName;
        // Tabs separate the menu levels. Sorting by company takes precedence over the folder;
        // without it, a subFolder of "a/b" and the name "X" give "VST\ta\tb\tX" for an effect.
        std::string category;
        if (byCompany)
        {
            category = entry.vendor + "\t";
        }
        else if (!entry.subFolder.empty())
        {
            category = entry.subFolder;
            for (char& c : category)
                if (c == '/')
                    c = '\t';
            category += '\t';
        }
        std::string menuPath =
            std::string(entry.isSynth ? "VST Instruments\t" : "VST\t") + category + displayName;
        // A variant gets a menu level of its own below the plug-in, while its name gets the same
        // text after a space: 2 and 4 give "X\t2 ins 4 outs" and "X 2 ins 4 outs".
        if (entry.hasIOConfig != 0)
        {
            const std::string text =
                entry.numIns == -1 && entry.numOuts == -1
                    ? std::string("default ins default outs")
                    : std::to_string(entry.numIns) + " ins " + std::to_string(entry.numOuts) + " outs";
            menuPath += "\t" + text;
            displayName += " " + text;
        }
        std::string chosenPath = menuPath;
        std::string chosenName = displayName;
        // For a path in use the file name is tried first, then a count added to the original path,
        // not to the one with the file name: "X", "X (file)", "X_1", "X_2". Path and name change
        // together so that menu and module agree.
        if (usedMenuPaths.count(chosenPath))
        {
            chosenPath = cut(menuPath + " (" + entry.fileName + ")");
            chosenName = cut(displayName + " (" + entry.fileName + ")");
            for (int k = 1; usedMenuPaths.count(chosenPath); ++k)
            {
                chosenPath = cut(menuPath + "_" + std::to_string(k));
                chosenName = cut(displayName + "_" + std::to_string(k));
            }
        }
        usedMenuPaths.insert(chosenPath);
        const TrunelDescription description(entry.identifier, chosenName, chosenPath, entry.vendor, 0);
        // ioConfigs uses the same description as its key, which is how createTrunel finds the
        // configuration again.
        descriptions[description] = entry.libraryPath;
        if (entry.hasIOConfig != 0)
            ioConfigs[description] = {entry.numIns, entry.numOuts};
    }
}

void VSTFactory::getDescriptions(std::vector<TrunelDescription>& list)
{
    logInfoLine() << "VSTFactory size: " << descriptions.size();
    // Appends in the order of the map; what the list already holds stays.
    for (const auto& entry : descriptions)
        list.push_back(entry.first);
}

Trunel* VSTFactory::createTrunel(TrunelContext* context, const std::string& identifier)
{
    // The first instance gets number 0. The counter moves on even when no module results, and a
    // call that follows an alias counts under both identifiers.
    const int32_t number = instanceCounters[identifier]++;
    // The table is keyed by whole descriptions, so an identifier has to be searched for one by
    // one.
    for (const auto& [description, libraryPath] : descriptions)
    {
        if (description.identifier != identifier)
            continue;
        // A non-null placeholder stands in for the module and is returned without a configuration
        // or a name from here.
        if (Trunel* placeholder =
                missingLibraryPlaceholder(context, identifier, description.displayName, libraryPath, "VST"))
            return placeholder;
        auto* module = new TrunelVST(identifier, description.displayName, description.reference, libraryPath);
        const auto config = ioConfigs.find(description);
        if (config != ioConfigs.end())
            module->setIOConfiguration(config->second.first, config->second.second);
        nameNewInstance(*module, context, number);
        return module;
    }
    // Reached when no description has the identifier, for example for a four-character code. An
    // alias naming itself is not followed, since the call would repeat without end.
    const auto alias = idAliases.find(identifier);
    if (alias != idAliases.end() && alias->second != identifier)
        return createTrunel(context, alias->second);
    return nullptr;
}

// Reads the folder setting again, so a changed one takes effect. usedMenuPaths is emptied here
// because resetCache does not do it, and leftover paths would push every plug-in to a suffixed
// one.
void VSTFactory::rescan()
{
    pluginFolders = findPluginFolders();
    usedMenuPaths.clear();
    resetCache(pluginFolders);
    buildDescriptions();
}

// Empties the tables in memory only; the cache files and their paths stay as they are.
void VSTFactory::clear()
{
    descriptions.clear();
    ioConfigs.clear();
    cacheEntries.clear();
    identifierPaths.clear();
    fileList.clear();
    instanceCounters.clear();
    idAliases.clear();
    usedMenuPaths.clear();
}

void VSTFactory::rebuildDescriptions()
{
    descriptions.clear();
    ioConfigs.clear();
    usedMenuPaths.clear();
    buildDescriptions();
}

bool VSTFactory::refresh()
{
    const bool changed = refreshCache();
    if (changed)
        rebuildDescriptions();
    return changed;
}

std::map<std::string, TypeAlias> VSTFactory::addTypeAliases()
{
    std::map<std::string, TypeAlias> aliases;
    for (const auto& [code, identifier] : idAliases)
        aliases[code] = TypeAlias{identifier, this};
    // Maps an identifier with 0 inputs to the variant with as many inputs as outputs: for 2,
    // "1886151033_0_2" leads to "1886151033_2_2". Being written last, these win over a code of the
    // same text.
    for (int n : {1, 2, 4, 6, 8, 10, 12, 14, 16, 18})
    {
        const std::string count = std::to_string(n);
        aliases["1886151033_0_" + count] = TypeAlias{"1886151033_" + count + "_" + count, this};
    }
    return aliases;
}

} // namespace zentor
