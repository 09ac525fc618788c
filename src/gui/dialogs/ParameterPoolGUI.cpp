/*
 * Shows the parameter pool in a window with two trees of parameters, sources on the left and
 * targets on the right, above a list of the current links. Commands read the tree and list
 * selections, ask the pool to link or unlink, and then change the list to match. A list item
 * carries a row id as its data, and that id leads to a Row with the link's ends, their owners and
 * their display texts, so sorting and deleting do not disturb the lookup. Tree items are found
 * through per-side maps from module uid to item, and both must change together. Renames arrive
 * through a listener that hands work from other threads to the GUI thread.
 */
#include "gui/dialogs/ParameterPoolGUI.h"

#include "foundation/Log.h"
#include "foundation/NamedObject.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/thread.h>

#include <algorithm>

namespace zentor
{

namespace
{

// Decodes the translation explicitly as UTF-8, so that non-ASCII text does not depend on the
// encoding of the current locale.
wxString tr(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

// Marks a tree item as a parameter. The tree deletes this object together with its item, but the
// parameter is only pointed to. Root and module items carry no data, and other methods tell the
// two kinds apart by that.
class ParameterTreeItemData : public wxTreeItemData
{
public:
    explicit ParameterTreeItemData(Parameter* parameter) : parameter(parameter) {}
    Parameter* parameter;
};

// Returns the label as UTF-8 bytes, so it can be compared directly with the std::string that
// getName() returns.
std::string labelOf(const wxTreeCtrl* tree, const wxTreeItemId& item)
{
    return tree->GetItemText(item).ToStdString(wxConvUTF8);
}

// Every item below the given one, depth first, in tree order.
void collectDescendants(const wxTreeCtrl* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& out)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
    {
        // A child goes in before its own descendants, which makes the result match the order from
        // top to bottom of a fully expanded tree.
        out.push_back(child);
        collectDescendants(tree, child, out);
    }
}

// The tree's selected items in the order the tree shows them.
std::vector<wxTreeItemId> selectionsInTreeOrder(const wxTreeCtrl* tree)
{
    std::vector<wxTreeItemId> all;
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk())
        return all;
    // The root is listed too, so a selected root reaches the callers, which compare items with the
    // side's top and reject it.
    all.push_back(root);
    collectDescendants(tree, root, all);
    std::vector<wxTreeItemId> selected;
    for (const wxTreeItemId& item : all)
        if (tree->IsSelected(item))
            selected.push_back(item);
    return selected;
}

// Whether group is the group that holds module, or one above it.
bool isInsideGroup(const ParameterSource* module, const ParameterSource* group)
{
    auto* trunel = const_cast<ParameterSource*>(module)->asTrunel();
    if (!trunel || !group)
        return false;
    // The walk starts at the parent, so a group does not count as being inside itself. Callers
    // that also want the module itself must compare it separately, as sourceRenamed does.
    for (TrunelGroup* at = trunel->getParentGroup(); at; at = at->getParentGroup())
        if (static_cast<const ParameterSource*>(at) == group)
            return true;
    return false;
}

} // namespace

// The window's rename listener. A rename announced on another thread goes
// to the GUI thread as ids; what is gone by then is not looked at.
class ParameterPoolGUI::RenameListener : public NameChangeListener
{
public:
    explicit RenameListener(ParameterPoolGUI& window) : window(window)
    {
        NameChangeBroadcaster::instance().addListener(this);
    }
    ~RenameListener() override
    {
        // Checks that the broadcaster still exists, because this window may be destroyed after it
        // at shutdown.
        if (NameChangeBroadcaster::exists())
            NameChangeBroadcaster::instance().removeListener(this);
    }

    void nameChanged(NamedObject* object, const std::string&, const std::string& newName) override
    {
        // The broadcast covers every kind of named object. Only parameter sources and parameters
        // matter here, and anything else is ignored.
        auto* source = dynamic_cast<ParameterSource*>(object);
        auto* parameter = source ? nullptr : dynamic_cast<Parameter*>(object);
        if (!source && !parameter)
            return;
        if (wxThread::IsMain())
        {
            if (source)
                window.sourceRenamed(source, newName);
            else
                window.parameterRenamed(parameter, newName);
            return;
        }
        // From here on the code runs on another thread and must not touch the widgets. It reads
        // the identifying values while the object is still at hand, and the lambda takes copies
        // instead of pointers to the model.
        ParameterSource* owner = source ? source : parameter->getSource();
        if (!owner)
            return;
        const std::string uid = owner->getUID();
        const bool isParameter = parameter != nullptr;
        // The 0 is only a filler for a renamed source; the lambda reads the id when isParameter is
        // set.
        const int32_t id = isParameter ? parameter->getId() : 0;
        ParameterPoolGUI* target = &window;
        // The raw window pointer can be captured because wxWidgets discards an event handler's
        // pending calls when that handler is destroyed.
        window.CallAfter(
            [target, uid, isParameter, id, newName]()
            {
                Trunel* module = Trunel::findTrunelById(uid);
                if (!module)
                    return;
                if (!isParameter)
                    target->sourceRenamed(module, newName);
                else if (Parameter* renamed = module->getParameter(id))
                    target->parameterRenamed(renamed, newName);
            });
    }

private:
    ParameterPoolGUI& window;
};

