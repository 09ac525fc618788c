/*
 * Keeps the list of saved group files in step with the groups folders and loads a group from its
 * file on request. The constructor settles the folders and cache paths, then either reads the two
 * caches and applies what changed, or rebuilds everything. The entries and the file list are the
 * stored state, while the descriptions are derived from the entries, so update must be followed by
 * rebuildDescriptions. createTrunel finds its file through the descriptions alone.
 */
#include "factory_groups/GroupFactory.h"

#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"
#include "serialization/CatalogSerializer.h"
#include "serialization/LoadPrompt.h"
#include "serialization/XMLSerializer.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace zentor
{

namespace
{

// Read by the constructor alone, so setDataFolders has to run before the instance is made; a later
// call changes neither its folders nor its cache paths.
std::string perUserDataFolder;
std::string allUsersDataFolder;

bool isFolder(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool stampOf(const std::string& path, FileStamp& stamp)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    // Both values are kept as decimal text, so they compare directly with the fields read back
    // from the file list.
    stamp.size = std::to_string(static_cast<int32_t>(status.st_size));
    stamp.modified = std::to_string(static_cast<int64_t>(status.st_mtime));
    return true;
}

bool progressDialogsEnabled()
{
    int32_t value = SettingsDefaults::UI_showProgressDialogs;
    Prefs::readInt(SettingsKeys::UI_showProgressDialogs, &value);
    return value != 0;
}

// Does nothing while no Factory exists, so groups can be added and removed without one.
void tellFront(const TrunelDescription& description, bool added, TrunelFactory* factory)
{
    if (!Singleton<Factory>::exists())
        return;
    if (added)
        Factory::instance().addTrunelEntry(factory, description);
    else
        Factory::instance().removeTrunelEntry(description, factory);
}

} // namespace

void GroupFactory::setDataFolders(const std::string& perUser, const std::string& allUsers)
{
    perUserDataFolder = perUser;
    allUsersDataFolder = allUsers;
}

GroupFactory::GroupFactory()
{
    std::string programFolder;
    Prefs::readString("Application.baseDir_x64", &programFolder);
    if (isFolder(programFolder + "/groups"))
        folders.push_back(programFolder + "/groups");
    if (!perUserDataFolder.empty())
        folders.push_back(perUserDataFolder + "/groups");
    if (!allUsersDataFolder.empty())
        folders.push_back(allUsersDataFolder + "/groups");

    // With the per-user folder "/u" the caches are "/u/groups.cache" and
    // "/u/groupsfilelist.cache"; with none and the program in "/p", the first is
    // "/p/groups/groups.cache".
    const std::string cacheFolder = perUserDataFolder.empty() ? programFolder + "/groups" : perUserDataFolder;
    if (perUserDataFolder.empty())
        logInfo("Groups caches location fallback");
    groupsCachePath = cacheFolder + "/groups.cache";
    fileListPath = cacheFolder + "/groupsfilelist.cache";

    // A FIFO or device under a cache's name is neither read nor replaced:
    // the groups are found in their folders, and the writes are refused.
    for (const std::string* cache : {&groupsCachePath, &fileListPath})
        if (fileKindOf(*cache) == FileKind::Special)
            logError("Groups cache not used: " + notRegularFileMessage(*cache));
    // One cache is no use without the other: a file list alone would mark files as unchanged that
    // have no entry, so both must be regular files or everything is read again.
    if (fileKindOf(groupsCachePath) != FileKind::Regular || fileKindOf(fileListPath) != FileKind::Regular)
    {
        rebuild();
        return;
    }
    try
    {
        CatalogSerializer().readCatalogFile(groupsCachePath, entries);
    }
    catch (const CatalogException& exception)
    {
        // A cache that cannot be read is not fatal, because rebuild makes the entries anew from
        // the group files and writes both caches.
        logError("Unable to load groups cache");
        showError("Unable to load groups cache\n" + std::string(exception.what()));
        entries.clear();
        rebuild();
        return;
    }
    // The order matters: update compares the folders with the file list, and the descriptions are
    // made from the entries that update leaves.
    readFileList();
    update(true);
    rebuildDescriptions();
}

GroupFactory::~GroupFactory()
{
    // In a destructor the virtual call runs this class's own clear, while all its members are
    // still alive.
    clear();
}

TrunelDescription GroupFactory::describe(const CatalogEntry& entry)
{
    // An entry without a type gets an identifier made from its name: "Pad" gives
    // "group.unknown.Pad", so untyped groups of the same name share one identifier.
    const std::string identifier = entry.type().empty() ? "group.unknown." + entry.name() : entry.type();
    std::string menuPath;
    if (entry.displayPath().empty())
    {
        menuPath = "Groups\t" + entry.name();
    }
    else
    {
        const std::string& path = entry.displayPath();
        for (size_t at = 0; at < path.size(); ++at)
        {
            // A backslash followed by the letter t stands for a tab in the stored path, and both
            // characters become one tab here. Any other backslash, including one at the very end,
            // is copied as it is.
            if (path[at] == '\\' && at + 1 < path.size() && path[at + 1] == 't')
            {
                menuPath += '\t';
                ++at;
            }
            else
            {
                menuPath += path[at];
            }
        }
    }
    return TrunelDescription(identifier, entry.name(), menuPath, std::string(),
                             TrunelDescription::KindSavedGroup);
}

void GroupFactory::getDescriptions(std::vector<TrunelDescription>& list)
{
    logInfo("GroupFactory size: " + std::to_string(descriptions.size()));
    for (const auto& [description, path] : descriptions)
        list.push_back(description);
}

Trunel* GroupFactory::createTrunel(TrunelContext* context, const std::string& identifier)
{
    // A new identifier starts at 0, so its first group is named with "_0". The count goes up
    // before any check, so a request that fails uses up a number too.
    const int32_t number = instanceCounters[identifier]++;
    // The map is ordered by whole descriptions, so finding an identifier takes a linear search,
    // and the first match in key order is used.
    const auto found =
        std::find_if(descriptions.begin(), descriptions.end(),
                     [&identifier](const auto& item) { return item.first.identifier == identifier; });
    if (found == descriptions.end())
        return nullptr;
    // Copies, so that both values stay valid even if the descriptions change during the load.
    const TrunelDescription description = found->first;
    const std::string path = found->second;

    // Loading can come back into this function for the modules inside the group. If A holds B and
    // B holds A, the set contains A and B when A is asked for again, and the placeholder ends the
    // recursion.
    if (loading.count(identifier) != 0)
    {
        logError("GroupFactory: the group file " + path + " holds its own type " + identifier);
        return Singleton<Factory>::exists() ? Factory::instance().createUnknownTrunel(context, identifier, "")
                                            : nullptr;
    }
    if (!fileExists(path))
        return nullptr;

    std::vector<Trunel*> openEditors;
    std::unique_ptr<GroupHandle> handle;
    loading.insert(identifier);
    {
        XMLSerializer serializer;
        serializer.setWholeDocument(false);
        handle = serializer.load(path, context, &openEditors);
    }
    loading.erase(identifier);
    if (!handle || !handle->get())
        return nullptr;
    // A null context, or one that is not a TrunelInstance, makes the cast null, and the collected
    // editors are then not opened.
    if (auto* instance = dynamic_cast<TrunelInstance*>(context); instance && !openEditors.empty())
        instance->openTrunelUIs(openEditors);

    // The pointer is taken first and the handle emptied before it is destroyed, since the group
    // has to outlive the handle and goes to the caller.
    TrunelGroup* group = handle->get();
    group->setTypeId(identifier);
    handle->assign(nullptr, false);
    handle.reset();
    group->loadCustomColour();
    // Under a context the reader's rename is still queued: the file's name is
    // then the description's.
    std::string name = (group->getName().empty() ? description.displayName : group->getName()) + "_" +
                       std::to_string(number);
    // The limit counts bytes, and it covers the underscore and number as well as the name.
    if (name.size() > 127)
        name.resize(127);
    group->setTypeName(description.displayName);
    group->applyName(name);
    return group;
}

std::set<std::string> GroupFactory::findGroupFiles() const
{
    // A set, so a path found through two overlapping folders is listed once, and the order is by
    // path.
    std::set<std::string> found;
    for (const std::string& folder : folders)
        findFilesRecursive(folder, "*.tgrp", found);
    return found;
}

// Starts with every listed path as unseen and crosses off those still in the folders, so what is
// left was deleted. With a and b listed, and b changed and c new on disk, added becomes b and c
// and removed becomes a and b. A listed file whose stamp cannot be taken counts as unchanged.
void GroupFactory::compareFolders(std::set<std::string>& added, std::set<std::string>& removed)
{
    std::set<std::string> unseen;
    for (const auto& [path, stamp] : fileList)
        unseen.insert(path);
    for (const std::string& path : findGroupFiles())
    {
        const auto listed = fileList.find(path);
        if (listed == fileList.end())
        {
            added.insert(path);
            continue;
        }
        unseen.erase(path);
        FileStamp stamp;
        if (stampOf(path, stamp) &&
            (stamp.size != listed->second.size || stamp.modified != listed->second.modified))
        {
            added.insert(path);
            removed.insert(path);
        }
    }
    removed.insert(unseen.begin(), unseen.end());
}

// A replaced entry moves to the end of the list. The record must not be a reference into entries,
// because the erase would shift or destroy it before it is appended.
void GroupFactory::enterRecord(const CatalogEntry& record)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&record](const CatalogEntry& entry)
                                 { return entry.url() == record.url(); }),
                  entries.end());
    entries.push_back(record);
}

