/*
 * Lets the user sort a module's parameters into locked and unlocked, and holds the outcome back
 * until OK. The constructor splits the eligible parameters between tree and list; from then on the
 * move methods change the widgets, the two lookup maps and the pending id vectors, while the
 * parameters themselves stay as they were. toLock mirrors the rows of the list, and toUnlock
 * gathers the ids taken out of it. onOK() finds the module again and writes both vectors to it.
 * Button clicks and double-clicks lead to the same move methods, which also keep the buttons'
 * enabled state in step.
 */
#include "gui/dialogs/LockedParametersDialog.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/ZButton.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelSerial.h"
#include "model/parameters/Parameter.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <algorithm>

namespace zentor
{

namespace
{

constexpr int32_t kMediaPoolShortcut = 8;

wxString tr(const std::string& text)
{
    return wxString::FromUTF8(translate(text));
}

// The parameters Randomize and Mutate may change, locked or not.
bool eligible(const Parameter& parameter)
{
    return parameter.getId() >= 0 && parameter.getKind() != ParameterKind::Text &&
           parameter.getGuiType() != kMediaPoolShortcut;
}

} // namespace

LockedParametersDialog::LockedParametersDialog(wxWindow* parent, Trunel& owner)
    : ModalDialog(parent, wxID_ANY, tr("Locked Parameters")), moduleId(owner.getUID()),
      moduleSerial(serialOf(owner))
{
    auto* panel = makeSkinnedPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    tree = new wxTreeCtrl(panel, treeId, wxDefaultPosition, wxSize(250, 200),
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_MULTIPLE);
    tree->SetMinSize(wxSize(250, 200));
    top->Add(tree, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    addButton = new ZButton(panel, addId, tr("Add"), false);
    addAllButton = new ZButton(panel, addAllId, tr("Add All"), false);
    removeButton = new ZButton(panel, removeId, tr("Remove"), false);
    removeAllButton = new ZButton(panel, removeAllId, tr("Remove All"), false);
    for (wxWindow* button : {addButton, addAllButton, removeButton, removeAllButton})
        buttons->Add(button, 0, wxEXPAND | wxALL, 5);
    top->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
    list = new wxListCtrl(panel, listId, wxDefaultPosition, wxSize(200, 200), wxLC_REPORT);
    list->InsertColumn(0, tr("Locked Parameters"), wxLIST_FORMAT_LEFT, 190);
    top->Add(list, 1, wxEXPAND | wxALL, 5);
    column->Add(top, 1, wxEXPAND | wxBOTTOM, 5);

    auto* closing = new wxBoxSizer(wxHORIZONTAL);
    closing->Add(new ZButton(panel, wxID_OK, tr("OK"), false), 1, wxALIGN_BOTTOM | wxALL, 5);
    closing->Add(new ZButton(panel, wxID_CANCEL, tr("Cancel"), false), 1, wxALIGN_BOTTOM | wxALL, 5);
    column->Add(closing, 0, wxALIGN_RIGHT);
    panel->SetSizer(column);

    // The panel's buttons are handled as menu events; Cancel is bound as a button event too, the
    // form in which wxDialog's own close handling sends it.
    Bind(wxEVT_MENU, &LockedParametersDialog::onOK, this, wxID_OK);
    Bind(wxEVT_MENU, &LockedParametersDialog::onCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &LockedParametersDialog::onCancel, this, wxID_CANCEL);
    // One binding covers the id range 10002 to 10005, so the four move ids must stay consecutive,
    // with addId first and removeAllId last.
    Bind(wxEVT_MENU, &LockedParametersDialog::onButton, this, addId, removeAllId);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &LockedParametersDialog::onListSelected, this);
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, &LockedParametersDialog::onListDeselected, this);
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &LockedParametersDialog::onListActivated, this);
    tree->Bind(wxEVT_TREE_SEL_CHANGED, &LockedParametersDialog::onTreeSelection, this);
    tree->Bind(wxEVT_TREE_ITEM_EXPANDING, &LockedParametersDialog::onTreeExpanding, this);
    tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &LockedParametersDialog::onTreeActivated, this);

    const wxTreeItemId root = tree->AddRoot(wxString::FromUTF8(owner.getName()));
    ParameterList parameters;
    owner.collectParameters(parameters);
    for (Parameter* parameter : parameters)
    {
        if (!eligible(*parameter))
            continue;
        if (parameter->isLockedForRandom())
        {
            addToList(parameter->getId(), parameter->getName());
            // Parameters already locked start out in toLock, so the vector matches the list from
            // the beginning; OK merely sets their lock again.
            toLock.push_back(parameter->getId());
        }
        else
        {
            const wxTreeItemId item = tree->AppendItem(root, wxString::FromUTF8(parameter->getName()));
            // The item's pointer is the key to its parameter id. The root gets no entry, which is
            // how moveToList() and the Add button tell it from a parameter.
            treeItems[item.GetID()] = parameter->getId();
        }
    }
    tree->Expand(root);
    addButton->Enable(false);
    removeButton->Enable(false);
    addAllButton->Enable(!treeItems.empty());
    removeAllButton->Enable(list->GetItemCount() > 0);

    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(whole);
    // The fitted size becomes the minimum, so the user can't shrink the dialog until controls are
    // cut off.
    SetMinSize(GetSize());
    centreWindow(this);
}

