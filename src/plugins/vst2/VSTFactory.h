#pragma once
// The VST 2 factory: every VST 2 plug-in in the plug-in folders as a module
// type under "VST" or "VST Instruments".
//
// It keeps what it learned of the libraries in three text files in the
// per-user data folder: the cache file of VSTCacheEntry records and two
// file lists (comma and bar separated) of the size and time stamp of every
// library probed, with or without records. A start or a refresh compares
// the folders with the file list, forgets the libraries that vanished or
// changed and probes only the new or changed ones; a rescan forgets
// everything and probes every library again. Each library enters the file
// lists before its probe, and the probe runs in a child process (the probe
// program) with a time limit, so a library that crashes or hangs is
// reported with the stage it was in and is not probed again until it
// changes.
//
// From the records it builds one description per plug-in, sub-plug-in and
// input/output variant, creates TrunelVST modules for their identifiers
// (or for a plug-in's four-character code) and gives the front its table of
// replaced identifiers. Everything runs on the GUI thread; no lock.

#include "factory/TrunelFactory.h"
#include "factory/TypeAlias.h"
#include "model/module/TrunelDescription.h"
#include "plugins/PluginFactorySetup.h"
#include "plugins/PluginScan.h"
#include "plugins/vst2/VSTCacheEntry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zentor
{

using VSTFactorySetup = PluginFactorySetup;

class VSTFactory : public TrunelFactory
{
public:
    explicit VSTFactory(VSTFactorySetup setup);
    ~VSTFactory() override;
    VSTFactory(const VSTFactory&) = delete;
    VSTFactory& operator=(const VSTFactory&) = delete;

    // TrunelFactory. reload rebuilds the descriptions (a sorting setting
    // changed); refresh answers whether the list may have changed.
    void getDescriptions(std::vector<TrunelDescription>& list) override;
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;
    void rescan() override;
    void clear() override;
    void reload() override { rebuildDescriptions(); }
    bool refresh() override;
    void rebuildDescriptions();

    // The four-character codes and the replaced identifiers of older
    // patches, owned by this factory.
    std::map<std::string, TypeAlias> addTypeAliases();

    // The folder setting: "VST.path_x64", "VST.path", "/VST/Path", then
    // $VST_PATH (":" read as "|"), else the standard folders that exist,
    // else "<baseFolder>/VSTPlugins" (the last three written to "VST.path").
    std::string findPluginFolders();

    // Probes one library in a child and appends its records. Throws a
    // std::exception (VSTLoadingException among them) for a library that
    // failed while loaded, queried or closed, or that crashed, ended early
    // or ran out of time in any stage (the stage's text and how the child
    // ended); an UnknownProbeFailure when the entry point failed, a
    // ProbeNotStarted when the probe program did not start (PluginScan.h).
    void probeLibrary(const std::string& rootFolder, const std::string& libraryPath,
                      std::vector<VSTCacheEntry>& records);

    // Cache operations (the caches of the data folder).
    // Each write replaces its file whole from the tables; a failed one is
    // logged and keeps the previous file. appendFileListEntry adds to the
    // list and writes it.
    void loadCache();
    void saveCache();
    void loadFileLists();
    void saveFileLists();
    void appendFileListEntry(const std::string& path);
    static uint32_t fileTimeStamp(const std::string& path, uint32_t fallback);
    void getDifferences(std::set<std::string>& added, std::set<std::string>& removed);
    void removeLibraries(const std::set<std::string>& paths);
    void scanLibraries(const std::set<std::string>& paths);
    bool refreshCache();
    void resetCache(const std::string& folderSetting);

    // What the tables hold, for the program's tests and the preferences.
    const std::multimap<std::string, VSTCacheEntry>& getCacheEntries() const { return cacheEntries; }
    const std::map<std::string, std::pair<std::string, std::string>>& getFileList() const { return fileList; }
    const std::map<TrunelDescription, std::string>& getDescriptionTable() const { return descriptions; }
    const std::string& getPluginFolders() const { return pluginFolders; }
    const std::string& getCacheFilePath() const { return cacheFilePath; }
    const std::string& getCommaFileListPath() const { return commaFileListPath; }
    const std::string& getBarFileListPath() const { return barFileListPath; }
    // How many probes the factory started since it was made.
    int getProbeCount() const { return probeCount; }

private:
    void buildDescriptions();
    void writeCacheFile() const;
    void writeFileLists() const;
    std::vector<std::string> librariesIn(const std::string& folderSetting) const;
    void addScannedRecords(const std::string& path, const std::vector<VSTCacheEntry>& records,
                           std::string& duplicates);

    VSTFactorySetup setup;
    std::map<TrunelDescription, std::string> descriptions;
    std::map<TrunelDescription, std::pair<int32_t, int32_t>> ioConfigs;
    std::multimap<std::string, VSTCacheEntry> cacheEntries;
    std::map<std::string, std::string> identifierPaths;
    std::map<std::string, std::pair<std::string, std::string>> fileList;
    std::map<std::string, int32_t> instanceCounters;
    std::map<std::string, std::string> idAliases;
    std::set<std::string> usedMenuPaths;
    std::string cacheFilePath;
    std::string commaFileListPath;
    std::string barFileListPath;
    std::string pluginFolders;
    int probeCount = 0;
};

} // namespace zentor