// Builds the widgets first, registers with the pool, then fills the trees, and only then starts
// listening for renames and list events. Each later step uses what the earlier ones created:
// filling needs both top items, and a rename needs the module maps.
ParameterPoolGUI::ParameterPoolGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, long style,
                                   std::function<void(const std::string& text)> showError)
    : wxFrame(parent, wxID_ANY, tr("Parameters"), position, size, style, "ParameterPoolGUI"),
      showError(std::move(showError))
{
    fillingTrees = true;
    buildContent();
    // The number stands for this window in the sort callback, which finds the window through the
    // pool again.
    poolNumber = ParameterPool::instance().addWindow(this);
    sourceSide.top = sourceSide.tree->AddRoot(tr("Source Parameters"));
    targetSide.top = targetSide.tree->AddRoot(tr("Target Parameters"));
    fillTrees();
    // Expanded after filling, since an item without children has nothing to open.
    sourceSide.tree->Expand(sourceSide.top);
    targetSide.tree->Expand(targetSide.top);
    renames = std::make_unique<RenameListener>(*this);

    Bind(wxEVT_CLOSE_WINDOW, &ParameterPoolGUI::onClose, this);
    Bind(wxEVT_MENU, &ParameterPoolGUI::onCommand, this);
    linksList->Bind(wxEVT_LIST_KEY_DOWN, &ParameterPoolGUI::onKeyDown, this);
    linksList->Bind(wxEVT_LIST_COL_CLICK, &ParameterPoolGUI::onColumnClick, this);
    linksList->Bind(wxEVT_LIST_ITEM_SELECTED, &ParameterPoolGUI::onItemSelected, this);
    linksList->Bind(wxEVT_LIST_ITEM_DESELECTED, &ParameterPoolGUI::onItemDeselected, this);
}

ParameterPoolGUI::~ParameterPoolGUI()
{
    // The listener goes first, so that no rename can reach the window while its rows and maps are
    // being taken down.
    renames.reset();
    if (ParameterPool::exists())
        ParameterPool::instance().removeWindow(this);
    rows.clear();
    rowsOfParameter.clear();
    uidOfOwner.clear();
}

