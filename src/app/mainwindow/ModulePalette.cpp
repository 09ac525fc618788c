/*
 * Keeps two views of the module types in step with the factory: a tree whose items are looked up
 * through pathItems, and a list whose rows carry integer keys into rows. The constructor fills
 * both before it registers as a listener; from then on the factory's callbacks edit them piece by
 * piece. Activating an entry in either view leads to addToPatchWindow, and dragging one leads to
 * dragIdentifier. Sorting the list is put off: a new count only sets historyUnsorted, and the idle
 * handler does the work.
 */
#include "app/mainwindow/ModulePalette.h"

#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "canvas/PatchWindow.h"
#include "canvas/commands/AddTrunelCommand.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "factory/InstantiationException.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "gui/dialogs/TreeSearcher.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>

namespace zentor
{

namespace
{

// Decodes explicitly as UTF-8, since wxString's plain conversion from narrow text goes by the
// current locale and could garble names outside ASCII.
wxString paletteText(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

constexpr char kHistoryGroup[] = "/History";

} // namespace

TrunelsTree::TrunelsTree(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxFrame(parent, wxID_ANY, paletteText(translate("Palette")), position, size,
              ApplicationState::toolFrameStyle() | wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX |
                  wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN,
              "Palette")
{
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* notebook = new wxNotebook(panel, wxID_ANY, wxDefaultPosition, wxSize(250, 400));
    tree = new wxTreeCtrl(notebook, TreeId, wxDefaultPosition, wxDefaultSize,
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxSUNKEN_BORDER);
    auto* search = new wxBoxSizer(wxHORIZONTAL);
    searcher = new TreeSearcher(panel, tree);
    search->Add(searcher, 1, wxEXPAND);
    search->Add(new ZButton(panel, UseNextId, paletteText(translate("Use Next")), false), 0);
    sizer->Add(search, 0, wxEXPAND);

    history =
        new wxListCtrl(notebook, HistoryId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    history->InsertColumn(0, paletteText(translate("Trunel")), wxLIST_FORMAT_LEFT, 190);
    history->InsertColumn(1, "#", wxLIST_FORMAT_LEFT, 40);
    notebook->AddPage(tree, paletteText(translate("Trunels")));
    notebook->AddPage(history, paletteText(translate("History")));
    notebook->SetMinSize(wxSize(250, 400));
    sizer->Add(notebook, 1, wxEXPAND);
    panel->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);

    // The root has to exist before trunelsAdded runs below, because findOrCreate hangs every
    // top-level path from it.
    root = tree->AddRoot(paletteText(translate("Available Trunels")));
    tree->Expand(root);
    italicFont = tree->GetFont();
    italicFont.SetStyle(wxFONTSTYLE_ITALIC);

    restoreFrameGeometry(this);
    loadHistory();
    if (Singleton<Factory>::exists())
    {
        // Types known already take the same route as later arrivals, so both get the same
        // branches, fonts and sorting.
        std::vector<TrunelDescription> known;
        Factory::instance().getDescriptions(known);
        trunelsAdded(known);
        Factory::instance().addFactoryListener(this);
        // Remembered so that the destructor only removes a listener that was really added.
        registered = true;
    }
    tree->Expand(root);

    // The event is not skipped, so wxFrame's default handling, which destroys the frame, does not
    // run; the tree, the History and the factory registration live on while it is hidden.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Show(false); });
    // Sorting here rather than in trunelCreated means that a burst of new modules costs one sort.
    // Skip lets other idle handling go on.
    Bind(wxEVT_IDLE,
         [this](wxIdleEvent& event)
         {
             sortHistory();
             event.Skip();
         });
    tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) { activateTreeItem(event.GetItem()); });
    history->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                  [this](wxListEvent& event) { activateHistoryRow(event.GetIndex()); });
    tree->Bind(wxEVT_TREE_BEGIN_DRAG,
               [this](wxTreeEvent& event)
               {
                   const wxTreeItemId item = event.GetItem();
                   auto* data =
                       item.IsOk() ? dynamic_cast<StringTreeData*>(tree->GetItemData(item)) : nullptr;
                   if (data && data->isEntry && !tree->ItemHasChildren(item))
                       dragIdentifier(data->text);
               });
    history->Bind(wxEVT_LIST_BEGIN_DRAG,
                  [this](wxListEvent& event)
                  {
                      // The row's key is looked up, not its index, because sorting moves rows
                      // about while each keeps its key.
                      const auto found = rows.find(static_cast<long>(history->GetItemData(event.GetIndex())));
                      if (found != rows.end())
                          dragIdentifier(found->second.identifier);
                  });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { useNext(); }, UseNextId);
}

