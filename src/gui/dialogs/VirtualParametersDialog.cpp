/*
 * Lets the user choose which parameters of a group's modules the group exports, with their order,
 * names and controls. The tree offers parameters not yet exported and the list shows the chosen
 * ones; add() and remove() carry them across. List row n belongs to entries[n], so a change must
 * touch both. The group itself stays as it was until OK, when apply() compares the entries with
 * its exported parameters and removes, updates, renumbers or adds. Modules, parameters and the
 * group are held by id and looked up on use, because they may vanish while the dialog is open.
 */
#include "gui/dialogs/VirtualParametersDialog.h"

#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/EntryDialogs.h"
#include "gui/widgets/ZButton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelSerial.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/VirtualParameter.h"

#include <wx/choicdlg.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <set>

namespace zentor
{

namespace
{

// Id of the group's own parameter that holds its column count. Such negative ids are left out when
// add() counts a module's parameters.
constexpr int32_t kNumColumnsId = -9;
// The Columns choice offers 1 to this number; its positions start at 0, so position 31 stands for
// 32 columns.
constexpr int kMaximumColumns = 32;

// For the dialog's fixed texts, which go through the translation. Names given by modules or typed
// by the user go through utf8() instead, so they are shown as they are.
wxString tr(const std::string& text)
{
    return wxString::FromUTF8(translate(text));
}

wxString utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Indexed by the kind number kept in an entry's guiType, so the order must not change: kind 13 is
// "Label (Large)". These texts fill the "GUI Control" column; the chooser has its own wording and
// order in kChooser.
const char* const kKindNames[] = {"No GUI",
                                  "Slider",
                                  "Checkbox",
                                  "Choice",
                                  "Text Box",
                                  "Text Area",
                                  "Button",
                                  "File Selector",
                                  "MediaPool Shortcut",
                                  "Toggle Button",
                                  "Label",
                                  "LED",
                                  "Command Button",
                                  "Label (Large)",
                                  "Knob",
                                  "Vertical Slider",
                                  "LED (Gate)",
                                  "Switch Button",
                                  "Label (Medium)",
                                  "Slider (No Text Box)"};

// One line of the control chooser. The kind is stored beside the text because the chooser's order
// differs from the numbering and leaves out kinds 7, 8, 9 and 12.
struct ChooserRow
{
    int32_t kind;
    const char* text;
};

// In chooser position order.
const ChooserRow kChooser[] = {
    {0, "No GUI"},   {1, "Slider"},           {2, "Checkbox"},      {3, "Choice"},
    {6, "Button"},   {10, "Label"},           {11, "LED"},          {13, "Large Label"},
    {14, "Knob"},    {15, "Vertical Slider"}, {16, "LED (Gate)"},   {17, "Switch Button"},
    {4, "Text Box"}, {5, "Text Area"},        {18, "Medium Label"}, {19, "Slider (No Text Box)"},
};

const char* const kParameterHint = "Defaults to parameter names, press s for source names";
const char* const kSourceHint = "Defaults to source names, press p for parameter names";

// Gives the position of the picked line, or -1 when the user cancels; controlKindAt() turns that
// position into a kind.
int defaultChooser(wxWindow* parent, const wxString& message, const wxString& caption,
                   const wxArrayString& choices)
{
    return wxGetSingleChoiceIndex(message, caption, choices, parent, -1, -1, true, 200, 150);
}

// The one replaceable chooser function, shared by all dialogs of this class. As a local static it
// is set up on first use, so it does not depend on the order in which globals are initialized.
VirtualParametersDialog::KindChooser& chooser()
{
    static VirtualParametersDialog::KindChooser installed = defaultChooser;
    return installed;
}

// A parameter item of the tree: its parameter by module id and id.
class ParamItemData : public wxTreeItemData
{
public:
    ParamItemData(const std::string& module, int32_t id) : module(module), id(id) {}

    // Looked up on each call rather than stored as a pointer, so a module or parameter that is
    // gone gives null instead of a dangling pointer.
    Parameter* parameter() const
    {
        Trunel* owner = Trunel::findTrunelById(module);
        return owner ? owner->getParameter(id) : nullptr;
    }