void ParameterPoolGUI::buildContent()
{
    auto* panel = new wxPanel(this, wxID_ANY);
    applySkinBackground(panel);
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    outer->AddGrowableCol(0);
    // Rows count from 0 in the order of the Add calls: trees, Link button, line, list, row
    // buttons. Rows 0 and 3 are therefore the trees and the list, which share the extra height;
    // adding a row above them means changing these numbers.
    outer->AddGrowableRow(0);
    outer->AddGrowableRow(3);

    auto* trees = new wxFlexGridSizer(2, 0, 0);
    trees->AddGrowableCol(0);
    trees->AddGrowableCol(1);
    // Row 0 holds the two headings and keeps its height; row 1 holds the trees.
    trees->AddGrowableRow(1);
    trees->Add(new StaticText(panel, wxID_ANY, tr("Source")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    trees->Add(new StaticText(panel, wxID_ANY, tr("Target")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    const long treeStyle = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxSUNKEN_BORDER;
    sourceSide.tree = new wxTreeCtrl(panel, SourceTree, wxDefaultPosition, wxSize(200, 200), treeStyle);
    // Only the target tree allows several selections, so one source can be linked to many targets
    // at once. That is why link() uses GetSelection for the source tree, which is meant for single
    // selection, but collects a list from this one.
    targetSide.tree =
        new wxTreeCtrl(panel, TargetTree, wxDefaultPosition, wxSize(200, 200), treeStyle | wxTR_MULTIPLE);
    sourceSide.tree->SetMinSize(wxSize(200, 200));
    targetSide.tree->SetMinSize(wxSize(200, 200));
    trees->Add(sourceSide.tree, 1, wxEXPAND | wxALL, 5);
    trees->Add(targetSide.tree, 1, wxEXPAND | wxALL, 5);
    outer->Add(trees, 1, wxEXPAND);

    outer->Add(new ZButton(panel, LinkButton, tr("Link"), false), 0, wxALIGN_CENTER | wxALL, 5);
    outer->Add(new wxStaticLine(panel, wxID_ANY), 0, wxEXPAND | wxALL, 5);

    // Single selection means selectedRowIds() yields at most one id, although its callers loop
    // over the result.
    linksList = new wxListCtrl(panel, LinksList, wxDefaultPosition, wxSize(500, 120),
                               wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER);
    linksList->SetMinSize(wxSize(500, 120));
    linksList->InsertColumn(0, "Source", wxLIST_FORMAT_LEFT, 250);
    linksList->InsertColumn(1, "Target", wxLIST_FORMAT_LEFT, 250);
    outer->Add(linksList, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxFlexGridSizer(3, 0, 0);
    unlinkButton = new ZButton(panel, UnlinkButton, tr("Unlink"), false);
    replaceSourceButton = new ZButton(panel, ReplaceSourceButton, tr("Replace Link Source"), false);
    replaceTargetButton = new ZButton(panel, ReplaceTargetButton, tr("Replace Link Target"), false);
    for (ZButton* button : {unlinkButton, replaceSourceButton, replaceTargetButton})
    {
        buttons->Add(button, 0, wxALIGN_CENTER | wxALL, 5);
        // The row buttons act on a selected link, and a new list has none. The selection handlers
        // switch them on later.
        button->Enable(false);
    }
    outer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);

    panel->SetSizer(outer);
    outer->Fit(panel);
    auto* frameSizer = new wxFlexGridSizer(1, 0, 0);
    frameSizer->AddGrowableCol(0);
    frameSizer->AddGrowableRow(0);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    // Makes the minimum size of the content the minimum size of the frame, so the trees and the
    // list cannot be squeezed below their own minimum.
    frameSizer->SetSizeHints(this);
    // Derived from the tree's own font, so that group items differ from the others only by being
    // italic. It must be set before the first group is added.
    groupFont = sourceSide.tree->GetFont();
    groupFont.SetStyle(wxFONTSTYLE_ITALIC);
}

void ParameterPoolGUI::fillTrees()
{
    fillingTrees = true;
    const std::vector<Parameter*> registered = ParameterPool::instance().getParameters();
    // Runs backwards because an unsorted add puts each parameter at the front of its module. With
    // A, B, C registered, C, B, A are prepended in turn and the tree shows A, B, C.
    for (auto it = registered.rbegin(); it != registered.rend(); ++it)
    {
        addParameterToTree(sourceSide, *it, false);
        addParameterToTree(targetSide, *it, false);
    }
    fillingTrees = false;
    // The pairs matter only during the fill. Keeping them would leave pointers to parameters that
    // may be gone later.
    pairsAdded.clear();
}

// ---- trees ---------------------------------------------------------------

Parameter* ParameterPoolGUI::parameterOf(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    if (!tree || !item.IsOk())
        return nullptr;
    // Null for the root and for module items, which have no data. Callers use that to see that no
    // parameter is selected.
    auto* data = dynamic_cast<ParameterTreeItemData*>(tree->GetItemData(item));
    return data ? data->parameter : nullptr;
}

wxTreeItemId ParameterPoolGUI::moduleItem(wxTreeCtrl* tree, const std::string& uid) const
{
    // Any tree other than the source tree is taken to be the target tree.
    const Side& side = tree == sourceSide.tree ? sourceSide : targetSide;
    auto it = side.modules.find(uid);
    return it == side.modules.end() ? wxTreeItemId() : it->second;
}

void ParameterPoolGUI::addParameterToTrees(Parameter* parameter, bool sorted)
{
    addParameterToTree(sourceSide, parameter, sorted);
    addParameterToTree(targetSide, parameter, sorted);
}

// Adds the parameter to one tree, creating its module's item, and the items of enclosing groups,
// on first use. Unsorted adds go to the front, so callers pass a module's parameters in reverse;
// sorted adds keep ascending parameter ids. A parameter without a source is not shown.
void ParameterPoolGUI::addParameterToTree(Side& side, Parameter* parameter, bool sorted)
{
    ParameterSource* module = parameter ? parameter->getSource() : nullptr;
    if (!module)
        return;
    wxTreeCtrl* tree = side.tree;
    const std::string uid = module->getUID();
    auto found = side.modules.find(uid);
    if (found == side.modules.end())
    {
        // This may add the whole enclosing group, this module included, to both trees. The map is
        // therefore asked again before an item is created, or the module would appear twice.
        const wxTreeItemId parent = findParentItem(side, module);
        // Added together with its group: the parameter came with it.
        if (side.modules.count(uid))
            return;
        const std::string name = module->getName();
        wxTreeItemId before;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
             child = tree->GetNextChild(parent, cookie))
        {
            // Only items without data, the modules, take part in the name order; parameters of an
            // enclosing group are passed over. The comparison is by bytes, so "Zeta" comes before
            // "alpha", and a module with an equal name goes after the existing one.
            if (!tree->GetItemData(child) && labelOf(tree, child) > name)
            {
                before = child;
                break;
            }
        }
        wxTreeItemId item;
        const wxString label = wxString::FromUTF8(name);
        // InsertItem places the new item after a given sibling, so the item before the found one
        // is needed. With Env and Osc present, LFO stops at Osc and goes in after Env; Amp stops
        // at Env, which has no previous sibling, and is prepended.
        if (!before.IsOk())
            item = tree->AppendItem(parent, label);
        else if (wxTreeItemId previous = tree->GetPrevSibling(before); previous.IsOk())
            item = tree->InsertItem(parent, previous, label);
        else
            item = tree->PrependItem(parent, label);
        if (dynamic_cast<TrunelGroup*>(module))
            tree->SetItemFont(item, groupFont);
        // Two indexes are kept: uid to item for finding the item, and owner pointer to uid so that
        // forgetSource can find the uid without calling into the source.
        found = side.modules.emplace(uid, item).first;
        uidOfOwner[module] = uid;
    }
    if (fillingTrees)
    {
        // During the fill a parameter can arrive twice, once from the pool's list and once along
        // with its group. The tree is part of the pair because each parameter belongs once in both
        // trees.
        const std::pair<const Parameter*, const wxTreeCtrl*> pair{parameter, tree};
        if (std::find(pairsAdded.begin(), pairsAdded.end(), pair) != pairsAdded.end())
            return;
        pairsAdded.push_back(pair);
    }

    const wxTreeItemId owner = found->second;
    const wxString label = wxString::FromUTF8(parameter->getName());
    // The front position also keeps a group's own parameters above its member modules. The count
    // covers direct children only, as deeper items do not affect the order here.
    if (!sorted || tree->GetChildrenCount(owner, false) == 0)
    {
        tree->PrependItem(owner, label, -1, -1, new ParameterTreeItemData(parameter));
        return;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(owner, cookie); child.IsOk();
         child = tree->GetNextChild(owner, cookie))
    {
        Parameter* there = parameterOf(tree, child);
        if (!there)
            continue;
        // An equal id under the same module counts as already shown, even when the pointer
        // differs.
        if (there == parameter || there->getId() == parameter->getId())
            return;
        // Inserts before the first larger id. With ids 1, 4 and 7 present, 5 stops at 7 and goes
        // in after 4; 0 stops at 1 and is prepended.
        if (there->getId() > parameter->getId())
        {
            if (wxTreeItemId previous = tree->GetPrevSibling(child); previous.IsOk())
                tree->InsertItem(owner, previous, label, -1, -1, new ParameterTreeItemData(parameter));
            else
                tree->PrependItem(owner, label, -1, -1, new ParameterTreeItemData(parameter));
            return;
        }
    }
    // No child has a larger id, so the parameter goes last.
    tree->AppendItem(owner, label, -1, -1, new ParameterTreeItemData(parameter));
}

// Finds the item under which a module belongs. The outermost group is not used as a parent: with
// Main holding Voice and Voice holding Osc, Osc goes under Voice, but Voice goes under the top
// item, since Main has no parent group.
wxTreeItemId ParameterPoolGUI::findParentItem(Side& side, ParameterSource* module)
{
    Trunel* trunel = module->asTrunel();
    TrunelGroup* group = trunel ? trunel->getParentGroup() : nullptr;
    if (!group || !group->getParentGroup())
        return side.top;
    auto it = side.modules.find(group->getUID());
    if (it != side.modules.end())
        return it->second;
    // Adding the group fills both trees, not just this side, so the map is searched again
    // afterwards for the item just made.
    addTrunelToTrees(group);
    it = side.modules.find(group->getUID());
    return it != side.modules.end() ? it->second : side.top;
}

void ParameterPoolGUI::addTrunelToTrees(ParameterSource* module)
{
    ParameterList parameters;
    module->collectExposedParameters(parameters);
    // A group's own parameters are added before its members. They create the group's item, which
    // the members then look up as their parent.
    for (auto it = parameters.rbegin(); it != parameters.rend(); ++it)
    {
        addParameterToTree(sourceSide, *it, false);
        addParameterToTree(targetSide, *it, false);
    }
    auto* group = dynamic_cast<TrunelGroup*>(module);
    if (!group)
        return;
    std::vector<std::string> ids;
    group->getTrunelIds(ids);
    for (const std::string& id : ids)
        if (Trunel* child = Trunel::findTrunelById(id))
            addTrunelToTrees(child);
}

// The caller must make sure that the parameter still has a source. The module's item stays even
// when its last parameter is removed.
void ParameterPoolGUI::removeParameterFromTree(Side& side, const Parameter* parameter)
{
    auto it = side.modules.find(parameter->getSource()->getUID());
    if (it == side.modules.end())
        return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = side.tree->GetFirstChild(it->second, cookie); child.IsOk();
         child = side.tree->GetNextChild(it->second, cookie))
    {
        if (parameterOf(side.tree, child) == parameter)
        {
            side.tree->Delete(child);
            // The loop must end here, because the deleted child can no longer be used to step to
            // its next sibling.
            return;
        }
    }
}

// Deletes the module's item with everything below it and forgets the
// module items among them.
void ParameterPoolGUI::deleteModuleItem(Side& side, const std::string& uid)
{
    auto it = side.modules.find(uid);
    if (it == side.modules.end())
        return;
    // The descendants are collected while the items still exist. Deleting the module's item also
    // deletes everything below it, and map entries for nested modules would otherwise refer to
    // deleted items.
    std::vector<wxTreeItemId> gone{it->second};
    collectDescendants(side.tree, it->second, gone);
    for (auto entry = side.modules.begin(); entry != side.modules.end();)
    {
        if (std::find(gone.begin(), gone.end(), entry->second) != gone.end())
            entry = side.modules.erase(entry);
        else
            ++entry;
    }
    // The first entry is the module's own item, and deleting it takes the rest along.
    side.tree->Delete(gone.front());
}

// Searches the map backwards, from item to uid. An empty result means that the item is not a
// module, which is how link() recognises the top item and parameters.
std::string ParameterPoolGUI::uidOfItem(const Side& side, const wxTreeItemId& item) const
{
    for (const auto& entry : side.modules)
        if (entry.second == item)
            return entry.first;
    return std::string();
}

void ParameterPoolGUI::removeParameterFromTrees(Parameter* parameter, bool fromTrees)
{
    if (!parameter || !parameter->getSource())
        return;
    // With fromTrees false, only the link rows go and the tree items stay.
    if (fromTrees)
    {
        removeParameterFromTree(sourceSide, parameter);
        removeParameterFromTree(targetSide, parameter);
    }
    // The row counts answer at once whether any row uses this parameter, which saves a scan of all
    // rows.
    if (!rowsOfParameter.count(parameter))
        return;
    dropRowsWhere([parameter](const Row& row) { return row.source == parameter || row.target == parameter; });
}

void ParameterPoolGUI::removeTrunelFromTrees(ParameterSource* module)
{
    if (!module)
        return;
    // Members go first, while the group can still list their ids, and each member takes its own
    // link rows with it. Unlike forgetSource, this calls into the module, so the module must still
    // be alive.
    if (auto* group = dynamic_cast<TrunelGroup*>(module))
    {
        std::vector<std::string> ids;
        group->getTrunelIds(ids);
        for (const std::string& id : ids)
            if (Trunel* child = Trunel::findTrunelById(id))
                removeTrunelFromTrees(child);
    }
    dropRowsWhere([module](const Row& row)
                  { return row.sourceOwner == module || row.targetOwner == module; });
    const std::string uid = module->getUID();
    deleteModuleItem(sourceSide, uid);
    deleteModuleItem(targetSide, uid);
    uidOfOwner.erase(module);
    disableRowButtonsWhenEmpty();
}

// Uses the pointer only as a key and never calls through it: rows are matched by their stored
// owner, and the uid comes from uidOfOwner. It therefore also works for a source that is already
// being destroyed.
void ParameterPoolGUI::forgetSource(const ParameterSource* source)
{
    dropRowsWhere([source](const Row& row)
                  { return row.sourceOwner == source || row.targetOwner == source; });
    auto it = uidOfOwner.find(source);
    if (it != uidOfOwner.end())
    {
        deleteModuleItem(sourceSide, it->second);
        deleteModuleItem(targetSide, it->second);
        uidOfOwner.erase(it);
    }
    disableRowButtonsWhenEmpty();
}

// ---- rows ----------------------------------------------------------------

std::string ParameterPoolGUI::displayName(const Parameter* parameter)
{
    // Builds the path from the outermost group inwards, followed by the parameter in brackets. Osc
    // in Voice in Main with the parameter Freq gives "Main.Voice.Osc [Freq]"; if Voice has an
    // empty name it is left out along with its dot, giving "Main.Osc [Freq]".
    if (!parameter)
        return std::string();
    std::string text;
    ParameterSource* owner = parameter->getSource();
    Trunel* module = owner ? owner->asTrunel() : nullptr;
    if (module)
    {
        std::vector<const TrunelGroup*> groups;
        // The walk goes from the inside out, so the list is read in reverse below.
        for (TrunelGroup* group = module->getParentGroup(); group; group = group->getParentGroup())
            groups.push_back(group);
        for (auto it = groups.rbegin(); it != groups.rend(); ++it)
            if (!(*it)->getName().empty())
                text += (*it)->getName() + ".";
        text += module->getName();
    }
    else if (owner)
    {
        text = owner->getName();
    }
    return text + " [" + parameter->getName() + "]";
}

void ParameterPoolGUI::addLinkRow(Parameter* source, Parameter* target)
{
    // The owners are stored when the row is made, so later removals can match rows by pointer
    // without asking a parameter for its source.
    Row row{source,
            target,
            source ? source->getSource() : nullptr,
            target ? target->getSource() : nullptr,
            displayName(source),
            displayName(target)};
    const long index = linksList->InsertItem(linksList->GetItemCount(), wxString::FromUTF8(row.sourceText));
    linksList->SetItem(index, 1, wxString::FromUTF8(row.targetText));
    // The item stores the row id, not its position, because positions shift with each deletion or
    // sort. The row must be entered in the map under the same id.
    linksList->SetItemPtrData(index, wxUIntPtr(nextRowId));
    rows[nextRowId] = std::move(row);
    countRow(source, 1);
    countRow(target, 1);
    ++nextRowId;
}

void ParameterPoolGUI::countRow(const Parameter* parameter, int change)
{
    int& count = rowsOfParameter[parameter];
    count += change;
    // An entry is erased at zero, so that its mere presence means that at least one row uses the
    // parameter. A row linking a parameter to itself counts twice and is also taken back twice.
    if (count <= 0)
        rowsOfParameter.erase(parameter);
}

long ParameterPoolGUI::rowIndex(long rowId) const
{
    // Searches all items by their data; -1 means that the list has no item with this id.
    return linksList->FindItem(-1, wxUIntPtr(rowId));
}

std::vector<long> ParameterPoolGUI::selectedRowIds() const
{
    // Returns ids instead of positions, so callers can delete rows while going through the result.
    std::vector<long> ids;
    for (long index = linksList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); index != -1;
         index = linksList->GetNextItem(index, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        ids.push_back(long(linksList->GetItemData(index)));
    return ids;
}

void ParameterPoolGUI::dropRow(long rowId)
{
    // The Row and the list item are removed independently, so a list item whose Row is missing
    // still disappears.
    auto it = rows.find(rowId);
    if (it != rows.end())
    {
        countRow(it->second.source, -1);
        countRow(it->second.target, -1);
        rows.erase(it);
    }
    const long index = rowIndex(rowId);
    if (index != -1)
        linksList->DeleteItem(index);
}

void ParameterPoolGUI::dropRowsWhere(const std::function<bool(const Row&)>& matches)
{
    // The ids are collected first because dropRow erases from the map that is being walked.
    std::vector<long> gone;
    for (const auto& entry : rows)
        if (matches(entry.second))
            gone.push_back(entry.first);
    for (long rowId : gone)
        dropRow(rowId);
}

// Removes one row and its link, and copies the row to the caller, who may need it to link again.
// For an id without a Row it logs the given text, removes the list item and returns false, leaving
// the output untouched.
bool ParameterPoolGUI::unlinkRow(long rowId, const char* missingText, Row& unlinked)
{
    auto it = rows.find(rowId);
    if (it == rows.end())
    {
        logError(missingText);
        dropRow(rowId);
        return false;
    }
    // Copied before dropRow, which destroys the stored Row while its two ends are still needed for
    // the unlink call.
    unlinked = it->second;
    dropRow(rowId);
    ParameterPool::instance().unlinkParameters(unlinked.source, unlinked.target, this);
    return true;
}

// Removes the first row with exactly these ends and reports whether there was one. It changes only
// the list and leaves the pool alone.
bool ParameterPoolGUI::removeLinkRow(Parameter* source, Parameter* target)
{
    for (long index = 0; index < linksList->GetItemCount(); ++index)
    {
        const long rowId = long(linksList->GetItemData(index));
        auto it = rows.find(rowId);
        if (it != rows.end() && it->second.source == source && it->second.target == target)
        {
            dropRow(rowId);
            disableRowButtonsWhenEmpty();
            return true;
        }
    }
    disableRowButtonsWhenEmpty();
    return false;
}

void ParameterPoolGUI::enableRowButtons(bool enable)
{
    for (ZButton* button : {unlinkButton, replaceSourceButton, replaceTargetButton})
        button->Enable(enable);
}

void ParameterPoolGUI::disableRowButtonsWhenEmpty()
{
    // Does nothing while rows remain, so the buttons keep the state that the selection gave them.
    if (linksList->GetItemCount() == 0)
        enableRowButtons(false);
}

// ---- commands ------------------------------------------------------------

void ParameterPoolGUI::linkAndShow(Parameter* source, Parameter* target)
{
    // A row appears only if the pool accepted the link, so a refused link leaves the list as it
    // was.
    if (ParameterPool::instance().linkParameters(source, target, this, false))
        addLinkRow(source, target);
}

void ParameterPoolGUI::link()
{
    wxTreeCtrl* sources = sourceSide.tree;
    wxTreeCtrl* targets = targetSide.tree;
    const wxTreeItemId sourceItem = sources->GetSelection();
    // Each selected target is handled by itself, so a failing one does not stop the rest. With no
    // target selected the loop does not run and no message appears.
    for (const wxTreeItemId& targetItem : selectionsInTreeOrder(targets))
    {
        if (!sourceItem.IsOk() || sourceItem == sourceSide.top)
        {
            showError(translate("Please select a source parameter"));
            continue;
        }
        if (!targetItem.IsOk() || targetItem == targetSide.top)
        {
            showError(translate("Please select a target parameter"));
            continue;
        }
        Parameter* source = parameterOf(sources, sourceItem);
        Parameter* target = parameterOf(targets, targetItem);
        if (source && target)
        {
            linkAndShow(source, target);
            continue;
        }
        // Not both are parameters, so this tries them as two modules. An empty uid means that an
        // item is not a module, and a module is not linked with itself.
        const std::string sourceUid = uidOfItem(sourceSide, sourceItem);
        const std::string targetUid = uidOfItem(targetSide, targetItem);
        if (!sourceUid.empty() && !targetUid.empty() && sourceUid != targetUid)
        {
            Trunel* from = Trunel::findTrunelById(sourceUid);
            Trunel* to = Trunel::findTrunelById(targetUid);
            if (!from || !to)
                continue;
            ParameterList fromList;
            ParameterList toList;
            from->collectExposedParameters(fromList);
            to->collectExposedParameters(toList);
            // Pairs the parameters by position and stops at the shorter list: 3 exposed parameters
            // against 5 give at most 3 links, and the last two targets stay unlinked.
            for (size_t index = 0; index < std::min(fromList.size(), toList.size()); ++index)
                linkAndShow(fromList[index], toList[index]);
            continue;
        }
        // Reached for mixed selections or the same module on both sides. A missing source
        // parameter is reported first; only a valid source leads to the message about the target.
        if (!source)
            showError(translate("Please select a source parameter"));
        else
            showError(translate("Please select a target parameter"));
    }
}

void ParameterPoolGUI::unlink()
{
    Row unlinked;
    for (long rowId : selectedRowIds())
        unlinkRow(rowId, "Unlink can't find item data!", unlinked);
    enableRowButtons(false);
}

void ParameterPoolGUI::replaceLinkSource()
{
    const wxTreeItemId item = sourceSide.tree->GetSelection();
    // The replacement is checked before anything is unlinked, so a wrong selection changes
    // nothing. A module item does not count as a replacement.
    Parameter* replacement =
        item.IsOk() && item != sourceSide.top ? parameterOf(sourceSide.tree, item) : nullptr;
    if (!replacement)
    {
        showError(translate("Please select a source parameter"));
        return;
    }
    // Unlinking comes first and linking second, so the old link no longer exists when the pool
    // decides on the new one. The copied rows keep the old ends for a way back.
    std::vector<Row> unlinked;
    for (long rowId : selectedRowIds())
    {
        Row row;
        if (unlinkRow(rowId, "ReplaceLinkSource can't find item data", row))
            unlinked.push_back(row);
    }
    ParameterPool& pool = ParameterPool::instance();
    for (const Row& row : unlinked)
    {
        // If A -> X is to become B -> X and the pool refuses, A -> X is linked again. A new row
        // goes to the end of the list in either case; if both attempts are refused, no row
        // returns.
        if (pool.linkParameters(replacement, row.target, this, false))
            addLinkRow(replacement, row.target);
        else if (pool.linkParameters(row.source, row.target, this, true))
            addLinkRow(row.source, row.target);
    }
    disableRowButtonsWhenEmpty();
}

void ParameterPoolGUI::replaceLinkTarget()
{
    const std::vector<wxTreeItemId> selected = selectionsInTreeOrder(targetSide.tree);
    if (selected.empty())
        return;
    // Only one target can replace another, so the first selected item in tree order counts and
    // further selections are ignored. No selection at all ends quietly above, while the top item
    // or a module brings the message.
    const wxTreeItemId item = selected.front();
    Parameter* replacement = item != targetSide.top ? parameterOf(targetSide.tree, item) : nullptr;
    if (!replacement)
    {
        showError(translate("Please select a target parameter"));
        return;
    }
    std::vector<Row> unlinked;
    for (long rowId : selectedRowIds())
    {
        Row row;
        if (unlinkRow(rowId, "ReplaceLinkTarget can't find item data", row))
            unlinked.push_back(row);
    }
    ParameterPool& pool = ParameterPool::instance();
    for (const Row& row : unlinked)
    {
        if (pool.linkParameters(row.source, replacement, this, false))
            addLinkRow(row.source, replacement);
        else if (pool.linkParameters(row.source, row.target, this, true))
            addLinkRow(row.source, row.target);
    }
    disableRowButtonsWhenEmpty();
}

std::string ParameterPoolGUI::linksText() const
{
    std::string text;
    // Covers all rows, not just the selected one, with one line for each link, such as "Osc [Freq]
    // -> Env [Attack]".
    for (const auto& entry : rows)
        text += entry.second.sourceText + " -> " + entry.second.targetText + "\n";
    return text;
}

void ParameterPoolGUI::sortByColumn(int column)
{
    sortColumn = column;
    const bool ascending = sortAscending[column];
    // SortItems passes the data of two items, here their row ids, plus one extra value. The
    // comparison reads sortColumn and sortAscending, so the direction may be flipped only after
    // sorting; the next click on this column then sorts the other way.
    linksList->SortItems(&ParameterPoolGUI::compareCallback, wxIntPtr(poolNumber));
    sortAscending[column] = !ascending;
}

int wxCALLBACK ParameterPoolGUI::compareCallback(wxIntPtr first, wxIntPtr second, wxIntPtr poolNumber)
{
    // A static callback has no window of its own, so it finds one by number. If there is none, 0
    // treats all rows as equal.
    auto* window = dynamic_cast<ParameterPoolGUI*>(ParameterPool::instance().findWindow(int32_t(poolNumber)));
    return window ? window->compareRows(long(first), long(second)) : 0;
}

int ParameterPoolGUI::compareRows(long first, long second) const
{
    auto textOf = [this](long rowId)
    {
        // A row id without a Row compares as empty text, which comes before any other text in
        // ascending order.
        auto it = rows.find(rowId);
        if (it == rows.end())
            return std::string();
        return sortColumn == 0 ? it->second.sourceText : it->second.targetText;
    };
    const int order = textOf(first).compare(textOf(second));
    // Reduced to -1, 0 or 1 so that it can be negated for descending order. "Env [Attack]" against
    // "Osc [Freq]" gives -1, so Env comes first when ascending; the negated 1 puts Osc first.
    const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    auto it = sortAscending.find(sortColumn);
    return it != sortAscending.end() && it->second ? sign : -sign;
}

// ---- events --------------------------------------------------------------

void ParameterPoolGUI::onClose(wxCloseEvent& event)
{
    hideOnClose(this, event);
}

void ParameterPoolGUI::onCommand(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case LinkButton:
        link();
        break;
    case UnlinkButton:
        unlink();
        break;
    case ReplaceSourceButton:
        replaceLinkSource();
        break;
    case ReplaceTargetButton:
        replaceLinkTarget();
        break;
    default:
        // Lets commands with other ids travel on to further handlers.
        event.Skip();
        break;
    }
}

void ParameterPoolGUI::onKeyDown(wxListEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_DELETE || key == WXK_BACK)
    {
        Row unlinked;
        for (long rowId : selectedRowIds())
            unlinkRow(rowId, "delete key can't find item data", unlinked);
        // Unlike unlink(), this switches the buttons off only when the list has become empty.
        disableRowButtonsWhenEmpty();
    }
    else if (key == 'C' || key == 'c')
    {
        // Open can fail, for instance while another program holds the clipboard; then nothing is
        // copied. Each successful Open needs its Close, or other programs stay locked out.
        if (wxTheClipboard->Open())
        {
            // The clipboard takes ownership of the data object, so it must not be deleted here.
            wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(linksText())));
            wxTheClipboard->Close();
        }
    }
    else
    {
        event.Skip();
    }
}

