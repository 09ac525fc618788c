#pragma once
// The VST 3 factory: every plug-in class of the category "Audio Module
// Class" in the VST 3 folders (VST3Bundles.h) as a module type under
// "VST3" or "VST3 Instruments", identified by its class id in registry
// form.
//
// What it learned of the libraries it keeps in two text files in the
// per-user data folder (VST3CacheFile.h): the record cache, a line per
// accepted class, and the file list, a line per probed library with its
// size and time. A start compares the folders with the file list, forgets
// the libraries that vanished or changed and probes only the new or
// changed ones, so an unchanged library costs one stat; a rescan forgets
// everything and probes every library again. Each library enters the file
// list before its probe, and the probe runs in a child process (the probe
// program) with a time limit: a library that crashes, hangs or exits is
// reported with the stage it was in and not probed again until it
// changes. The program never loads a library to scan it.
//
// Everything runs on the GUI thread; no lock.

#include "factory/TrunelFactory.h"
#include "model/module/TrunelDescription.h"
#include "plugins/PluginFactorySetup.h"
#include "plugins/PluginScan.h"
#include "plugins/vst3/VST3ClassRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zentor
{

using VST3FactorySetup = PluginFactorySetup;

// A palette entry: the description and the library of its class.
struct VST3PaletteEntry
{
    TrunelDescription description;
    std::string libraryPath;
};

class VST3Factory : public TrunelFactory
{
public:
    explicit VST3Factory(VST3FactorySetup setup);
    ~VST3Factory() override;
    VST3Factory(const VST3Factory&) = delete;
    VST3Factory& operator=(const VST3Factory&) = delete;

    // TrunelFactory. reload rebuilds the entries from the records; refresh
    // brings the caches up to date with the folders and answers whether
    // anything changed.
    void getDescriptions(std::vector<TrunelDescription>& list) override;
    // A module of the entry's class named "<entry name>_<n>", n counting the
    // requests for the identifier; null for an identifier without entry.
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;
    void rescan() override;
    void clear() override;
    void reload() override;
    bool refresh() override;

    // Probes one library in a child and appends its records. Throws a
    // std::exception (VST3LoadingException among them) for a library that
    // failed while loading; an UnknownProbeFailure for one that failed
    // later or crashed, exited or ran out of time after loading; a
    // ProbeNotStarted when the probe program did not start (PluginScan.h).
    void probeFile(const std::string& libraryPath, std::vector<VST3ClassRecord>& records);

    // The cache operations.
    void loadRecordCache();
    void loadFileListCache();
    void saveRecordCache();
    void saveFileListCache();
    void appendRecordToCache(const VST3ClassRecord& record);
    void addFileListEntry(const std::string& path);
    void getDifferences(std::set<std::string>& added, std::set<std::string>& removed);
    bool applyDifferences();
    void removeFiles(const std::set<std::string>& paths);
    void updateCache(const std::set<std::string>& paths);
    void resetCache();
    void buildEntries();

    // What the tables hold, for the tests and the program's tests.
    const std::vector<std::string>& getFolders() const { return folders; }
    const std::multimap<std::string, VST3ClassRecord>& getRecords() const { return records; }
    const std::map<std::string, VST3FileStamp>& getFileList() const { return fileList; }
    const std::map<std::string, VST3PaletteEntry>& getEntries() const { return entries; }
    const std::string& getRecordCachePath() const { return recordCachePath; }
    const std::string& getFileListCachePath() const { return fileListCachePath; }
    // How many probes the factory started since it was made.
    int getProbeCount() const { return probeCount; }

private:
    bool anyFolderExists() const;
    std::map<std::string, VST3FileStamp> librariesInFolders() const;

    VST3FactorySetup setup;
    std::vector<std::string> folders;
    std::string recordCachePath;
    std::string fileListCachePath;
    std::map<std::string, VST3FileStamp> fileList;
    std::multimap<std::string, VST3ClassRecord> records;
    std::map<std::string, std::string> idToPath;
    std::map<std::string, VST3PaletteEntry> entries;
    std::set<std::string> usedPaths;
    std::map<std::string, int32_t> instanceCounts;
    int probeCount = 0;
};

} // namespace zentor