// Returns false, with no cache written, when the folders match the file list. It does not touch
// the descriptions.
bool GroupFactory::update(bool announce)
{
    std::set<std::string> added;
    std::set<std::string> removed;
    compareFolders(added, removed);
    if (added.empty() && removed.empty())
        return false;
    // Removal comes first because a changed file is in both sets: its old entry and stamp go
    // before the new ones are entered. If it then yields no record it stays unlisted, and the next
    // update tries it again as a new file.
    for (const std::string& path : removed)
    {
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&path](const CatalogEntry& item) { return item.url() == path; });
        if (entry != entries.end())
            entries.erase(entry);
        fileList.erase(path);
    }
    if (!added.empty())
    {
        for (const CatalogEntry& record :
             CatalogSerializer().updateGroupsCache(added, progressDialogsEnabled(), announce))
        {
            enterRecord(record);
            FileStamp stamp;
            if (stampOf(record.url(), stamp))
                fileList[record.url()] = stamp;
        }
    }
    writeGroupsCache();
    writeFileList();
    return true;
}

void GroupFactory::rebuild()
{
    const std::set<std::string> found = findGroupFiles();
    fileList.clear();
    // Stamps are taken before the files are read, so a file saved in between with another size or
    // time differs at the next comparison and is read again.
    for (const std::string& path : found)
    {
        FileStamp stamp;
        if (stampOf(path, stamp))
            fileList[path] = stamp;
    }
    entries = CatalogSerializer().updateGroupsCache(found, true, true);
    writeGroupsCache();
    writeFileList();
    rebuildDescriptions();
}

