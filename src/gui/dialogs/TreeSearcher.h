#pragma once
// A bar with a text field and "Find Next" that searches the labels of one
// tree (not owned): each search selects the next item, depth first after the
// selection and into collapsed branches, whose label holds the text in any
// letter case (an empty text matches every item). One search runs to the end
// of the tree; when nothing more matches the root is selected, and the next
// search starts with the root itself (so a root label is matched once a
// round). Ctrl+F and Enter act as the button.
// GUI thread only.

#include "gui/widgets/ZToolBar.h"

#include <wx/treebase.h>

class TextBox;
class wxTreeCtrl;

namespace zentor
{

class TreeSearcher : public ZToolBar
{
public:
    static constexpr int kFindNextId = 10000;

    TreeSearcher(wxWindow* parent, wxTreeCtrl* tree, wxWindowID id = wxID_ANY);

    // True when an item matched (it is selected and shown); false when the
    // root was selected instead.
    bool findNext();
    TextBox* getTextBox() const { return textBox; }

private:
    void onFindNext(wxCommandEvent& event);
    bool matches(const wxTreeItemId& item, const wxString& wanted) const;
    // The first matching item of the subtree, the item itself first.
    wxTreeItemId searchSubtree(const wxTreeItemId& item, const wxString& wanted);
    // The next sibling of the item's parent, or of its parent's parent and
    // so on; none at the root.
    wxTreeItemId nextSiblingOfAncestor(const wxTreeItemId& item) const;

    wxTreeCtrl* tree;
    TextBox* textBox = nullptr;
    wxTreeItemId currentItem;
    // The root is selected because the last search found nothing more.
    bool wrapped = false;
};

} // namespace zentor