    std::string module;
    int32_t id;
};

// Empty when the parameter's source is not a Trunel; Trunel::findTrunelById() is then asked for an
// empty id later on.
std::string moduleIdOf(const Parameter& parameter)
{
    auto* owner = dynamic_cast<Trunel*>(parameter.getSource());
    return owner ? owner->getUID() : std::string();
}

std::string moduleNameOf(const Parameter& parameter)
{
    auto* owner = dynamic_cast<Trunel*>(parameter.getSource());
    return owner ? owner->getName() : std::string();
}

int32_t numColumns(TrunelGroup& group)
{
    // Stays 1 when the group has no such parameter.
    int value = 1;
    if (Parameter* parameter = group.getParameter(kNumColumnsId))
        parameter->getValue(value);
    return value;
}

// Picks the exported parameters out of everything the group collects. The list is made afresh on
// each call, and its pointers hold only until the group removes or rebuilds its exported
// parameters.
std::vector<VirtualParameter*> exportedOf(TrunelGroup& group)
{
    ParameterList all;
    group.collectParameters(all);
    std::vector<VirtualParameter*> exported;
    for (Parameter* parameter : all)
        if (auto* virtualParameter = dynamic_cast<VirtualParameter*>(parameter))
            exported.push_back(virtualParameter);
    return exported;
}

// Compares by source and id rather than by address. Null on either side gives false, even when
// both are null, so an exported parameter without a target matches no row.
bool sameParameter(const Parameter* a, const Parameter* b)
{
    return a && b && a->getSource() == b->getSource() && a->getId() == b->getId();
}

// As the pool finds a link already made: among the producer's entries.
bool linked(Parameter* producer, Parameter* listener)
{
    ParameterLinkList existing;
    producer->getSource()->getParameterLinksOf(producer->getId(), existing);
    return std::any_of(existing.begin(), existing.end(),
                       [&](const ParameterLinkPair& pair)
                       { return pair.producer == producer && pair.listener == listener; });
}

} // namespace

void VirtualParametersDialog::setKindChooser(KindChooser installed)
{
    // An empty function puts the standard dialog back, so chooser() can be called without a check.
    chooser() = installed ? std::move(installed) : KindChooser(defaultChooser);
}

std::string VirtualParametersDialog::controlKindName(int32_t kind)
{
    // The bound comes from the table's size, so a kind added there is accepted here too. Kind 19
    // is the last known one; 20 and -1 give "Unknown".
    if (kind < 0 || kind >= int32_t(sizeof kKindNames / sizeof kKindNames[0]))
        return "Unknown";
    return kKindNames[kind];
}

int32_t VirtualParametersDialog::controlKindAt(int position)
{
    // Position 4 gives kind 6 and position 12 gives kind 4. The -1 of a cancelled chooser falls
    // out here and comes back as -1.
    if (position < 0 || position >= int(sizeof kChooser / sizeof kChooser[0]))
        return -1;
    return kChooser[position].kind;
}

// The four tree and list actions are bound to their control ids, while the six edit buttons share
// one range handler, so addId to controlId must enclose all of their ids. Cancel is bound as a
// button event as well, since wxWidgets sends that one when a dialog is closed by its window
// frame.
wxBEGIN_EVENT_TABLE(VirtualParametersDialog, ModalDialog) EVT_MENU(wxID_OK, VirtualParametersDialog::onOK)
    EVT_MENU(wxID_CANCEL, VirtualParametersDialog::onCancel) EVT_BUTTON(wxID_CANCEL,
                                                                        VirtualParametersDialog::onCancel)
        EVT_MENU_RANGE(VirtualParametersDialog::addId, VirtualParametersDialog::controlId,
                       VirtualParametersDialog::onButton)
            EVT_LIST_ITEM_SELECTED(VirtualParametersDialog::listId, VirtualParametersDialog::onListSelected)
                EVT_LIST_ITEM_DESELECTED(VirtualParametersDialog::listId,
                                         VirtualParametersDialog::onListDeselected)
                    EVT_LIST_ITEM_ACTIVATED(VirtualParametersDialog::listId,
                                            VirtualParametersDialog::onListActivated)
                        EVT_LIST_KEY_DOWN(VirtualParametersDialog::listId, VirtualParametersDialog::onListKey)
                            EVT_TREE_SEL_CHANGED(VirtualParametersDialog::treeId,
                                                 VirtualParametersDialog::onTreeSelection)
                                EVT_TREE_ITEM_ACTIVATED(VirtualParametersDialog::treeId,
                                                        VirtualParametersDialog::onTreeActivated)
                                    EVT_TREE_KEY_DOWN(VirtualParametersDialog::treeId,
                                                      VirtualParametersDialog::onTreeKey)
                                        EVT_TREE_ITEM_EXPANDING(VirtualParametersDialog::treeId,
                                                                VirtualParametersDialog::onTreeExpanding)
                                            wxEND_EVENT_TABLE()

