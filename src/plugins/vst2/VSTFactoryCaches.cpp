// The factory's caches: the cache file and the two file lists, the
// comparison of the plug-in folders with the file list, the scan of new
// libraries with its progress window and summary, refresh and reset.
// Each cache file is replaced whole from the tables whenever they change (a
// probed library's record included), so a failed write, logged, keeps the
// previous file.

#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"
#include "foundation/Translation.h"
#include "plugins/PluginScan.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst2/VSTCacheFile.h"
#include "plugins/vst2/VSTFactory.h"
#include "plugins/vst2/VSTProbe.h"

#include <sys/stat.h>

#include <fstream>

namespace zentor
{
namespace
{

bool statusOf(const std::string& path, struct stat& status)
{
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool exists(const std::string& path)
{
    struct stat status = {};
    return statusOf(path, status);
}

void readLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in;
    openRegularInput(in, path);
    for (std::string line; in && readLine(in, line);)
        lines.push_back(line);
}

// Replaces a cache file with the text; a failure is logged and the previous
// file kept.
void replaceCacheFile(const std::string& path, const std::string& text)
{
    if (!replaceFileWith(path, text))
        logErrorLine() << "Could not write the VST cache file " << path << "; the previous file is kept";
}

} // namespace

// Adds to the tables without clearing them; the constructor calls it while they are still empty.
// It fills the same three tables as addScannedRecords, so a loaded library and a freshly probed
// one look alike afterwards.
void VSTFactory::loadCache()
{
    std::vector<std::string> lines;
    readLines(cacheFilePath, lines);
    for (const std::string& line : lines)
    {
        VSTCacheEntry entry;
        if (!parseCacheLine(line, entry))
            continue;
        // A line with empty fields names no plug-in the menus could show.
        if (entry.libraryPath.empty() || entry.identifier.empty() || entry.fileName.empty())
        {
            logError("VST cache line without a plug-in left out: " + line);
            continue;
        }
        // One library may hold several plug-ins, hence several entries under one path. Of lines
        // sharing an identifier or a code, each is kept as an entry, but the last decides the path
        // or alias.
        cacheEntries.emplace(entry.libraryPath, entry);
        identifierPaths[entry.identifier] = entry.libraryPath;
        idAliases[entry.idCode] = entry.identifier;
    }
}

void VSTFactory::saveCache()
{
    logInfo("Saving VST Cache");
    writeCacheFile();
    logInfo("Saving VST Cache done");
}

void VSTFactory::writeCacheFile() const
{
    std::string text;
    for (const auto& entry : cacheEntries)
        text += formatCacheLine(entry.second) + '\n';
    replaceCacheFile(cacheFilePath, text);
}

// The bar list is preferred and the comma list is read only when it is missing. Both are then
// written, so the next start finds a bar list. A line that does not parse is dropped, and its
// library counts as new in the next comparison.
void VSTFactory::loadFileLists()
{
    const bool barListMissing = !exists(barFileListPath);
    const char separator = barListMissing ? ',' : '|';
    std::vector<std::string> lines;
    readLines(barListMissing ? commaFileListPath : barFileListPath, lines);
    for (const std::string& line : lines)
    {
        std::string path, size, time;
        if (parseFileListLine(line, separator, path, size, time))
            fileList[path] = {size, time};
    }
    if (barListMissing)
        saveFileLists();
}

void VSTFactory::saveFileLists()
{
    logInfo("Saving VST Filelist Cache");
    writeFileLists();
    logInfo("Saving VST Filelist Cache done");
}

void VSTFactory::writeFileLists() const
{
    std::string comma;
    std::string bar;
    for (const auto& [path, stamp] : fileList)
    {
        comma += formatFileListLine(path, stamp.first, stamp.second, ',') + '\n';
        bar += formatFileListLine(path, stamp.first, stamp.second, '|') + '\n';
    }
    replaceCacheFile(commaFileListPath, comma);
    replaceCacheFile(barFileListPath, bar);
}

// Enters or renews the library's stamp and writes both lists at once. A file that cannot be
// queried is left out and nothing is written.
void VSTFactory::appendFileListEntry(const std::string& path)
{
    struct stat status = {};
    if (!statusOf(path, status))
        return;
    // The size is narrowed to 32 bits, so 3000000000 bytes are kept as "-1294967296".
    // getDifferences narrows in the same way; changing one place alone would make such a library
    // look changed at every comparison.
    const std::string size = std::to_string(int32_t(status.st_size));
    const std::string time = std::to_string(fileTimeStamp(path, uint32_t(status.st_mtime)));
    fileList[path] = {size, time};
    writeFileLists();
}

uint32_t VSTFactory::fileTimeStamp(const std::string& path, uint32_t fallback)
{
    struct stat status = {};
    return statusOf(path, status) ? uint32_t(status.st_mtime) : fallback;
}

// Gathers into a set, so a library reached through two overlapping folders appears once and the
// result is sorted. A single folder is passed on unchecked, as both callers test it beforehand; in
// a list, missing folders are skipped here.
std::vector<std::string> VSTFactory::librariesIn(const std::string& folderSetting) const
{
    std::set<std::string> found;
    if (folderSetting.find('|') == std::string::npos)
    {
        findFilesRecursive(folderSetting, "*.so", found);
    }
    else
    {
        size_t start = 0;
        // "/a|/b" gives the pieces at 0 and 3 and ends with start at 6. An empty piece, as after a
        // closing "|", is dropped by the exists test.
        while (start <= folderSetting.size())
        {
            size_t end = folderSetting.find('|', start);
            if (end == std::string::npos)
                end = folderSetting.size();
            const std::string folder = folderSetting.substr(start, end - start);
            if (exists(folder))
                findFilesRecursive(folder, "*.so", found);
            start = end + 1;
        }
    }
    return std::vector<std::string>(found.begin(), found.end());
}

// Starts with every known library as unseen and strikes off those found on disk; what remains has
// vanished. A changed library goes into both sets, to be forgotten and then probed like a new one.
void VSTFactory::getDifferences(std::set<std::string>& added, std::set<std::string>& removed)
{
    std::set<std::string> unseen;
    for (const auto& entry : fileList)
        unseen.insert(entry.first);
    // With a single folder that is gone, all known libraries count as removed and none as added.
    if (pluginFolders.find('|') == std::string::npos && !exists(pluginFolders))
    {
        logInfo("VSTFactory get differences, dir doesn't exist - don't do anything");
        removed.insert(unseen.begin(), unseen.end());
        return;
    }
    for (const std::string& path : librariesIn(pluginFolders))
    {
        const auto known = fileList.find(path);
        if (known == fileList.end())
        {
            added.insert(path);
            continue;
        }
        // Struck off before the file is queried, so a library that is found but cannot be read for
        // its status keeps its entries and counts as unchanged.
        unseen.erase(path);
        struct stat status = {};
        if (!statusOf(path, status))
            continue;
        const std::string size = std::to_string(int32_t(status.st_size));
        const std::string time = std::to_string(fileTimeStamp(path, uint32_t(status.st_mtime)));
        // Compared as text, the form in which the file list keeps both values. Any difference
        // counts, an older time stamp too.
        if (size != known->second.first || time != known->second.second)
        {
            removed.insert(path);
            added.insert(path);
        }
    }
    removed.insert(unseen.begin(), unseen.end());
}

void VSTFactory::removeLibraries(const std::set<std::string>& paths)
{
    for (const std::string& path : paths)
    {
        // The identifiers are read from the entries, so they must be released before the entries
        // are erased. One left behind would make addScannedRecords turn the same plug-in away as a
        // duplicate when its library is probed again.
        const auto range = cacheEntries.equal_range(path);
        for (auto it = range.first; it != range.second; ++it)
            identifierPaths.erase(it->second.identifier);
        cacheEntries.erase(range.first, range.second);
        fileList.erase(path);
    }
}

// An identifier belongs to the first library that brought it, and a later record with the same one
// is only noted in duplicates. This also holds for two records of one library.
void VSTFactory::addScannedRecords(const std::string& path, const std::vector<VSTCacheEntry>& records,
                                   std::string& duplicates)
{
    bool added = false;
    for (const VSTCacheEntry& record : records)
    {
        if (identifierPaths.count(record.identifier))
        {
            duplicates += "Duplicate ID: " + record.identifier + " ( " + path + " )\n";
            continue;
        }
        cacheEntries.emplace(record.libraryPath, record);
        identifierPaths[record.identifier] = record.libraryPath;
        idAliases[record.idCode] = record.identifier;
        added = true;
    }
    // Written after each library that added something, so a scan broken off later keeps the
    // records gained so far.
    if (added)
        writeCacheFile();
}

// Probes the libraries in path order. A failed one adds no records but stays on the file list,
// which keeps it from being probed again while its size and time are unchanged.
void VSTFactory::scanLibraries(const std::set<std::string>& paths)
{
    if (paths.empty())
        return;
    clearLoadingLibrary();
    PluginLibraryScan scan(translate("Updating VST plugins cache"), paths.size());
    logInfoLine() << "Updating VST cache .. in " << cacheFilePath << " with " << paths.size()
                  << " new entries.";
    logInfo("dll,longId,uniqueID,vendor,effname,product,numParams,numInputs,numOutputs,isSynth,"
            "canReceiveMidi,canSendMidi,canSendVstTimeInfo,canReceiveVstTimeInfo,canReplace");
    const size_t entriesBefore = cacheEntries.size();
    bool anyRecords = false;
    for (const std::string& path : paths)
    {
        // This writes the lists to disk before the probe, so the entry is there even if the
        // program itself ends during it.
        appendFileListEntry(path);
        std::vector<VSTCacheEntry> records;
        const PluginLibraryScan::Outcome outcome =
            scan.probe(path, [&] { probeLibrary(vstRootFolder(pluginFolders, path), path, records); });
        // The library was never examined, so its entry goes again. This changes the table only;
        // the save after the loop brings the files into line.
        if (outcome == PluginLibraryScan::Outcome::NotStarted)
            fileList.erase(path);
        if (outcome != PluginLibraryScan::Outcome::Probed)
            continue;
        // Records turned away as duplicates count here too, so the summary is still shown when
        // they were all that was found.
        anyRecords = anyRecords || !records.empty();
        addScannedRecords(path, records, scan.duplicates);
    }
    if (scan.anyNotStarted())
        saveFileLists();
    // The difference in size counts only the entries really added, without duplicates.
    const std::string summary =
        scan.finish(cacheEntries.size() - entriesBefore, translate(" VST plugin(s) found"), "VST", true);
    if (anyRecords && setup.showError)
        setup.showError(summary, true);
}

bool VSTFactory::refreshCache()
{
    std::set<std::string> added;
    std::set<std::string> removed;
    getDifferences(added, removed);
    if (added.empty() && removed.empty())
        return false;
    // Removal must come before the scan, or the old identifiers of a changed library would block
    // its new records. Saving here matters when nothing was added, since scanLibraries then
    // returns without writing.
    removeLibraries(removed);
    saveCache();
    saveFileLists();
    scanLibraries(added);
    return true;
}

// Leaves usedMenuPaths, idAliases and instanceCounters alone and builds no descriptions, which is
// left to the caller.
void VSTFactory::resetCache(const std::string& folderSetting)
{
    descriptions.clear();
    ioConfigs.clear();
    cacheEntries.clear();
    fileList.clear();
    identifierPaths.clear();
    // The emptied files are written before the folder test, so they exist even when the folder
    // does not, and the next start loads them instead of resetting again.
    saveFileLists();
    saveCache();
    if (folderSetting.find('|') == std::string::npos && !exists(folderSetting))
    {
        logInfo("VSTFactory resetting cache, dir doesn't exist - don't do anything");
        return;
    }
    const std::vector<std::string> found = librariesIn(folderSetting);
    scanLibraries(std::set<std::string>(found.begin(), found.end()));
}

} // namespace zentor
