/*
 * Shows the OSC server's address space as a tree and edits the server's on/off, normalizing and
 * port settings. Three maps tie the tree to the server: nodes leads from a module id to its item,
 * items leads back from an item to the module id, and methods holds the leaf for each module id
 * and method name. fillTree loads them from the server, then the listener calls onModuleAdded,
 * onMethodRemoved and the like keep them current. Each change to the tree has to be matched in the
 * maps, or later lookups would use deleted items.
 */
#include "app/windows/OSCGUI.h"

#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "osc/OSCServer.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace zentor
{

namespace
{

// The id under which the tree's root is filed in all three maps, and the one the server is asked
// about for its top level.
constexpr char kRoot[] = "/";

wxString oscGuiTr(const char* english)
{
    return wxString::FromUTF8(translate(english));
}

// Byte by byte; a prefix is the smaller.
bool labelLess(const std::string& a, const std::string& b)
{
    // Upper case sorts before lower case: "Zoo" comes before "abc", since Z is 90 and a is 97.
    return a < b;
}

} // namespace

OSCGUI::OSCGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, OSCServer& server)
    : OSCToolFrame(parent, "OSC Server", position, size, ApplicationState::toolFrameStyle(), "OSCGUI"),
      server(&server)
{
    buildControls();
    attach(
        [this]
        {
            // The constructor's parameter is also called server and is not captured, so the member
            // has to be named through this.
            this->server->removeListener(this);
            this->server = nullptr;
        });
    // The tree is filled before listening starts. Until fillTree has filed the root in nodes,
    // onModuleAdded would find no parent and drop the module.
    fillTree();
    server.addListener(this);

    Bind(wxEVT_TREE_SEL_CHANGED, &OSCGUI::onSelectionChanged, this, treeId);
    Bind(wxEVT_CHECKBOX, &OSCGUI::onEnable, this, enableId);
    Bind(wxEVT_CHECKBOX, &OSCGUI::onNormalize, this, normalizeId);
    // Enter in the port field and the "Apply" button share one handler, so both go through the
    // same checks.
    Bind(wxEVT_TEXT_ENTER, &OSCGUI::onApplyPort, this, portId);
    Bind(wxEVT_MENU, &OSCGUI::onApplyPort, this, applyId);
    Bind(wxEVT_MENU, &OSCGUI::onCopyToClipboard, this, copyId);
}

OSCGUI::~OSCGUI()
{
    // Must run here, while the server member that the callback uses still exists.
    detach();
}