TrunelsTree::~TrunelsTree()
{
    saveFrameGeometry(this);
    Prefs::writeInt(SettingsKeys::Palette_shown, shown ? 1 : 0);
    // The factory may have gone before the palette, so it is asked for only while it exists.
    if (registered && Singleton<Factory>::exists())
        Factory::instance().removeFactoryListener(this);
}

bool TrunelsTree::Show(bool show)
{
    // The close handler comes through here too, so the destructor stores the last state asked for.
    shown = show;
    return wxFrame::Show(show);
}

// --- The tree ---

wxTreeItemId TrunelsTree::findOrCreate(const std::string& path, const TrunelDescription& description)
{
    // A known path is returned as it is: when two descriptions share a menu path, the first one's
    // identifier stays.
    const auto known = pathItems.find(path);
    if (known != pathItems.end())
        return known->second;

    // The recursion passes the same description with ever shorter paths, so only the full menu
    // path makes an entry and its prefixes make branches.
    const bool isEntry = path == description.menuPath;
    auto* data = new StringTreeData(isEntry ? description.identifier : path, path, isEntry);
    // For "Audio\tFilter" the parent path is "Audio" and the label "Filter"; the inner call finds
    // no tab, so it puts "Audio" under the root and the recursion ends.
    const size_t tab = path.rfind('\t');
    wxTreeItemId parent = root;
    std::string label = path;
    if (tab != std::string::npos)
    {
        parent = findOrCreate(path.substr(0, tab), description);
        label = path.substr(tab + 1);
    }
    const wxTreeItemId item = tree->AppendItem(parent, paletteText(label), -1, -1, data);
    if (isEntry && description.kind != TrunelDescription::KindOther)
        tree->SetItemFont(item, italicFont);
    // Only noted here, so that trunelsAdded sorts each parent once per batch instead of after
    // every insertion.
    touchedParents.insert(parent.GetID());
    pathItems[path] = item;
    return item;
}

void TrunelsTree::trunelsAdded(const std::vector<TrunelDescription>& descriptions)
{
    for (const TrunelDescription& description : descriptions)
    {
        if (!description.menuPath.empty())
            findOrCreate(description.menuPath, description);
    }
    for (void* parent : touchedParents)
        tree->SortChildren(wxTreeItemId(parent));
    // The set holds raw item pointers, which would dangle if kept until a later batch, after their
    // items were deleted.
    touchedParents.clear();
}

void TrunelsTree::trunelsRemoved(const std::vector<TrunelDescription>& descriptions)
{
    for (const TrunelDescription& description : descriptions)
    {
        // A copy: deleting the item erases its path's entry, the one found.
        const auto found = pathItems.find(description.menuPath);
        if (found != pathItems.end())
            deleteItem(wxTreeItemId(found->second));
    }
}

// Drops the path entries of the item and of everything below it, since deleting a tree item
// deletes its children too. An entry left behind would make findOrCreate return a dead item.
void TrunelsTree::forgetPaths(const wxTreeItemId& item)
{
    if (auto* data = dynamic_cast<StringTreeData*>(tree->GetItemData(item)))
        pathItems.erase(data->path);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
        forgetPaths(child);
}

void TrunelsTree::deleteItem(wxTreeItemId item)
{
    // Stops the climb through emptied parents: the root stays even with nothing under it.
    if (!item.IsOk() || item == root)
        return;
    // The parent is read and the paths are forgotten before Delete, which frees the item and the
    // data that forgetPaths reads. Removing the sole type "Audio\tFilter" deletes "Filter", then
    // the empty "Audio", and ends at the root.
    const wxTreeItemId parent = tree->GetItemParent(item);
    forgetPaths(item);
    tree->Delete(item);
    if (parent.IsOk() && tree->GetChildrenCount(parent, false) == 0)
        deleteItem(parent);
}

