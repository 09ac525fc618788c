#pragma once
// "Locked Parameters": the module's unlocked parameters in a tree under the
// module, its locked ones in a list; buttons and double-clicks move them
// between the two, and OK clears the lock of every parameter taken out of
// the list and then sets it on every parameter in it. Cancel writes nothing.
//
// Instance events run inside the modal loop, so the module is kept by its
// unique id and the parameters by their ids: a module gone at OK ends the
// dialog as Cancel. GUI thread only.

#include "gui/widgets/ModalDialog.h"

#include <wx/treebase.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class wxListCtrl;
class wxListEvent;
class wxTreeCtrl;
class wxTreeEvent;

namespace zentor
{
class Parameter;
class Trunel;

class LockedParametersDialog : public ModalDialog
{
public:
    enum Ids
    {
        listId = 10000,
        treeId = 10001,
        addId = 10002,
        addAllId = 10003,
        removeId = 10004,
        removeAllId = 10005,
    };

    LockedParametersDialog(wxWindow* parent, Trunel& module);

    // Moves the selected tree items to the list; whether any moved.
    bool addSelected();
    // Moves the selected rows back to the tree; false with none selected.
    bool removeSelected();
    void addAll();
    void removeAll();

private:
    Trunel* module() const;
    void addToList(int32_t id, const std::string& name);
    // A parameter item to the end of the list; false for any other item.
    bool moveToList(const wxTreeItemId& item);
    // The parameter's new tree item, in ascending id order.
    wxTreeItemId insertTreeItem(int32_t id, const std::string& name);
    // Takes the row out of the list and puts its parameter back in the tree.
    void removeRow(long row);

    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onButton(wxCommandEvent& event);
    void onListSelected(wxListEvent& event);
    void onListDeselected(wxListEvent& event);
    void onListActivated(wxListEvent& event);
    void onTreeSelection(wxTreeEvent& event);
    void onTreeExpanding(wxTreeEvent& event);
    void onTreeActivated(wxTreeEvent& event);
    void finish(int code);

    std::string moduleId;
    // The id alone may be the next patch's module.
    uint64_t moduleSerial = 0;
    // Parameter ids of the tree's parameter items and of the list's entries.
    std::map<void*, int32_t> treeItems;
    std::map<long, int32_t> listEntries;
    long nextEntry = 0;
    std::vector<int32_t> toLock;
    std::vector<int32_t> toUnlock;
    wxTreeItemId lastActivated;

    wxTreeCtrl* tree = nullptr;
    wxListCtrl* list = nullptr;
    wxWindow* addButton = nullptr;
    wxWindow* addAllButton = nullptr;
    wxWindow* removeButton = nullptr;
    wxWindow* removeAllButton = nullptr;
};

} // namespace zentor