// Looked up afresh at each use because the module can be deleted while the dialog is open; callers
// must handle null.
Trunel* LockedParametersDialog::module() const
{
    return findTrunelBySerial(moduleId, moduleSerial);
}

// Each row carries a key from a running counter, not its row number, because rows shift when one
// is deleted. With keys 0, 1 and 2, deleting row 0 leaves keys 1 and 2 on rows 0 and 1, and the
// next entry gets key 3.
void LockedParametersDialog::addToList(int32_t id, const std::string& name)
{
    const long row = list->InsertItem(list->GetItemCount(), wxString::FromUTF8(name));
    list->SetItemData(row, nextEntry);
    listEntries[nextEntry] = id;
    ++nextEntry;
}

// Places the item before the first one with a greater id. With ids 2, 5 and 9 in the tree, 7 stops
// at 9 and goes in after 5, 1 stops at 2 with no previous item and is prepended, and 12 runs off
// the end and is appended. The caller must record the new item in treeItems, or later searches and
// moves will pass over it.
wxTreeItemId LockedParametersDialog::insertTreeItem(int32_t id, const std::string& name)
{
    const wxTreeItemId root = tree->GetRootItem();
    const wxString text = wxString::FromUTF8(name);
    wxTreeItemIdValue cookie;
    wxTreeItemId previous;
    for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk();
         child = tree->GetNextChild(root, cookie))
    {
        auto found = treeItems.find(child.GetID());
        if (found != treeItems.end() && found->second > id)
            return previous.IsOk() ? tree->InsertItem(root, previous, text) : tree->PrependItem(root, text);
        previous = child;
    }
    return tree->AppendItem(root, text);
}

bool LockedParametersDialog::moveToList(const wxTreeItemId& item)
{
    auto found = treeItems.find(item.GetID());
    if (found == treeItems.end())
        return false;
    const int32_t id = found->second;
    Trunel* owner = module();
    // When the module or parameter has gone, the item still moves, under the text it already
    // shows.
    Parameter* parameter = owner ? owner->getParameter(id) : nullptr;
    addToList(id, parameter ? parameter->getName() : tree->GetItemText(item).utf8_string());
    // The entry goes before the item does: deleting can raise a selection event that reads the
    // map, and a later item could receive the freed pointer as its key.
    treeItems.erase(found);
    tree->Delete(item);
    toLock.push_back(id);
    return true;
}

bool LockedParametersDialog::addSelected()
{
    wxArrayTreeItemIds selection;
    tree->GetSelections(selection);
    // In tree order.
    std::vector<wxTreeItemId> items;
    // The items are gathered before any is moved, since deleting children during the walk would
    // upset the cookie. Walking the root's children also leaves a selected root out.
    const wxTreeItemId root = tree->GetRootItem();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk();
         child = tree->GetNextChild(root, cookie))
        if (std::find(selection.begin(), selection.end(), child) != selection.end())
            items.push_back(child);
    bool moved = false;
    // The move stands first in the expression; the other way round, the short circuit would stop
    // moving items after the first success.
    for (const wxTreeItemId& item : items)
        moved = moveToList(item) || moved;
    if (list->GetItemCount() > 0)
        removeAllButton->Enable(true);
    if (tree->GetChildrenCount(root, false) == 0)
        addAllButton->Enable(false);
    return moved;
}

