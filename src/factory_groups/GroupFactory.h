#pragma once
// The factory of saved groups: every group file (".tgrp") in the groups
// folders is a module type, and creating one loads the file and hands back
// the loaded group.
//
// The folders are, in order: "groups" of the program's folder (the setting
// "Application.baseDir_x64", only when it exists), and "groups" of the
// per-user and of the all-users data folder (setDataFolders; each when
// known), each searched with every folder below it.
//
// Two caches beside the per-user "groups" folder keep start-up from reading
// unchanged files: "groups.cache", the entries as a catalog document, and
// "groupsfilelist.cache", one line "<path>,<size>,<modification time>" per
// file read (CR LF; the last two commas split a line, so a path may hold
// commas). Both are replaced whole through a temporary file, and whenever
// the file list is written "groups.cache" is written first, so a list never
// names a file whose entry the cache lacks. A file read again replaces its
// entry.
//
// A group file that holds its own type, directly or through other group
// files, gives a placeholder for the inner use instead of loading again.
//
// One instance per process (Singleton); GUI thread only, no lock.

#include "factory/TrunelFactory.h"
#include "foundation/Singleton.h"
#include "model/module/TrunelDescription.h"
#include "serialization/CatalogEntry.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zentor
{

// A group file's size and last-write time as the file list writes them.
struct FileStamp
{
    std::string size;
    std::string modified;
};

class GroupFactory : public TrunelFactory, public Singleton<GroupFactory>
{
public:
    // The per-user and all-users data folders (empty: unknown), as start-up
    // made them; read by the constructor.
    static void setDataFolders(const std::string& perUser, const std::string& allUsers);

    // Finds the folders, then loads the caches and reads what changed, or
    // rebuilds everything when a cache is missing or unreadable.
    GroupFactory();
    // Writes "groups.cache" (clear) first.
    ~GroupFactory() override;
    GroupFactory(const GroupFactory&) = delete;
    GroupFactory& operator=(const GroupFactory&) = delete;

    // Logs "GroupFactory size: <n>" and appends the descriptions in key order.
    void getDescriptions(std::vector<TrunelDescription>& list) override;
    // The loaded group named "<name in the file>_<n>", n counting the
    // requests for the identifier; null when nothing lists it or the file
    // is gone or unreadable.
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;
    // Reads every group file again ("Scan groups").
    void rescan() override;
    // Forgets everything after writing "groups.cache".
    void clear() override;
    // Reads the new and changed files, drops the deleted ones; true.
    bool refresh() override;

    // The installed groups, in stored order.
    const std::vector<CatalogEntry>& getEntries() const { return entries; }
    // Reads one group file now, replacing the entries of its type and of its
    // path; entry receives the record. Nothing changes when it does not parse.
    void addGroupFile(const std::string& path, CatalogEntry& entry);
    // Forgets the group of that file (the file itself is not touched).
    void removeGroupFile(const std::string& path);

    const std::vector<std::string>& getFolders() const { return folders; }
    const std::string& getGroupsCachePath() const { return groupsCachePath; }
    const std::string& getFileListPath() const { return fileListPath; }

    // The description offered for an entry.
    static TrunelDescription describe(const CatalogEntry& entry);

private:
    std::set<std::string> findGroupFiles() const;
    void compareFolders(std::set<std::string>& added, std::set<std::string>& removed);
    bool update(bool announce);
    void rebuild();
    void rebuildDescriptions();
    void readFileList();
    void writeFileList() const;
    void writeGroupsCache() const;
    // Appends the record, first dropping any entry of the same file.
    void enterRecord(const CatalogEntry& record);

    std::vector<CatalogEntry> entries;
    std::map<std::string, int32_t> instanceCounters;
    std::vector<std::string> folders;
    std::map<TrunelDescription, std::string> descriptions;
    std::map<std::string, FileStamp> fileList;
    std::string groupsCachePath;
    std::string fileListPath;
    // The identifiers whose files are being loaded right now.
    std::set<std::string> loading;
};

} // namespace zentor