wxTreeItemId TrunelsTree::findPath(const std::string& path) const
{
    const auto found = pathItems.find(path);
    return found == pathItems.end() ? wxTreeItemId() : found->second;
}

// --- The History ---

void TrunelsTree::appendRow(const std::string& identifier, const std::string& name, int count)
{
    // Keys only count up and are not reset by clearHistory, so a key never passes from one row to
    // another.
    const long key = nextRowKey++;
    rows[key] = HistoryRow{identifier, count};
    const long row = history->InsertItem(history->GetItemCount(), paletteText(name));
    // This key is also what SortItems hands to compareRows.
    history->SetItemPtrData(row, static_cast<wxUIntPtr>(key));
    history->SetItem(row, 1, wxString::Format("%d", count));
}

void TrunelsTree::setRowCount(long row, int count)
{
    // The map and the visible cell must change together: compareRows reads the map, while
    // historyRows reads the cell.
    rows[static_cast<long>(history->GetItemData(row))].count = count;
    history->SetItem(row, 1, wxString::Format("%d", count));
}

long TrunelsTree::findRow(const std::string& identifier) const
{
    // Goes through the list itself, since a row's position changes with each sort and is not kept
    // in the map.
    for (long row = 0; row < history->GetItemCount(); ++row)
    {
        const auto found = rows.find(static_cast<long>(history->GetItemData(row)));
        if (found != rows.end() && found->second.identifier == identifier)
            return row;
    }
    return -1;
}

void TrunelsTree::loadHistory()
{
    // With false, wxWidgets does not create a default configuration when none is set; the History
    // then simply starts empty.
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config || !config->HasGroup(kHistoryGroup))
        return;
    config->SetPath(kHistoryGroup);
    // Entries are gathered first, so that the enumeration is over and the configuration's path is
    // back at the top before the factory is asked about them.
    std::vector<std::pair<std::string, int>> stored;
    wxString entry;
    long cookie = 0;
    for (bool more = config->GetFirstEntry(entry, cookie); more; more = config->GetNextEntry(entry, cookie))
        stored.emplace_back(entry.utf8_string(), static_cast<int>(config->ReadLong(entry, 0)));
    config->SetPath("/");
    for (const auto& [identifier, count] : stored)
    {
        TrunelDescription description;
        // A type that is not installed keeps its count but gets no row.
        if (!Singleton<Factory>::exists() || !Factory::instance().getDescription(identifier, description))
            continue;
        appendRow(identifier, description.displayName, count);
    }
    historyUnsorted = true;
    sortHistory();
}

void TrunelsTree::trunelCreated(const std::string& identifier)
{
    if (identifier.empty())
        return;
    const std::string key = std::string(kHistoryGroup) + "/" + identifier;
    int32_t count = 0;
    // The count comes from the settings, not from the row. After clearHistory alone, a type's new
    // row therefore carries on from its stored number.
    Prefs::readInt(key, &count);
    // Stored before the factory is asked for a description, so a type without one is still counted
    // although it gets no row.
    Prefs::writeInt(key, count < INT32_MAX ? count + 1 : count);

    TrunelDescription description;
    if (!Singleton<Factory>::exists() || !Factory::instance().getDescription(identifier, description))
        return;
    const long row = findRow(identifier);
    if (row < 0)
        appendRow(identifier, description.displayName, count + 1);
    else
        setRowCount(row, count + 1);
    historyUnsorted = true;
}

void TrunelsTree::clearHistory()
{
    // Rows and keys go together, as a row without its map entry could be neither activated nor
    // dragged.
    history->DeleteAllItems();
    rows.clear();
}

// The list control takes a plain function, so the palette arrives as the third argument. The first
// two are the rows' keys, not their positions.
int wxCALLBACK TrunelsTree::compareRows(wxIntPtr first, wxIntPtr second, wxIntPtr palette)
{
    const auto& known = reinterpret_cast<TrunelsTree*>(palette)->rows;
    const auto a = known.find(static_cast<long>(first));
    const auto b = known.find(static_cast<long>(second));
    const int countA = a == known.end() ? 0 : a->second.count;
    const int countB = b == known.end() ? 0 : b->second.count;
    // A negative result puts the first row higher: counts 7 and 3 give -1, so 7 stands above 3.
    // Equal counts give 0, with no second criterion.
    if (countA > countB)
        return -1;
    return countA < countB ? 1 : 0;
}

