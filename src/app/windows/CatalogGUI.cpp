#include "app/windows/CatalogGUI.h"

#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "app/windows/ToolWindowLayout.h"
#include "factory/Factory.h"
#include "factory_groups/GroupFactory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/EntryDialogs.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>

#include <cstdio>

namespace zentor
{

namespace
{

std::string versionText(const CatalogEntry& entry)
{
    uint32_t major = 0;
    uint32_t minor = 0;
    entry.version(major, minor);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u.%u", major, minor);
    return buffer;
}

// Rows at positions 0, 1, ... with the item numbers from first.
void fillList(wxListCtrl* list, const std::vector<CatalogEntry>& entries, long first, bool withAuthor)
{
    long position = 0;
    for (const CatalogEntry& entry : entries)
    {
        const long row = list->InsertItem(position++, toolText(entry.name()));
        list->SetItem(row, 1, toolText(versionText(entry)));
        if (withAuthor)
            list->SetItem(row, 2, toolText(entry.author()));
        list->SetItemData(row, first++);
    }
}

} // namespace

std::string catalogDescription(const CatalogEntry& entry)
{
    return entry.name() + "\n" + "By " + entry.author() + " <" + entry.email() + ">" + "\n\n" +
           entry.description();
}

CatalogGUI::CatalogGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, GroupFactory& factory,
                       const std::string& groupsFolder)
    : wxFrame(parent, wxID_ANY, toolLabel("Group Manager"), position, size,
              ApplicationState::toolFrameStyle(), "CatalogGUI"),
      model(factory, groupsFolder)
{
    buildLayout();
    restoreFrameGeometry(this);
    refreshLists();
    if (Singleton<Factory>::exists())
    {
        Factory::instance().addFactoryListener(this);
        registered = true;
    }
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Hide(); }, CloseId);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onDownload(); }, DownloadId);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onDownload(); }, UpgradeId);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onRemove(); }, RemoveId);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&)
        {
            fetchRemoteCatalog();
            refreshLists();
        },
        GetCatalogId);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { changeCatalogURL(); }, SetCatalogId);
    for (wxListCtrl* list : {remoteList, localList})
    {
        list->Bind(wxEVT_LIST_ITEM_SELECTED, &CatalogGUI::onItemSelected, this);
        list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CatalogGUI::onItemDeselected, this);
    }
}

CatalogGUI::~CatalogGUI()
{
    if (registered && Singleton<Factory>::exists())
        Factory::instance().removeFactoryListener(this);
    saveFrameGeometry(this);
}

