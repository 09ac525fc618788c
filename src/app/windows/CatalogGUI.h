#pragma once
// The group manager window: the installed groups, the updates and new
// groups of the last catalog fetched, and the buttons that fetch the
// catalog, download, upgrade and remove groups and change the catalog's
// address. What the buttons do lives in GroupManager; this window shows its
// lists, hands it the selected rows and follows the factory so the local
// list stays current while hidden. Closing only hides it. GUI thread only.

#include "app/documents/GroupManager.h"
#include "factory/FactoryListener.h"

#include <wx/frame.h>

#include <string>
#include <vector>

class wxListCtrl;
class wxListEvent;
class StaticText;

namespace zentor
{

class GroupFactory;
class ZButton;

class CatalogGUI : public wxFrame, public FactoryListener
{
public:
    enum
    {
        SetCatalogId = 1,
        GetCatalogId,
        UpgradeId,
        DownloadId,
        RemoveId,
        CloseId,
        RemoteListId,
        LocalListId,
    };

    // groupsFolder: the per-user groups folder downloads go to.
    CatalogGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, GroupFactory& factory,
               const std::string& groupsFolder);
    ~CatalogGUI() override;

    // Rebuilds both lists from the model: updates above new groups, then
    // the installed groups in the factory's order.
    void refreshLists();
    void fetchRemoteCatalog();
    void changeCatalogURL();
    void onDownload();
    void onRemove();

    // --- FactoryListener ---
    void trunelsAdded(const std::vector<TrunelDescription>& descriptions) override;
    void trunelsRemoved(const std::vector<TrunelDescription>& descriptions) override;
    void trunelCreated(const std::string&) override {}

    wxListCtrl* getRemoteList() const { return remoteList; }
    wxListCtrl* getLocalList() const { return localList; }
    ZButton* getButton(int id) const;
    std::string getDescriptionText() const;
    const GroupManager& getModel() const { return model; }

private:
    void buildLayout();
    void onItemSelected(wxListEvent& event);
    void onItemDeselected(wxListEvent& event);
    void showStatus();
    std::vector<long> selectedRows(wxListCtrl* list) const;
    // The item data of the selected rows, in row order.
    std::vector<int> selectedItems(wxListCtrl* list) const;

    GroupManager model;
    wxListCtrl* remoteList = nullptr;
    wxListCtrl* localList = nullptr;
    StaticText* description = nullptr;
    std::vector<ZButton*> buttons;
    bool registered = false;
};

// The description of a remote entry: name, "By " author " <" email ">",
// a blank line and the description.
std::string catalogDescription(const CatalogEntry& entry);

} // namespace zentor
