#pragma once
// "OSC Server": the server's address space as a tree (the built-in commands
// under the root, a node per module container, sorted by label among the
// nodes that have children, a leaf per method), kept up to date through the
// server's notifications; "Enable" starts and stops the server, "Incoming
// values are normalized" switches the server's normalizing, the port field
// with "Apply" (or Return) moves it to another port; the selected method's
// full address and help text, and "Copy to Clipboard" for the address.
// Made once by the main window, hidden; the close box hides it. GUI thread
// only.

#include "app/windows/OSCToolFrame.h"
#include "osc/OSCAddressListener.h"

#include <wx/treectrl.h>

#include <map>
#include <string>

class CheckBox;
class TextBox;
class StaticText;

namespace zentor
{

class OSCServer;

class OSCGUI : public OSCToolFrame, public OSCAddressListener
{
public:
    static constexpr int treeId = 10300;
    static constexpr int enableId = 10301;
    static constexpr int portId = 10302;
    static constexpr int addressId = 10303;
    static constexpr int descriptionId = 10304;
    static constexpr int applyId = 10305;
    static constexpr int copyId = 10306;
    static constexpr int normalizeId = 10307;

    // The server is not owned; the window leaves it in detach (or its
    // destructor).
    OSCGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, OSCServer& server);
    ~OSCGUI() override;

    void onModuleAdded(const std::string& parentId, const std::string& moduleId,
                       const std::string& name) override;
    void onModuleRemoved(const std::string& moduleId) override;
    void onModuleRenamed(const std::string& moduleId, const std::string& name) override;
    void onMethodAdded(const std::string& moduleId, const std::string& method) override;
    void onMethodRemoved(const std::string& moduleId, const std::string& method) override;
    void onMethodRenamed(const std::string& moduleId, const std::string& oldName,
                         const std::string& newName) override;

    wxTreeCtrl* getTree() const { return tree; }
    wxTreeItemId getRootItem() const { return rootItem; }
    // The node of the module ("/": the root); not ok when there is none.
    wxTreeItemId nodeOf(const std::string& moduleId) const;
    // The leaf of the module's method; not ok when there is none.
    wxTreeItemId methodItem(const std::string& moduleId, const std::string& method) const;
    std::string addressText() const;
    std::string descriptionText() const;
    CheckBox* getEnableBox() const { return enableBox; }
    TextBox* getPortField() const { return portField; }

    void fillTree();
    void clearTree(bool refill);

private:
    void buildControls();
    void forgetSubtree(const wxTreeItemId& item);
    // The method's leaf out of the lists; false when there is none.
    bool takeMethod(const std::string& moduleId, const std::string& method, wxTreeItemId& item);
    void onSelectionChanged(wxTreeEvent& event);
    void onEnable(wxCommandEvent& event);
    void onNormalize(wxCommandEvent& event);
    void onApplyPort(wxCommandEvent& event);
    void onCopyToClipboard(wxCommandEvent& event);

    OSCServer* server = nullptr;
    wxTreeCtrl* tree = nullptr;
    wxTreeItemId rootItem;
    StaticText* address = nullptr;
    StaticText* description = nullptr;
    TextBox* portField = nullptr;
    CheckBox* enableBox = nullptr;
    CheckBox* normalizeBox = nullptr;
    std::map<std::string, wxTreeItemId> nodes;
    std::map<void*, std::string> items;
    std::map<std::string, std::map<std::string, wxTreeItemId>> methods;
};

} // namespace zentor