void CatalogGUI::buildLayout()
{
    CreateStatusBar(2);
    auto* panel = makeSkinnedPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* remoteBox = new wxStaticBoxSizer(wxVERTICAL, panel, toolLabel("Remote"));
    remoteList = new wxListCtrl(remoteBox->GetStaticBox(), RemoteListId, wxDefaultPosition, wxSize(205, 120),
                                wxLC_REPORT | wxSUNKEN_BORDER);
    remoteList->InsertColumn(0, toolLabel("Name"), wxLIST_FORMAT_LEFT, 125);
    remoteList->InsertColumn(1, toolLabel("Version"), wxLIST_FORMAT_LEFT, 75);
    remoteBox->Add(remoteList, 1, wxEXPAND | wxALL, 5);
    top->Add(remoteBox, 0, wxEXPAND | wxALL, 5);
    top->AddSpacer(10);
    auto* descriptionBox = new wxStaticBoxSizer(wxVERTICAL, panel, toolLabel("Description"));
    description = new StaticText(descriptionBox->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(180, 160));
    wxFont small = description->GetFont();
    small.SetPointSize(8);
    description->SetFont(small);
    descriptionBox->Add(description, 1, wxEXPAND | wxALL, 5);
    top->Add(descriptionBox, 1, wxEXPAND | wxALL, 5);
    column->Add(top, 1, wxEXPAND);

    auto* localBox = new wxStaticBoxSizer(wxVERTICAL, panel, toolLabel("Local"));
    localList = new wxListCtrl(localBox->GetStaticBox(), LocalListId, wxDefaultPosition, wxSize(550, 120),
                               wxLC_REPORT | wxSUNKEN_BORDER);
    localList->InsertColumn(0, toolLabel("Name"), wxLIST_FORMAT_LEFT, 200);
    localList->InsertColumn(1, toolLabel("Version"), wxLIST_FORMAT_LEFT, 50);
    localList->InsertColumn(2, toolLabel("Author"), wxLIST_FORMAT_LEFT, 200);
    localBox->Add(localList, 1, wxEXPAND | wxALL, 5);
    column->Add(localBox, 1, wxEXPAND | wxALL, 5);

    column->Add(new wxStaticLine(panel), 0, wxEXPAND | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, const char*> specs[] = {
        {SetCatalogId, "Set remote catalog"},
        {GetCatalogId, "Get remote catalog"},
        {UpgradeId, "Upgrade"},
        {DownloadId, "Download"},
        {RemoveId, "Remove"},
        {CloseId, "Close"},
    };
    for (const auto& [id, name] : specs)
    {
        auto* button = new ZButton(panel, id, toolLabel(name), false);
        buttons.push_back(button);
        row->Add(button, 0, wxALL, 5);
    }
    column->Add(row, 0, wxALIGN_RIGHT);
    for (int id : {UpgradeId, DownloadId, RemoveId})
        getButton(id)->Enable(false);

    panel->SetSizer(column);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    fitFrameToLayout(this, frameSizer);
}

ZButton* CatalogGUI::getButton(int id) const
{
    return buttonWithId(buttons, id);
}

std::string CatalogGUI::getDescriptionText() const
{
    return description->GetLabel().utf8_string();
}

void CatalogGUI::showStatus()
{
    SetStatusText(toolText(model.statusText()), 0);
}

void CatalogGUI::refreshLists()
{
    model.refreshLists();
    remoteList->DeleteAllItems();
    localList->DeleteAllItems();
    fillList(remoteList, model.newGroups(), 0, false);
    fillList(remoteList, model.updates(), GroupManager::kUpdateItemBase, false);
    fillList(localList, GroupFactory::instance().getEntries(), 0, true);
    for (int id : {UpgradeId, DownloadId, RemoveId})
        getButton(id)->Enable(false);
    description->SetLabel(wxEmptyString);
    Refresh();
    Update();
}

void CatalogGUI::fetchRemoteCatalog()
{
    SetStatusText(toolLabel("Fetching remote catalog"), 0);
    Update();
    wxBusyCursor waiting;
    model.fetchRemoteCatalog();
    showStatus();
}

void CatalogGUI::changeCatalogURL()
{
    std::string current;
    Prefs::readString(SettingsKeys::Catalog_URL, &current);
    SelectedTextEntryDialog dialog(this,
                                   toolLabel("New URL (set to an empty string to use the default catalog):"),
                                   toolLabel("Change Catalog URL"), toolText(current));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Kept as entered; a fetch reads it over http or https only.
    Prefs::writeString(SettingsKeys::Catalog_URL, dialog.getValue().utf8_string());
}

std::vector<long> CatalogGUI::selectedRows(wxListCtrl* list) const
{
    std::vector<long> rows;
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

std::vector<int> CatalogGUI::selectedItems(wxListCtrl* list) const
{
    std::vector<int> items;
    for (long row : selectedRows(list))
        items.push_back(static_cast<int>(list->GetItemData(row)));
    return items;
}

void CatalogGUI::onDownload()
{
    const std::vector<int> items = selectedItems(remoteList);
    if (items.empty())
        return;
    const int done = model.downloadSelection(items);
    if (done > 0)
        refreshLists();
    showStatus();
    description->SetLabel(wxEmptyString);
}

void CatalogGUI::onRemove()
{
    const std::vector<int> rows = selectedItems(localList);
    if (rows.empty())
        return;
    if (model.removeSelection(rows) > 0)
        refreshLists();
}

void CatalogGUI::onItemSelected(wxListEvent& event)
{
    if (event.GetEventObject() == localList)
    {
        getButton(RemoveId)->Enable(true);
        return;
    }
    const std::vector<long> rows = selectedRows(remoteList);
    if (rows.empty())
        return;
    const int item = static_cast<int>(remoteList->GetItemData(rows.front()));
    const bool update = item >= GroupManager::kUpdateItemBase;
    getButton(DownloadId)->Enable(!update);
    getButton(UpgradeId)->Enable(update);
    getButton(RemoveId)->Enable(false);
    if (const CatalogEntry* entry = model.remoteEntry(item))
        description->SetLabel(toolText(catalogDescription(*entry)));
}

void CatalogGUI::onItemDeselected(wxListEvent&)
{
    if (localList->GetSelectedItemCount() == 0)
        getButton(RemoveId)->Enable(false);
    if (remoteList->GetSelectedItemCount() == 0)
    {
        getButton(DownloadId)->Enable(false);
        getButton(UpgradeId)->Enable(false);
        description->SetLabel(wxEmptyString);
    }
}

void CatalogGUI::trunelsAdded(const std::vector<TrunelDescription>& descriptions)
{
    if (model.wantsRefreshFor(descriptions))
        refreshLists();
}

void CatalogGUI::trunelsRemoved(const std::vector<TrunelDescription>& descriptions)
{
    if (model.wantsRefreshFor(descriptions))
        refreshLists();
}

} // namespace zentor