void ParameterPoolGUI::onColumnClick(wxListEvent& event)
{
    sortByColumn(event.GetColumn());
}

void ParameterPoolGUI::onItemSelected(wxListEvent&)
{
    enableRowButtons(true);
}

void ParameterPoolGUI::onItemDeselected(wxListEvent&)
{
    enableRowButtons(false);
}

// ---- renames -------------------------------------------------------------

void ParameterPoolGUI::refreshRowTexts(long rowId, Row& row)
{
    // The stored texts are renewed even if the list item is not found, since sorting and copying
    // read them instead of the list.
    row.sourceText = displayName(row.source);
    row.targetText = displayName(row.target);
    const long index = rowIndex(rowId);
    if (index == -1)
        return;
    linksList->SetItem(index, 0, wxString::FromUTF8(row.sourceText));
    linksList->SetItem(index, 1, wxString::FromUTF8(row.targetText));
}

void ParameterPoolGUI::sourceRenamed(ParameterSource* source, const std::string& name)
{
    // Updates the labels in place; neither the module's position in the trees nor the order of the
    // rows is sorted again. Tree labels take the name passed in, while row texts are rebuilt from
    // the objects' current names.
    const std::string uid = source->getUID();
    for (Side* side : {&sourceSide, &targetSide})
    {
        auto it = side->modules.find(uid);
        if (it != side->modules.end())
            side->tree->SetItemText(it->second, wxString::FromUTF8(name));
    }
    for (auto& entry : rows)
    {
        const Row& row = entry.second;
        // A row's text contains the names of all enclosing groups, so renaming a group also
        // affects rows whose ends lie anywhere inside it.
        if (row.sourceOwner == source || isInsideGroup(row.sourceOwner, source) ||
            row.targetOwner == source || isInsideGroup(row.targetOwner, source))
            refreshRowTexts(entry.first, entry.second);
    }
}

