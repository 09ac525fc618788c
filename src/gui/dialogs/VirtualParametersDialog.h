#pragma once
// The "Exported group parameters" dialog: a tree of the group's modules and
// their exportable parameters, the list of the parameters the group
// exports, and buttons to add, remove, reorder, rename them and choose each
// one's control kind, with the number of columns of the group's editor.
// Every edit stays in the dialog until OK applies them to the group in one
// pass; Cancel discards them.
//
// Instance events run inside the modal loop, so the group and the modules
// are kept by their unique ids: when the group is gone at OK nothing is
// applied and the dialog ends as Cancel; a row whose module is gone is
// dropped. GUI thread only.

#include "gui/widgets/ModalDialog.h"

#include <wx/arrstr.h>
#include <wx/treebase.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Choice;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTreeCtrl;
class wxTreeEvent;

namespace zentor
{
class Parameter;
class TrunelGroup;

// One exported parameter as edited.
struct ExportedParameterEntry
{
    // The inner parameter: its module's unique id and its id there.
    std::string sourceModule;
    int32_t sourceId = 0;
    int32_t id = 0;
    std::string name;
    int32_t guiType = 0;
};

class VirtualParametersDialog : public ModalDialog
{
public:
    enum Ids
    {
        listId = 10000,
        treeId = 10001,
        addId = 10002,
        upId = 10003,
        downId = 10004,
        removeId = 10005,
        renameId = 10006,
        controlId = 10007,
        columnsId = 10008,
    };

    // The control-kind chooser: the position chosen, -1 when cancelled.
    using KindChooser = std::function<int(wxWindow* parent, const wxString& message, const wxString& caption,
                                          const wxArrayString& choices)>;
    // Null puts back the toolkit's single-choice dialog.
    static void setKindChooser(KindChooser chooser);

    VirtualParametersDialog(wxWindow* parent, TrunelGroup& group);
    ~VirtualParametersDialog() override;

    // The name of a control kind, "Unknown" for any other number.
    static std::string controlKindName(int32_t kind);
    // The kind at a chooser position, -1 past the list.
    static int32_t controlKindAt(int position);

    const std::vector<std::unique_ptr<ExportedParameterEntry>>& getEntries() const { return entries; }

private:
    void loadGroup(TrunelGroup& group);
    void buildTree(TrunelGroup& group);
    bool add();
    void remove();
    void move(bool up);
    void rename();
    void chooseControl();
    void apply(TrunelGroup& group);

    void writeRow(long row, const ExportedParameterEntry& entry);
    long firstSelected() const;
    std::vector<long> selectedRows() const;
    void setHint(bool sourceNames);
    // The entry's parameter, null when its module is gone.
    static Parameter* sourceOf(const ExportedParameterEntry& entry);

    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onButton(wxCommandEvent& event);
    void onListSelected(wxListEvent& event);
    void onListDeselected(wxListEvent& event);
    void onListActivated(wxListEvent& event);
    void onListKey(wxListEvent& event);
    void onTreeSelection(wxTreeEvent& event);
    void onTreeActivated(wxTreeEvent& event);
    void onTreeKey(wxTreeEvent& event);
    void onTreeExpanding(wxTreeEvent& event);
    void nameModeKey(int key);

    std::string groupId;
    // The id alone may be the next patch's group.
    uint64_t groupSerial = 0;
    std::vector<std::unique_ptr<ExportedParameterEntry>> entries;
    // Module unique id to its tree item.
    std::map<std::string, wxTreeItemId> moduleItems;
    bool listChanged = false;
    bool propertiesChanged = false;
    wxTreeItemId lastActivated;
    bool sourceNames = false;

    wxTreeCtrl* tree = nullptr;
    wxListCtrl* list = nullptr;
    wxWindow* addButton = nullptr;
    wxWindow* removeButton = nullptr;
    wxWindow* upButton = nullptr;
    wxWindow* downButton = nullptr;
    wxWindow* renameButton = nullptr;
    wxWindow* controlButton = nullptr;
    Choice* columns = nullptr;
    wxStaticText* hint = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace zentor