void OSCGUI::buildControls()
{
    auto* panel = makeSkinnedPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* space = new wxStaticBoxSizer(wxVERTICAL, panel, oscGuiTr("Address Space"));
    // Controls inside a wxStaticBoxSizer are made children of its static box, not of the panel, so
    // that they are drawn and receive clicks properly on every platform.
    tree = new wxTreeCtrl(space->GetStaticBox(), treeId, wxDefaultPosition, wxSize(300, 300),
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxSUNKEN_BORDER);
    // Made once and kept for the window's life: clearTree deletes only what lies below it, so
    // rootItem stays valid.
    rootItem = tree->AddRoot(oscGuiTr("Address Space"));
    space->Add(tree, 1, wxEXPAND);
    column->Add(space, 1, wxEXPAND | wxALL, 5);

    auto* serverBox = new wxStaticBoxSizer(wxHORIZONTAL, panel, oscGuiTr("OSC Server"));
    wxWindow* box = serverBox->GetStaticBox();
    enableBox = new CheckBox(box, enableId, oscGuiTr("Enable"));
    enableBox->SetValue(Prefs::readIntOr(SettingsKeys::OSC_server, SettingsDefaults::OSC_server) == 1);
    normalizeBox = new CheckBox(box, normalizeId, oscGuiTr("Incoming values are normalized"));
    normalizeBox->SetValue(Prefs::readIntOr(SettingsKeys::OSC_normalizeParameterValuesIn,
                                            SettingsDefaults::OSC_normalizeParameterValuesIn) == 1);
    const int port = Prefs::readIntOr(SettingsKeys::OSC_serverPort, SettingsDefaults::OSC_serverPort);
    // Without wxTE_PROCESS_ENTER the field would not send the wxEVT_TEXT_ENTER event that
    // onApplyPort is bound to.
    portField = new TextBox(box, portId, wxString::Format("%d", port), wxDefaultPosition, wxSize(70, -1),
                            wxTE_PROCESS_ENTER);
    serverBox->Add(enableBox, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    serverBox->Add(normalizeBox, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    serverBox->AddSpacer(30);
    serverBox->Add(new StaticText(box, wxID_ANY, oscGuiTr("Port")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    serverBox->Add(portField, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    serverBox->Add(new ZButton(box, applyId, oscGuiTr("Apply"), false), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                   5);
    column->Add(serverBox, 0, wxEXPAND | wxALL, 5);

    auto* information = new wxStaticBoxSizer(wxVERTICAL, panel, oscGuiTr("OSC Information"));
    wxWindow* infoBox = information->GetStaticBox();
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new StaticText(infoBox, wxID_ANY, oscGuiTr("Address")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxFont small(wxFontInfo(8));
    address = new StaticText(infoBox, addressId, wxEmptyString, wxDefaultPosition, wxSize(350, 30));
    address->SetFont(small);
    line->Add(address, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    line->Add(new ZButton(infoBox, copyId, oscGuiTr("Copy to Clipboard"), false), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    information->Add(line, 0, wxEXPAND);
    description = new StaticText(infoBox, descriptionId, wxEmptyString, wxDefaultPosition, wxSize(350, 90));
    description->SetFont(small);
    information->Add(description, 0, wxEXPAND | wxALL, 5);
    column->Add(information, 0, wxEXPAND | wxALL, 5);
    panel->SetSizer(column);
    // Else the port and its "Apply" lie outside it.
    fitToControls(panel);
}

wxTreeItemId OSCGUI::nodeOf(const std::string& moduleId) const
{
    auto found = nodes.find(moduleId);
    // An unknown id gives an invalid item, which callers test with IsOk. That is also how
    // notifications for modules not in the tree are ignored.
    return found == nodes.end() ? wxTreeItemId() : found->second;
}

wxTreeItemId OSCGUI::methodItem(const std::string& moduleId, const std::string& method) const
{
    // Uses find rather than the index operator, which would add an empty entry for each module
    // merely asked about.
    auto module = methods.find(moduleId);
    if (module == methods.end())
        return wxTreeItemId();
    auto found = module->second.find(method);
    return found == module->second.end() ? wxTreeItemId() : found->second;
}

std::string OSCGUI::addressText() const
{
    return address->GetLabel().utf8_string();
}

std::string OSCGUI::descriptionText() const
{
    return description->GetLabel().utf8_string();
}

void OSCGUI::fillTree()
{
    if (!server)
        return;
    std::vector<std::string> commands;
    server->getMethodNames(kRoot, commands);
    // Commands are added before the modules, so they stand at the top; onModuleAdded passes over
    // such childless items when it looks for its place.
    for (const std::string& command : commands)
        methods[kRoot][command] = tree->AppendItem(rootItem, wxString::FromUTF8(command));
    nodes[kRoot] = rootItem;
    // Only the root and modules are entered in items, not method leaves. forgetSubtree and
    // onSelectionChanged depend on that to tell them apart.
    items[rootItem.GetID()] = kRoot;
    std::map<std::string, std::string> children;
    server->getChildModules(kRoot, children);
    // The map runs in order of id, not of label; onModuleAdded finds the sorted position for each
    // one. It also looks up its parent in nodes, so the root has to be filed before this loop.
    for (const auto& [id, name] : children)
        if (!id.empty())
            onModuleAdded(kRoot, id, name);
    tree->Expand(rootItem);
}

void OSCGUI::clearTree(bool refill)
{
    tree->DeleteChildren(rootItem);
    // The root's own entry goes too, so without a refill onModuleAdded finds no parent and ignores
    // new modules until fillTree runs again.
    nodes.clear();
    items.clear();
    methods.clear();
    if (refill)
        fillTree();
}

void OSCGUI::onModuleAdded(const std::string& parentId, const std::string& moduleId, const std::string& name)
{
    const wxTreeItemId parent = nodeOf(parentId);
    // The last test makes a repeated report harmless: a module already in the tree is neither
    // added twice nor descended into again.
    if (!parent.IsOk() || !server || nodes.count(moduleId))
        return;
    // Among the parent's children that have children, before the first
    // whose label is greater.
    wxTreeItemId previous;
    wxTreeItemId before;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
         child = tree->GetNextChild(parent, cookie))
    {
        // Say the parent holds the commands "mute" and "solo", then the modules "Bass" and "Lead".
        // Adding "Drums" passes the commands and "Bass", stops at "Lead", and leaves previous at
        // "Bass", so the new node goes between them. An equal label is not less, so the newcomer
        // goes after it.
        if (tree->ItemHasChildren(child) && labelLess(name, tree->GetItemText(child).utf8_string()))
        {
            before = child;
            break;
        }
        previous = child;
    }
    wxTreeItemId node;
    const wxString label = wxString::FromUTF8(name);
    // No greater sibling means the end of the list. Otherwise the node goes right after the last
    // item passed, or to the front when the very first child was already greater.
    if (!before.IsOk())
        node = tree->AppendItem(parent, label);
    else if (previous.IsOk())
        node = tree->InsertItem(parent, previous, label);
    else
        node = tree->PrependItem(parent, label);
    // Filed before the children are added, because the recursive calls below look this node up as
    // their parent.
    nodes[moduleId] = node;
    items[node.GetID()] = moduleId;
    std::vector<std::string> names;
    server->getMethodNames(moduleId, names);
    // Methods come before child modules, as at the root. The node's contents are complete before
    // the caller adds the next sibling, so a module with methods already counts as having children
    // when that sibling is placed.
    for (const std::string& method : names)
        methods[moduleId][method] = tree->AppendItem(node, wxString::FromUTF8(method));
    std::map<std::string, std::string> children;
    server->getChildModules(moduleId, children);
    for (const auto& [id, childName] : children)
        if (!id.empty())
            onModuleAdded(moduleId, id, childName);
}

void OSCGUI::forgetSubtree(const wxTreeItemId& item)
{
    wxTreeItemIdValue cookie;
    // Children first, down to the leaves. Method leaves have no entry in items and return early;
    // they leave methods along with their module's entry.
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
        forgetSubtree(child);
    auto found = items.find(item.GetID());
    if (found == items.end())
        return;
    // found->second is the key for both erasures, so the items entry holding it must go last.
    nodes.erase(found->second);
    methods.erase(found->second);
    items.erase(found);
}

void OSCGUI::onModuleRemoved(const std::string& moduleId)
{
    const wxTreeItemId node = nodeOf(moduleId);
    // The root is never deleted, since rootItem must stay valid for the next fillTree.
    if (!node.IsOk() || node == rootItem)
        return;
    // This walks the tree items to learn which ids lie below the node, so it has to come before
    // Delete destroys them.
    forgetSubtree(node);
    tree->Delete(node);
}

void OSCGUI::onModuleRenamed(const std::string& moduleId, const std::string& name)
{
    const wxTreeItemId node = nodeOf(moduleId);
    // The maps are keyed by id, so a new name needs no change in them; the node keeps its
    // position.
    if (node.IsOk())
        tree->SetItemText(node, wxString::FromUTF8(name));
}

void OSCGUI::onMethodAdded(const std::string& moduleId, const std::string& method)
{
    const wxTreeItemId node = nodeOf(moduleId);
    if (!node.IsOk())
        return;
    methods[moduleId][method] = tree->AppendItem(node, wxString::FromUTF8(method));
}

// Looks the method up and takes it out of the map, leaving the tree item itself for the caller to
// delete or to file under another name. When it returns false, item is untouched.
bool OSCGUI::takeMethod(const std::string& moduleId, const std::string& method, wxTreeItemId& item)
{
    auto module = methods.find(moduleId);
    if (module == methods.end())
        return false;
    auto found = module->second.find(method);
    if (found == module->second.end())
        return false;
    item = found->second;
    module->second.erase(found);
    return true;
}

void OSCGUI::onMethodRemoved(const std::string& moduleId, const std::string& method)
{
    wxTreeItemId item;
    if (takeMethod(moduleId, method, item))
        tree->Delete(item);
}

void OSCGUI::onMethodRenamed(const std::string& moduleId, const std::string& oldName,
                             const std::string& newName)
{
    wxTreeItemId item;
    if (!takeMethod(moduleId, oldName, item))
        return;
    // The same tree item is reused, so its place and any selection on it survive; only its label
    // and its key in methods change.
    tree->SetItemText(item, wxString::FromUTF8(newName));
    methods[moduleId][newName] = item;
}

void OSCGUI::onSelectionChanged(wxTreeEvent&)
{
    const wxTreeItemId selected = tree->GetSelection();
    // Nothing may be selected, for instance after the selected item was deleted; the texts then
    // stay as they are.
    if (!selected.IsOk() || !server)
        return;
    wxTreeItemId node = selected;
    std::string method;
    // A childless item other than the root is taken as a method. For a leaf "gain" under the
    // module with id "m1", method becomes "gain" and node the parent, whose entry in items gives
    // "m1". For a module or the root, method stays empty and the server is asked about the node
    // itself.
    if (!tree->ItemHasChildren(selected) && selected != rootItem)
    {
        method = tree->GetItemText(selected).utf8_string();
        node = tree->GetItemParent(selected);
    }
    auto found = items.find(node.GetID());
    if (found == items.end())
        return;
    std::string text;
    server->getAddress(found->second, method, text);
    std::string help;
    server->getMethodDescription(found->second, method, help);
    address->SetLabel(wxString::FromUTF8(text));
    description->SetLabel(wxString::FromUTF8(help));
}

void OSCGUI::onEnable(wxCommandEvent&)
{
    if (!server)
        return;
    const bool on = enableBox->GetValue();
    // Read before anything changes, as it decides below whether the server really has to start or
    // stop.
    const bool running = server->isRunning();
    Prefs::writeInt(SettingsKeys::OSC_server, on ? 1 : 0);
    if (running && !on)
    {
        // The tree and its maps are emptied before the server stops, so no node outlives the stop.
        clearTree(false);
        // Cleared after the tree, because deleting the selected item may raise a selection event,
        // and onSelectionChanged could then write these texts again.
        address->SetLabel(wxEmptyString);
        description->SetLabel(wxEmptyString);
        server->stop();
    }
    else if (!running && on)
    {
        server->start();
        fillTree();
        server->registerAll();
    }
}

void OSCGUI::onNormalize(wxCommandEvent&)
{
    if (!server)
        return;
    const bool on = normalizeBox->GetValue();
    Prefs::writeInt(SettingsKeys::OSC_normalizeParameterValuesIn, on ? 1 : 0);
    // Stored for later and also handed to the server object now, so the change applies without a
    // restart.
    server->setNormalizeParameterValues(on);
}

void OSCGUI::onApplyPort(wxCommandEvent&)
{
    if (!server)
        return;
    // Compared below, so that pressing Enter on an unchanged port does not restart a running
    // server.
    const int stored = Prefs::readIntOr(SettingsKeys::OSC_serverPort, SettingsDefaults::OSC_serverPort);
    const std::string text = portField->GetValue().utf8_string();
    const char* start = text.c_str();
    char* end = nullptr;
    // A successful strtol leaves errno alone, so an old ERANGE would otherwise reject a valid
    // port.
    errno = 0;
    // Leading blanks are skipped but trailing ones are not: " 8000" is accepted and "8000 " is
    // ignored, as end then stops at the blank.
    const long port = std::strtol(start, &end, 10);
    // Not a number, or outside the ports a server can bind: ignored.
    if (end == start || *end != 0 || errno == ERANGE || port < 1 || port > 65535 || port == stored)
        return;
    // Written before the restart, because restart() takes no port and the setting is the only
    // place this method puts the new one. A stopped server is left stopped.
    Prefs::writeInt(SettingsKeys::OSC_serverPort, int32_t(port));
    if (server->isRunning())
        server->restart();
}

void OSCGUI::onCopyToClipboard(wxCommandEvent&)
{
    // Another program may be holding the clipboard; nothing is copied then.
    if (!wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it must not be deleted here. Close has
    // to follow, or the clipboard would stay held by this program.
    wxTheClipboard->SetData(new wxTextDataObject(address->GetLabel()));
    wxTheClipboard->Close();
}

} // namespace zentor
