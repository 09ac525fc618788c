#pragma once
// "OSC Client Config": the OSC client's targets in a list (newest saved id
// at the top, rows added later at the bottom), the selected one's name,
// host and port with "Apply", "Add" and "Delete", and whether it sends: a
// target kept without sending (one on another machine that a patch named)
// sends only once the user sets "Send to this server" and applies. Under
// the list the client's switches "Enable OSC Client", "Normalize trunel
// parameter values" and "Send updated OSC values on file load", each
// written to its setting at once. Made once by the main window, hidden;
// the close box hides it. GUI thread only.

#include "app/windows/OSCToolFrame.h"
#include "osc/OSCClient.h"

#include <cstdint>
#include <map>
#include <string>

class CheckBox;
class TextBox;
class wxListCtrl;
class wxListEvent;

namespace zentor
{

class ZButton;

// The Port field as the window reads it: a decimal 32-bit number, blanks
// and a sign before it allowed, nothing after it; false otherwise.
bool parseClientPort(const std::string& text, int32_t& port);

class OSCClientGUI : public OSCToolFrame, public OSCClientWindow
{
public:
    static constexpr int listId = 10001;
    static constexpr int addId = 10002;
    static constexpr int deleteId = 10003;
    static constexpr int applyId = 10004;
    static constexpr int enableId = 10005;
    static constexpr int normalizeId = 10006;
    static constexpr int updateOnLoadId = 10007;
    static constexpr int sendId = 10008;

    // The client is not owned; the window leaves it in detach (or its
    // destructor).
    OSCClientGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, OSCClient& client);
    ~OSCClientGUI() override;

    void targetAdded(const std::string& name, int32_t id) override;
    void targetChanged(const std::string& name, int32_t id) override;
    void targetRemoved(int32_t id) override;

    wxListCtrl* getList() const { return list; }
    TextBox* getNameField() const { return nameField; }
    TextBox* getHostField() const { return hostField; }
    TextBox* getPortField() const { return portField; }
    CheckBox* getSendBox() const { return sendBox; }
    CheckBox* getEnableBox() const { return enableBox; }
    CheckBox* getNormalizeBox() const { return normalizeBox; }
    CheckBox* getUpdateOnLoadBox() const { return updateOnLoadBox; }
    ZButton* getAddButton() const { return addButton; }
    ZButton* getDeleteButton() const { return deleteButton; }
    ZButton* getApplyButton() const { return applyButton; }
    // The row's target id, -1 for a row not applied yet.
    int32_t targetAt(long row) const;

private:
    void buildControls();
    void fillTargets();
    void select(long row);
    void deselect();
    void enableFields(bool enable);
    void onSelect(wxListEvent& event);
    void onDeselect(wxListEvent& event);
    void onAdd(wxCommandEvent& event);
    void onDelete(wxCommandEvent& event);
    void onApply(wxCommandEvent& event);
    void onEnableClient(wxCommandEvent& event);
    void onNormalize(wxCommandEvent& event);
    void onUpdateOnLoad(wxCommandEvent& event);
    long rowOf(int32_t id) const;
    // While the window has its client: whether a row is selected.
    bool editsSelectedRow() const;

    OSCClient* client = nullptr;
    wxListCtrl* list = nullptr;
    ZButton* addButton = nullptr;
    ZButton* deleteButton = nullptr;
    ZButton* applyButton = nullptr;
    TextBox* nameField = nullptr;
    TextBox* hostField = nullptr;
    TextBox* portField = nullptr;
    CheckBox* sendBox = nullptr;
    CheckBox* enableBox = nullptr;
    CheckBox* normalizeBox = nullptr;
    CheckBox* updateOnLoadBox = nullptr;
    long selected = -1;
};

} // namespace zentor
