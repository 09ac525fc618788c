// The factory's two caches, the comparison of the folders with the file
// list, and the scan of new libraries with its progress window and report.
// A rewrite replaces its file whole (ReplacingFile), so a failed one keeps
// the previous file; a probed library's lines are appended.

#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"
#include "foundation/Translation.h"
#include "plugins/PluginScan.h"
#include "plugins/vst3/VST3Bundles.h"
#include "plugins/vst3/VST3CacheFile.h"
#include "plugins/vst3/VST3Factory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace zentor
{
namespace
{

// Cache files beyond this are no cache this program wrote.
constexpr size_t kMaxCacheBytes = size_t(64) << 20;

bool statusOf(const std::string& path, struct stat& status)
{
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// Each line of the file, without its end: a line feed, a carriage return
// and line feed, or a lone carriage return ends one.
template <class Take> void readLines(const std::string& path, Take&& take)
{
    std::string text;
    const int descriptor = openRegularFile(path);
    if (descriptor < 0)
        return;
    char block[65536];
    for (ssize_t got; (got = ::read(descriptor, block, sizeof block)) > 0;)
        text.append(block, size_t(got));
    ::close(descriptor);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        take(text.substr(start, end - start));
        if (end == text.size())
            return;
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

void replaceCacheFile(const std::string& path, const std::string& text)
{
    if (!replaceFileWith(path, text))
        logErrorLine() << "Could not write the VST3 cache file " << path << "; the previous file is kept";
}

// The file with one more line, replaced as a whole so that a crash while
// writing keeps the lines before.
void appendLine(const std::string& path, const std::string& line)
{
    std::string text;
    if (fileKindOf(path) == FileKind::Regular && !readRegularFile(path, kMaxCacheBytes, text))
        text.clear();
    text += line;
    text += '\n';
    if (!replaceFileWith(path, text))
        logErrorLine() << "Could not write the VST3 cache file " << path;
}

} // namespace

void VST3Factory::loadRecordCache()
{
    readLines(recordCachePath,
              [this](const std::string& line)
              {
                  VST3ClassRecord record;
                  if (!parseVST3RecordLine(line, record))
                      return;
                  idToPath[record.classId] = record.libraryPath;
                  std::string key = record.libraryPath;
                  records.emplace(std::move(key), std::move(record));
              });
}

void VST3Factory::loadFileListCache()
{
    struct stat status = {};
    if (!statusOf(fileListCachePath, status))
        return;
    readLines(fileListCachePath,
              [this](const std::string& line)
              {
                  std::string path;
                  VST3FileStamp stamp;
                  if (parseVST3FileListLine(line, path, stamp))
                      fileList.emplace(std::move(path), std::move(stamp));
              });
}

void VST3Factory::saveRecordCache()
{
    logInfo("Saving VST3 Cache");
    std::string text;
    for (const auto& entry : records)
        text += formatVST3RecordLine(entry.second) + '\n';
    replaceCacheFile(recordCachePath, text);
    logInfo("Saving VST3 Cache done");
}

void VST3Factory::saveFileListCache()
{
    logInfo("Saving VST3 Filelist Cache");
    std::string text;
    for (const auto& [path, stamp] : fileList)
        text += formatVST3FileListLine(path, stamp) + '\n';
    replaceCacheFile(fileListCachePath, text);
    logInfo("Saving VST3 Filelist Cache done");
}

void VST3Factory::appendRecordToCache(const VST3ClassRecord& record)
{
    appendLine(recordCachePath, formatVST3RecordLine(record));
}

void VST3Factory::addFileListEntry(const std::string& path)
{
    VST3FileStamp stamp;
    if (!statVST3Stamp(path, stamp))
        return;
    fileList[path] = stamp;
    appendLine(fileListCachePath, formatVST3FileListLine(path, stamp));
}

void VST3Factory::getDifferences(std::set<std::string>& added, std::set<std::string>& removed)
{
    if (!anyFolderExists())
    {
        logInfo("VST3Factory get differences, dir doesn't exist - don't do anything");
        for (const auto& entry : fileList)
            removed.insert(entry.first);
        return;
    }
    // Both in path order: one pass over the two. The walk's stat of each
    // library is the only one.
    const std::map<std::string, VST3FileStamp> found = librariesInFolders();
    auto known = fileList.begin();
    for (const auto& [path, stamp] : found)
    {
        for (; known != fileList.end() && known->first < path; ++known)
            removed.insert(known->first);
        if (known == fileList.end() || known->first != path)
        {
            added.insert(path);
            continue;
        }
        if (stamp.sizeText != known->second.sizeText || stamp.timeText != known->second.timeText)
        {
            removed.insert(path);
            added.insert(path);
        }
        ++known;
    }
    for (; known != fileList.end(); ++known)
        removed.insert(known->first);
}

bool VST3Factory::applyDifferences()
{
    std::set<std::string> added;
    std::set<std::string> removed;
    getDifferences(added, removed);
    if (added.empty() && removed.empty())
        return false;
    removeFiles(removed);
    saveRecordCache();
    saveFileListCache();
    updateCache(added);
    return true;
}

void VST3Factory::removeFiles(const std::set<std::string>& paths)
{
    for (const std::string& path : paths)
    {
        const auto range = records.equal_range(path);
        for (auto it = range.first; it != range.second; ++it)
            idToPath.erase(it->second.classId);
        records.erase(range.first, range.second);
        fileList.erase(path);
    }
}

void VST3Factory::resetCache()
{
    entries.clear();
    records.clear();
    fileList.clear();
    idToPath.clear();
    saveFileListCache();
    saveRecordCache();
    if (!anyFolderExists())
    {
        logInfo("VST3Factory resetting cache, dir doesn't exist - don't do anything");
        return;
    }
    std::set<std::string> found;
    for (const auto& library : librariesInFolders())
        found.insert(library.first);
    updateCache(found);
}

void VST3Factory::updateCache(const std::set<std::string>& paths)
{
    if (paths.empty())
        return;
    PluginLibraryScan scan(translate("Updating VST3 plugins cache"), paths.size());
    logInfoLine() << "Updating VST3 cache .. in " << recordCachePath << " with " << paths.size()
                  << " new entries.";
    const size_t recordsBefore = records.size();
    bool anyFound = false;
    for (const std::string& path : paths)
    {
        addFileListEntry(path);
        std::vector<VST3ClassRecord> found;
        const PluginLibraryScan::Outcome outcome = scan.probe(path, [&] { probeFile(path, found); });
        if (outcome == PluginLibraryScan::Outcome::NotStarted)
            fileList.erase(path);
        if (outcome != PluginLibraryScan::Outcome::Probed)
            continue;
        anyFound = anyFound || !found.empty();
        for (const VST3ClassRecord& record : found)
        {
            if (idToPath.count(record.classId))
            {
                scan.duplicates += "Duplicate ID: " + record.classId + " ( " + path + " )\n";
                continue;
            }
            records.emplace(record.libraryPath, record);
            idToPath[record.classId] = record.libraryPath;
            appendRecordToCache(record);
        }
    }
    if (scan.anyNotStarted())
        saveFileListCache();
    const std::string report =
        scan.finish(records.size() - recordsBefore, translate(" VST3 plugin(s) found"), "VST3", false);
    if (anyFound && setup.showError)
        setup.showError(report, true);
}

} // namespace zentor