void LockedParametersDialog::addAll()
{
    const wxTreeItemId root = tree->GetRootItem();
    wxTreeItemIdValue cookie;
    // Takes the first child until none is left; the invalid item of an empty tree has no entry in
    // treeItems, so moveToList() returns false and ends the loop.
    while (moveToList(tree->GetFirstChild(root, cookie)))
    {
    }
    removeAllButton->Enable(true);
    addAllButton->Enable(false);
    addButton->Enable(false);
}

// Undoes a pending lock and queues an unlock. The id stays in toUnlock even if the parameter is
// added again: a locked parameter 7 taken out and put back is in both vectors, and the order in
// onOK() settles it as locked. A repeated id in toUnlock does no harm, as it clears the same lock
// twice.
void LockedParametersDialog::removeRow(long row)
{
    const int32_t id = listEntries[long(list->GetItemData(row))];
    auto locked = std::find(toLock.begin(), toLock.end(), id);
    if (locked != toLock.end())
    {
        toLock.erase(locked);
        toUnlock.push_back(id);
        Trunel* owner = module();
        Parameter* parameter = owner ? owner->getParameter(id) : nullptr;
        const wxTreeItemId item =
            insertTreeItem(id, parameter ? parameter->getName() : list->GetItemText(row).utf8_string());
        treeItems[item.GetID()] = id;
    }
    // Deleted last, because the row's data and text are read above.
    list->DeleteItem(row);
}

bool LockedParametersDialog::removeSelected()
{
    if (list->GetSelectedItemCount() == 0)
        return false;
    // The search restarts from the top after each deletion, since the rows below have moved up and
    // an old index would skip one.
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        removeRow(row);
    if (list->GetItemCount() == 0)
        removeAllButton->Enable(false);
    if (tree->GetChildrenCount(tree->GetRootItem(), false) > 0)
        addAllButton->Enable(true);
    return true;
}

void LockedParametersDialog::removeAll()
{
    while (list->GetItemCount() > 0)
        removeRow(0);
    removeButton->Enable(false);
    removeAllButton->Enable(false);
    addAllButton->Enable(true);
}

void LockedParametersDialog::finish(int code)
{
    SetReturnCode(code);
    if (IsModal())
        EndModal(code);
    else
        Hide();
}

void LockedParametersDialog::onOK(wxCommandEvent&)
{
    Trunel* owner = module();
    if (!owner)
    {
        finish(wxID_CANCEL);
        return;
    }
    // Unlocking first: a parameter taken out and put back ends locked.
    for (int32_t id : toUnlock)
        if (Parameter* parameter = owner->getParameter(id))
            parameter->setLockedForRandom(false);
    for (int32_t id : toLock)
        if (Parameter* parameter = owner->getParameter(id))
            parameter->setLockedForRandom(true);
    finish(wxID_OK);
}

void LockedParametersDialog::onCancel(wxCommandEvent&)
{
    finish(wxID_CANCEL);
}

void LockedParametersDialog::onButton(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case addId:
        addSelected();
        break;
    case addAllId:
        addAll();
        break;
    case removeId:
        removeSelected();
        break;
    case removeAllId:
        removeAll();
        break;
    default:
        break;
    }
}

void LockedParametersDialog::onListSelected(wxListEvent&)
{
    if (list->GetSelectedItemCount() > 0)
        removeButton->Enable(true);
}

void LockedParametersDialog::onListDeselected(wxListEvent&)
{
    removeButton->Enable(false);
}

void LockedParametersDialog::onListActivated(wxListEvent&)
{
    removeSelected();
}

// Selecting the module's root item disables Add, as the root has no entry in treeItems.
void LockedParametersDialog::onTreeSelection(wxTreeEvent&)
{
    wxArrayTreeItemIds selection;
    if (tree->GetSelections(selection) == 0)
        return;
    // The last selected item decides.
    addButton->Enable(treeItems.count(selection[selection.size() - 1].GetID()) != 0);
}

// Refuses to expand the item whose activation last moved something, so a double-click doesn't also
// unfold it. The handles are compared without reading the item, which may be deleted by then.
void LockedParametersDialog::onTreeExpanding(wxTreeEvent& event)
{
    if (lastActivated.IsOk() && event.GetItem() == lastActivated)
        event.Veto();
}

void LockedParametersDialog::onTreeActivated(wxTreeEvent& event)
{
    if (addSelected())
        lastActivated = event.GetItem();
}

} // namespace zentor
