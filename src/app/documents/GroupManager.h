#pragma once
// What the group manager window does, without the window: fetches the
// remote catalog, sorts it into updates and new groups against the
// installed groups, downloads and removes selected groups. The window shows
// the lists and the status text and hands over the selected rows; questions
// and information boxes go through the load prompt, errors through
// showError. GUI thread.
//
// The catalog's address is the setting "Catalog.URL", or, when it is absent
// or empty, "catalog/<major>.<minor>/catalog.xml" on the server of the
// setting "Catalog.server" (kDefaultCatalogServer when unset).

#include "model/module/TrunelDescription.h"
#include "serialization/CatalogEntry.h"

#include <string>
#include <vector>

namespace zentor
{

class GroupFactory;

inline constexpr char kCatalogServerSetting[] = "Catalog.server";
inline constexpr char kDefaultCatalogServer[] = "https://www.zentor.com";

// The address a fetch reads.
std::string catalogAddress();

class GroupManager
{
public:
    // Item numbers of the remote rows: new groups from 0, updates from this.
    static constexpr int kUpdateItemBase = 10000;

    // groupsFolder: the per-user groups folder downloads are written to.
    GroupManager(GroupFactory& factory, std::string groupsFolder);

    // Reads the catalog and sorts it against the installed groups; on a
    // failure shows the error and leaves the remote lists empty.
    void fetchRemoteCatalog();
    // Sorts the last catalog read against the installed groups again.
    void refreshLists();

    // Downloads the entries of the item numbers in order; refreshes once
    // when one succeeded. The count of successes.
    int downloadSelection(const std::vector<int>& items);
    // Deletes the files of the installed groups at the rows (indices into
    // the factory's list), each after a confirmation; refreshes once when
    // one was deleted. The count of deleted files.
    int removeSelection(const std::vector<int>& rows);

    // Whether a factory notice of these descriptions should refresh the
    // lists: only saved groups, and not while a loop runs.
    bool wantsRefreshFor(const std::vector<TrunelDescription>& descriptions) const;

    // The entry of a remote row's item number; null when there is none.
    const CatalogEntry* remoteEntry(int item) const;

    const std::vector<CatalogEntry>& updates() const { return updateList; }
    const std::vector<CatalogEntry>& newGroups() const { return newList; }
    const std::vector<CatalogEntry>& remoteEntries() const { return remoteList; }
    const std::string& statusText() const { return status; }
    const std::string& baseURL() const { return base; }
    bool isBusy() const { return busy; }

private:
    GroupFactory& factory;
    std::string groupsFolder;
    std::string base;
    std::string status;
    std::vector<CatalogEntry> updateList;
    std::vector<CatalogEntry> newList;
    std::vector<CatalogEntry> remoteList;
    bool busy = false;
};

} // namespace zentor