                                                VirtualParametersDialog::VirtualParametersDialog(
                                                    wxWindow* parent, TrunelGroup& group)
    : ModalDialog(parent, wxID_ANY, tr("Exported group parameters"), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      groupId(group.getUID()), groupSerial(serialOf(group))
{
    auto* panel = new wxPanel(this);
    applySkinBackground(panel);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Four cells in one row: tree, Add and Remove, list, and the move and edit buttons. Only the
    // tree and the list (columns 0 and 2) take up extra width.
    auto* cells = new wxFlexGridSizer(1, 4, 5, 5);
    cells->AddGrowableCol(0);
    cells->AddGrowableCol(2);
    cells->AddGrowableRow(0);

    tree = new wxTreeCtrl(panel, treeId, wxDefaultPosition, wxSize(200, 300),
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    cells->Add(tree, 1, wxEXPAND | wxALL, 5);
    auto* addColumn = new wxBoxSizer(wxVERTICAL);
    addButton = new ZButton(panel, addId, tr("Add"), false);
    removeButton = new ZButton(panel, removeId, tr("Remove"), false);
    addColumn->Add(addButton, 0, wxEXPAND | wxALL, 2);
    addColumn->Add(removeButton, 0, wxEXPAND | wxALL, 2);
    cells->Add(addColumn, 0, wxALIGN_CENTER_VERTICAL);

    // Without the single selection style several rows can be selected at once; remove(), rename()
    // and chooseControl() work on all of them, move() on the first.
    list = new wxListCtrl(panel, listId, wxDefaultPosition, wxSize(450, 300), wxLC_REPORT);
    list->InsertColumn(0, tr("Source"), wxLIST_FORMAT_LEFT, 120);
    list->InsertColumn(1, tr("Parameter"), wxLIST_FORMAT_LEFT, 120);
    list->InsertColumn(2, tr("GUI Control"), wxLIST_FORMAT_LEFT, 110);
    list->InsertColumn(3, tr("Original Name"), wxLIST_FORMAT_LEFT, 120);
    cells->Add(list, 1, wxEXPAND | wxALL, 5);

    auto* moveColumn = new wxBoxSizer(wxVERTICAL);
    upButton = new ZButton(panel, upId, tr("Up"), false);
    downButton = new ZButton(panel, downId, tr("Down"), false);
    renameButton = new ZButton(panel, renameId, tr("Rename"), false);
    controlButton = new ZButton(panel, controlId, tr("GUI Control"), false);
    for (wxWindow* button : {upButton, downButton, renameButton, controlButton})
        moveColumn->Add(button, 0, wxEXPAND | wxALL, 2);
    moveColumn->Add(10, 30);
    moveColumn->Add(new wxStaticText(panel, wxID_ANY, tr("Columns")), 0, wxALL, 2);
    wxArrayString counts;
    for (int i = 1; i <= kMaximumColumns; ++i)
        counts.Add(wxString::Format("%d", i));
    // Its own size: GTK draws a list at 50 by 20 without its number.
    columns = new Choice(panel, columnsId, wxDefaultPosition, wxDefaultSize, counts);
    moveColumn->Add(columns, 0, wxALL, 2);
    cells->Add(moveColumn, 0, wxALIGN_CENTER_VERTICAL);
    // Nothing is selected yet. The selection handlers enable the buttons once there is something
    // for them to work on.
    for (wxWindow* button : {addButton, removeButton, upButton, downButton, renameButton, controlButton})
        button->Enable(false);

    column->Add(cells, 1, wxEXPAND);
    hint = new wxStaticText(panel, wxID_ANY, tr(kParameterHint));
    column->Add(hint, 0, wxALL, 5);
    column->Add(new wxStaticLine(panel), 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new ZButton(panel, wxID_OK, tr("OK"), false), 0, wxALL, 5);
    buttons->Add(new ZButton(panel, wxID_CANCEL, tr("Cancel"), false), 0, wxALL, 5);
    column->Add(buttons, 0, wxALIGN_CENTER);
    panel->SetSizer(column);

    // The order matters: loadGroup() fills the entries, and buildTree() reads them to leave out
    // parameters that are exported already. Both need the controls created above.
    loadGroup(group);
    buildTree(group);

    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(whole);
    centreWindow(this);
}

VirtualParametersDialog::~VirtualParametersDialog() = default;

Parameter* VirtualParametersDialog::sourceOf(const ExportedParameterEntry& entry)
{
    // Null when the module is gone or no longer has the parameter. Callers must cope with that,
    // since it can happen at any time while the dialog is open.
    Trunel* module = Trunel::findTrunelById(entry.sourceModule);
    return module ? module->getParameter(entry.sourceId) : nullptr;
}

// Fills the four cells of an existing row. When the source is gone its module name and original
// name stay blank, while the exported name and control, kept in the entry, are still shown.
void VirtualParametersDialog::writeRow(long row, const ExportedParameterEntry& entry)
{
    Parameter* source = sourceOf(entry);
    list->SetItem(row, 0, utf8(source ? moduleNameOf(*source) : std::string()));
    list->SetItem(row, 1, utf8(entry.name));
    list->SetItem(row, 2, tr(controlKindName(entry.guiType)));
    list->SetItem(row, 3, utf8(source ? source->getName() : std::string()));
}

void VirtualParametersDialog::loadGroup(TrunelGroup& group)
{
    // Column count 1 is position 0. The clamp keeps the position inside the list: a stored 0 shows
    // as 1 and a stored 40 as 32.
    columns->SetSelection(std::clamp(numColumns(group) - 1, 0, kMaximumColumns - 1));
    for (VirtualParameter* exported : exportedOf(group))
    {
        // An exported parameter without a target gets no row. As apply() then finds no row for it,
        // it is removed from the group on OK.
        Parameter* target = exported->getTarget();
        if (!target)
            continue;
        auto entry = std::make_unique<ExportedParameterEntry>();
        entry->sourceModule = moduleIdOf(*target);
        entry->sourceId = target->getId();
        entry->id = exported->getId();
        entry->name = exported->getName();
        entry->guiType = exported->getGuiType();
        // Row and entry are both appended at the end, which keeps row numbers and entry indexes
        // equal.
        const long row = list->InsertItem(list->GetItemCount(), wxString());
        writeRow(row, *entry);
        entries.push_back(std::move(entry));
    }
}

void VirtualParametersDialog::buildTree(TrunelGroup& group)
{
    // Keyed by module id and parameter id together, because parameter ids are unique only within
    // their module.
    std::set<std::pair<std::string, int32_t>> exported;
    for (const auto& entry : entries)
        exported.insert({entry->sourceModule, entry->sourceId});
    const wxTreeItemId root = tree->AddRoot(utf8(group.getName()));
    std::vector<std::string> ids;
    group.getTrunelIds(ids);
    for (const std::string& id : ids)
    {
        Trunel* module = Trunel::findTrunelById(id);
        if (!module)
            continue;
        const wxTreeItemId item = tree->AppendItem(root, utf8(module->getName()));
        // Remembered so that remove() can put a parameter back under its module. A module gets its
        // item even when all its parameters are exported, so there is a place to return them to.
        moduleItems[id] = item;
        ParameterList parameters;
        module->collectExposedParameters(parameters);
        for (Parameter* parameter : parameters)
        {
            // Nameless parameters are not offered, as there would be nothing to show in the tree.
            if (parameter->getName().empty() || exported.count({id, parameter->getId()}) != 0)
                continue;
            // The tree control owns the data object and deletes it together with the item.
            tree->AppendItem(item, utf8(parameter->getName()), -1, -1,
                             new ParamItemData(id, parameter->getId()));
        }
        tree->Expand(item);
    }
    tree->Expand(root);
}

bool VirtualParametersDialog::add()
{
    // Takes the selected tree item, which is why onTreeActivated() selects first. The root and the
    // module items carry no ParamItemData, so for them nothing is added and the result is false.
    const wxTreeItemId item = tree->GetSelection();
    if (!item.IsOk())
        return false;
    auto* data = dynamic_cast<ParamItemData*>(tree->GetItemData(item));
    Parameter* parameter = data ? data->parameter() : nullptr;
    auto* module = parameter ? dynamic_cast<Trunel*>(parameter->getSource()) : nullptr;
    if (!module)
        return false;
    ParameterList all;
    module->collectParameters(all);
    // Only ids from 0 up count. A module whose only such parameter is id 0 is exported under the
    // module's name even in parameter name mode, since that says more than the parameter's own
    // name.
    const auto ownParameters =
        std::count_if(all.begin(), all.end(), [](Parameter* each) { return each->getId() >= 0; });
    const std::string name = sourceNames || ownParameters == 1 ? module->getName() : parameter->getName();

    auto entry = std::make_unique<ExportedParameterEntry>();
    entry->sourceModule = module->getUID();
    entry->sourceId = parameter->getId();
    entry->name = name;
    entry->guiType = parameter->getGuiType();
    if (!entries.empty())
    {
        // One above the largest id in use, not the first gap: ids 0, 1 and 4 give 5. An id freed
        // by remove() is therefore reused only when it was the largest.
        int32_t largest = 0;
        for (const auto& each : entries)
            largest = std::max(largest, each->id);
        entry->id = largest + 1;
    }
    const long row = list->InsertItem(list->GetItemCount(), wxString());
    writeRow(row, *entry);
    // Deletes the item's data as well, so data must not be used after this line; what is needed
    // has been copied into the entry.
    tree->Delete(item);
    entries.push_back(std::move(entry));
    // The same pair of flags is set by remove() and move(). Once the list has changed, rename() no
    // longer raises propertiesChanged, whereas chooseControl() and a new column count still do.
    listChanged = true;
    propertiesChanged = false;
    return true;
}

long VirtualParametersDialog::firstSelected() const
{
    return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// Row numbers in ascending order, taken before anything is changed. They hold only as long as no
// row is inserted or deleted.
std::vector<long> VirtualParametersDialog::selectedRows() const
{
    std::vector<long> rows;
    for (long row = firstSelected(); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

void VirtualParametersDialog::remove()
{
    // Each deletion shifts the rows below it, so the search starts from the top again instead of
    // using saved numbers. With rows 1 and 2 selected, deleting 1 makes the other one row 1, which
    // the next search finds.
    for (long row = firstSelected(); row != -1; row = firstSelected())
    {
        list->DeleteItem(row);
        if (row >= long(entries.size()))
        {
            logErrorLine() << "VirtualParametersDialog::remove - invalid ID!";
            return;
        }
        // The entry is moved out before the erase because its module and id are still needed to
        // put the parameter back into the tree.
        std::unique_ptr<ExportedParameterEntry> entry = std::move(entries[size_t(row)]);
        entries.erase(entries.begin() + row);
        Parameter* source = sourceOf(*entry);
        auto found = moduleItems.find(entry->sourceModule);
        // When the module or parameter is gone, or the module has no item in the tree, the row
        // just disappears and nothing returns to the tree.
        if (source && found != moduleItems.end())
        {
            const wxTreeItemId module = found->second;
            // Looks for the first sibling with a larger id, so the parameter goes back in id
            // order. Among ids 1, 2 and 5, a returning 3 finds 5 and is inserted after 2.
            wxTreeItemId before;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(module, cookie); child.IsOk();
                 child = tree->GetNextChild(module, cookie))
            {
                auto* data = dynamic_cast<ParamItemData*>(tree->GetItemData(child));
                if (data && data->id > source->getId())
                {
                    before = child;
                    break;
                }
            }
            auto* data = new ParamItemData(entry->sourceModule, source->getId());
            // wxTreeCtrl inserts after a given item, so there are three cases: no larger id means
            // the end, a larger one with a predecessor means after that predecessor, and a larger
            // one in first place means the front.
            if (!before.IsOk())
                tree->AppendItem(module, utf8(source->getName()), -1, -1, data);
            else if (wxTreeItemId previous = tree->GetPrevSibling(before); previous.IsOk())
                tree->InsertItem(module, previous, utf8(source->getName()), -1, -1, data);
            else
                tree->PrependItem(module, utf8(source->getName()), -1, -1, data);
        }
        listChanged = true;
        propertiesChanged = false;
    }
}

void VirtualParametersDialog::move(bool up)
{
    const long row = firstSelected();
    if (row == -1)
        return;
    // Moving the top row up gives -1 and moving the last one down gives the row count; both leave
    // the list alone.
    const long neighbour = up ? row - 1 : row + 1;
    if (neighbour < 0 || neighbour >= long(entries.size()) || neighbour >= list->GetItemCount())
        return;
    // Clears the whole selection so that only the moved row is selected afterwards and a repeated
    // Up or Down carries the same row on.
    for (long each = 0; each < list->GetItemCount(); ++each)
        list->SetItemState(each, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    std::swap(entries[size_t(row)], entries[size_t(neighbour)]);
    // The ids are swapped back so that they stay with the positions while the contents move. A
    // with id 0 above B with id 1 becomes B with id 0 above A with id 1; apply() then sees both as
    // renumbered.
    std::swap(entries[size_t(row)]->id, entries[size_t(neighbour)]->id);
    writeRow(row, *entries[size_t(row)]);
    writeRow(neighbour, *entries[size_t(neighbour)]);
    list->SetItemState(neighbour, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    listChanged = true;
    propertiesChanged = false;
}

void VirtualParametersDialog::rename()
{
    const std::vector<long> rows = selectedRows();
    if (rows.empty() || rows.front() >= long(entries.size()))
        return;
    // The dialog starts with the first selected row's name, but the answer is given to all
    // selected rows, so they end up with the same name.
    RenameDialog dialog(this, utf8(entries[size_t(rows.front())]->name));
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string name = dialog.getValue().utf8_string();
    for (long row : rows)
        if (row < long(entries.size()))
        {
            entries[size_t(row)]->name = name;
            list->SetItem(row, 1, utf8(name));
        }
    // After a change to the list the flag is left as it is; the new name reaches the group through
    // apply()'s comparison either way.
    if (!listChanged)
        propertiesChanged = true;
}

void VirtualParametersDialog::chooseControl()
{
    const std::vector<long> rows = selectedRows();
    if (rows.empty() || rows.front() >= long(entries.size()))
        return;
    wxArrayString texts;
    for (const ChooserRow& row : kChooser)
        texts.Add(tr(row.text));
    const int position =
        chooser()(this, tr("Select GUI Control for ") + utf8(entries[size_t(rows.front())]->name),
                  tr("GUI Control Selection"), texts);
    // Covers cancelling too: position -1 gives kind -1 and no row is touched.
    const int32_t kind = controlKindAt(position);
    if (kind < 0)
        return;
    for (long row : rows)
        if (row < long(entries.size()))
        {
            entries[size_t(row)]->guiType = kind;
            list->SetItem(row, 2, tr(controlKindName(kind)));
        }
    propertiesChanged = true;
}

// Brings the group in line with the entries. The steps depend on their order: compare first, then
// remove, then renumber, and add last, so that a new parameter finds its id free.
void VirtualParametersDialog::apply(TrunelGroup& group)
{
    bool changed = false;
    bool structural = false;
    ParameterPool& pool = ParameterPool::instance();

    // The position is one less than the count. The group's parameter is written only when the
    // number differs, so an untouched choice does not mark the patch as modified.
    const int32_t shownColumns = columns->GetSelection() + 1;
    if (shownColumns != numColumns(group))
    {
        group.setParameterInt(group.getParameter(kNumColumnsId), shownColumns);
        propertiesChanged = true;
        changed = true;
    }

    // A row whose module went away while the dialog was open is dropped.
    std::vector<std::pair<ExportedParameterEntry*, Parameter*>> rows;
    for (const auto& entry : entries)
        if (Parameter* source = sourceOf(*entry))
            rows.push_back({entry.get(), source});

    // Writes only what differs, so that pressing OK without edits leaves changed at false and no
    // event is sent.
    auto bringUp = [&](VirtualParameter& exported, const ExportedParameterEntry& entry)
    {
        if (exported.getGuiType() != entry.guiType)
        {
            exported.setGuiType(entry.guiType);
            changed = true;
        }
        if (exported.getName() != entry.name)
        {
            exported.setName(entry.name);
            changed = true;
        }
    };

    // First pass, from the group's side: an exported parameter that still has a row is updated,
    // one without is noted. Removal waits until after the second pass because that pass still
    // works with pointers to these objects.
    std::vector<int32_t> removed;
    for (VirtualParameter* exported : exportedOf(group))
    {
        auto row =
            std::find_if(rows.begin(), rows.end(),
                         [&](const auto& each) { return sameParameter(each.second, exported->getTarget()); });
        if (row != rows.end())
            bringUp(*exported, *row->first);
        else
        {
            removed.push_back(exported->getId());
            changed = structural = true;
        }
    }

    // Renumbered: the exported parameter and its new entry.
    std::vector<std::pair<VirtualParameter*, std::pair<ExportedParameterEntry*, Parameter*>>> renumbered;
    std::vector<std::pair<ExportedParameterEntry*, Parameter*>> added;
    // Second pass, from the rows' side: a row without an exported parameter is new, and one whose
    // id differs was moved. With A, B and C at ids 0, 1 and 2, swapping B and C leaves A alone and
    // renumbers the other two.
    const std::vector<VirtualParameter*> current = exportedOf(group);
    for (const auto& row : rows)
    {
        auto exported = std::find_if(current.begin(), current.end(),
                                     [&](VirtualParameter* each)
                                     { return sameParameter(each->getTarget(), row.second); });
        if (exported == current.end() ||
            std::find(removed.begin(), removed.end(), (*exported)->getId()) != removed.end())
        {
            added.push_back(row);
            changed = true;
            continue;
        }
        if ((*exported)->getId() != row.first->id)
        {
            renumbered.push_back({*exported, row});
            changed = true;
        }
        bringUp(**exported, *row.first);
    }

    for (int32_t id : removed)
        group.removeExportedParameter(id);

    if (!renumbered.empty())
    {
        structural = true;
        // The id a parameter of the group will have after the rebuild; one that is not renumbered
        // keeps its own.
        auto newId = [&](Parameter* parameter) -> int32_t
        {
            for (const auto& [exported, row] : renumbered)
                if (exported == parameter)
                    return row.first->id;
            return parameter->getId();
        };
        auto isRenumbered = [&](Parameter* parameter)
        {
            return std::any_of(renumbered.begin(), renumbered.end(),
                               [&](const auto& each) { return each.first == parameter; });
        };
        std::vector<std::pair<int32_t, int32_t>> pairs;
        std::vector<std::pair<int32_t, Parameter*>> fromGroup;
        std::vector<std::pair<Parameter*, int32_t>> toGroup;
        ParameterLinkList links;
        // Links must be gathered before the rebuild, which replaces the exported objects. The
        // group's ends are therefore noted by their new id and only the outside ends by pointer:
        // if id 0 becomes 1, its link to an outside listener is kept as 1 and that listener.
        pool.getLinksOfTrunel(&group, links);
        for (const ParameterLinkPair& link : links)
        {
            if (!link.producer || !link.listener)
                continue;
            const bool producerHere = link.producer->getSource() == &group;
            const bool listenerHere = link.listener->getSource() == &group;
            const bool producerMoved = producerHere && isRenumbered(link.producer);
            const bool listenerMoved = listenerHere && isRenumbered(link.listener);
            // Both ends lie in the group, and one moved end is enough to note the link. Both are
            // stored as ids, since either object may be a replaced one.
            if (producerHere && listenerHere && (producerMoved || listenerMoved))
                pairs.push_back({newId(link.producer), newId(link.listener)});
            else if (producerMoved && !listenerHere)
                fromGroup.push_back({newId(link.producer), link.listener});
            else if (listenerMoved && !producerHere)
                toGroup.push_back({link.producer, newId(link.listener)});
        }

        group.clearExportedParameterMaps();
        for (const auto& [exported, row] : renumbered)
        {
            // The target is made to drop its link to the old exported object before a replacement
            // with the new id takes over.
            Parameter* target = exported->getTarget();
            if (target && target->getSource())
                target->getSource()->removeParameterLink(target->getId(), exported);
            auto* replacement =
                new VirtualParameter(&group, row.first->id, row.second, row.first->name, row.first->guiType);
            group.rebuildExportedParameters(exported->getId(), replacement);
        }
        group.deleteExportedParameters();

        // The rebuild carries some links over: a link that is there already
        // is not asked for again, so only a genuine refusal shows the pool's
        // message.
        auto relink = [&](Parameter* producer, Parameter* listener)
        {
            if (producer && listener && producer->getSource() && !linked(producer, listener))
                pool.linkParameters(producer, listener, nullptr, false);
        };
        // Done after the rebuild, so that getParameter() is asked with the new ids. An end that
        // cannot be found gives null and relink() passes over it.
        for (const auto& [id, outside] : fromGroup)
            relink(group.getParameter(id), outside);
        for (const auto& [outside, id] : toGroup)
            relink(outside, group.getParameter(id));
        for (const auto& [from, to] : pairs)
            relink(group.getParameter(from), group.getParameter(to));
    }

    // Must follow the renumbering, as a new row may have taken over an old id. If C is added with
    // id 2 below B with id 1 and then moved up, C has 1 and B has 2; B has to leave 1 before C is
    // added.
    for (const auto& [entry, source] : added)
    {
        auto* exported = new VirtualParameter(&group, entry->id, source, entry->name, entry->guiType);
        pool.addParameter(exported);
        group.addExportedParameter(exported);
    }

    // The group's editor is closed when something was added, or when only properties changed, and
    // opened again if it was visible. Removing or renumbering alone does not close it here.
    if ((!structural && propertiesChanged) || !added.empty())
    {
        TrunelGUI* editor = group.getGUI();
        const bool shown = editor && editor->isShown();
        group.closeGUI();
        if (shown)
            group.showGUI(GetParent());
    }
    if (changed)
        if (TrunelContext* context = group.getContext())
            context->pushEvent(InstanceEventPatchModified, nullptr);
}

void VirtualParametersDialog::setHint(bool sourceNamesOn)
{
    // Decides the names of parameters added from now on; rows already in the list keep theirs.
    sourceNames = sourceNamesOn;
    hint->SetLabel(tr(sourceNamesOn ? kSourceHint : kParameterHint));
}

void VirtualParametersDialog::nameModeKey(int key)
{
    if (key == 'p' || key == 'P')
        setHint(false);
    else if (key == 's' || key == 'S')
        setHint(true);
}

void VirtualParametersDialog::onOK(wxCommandEvent&)
{
    // The group may have been deleted while the dialog was open. It is looked up by id and serial,
    // and when it is not found the dialog ends as cancelled and the edits are dropped.
    auto* group = dynamic_cast<TrunelGroup*>(findTrunelBySerial(groupId, groupSerial));
    if (!group)
    {
        EndModal(wxID_CANCEL);
        return;
    }
    apply(*group);
    EndModal(wxID_OK);
}

void VirtualParametersDialog::onCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void VirtualParametersDialog::onButton(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case addId:
        add();
        break;
    case removeId:
        remove();
        break;
    case upId:
        move(true);
        break;
    case downId:
        move(false);
        break;
    case renameId:
        rename();
        break;
    case controlId:
        chooseControl();
        break;
    default:
        break;
    }
}

// Only switches buttons on; switching them off is left to onListDeselected(). Up and Down depend
// on the first selected row: with three rows, selecting the last enables Up but not Down.
void VirtualParametersDialog::onListSelected(wxListEvent&)
{
    const long row = firstSelected();
    if (row == -1)
        return;
    if (row > 0)
        upButton->Enable(true);
    if (row < list->GetItemCount() - 1)
        downButton->Enable(true);
    for (wxWindow* button : {renameButton, removeButton, controlButton})
        button->Enable(true);
}

void VirtualParametersDialog::onListDeselected(wxListEvent&)
{
    for (wxWindow* button : {upButton, downButton, renameButton, controlButton, removeButton})
        button->Enable(false);
}

void VirtualParametersDialog::onListActivated(wxListEvent&)
{
    // Acts on the whole selection, so activating one row removes the other selected rows as well.
    remove();
}

void VirtualParametersDialog::onListKey(wxListEvent& event)
{
    nameModeKey(event.GetKeyCode());
    // Passes the key on, so that the list's own keyboard handling goes on working.
    event.Skip();
}

void VirtualParametersDialog::onTreeSelection(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // The cast gives null for the root and for modules, so Add is offered for parameter items
    // only.
    addButton->Enable(item.IsOk() && dynamic_cast<ParamItemData*>(tree->GetItemData(item)) != nullptr);
}

void VirtualParametersDialog::onTreeActivated(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // add() works on the selection, so the activated item has to be selected first.
    if (item.IsOk() && item != tree->GetSelection())
        tree->SelectItem(item);
    // The expansion the activation may ask for afterwards is refused.
    if (add())
        lastActivated = item;
}

void VirtualParametersDialog::onTreeKey(wxTreeEvent& event)
{
    nameModeKey(event.GetKeyCode());
    event.Skip();
}

void VirtualParametersDialog::onTreeExpanding(wxTreeEvent& event)
{
    if (lastActivated.IsOk() && event.GetItem() == lastActivated)
        event.Veto();
}

} // namespace zentor
