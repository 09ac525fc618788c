/*
 * Provides a search bar that steps through a tree control's items in the order they are shown,
 * parents before children. Each search starts just after the tree's current selection and selects
 * what it finds, so the selection carries the place from one search to the next, and a click
 * elsewhere moves it. When the end is reached without a match, the root is selected and the
 * wrapped flag lets the next search begin at the top.
 */
#include "gui/dialogs/TreeSearcher.h"

#include "foundation/Translation.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"

#include <wx/accel.h>
#include <wx/treectrl.h>

namespace zentor
{

TreeSearcher::TreeSearcher(wxWindow* parent, wxTreeCtrl* tree, wxWindowID id)
    : ZToolBar(parent, id, wxDefaultPosition, wxDefaultSize, true), tree(tree)
{
    // Ctrl+F and Return send the same command id as the button, so one handler serves all three.
    wxAcceleratorEntry keys[2];
    keys[0].Set(wxACCEL_CTRL, int('F'), kFindNextId);
    keys[1].Set(wxACCEL_NORMAL, WXK_RETURN, kFindNextId);
    wxAcceleratorTable table(2, keys);
    SetAcceleratorTable(table);

    const wxFont font(wxFontInfo(7).FaceName("Verdana"));
    textBox = new TextBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
    textBox->SetFont(font);
    textBox->SetMaxSize(wxSize(-1, 15));
    addSpace(5, false);
    addWindow(textBox);
    addSpace(5, false);
    addButton(new ZButton(this, kFindNextId, wxString::FromUTF8(translate("Find Next")), false));
    Bind(wxEVT_MENU, &TreeSearcher::onFindNext, this, kFindNextId);
    textBox->SetFocus();
}

void TreeSearcher::onFindNext(wxCommandEvent&)
{
    findNext();
}

// Ignores case by raising the label to upper case; wanted must already be in upper case, as
// findNext passes it.
bool TreeSearcher::matches(const wxTreeItemId& item, const wxString& wanted) const
{
    return tree->GetItemText(item).Upper().Find(wanted) != wxNOT_FOUND;
}

// Tests the item, then its children from first to last, going down each branch before the next.
// The first match ends the whole recursion. An invalid item means that nothing in the subtree
// matched.
wxTreeItemId TreeSearcher::searchSubtree(const wxTreeItemId& item, const wxString& wanted)
{
    if (matches(item, wanted))
    {
        currentItem = item;
        return item;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
        if (const wxTreeItemId found = searchSubtree(child, wanted); found.IsOk())
            return found;
    return wxTreeItemId();
}

// Climbs from the item's parent until an ancestor has a following sibling. The item's own sibling
// is not tested, so callers try that first. With A holding A1 and A2, and B after A, the call for
// A2 gives B; for B it gives nothing, because its parent is the root.
wxTreeItemId TreeSearcher::nextSiblingOfAncestor(const wxTreeItemId& item) const
{
    const wxTreeItemId root = tree->GetRootItem();
    for (wxTreeItemId parent = tree->GetItemParent(item); parent.IsOk() && parent != root;
         parent = tree->GetItemParent(parent))
        if (const wxTreeItemId next = tree->GetNextSibling(parent); next.IsOk())
            return next;
    return wxTreeItemId();
}

bool TreeSearcher::findNext()
{
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk())
        return false;
    const wxString wanted = textBox->GetValue().Upper();
    currentItem = tree->GetSelection();
    // A selected root is ambiguous: it may be where a failed search left off, or an ordinary
    // selection. Only with wrapped set is the root itself searched again.
    const bool fromTop = !currentItem.IsOk() || (currentItem == root && wrapped);
    if (!currentItem.IsOk())
        currentItem = root;

    // The root itself is searched only from the top: a root found as a
    // match is passed like any other item, or a matching root label would
    // hold every later search.
    wxTreeItemId start;
    if (fromTop)
        start = root;
    else
    {
        wxTreeItemIdValue cookie;
        // The next item in tree order: first child, else next sibling, else the sibling of an
        // ancestor. After the last item the search goes straight back to the root.
        start = tree->GetFirstChild(currentItem, cookie);
        if (!start.IsOk())
            start = tree->GetNextSibling(currentItem);
        if (!start.IsOk())
            start = nextSiblingOfAncestor(currentItem);
        if (!start.IsOk())
            start = root;
    }

    wxTreeItemId found = searchSubtree(start, wanted);
    while (!found.IsOk())
    {
        // The subtree of start is done, so its children are skipped and only siblings and
        // ancestors' siblings follow. If start was the root, the whole tree has been searched.
        // With A1 selected and "a1" wanted, A2 and B are tried, then the root is selected and
        // false returned; the next call finds A1 again from the top.
        wxTreeItemId next = start == root ? wxTreeItemId() : tree->GetNextSibling(start);
        if (!next.IsOk() && start != root)
            next = nextSiblingOfAncestor(start);
        if (!next.IsOk())
        {
            tree->EnsureVisible(root);
            tree->SelectItem(root);
            // A matching root is this round's match; the next search goes past it.
            wrapped = !matches(root, wanted);
            return false;
        }
        start = next;
        found = searchSubtree(start, wanted);
    }
    tree->EnsureVisible(found);
    tree->SelectItem(found);
    wrapped = false;
    return true;
}

} // namespace zentor