void TrunelsTree::sortHistory()
{
    if (!historyUnsorted)
        return;
    history->SortItems(&TrunelsTree::compareRows, reinterpret_cast<wxIntPtr>(this));
    historyUnsorted = false;
}

std::vector<std::string> TrunelsTree::historyRows() const
{
    std::vector<std::string> shownRows;
    for (long row = 0; row < history->GetItemCount(); ++row)
        shownRows.push_back(history->GetItemText(row, 0).utf8_string() + "|" +
                            history->GetItemText(row, 1).utf8_string());
    return shownRows;
}

// --- Adding modules ---

void TrunelsTree::addToPatchWindow(const std::string& identifier)
{
    wxWindow* found = wxWindow::FindWindowByName("Patchbay", GetParent());
    if (!found)
        return;
    // A window that implements ModuleDropTarget does the whole job itself; the steps further down
    // serve a plain PatchWindow.
    if (auto* target = dynamic_cast<ModuleDropTarget*>(found))
    {
        target->addTrunel(identifier, kDropX, kDropY);
        return;
    }
    auto* patchWindow = dynamic_cast<canvas::PatchWindow*>(found);
    TrunelGroup* group = patchWindow ? patchWindow->currentGroup() : nullptr;
    UndoHistory* undo = instance ? instance->getCommandProcessor() : nullptr;
    // Checked before anything is created, because a module made without a group or an undo history
    // would have nowhere to go.
    if (!group || !undo || !Singleton<Factory>::exists())
        return;
    Trunel* module = nullptr;
    try
    {
        module = Factory::instance().createTrunel(instance, identifier);
    }
    catch (const InstantiationException& refused)
    {
        showError(translate("Cannot create trunel") + "\n" + refused.what(), false);
        return;
    }
    // A null result without an exception ends the attempt with no message from here.
    if (!module)
        return;
    // The position is set before the command is submitted, so the module is already in place when
    // it joins the group.
    module->setGeometry(Geometry{static_cast<float>(kDropX), static_cast<float>(kDropY), 0.0f, 0.0f}, 0);
    undo->submit(std::make_unique<canvas::AddTrunelCommand>(*group, module, *instance), true);
    patchWindow->requestRefresh();
}

void TrunelsTree::dragIdentifier(const std::string& identifier)
{
    // The patch window takes a dropped text as a module type.
    wxTextDataObject data(paletteText(identifier));
    wxDropSource source(data, this);
    // DoDragDrop returns only when the drag has ended, so the data object and the source can live
    // on the stack.
    source.DoDragDrop(wxDrag_AllowMove);
}

void TrunelsTree::activateTreeItem(const wxTreeItemId& item)
{
    // An entry that has gained children counts as a branch and is not activated. The invalid item
    // that comes from an empty selection stops here as well.
    if (!item.IsOk() || tree->ItemHasChildren(item))
        return;
    auto* data = dynamic_cast<StringTreeData*>(tree->GetItemData(item));
    // The root carries no data, so it falls out here even when it has no children.
    if (!data || !data->isEntry)
        return;
    addToPatchWindow(data->text);
}

void TrunelsTree::activateHistoryRow(long row)
{
    if (row < 0 || row >= history->GetItemCount())
        return;
    const auto found = rows.find(static_cast<long>(history->GetItemData(row)));
    if (found != rows.end())
        addToPatchWindow(found->second.identifier);
}

bool TrunelsTree::findNext()
{
    return searcher->findNext();
}

wxTextCtrl* TrunelsTree::getSearchField() const
{
    return searcher->getTextBox();
}

void TrunelsTree::useNext()
{
    // The result can be ignored: without a match the selection lands on the root, which
    // activateTreeItem turns down.
    findNext();
    activateTreeItem(tree->GetSelection());
}

} // namespace zentor
