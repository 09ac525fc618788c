/*
 * Keeps the last fetched catalog and two lists derived from it by comparison with the factory's
 * installed groups. A fetch fills all three and sets the base address that later downloads resolve
 * relative urls against, so it has to come first. Downloads and removals change the installed side
 * and then sort the same catalog again, without another fetch. While either loop runs, busy holds
 * back refreshes prompted by factory notices.
 */
#include "app/documents/GroupManager.h"

#include "app/documents/GroupDownload.h"
#include "app/startup/VersionCheck.h"
#include "factory_groups/GroupFactory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "serialization/CatalogSerializer.h"
#include "serialization/LoadPrompt.h"

#include <cstdio>
#include <exception>
#include <unistd.h>

namespace zentor
{

std::string catalogAddress()
{
    std::string address;
    if (Prefs::readString(SettingsKeys::Catalog_URL, &address) && !address.empty())
        return address;
    std::string server;
    if (!Prefs::readString(kCatalogServerSetting, &server) || server.empty())
        server = kDefaultCatalogServer;
    // Trailing slashes go, so that "host//" and "host" lead to the same address.
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    char path[128];
    std::snprintf(path, sizeof path, "catalog/%u.%u/catalog.xml", kProgramVersionMajor, kProgramVersionMinor);
    return server + "/" + path;
}

GroupManager::GroupManager(GroupFactory& factory, std::string groupsFolder)
    : factory(factory), groupsFolder(std::move(groupsFolder))
{
}

void GroupManager::fetchRemoteCatalog()
{
    status = translate("Fetching remote catalog");
    const std::string address = catalogAddress();
    base = catalogFolderAddress(address);
    // Cleared before the read, so rows of an earlier catalog never mix with the new ones.
    updateList.clear();
    newList.clear();
    remoteList.clear();
    try
    {
        CatalogSerializer().readCatalog(address, remoteList, true);
        CatalogSerializer::compareCatalogs(factory.getEntries(), remoteList, updateList, newList);
    }
    catch (const std::exception& failure)
    {
        // A catalog that failed halfway offers nothing.
        updateList.clear();
        newList.clear();
        remoteList.clear();
        showError(failure.what());
        status.clear();
        return;
    }
    status = translate("Remote catalog fetched");
    if (updateList.empty() && newList.empty())
        getLoadPrompt().showMessage(translate("Everything is up to date"), false);
}

// Replaces both lists, so pointers from remoteEntry and item numbers taken earlier no longer hold.
void GroupManager::refreshLists()
{
    updateList.clear();
    newList.clear();
    CatalogSerializer::compareCatalogs(factory.getEntries(), remoteList, updateList, newList);
}

const CatalogEntry* GroupManager::remoteEntry(int item) const
{
    if (item >= kUpdateItemBase)
    {
        // Item 10003 is the update at index 3, item 3 the new group at index 3. Numbers outside
        // both lists give null.
        const size_t at = size_t(item - kUpdateItemBase);
        return at < updateList.size() ? &updateList[at] : nullptr;
    }
    return item >= 0 && size_t(item) < newList.size() ? &newList[size_t(item)] : nullptr;
}

int GroupManager::downloadSelection(const std::vector<int>& items)
{
    // An install can make the factory send notices; with busy set, wantsRefreshFor declines them
    // until the loop is done.
    busy = true;
    // The entries are copied first: an install changes the factory's list,
    // not these, but a refresh would.
    std::vector<CatalogEntry> chosen;
    for (const int item : items)
        if (const CatalogEntry* entry = remoteEntry(item))
            chosen.push_back(*entry);
    int done = 0;
    GroupDownload download(base, groupsFolder);
    for (const CatalogEntry& entry : chosen)
    {
        CatalogEntry installed;
        // A failed entry is skipped and the rest still run; download itself has reported the
        // reason.
        if (download.download(entry, installed))
        {
            status = translate("Group downloaded");
            ++done;
        }
    }
    if (done > 0)
        refreshLists();
    busy = false;
    return done;
}

int GroupManager::removeSelection(const std::vector<int>& rows)
{
    busy = true;
    // Rows are resolved to copies before anything is deleted, since each removal changes the list
    // they index.
    std::vector<CatalogEntry> chosen;
    for (const int row : rows)
        if (row >= 0 && size_t(row) < factory.getEntries().size())
            chosen.push_back(factory.getEntries()[size_t(row)]);
    int deleted = 0;
    for (const CatalogEntry& entry : chosen)
    {
        if (!getLoadPrompt().askYesNo(translate("Delete this group?: ") + entry.name(), translate("Confirm")))
            continue;
        // An installed group's url is used as its local file path. The reference points into the
        // copy, so it stays valid while the factory drops its record.
        const std::string& path = entry.url();
        // The file goes first: if that fails, the group stays registered and is not counted.
        if (::unlink(path.c_str()) != 0)
        {
            showError(translate("Unable to delete file") + ": " + path);
            continue;
        }
        factory.removeGroupFile(path);
        ++deleted;
    }
    busy = false;
    if (deleted > 0)
        refreshLists();
    return deleted;
}

bool GroupManager::wantsRefreshFor(const std::vector<TrunelDescription>& descriptions) const
{
    if (busy)
        return false;
    // One saved group among the descriptions is enough.
    for (const TrunelDescription& description : descriptions)
        if (description.kind == TrunelDescription::KindSavedGroup)
            return true;
    return false;
}

} // namespace zentor