void GroupFactory::rescan()
{
    rebuild();
}

bool GroupFactory::refresh()
{
    // The result is ignored: the descriptions are remade even when nothing changed. The instance
    // counters are kept, so numbering carries on.
    update(true);
    rebuildDescriptions();
    return true;
}

void GroupFactory::clear()
{
    instanceCounters.clear();
    descriptions.clear();
    // Must come before entries is emptied, or an empty catalog would replace the cache. The file
    // list on disk is left as it is.
    writeGroupsCache();
    fileList.clear();
    entries.clear();
}

void GroupFactory::rebuildDescriptions()
{
    descriptions.clear();
    // Entries whose descriptions compare equal share one key, and the path of the last one wins.
    for (const CatalogEntry& entry : entries)
        descriptions[describe(entry)] = entry.url();
}

void GroupFactory::addGroupFile(const std::string& path, CatalogEntry& entry)
{
    const std::vector<CatalogEntry> read = CatalogSerializer().updateGroupsCache({path}, false, false);
    if (read.empty())
        return;
    const CatalogEntry& record = read.front();
    // Without this test a record that has no type would match every other untyped entry and remove
    // them all.
    if (!record.type().empty())
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&record](const CatalogEntry& item)
                                     { return item.type() == record.type(); }),
                      entries.end());
    enterRecord(record);
    entry = record;
    const TrunelDescription description = describe(record);
    descriptions[description] = record.url();
    FileStamp stamp;
    if (stampOf(record.url(), stamp))
        fileList[record.url()] = stamp;
    writeGroupsCache();
    writeFileList();
    // Comes last, when the entries, descriptions and caches already include the group.
    tellFront(description, true, this);
}

void GroupFactory::removeGroupFile(const std::string& path)
{
    const auto found = std::find_if(descriptions.begin(), descriptions.end(),
                                    [&path](const auto& item) { return item.second == path; });
    if (found != descriptions.end())
    {
        // A copy, because erasing the map element would destroy the key that the entry search
        // below still needs.
        const TrunelDescription description = found->first;
        tellFront(description, false, this);
        descriptions.erase(description);
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&description](const CatalogEntry& item)
                                        { return item.type() == description.identifier; });
        if (entry != entries.end())
            entries.erase(entry);
    }
    // The catalog is written in any case, but the file list only if the path was in it.
    const bool listed = fileList.erase(path) != 0;
    writeGroupsCache();
    if (listed)
        writeFileList();
}

void GroupFactory::readFileList()
{
    std::ifstream in;
    openRegularInput(in, fileListPath);
    std::string line;
    while (readLine(in, line))
    {
        // Splits from the right, so "a,b.tgrp,120,99" gives the path "a,b.tgrp", size 120 and time
        // 99. A line with too few commas is skipped, which makes its file count as new. The test
        // for 0 keeps last - 1 from wrapping round to a search of the whole line.
        const size_t last = line.rfind(',');
        if (last == std::string::npos || last == 0)
            continue;
        const size_t middle = line.rfind(',', last - 1);
        if (middle == std::string::npos)
            continue;
        const std::string path = line.substr(0, middle);
        // emplace keeps the first line when a path occurs twice.
        fileList.emplace(path, FileStamp{line.substr(middle + 1, last - middle - 1), line.substr(last + 1)});
    }
}

void GroupFactory::writeFileList() const
{
    std::string text;
    for (const auto& [path, stamp] : fileList)
        text += path + ',' + stamp.size + ',' + stamp.modified + "\r\n";
    // A failed write is only logged; the list in memory stays in use.
    if (!replaceFileWith(fileListPath, text))
        logError("GroupFactory: could not write " + fileListPath + "; the previous file is kept");
}

void GroupFactory::writeGroupsCache() const
{
    CatalogSerializer().writeCatalog(entries, groupsCachePath);
}

} // namespace zentor