void ParameterPoolGUI::parameterRenamed(Parameter* parameter, const std::string& name)
{
    ParameterSource* owner = parameter->getSource();
    if (!owner)
        return;
    const std::string uid = owner->getUID();
    for (Side* side : {&sourceSide, &targetSide})
    {
        auto it = side->modules.find(uid);
        if (it == side->modules.end())
            continue;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = side->tree->GetFirstChild(it->second, cookie); child.IsOk();
             child = side->tree->GetNextChild(it->second, cookie))
        {
            if (parameterOf(side->tree, child) == parameter)
            {
                side->tree->SetItemText(child, wxString::FromUTF8(name));
                // A parameter has one item in each tree, so the search ends here and goes on with
                // the other side.
                break;
            }
        }
    }
    if (!rowsOfParameter.count(parameter))
        return;
    // Compares owner and parameter id instead of the pointer. The stored owner is checked first,
    // so getId() is called only on ends that belong to the renamed parameter's own module.
    auto same = [parameter, owner](const Parameter* end, const ParameterSource* endOwner)
    { return end && endOwner == owner && end->getId() == parameter->getId(); };
    for (auto& entry : rows)
        if (same(entry.second.source, entry.second.sourceOwner) ||
            same(entry.second.target, entry.second.targetOwner))
            refreshRowTexts(entry.first, entry.second);
}

} // namespace zentor
