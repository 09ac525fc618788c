/*
 * Builds the OSC client's settings window and keeps its server list in step with the client in
 * both directions. A list row carries its target id as item data, -1 until an Apply is accepted,
 * and selected holds the row that the edit fields belong to. The user's edits go out through
 * onApply and onDelete, while changes made elsewhere come in through targetAdded, targetChanged
 * and targetRemoved. Once the callback given to attach has run, client is null, so the handlers
 * that use the client test for that first.
 */
#include "app/windows/OSCClientGUI.h"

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

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace zentor
{

namespace
{

wxString tr(const char* english)
{
    // The translated text is UTF-8; a plain wxString conversion would decode it by the current
    // locale and could garble accented letters.
    return wxString::FromUTF8(translate(english));
}

constexpr char kNewName[] = "New OSC Server";

bool settingOn(const char* key, int fallback)
{
    // Exactly 1 counts as on. A stored 2 gives false, just as 0 does, and the fallback goes
    // through the same test.
    return Prefs::readIntOr(key, fallback) == 1;
}

} // namespace

// Checks only that the text is a 32-bit number, not that it is a usable port: "-5" succeeds with
// port -5, and it is then up to addTarget or updateTarget to refuse it. On failure port keeps its
// old value.
bool parseClientPort(const std::string& text, int32_t& port)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number look too large.
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    // Empty text leaves end at start, and "80x" leaves it at the x. The two comparisons matter
    // where long has 64 bits: 2147483648 fits there without ERANGE but would not survive the cast
    // to int32_t. Where long has 32 bits, ERANGE catches the same text.
    if (end == start || *end != 0 || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    // strtol reads "  " and "-" as no number only when no digit follows.
    bool digit = false;
    for (const char* c = start; c != end; ++c)
        digit = digit || (*c >= '0' && *c <= '9');
    if (!digit)
        return false;
    port = int32_t(value);
    return true;
}

OSCClientGUI::OSCClientGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, OSCClient& client)
    : OSCToolFrame(parent, "OSC Client Config", position, size,
                   ApplicationState::toolFrameStyle() & ~wxRESIZE_BORDER, "OSCClientGUI"),
      client(&client)
{
    // The list must exist before fillTargets adds rows to it, and the handlers are bound last, so
    // filling the list runs none of them.
    buildControls();
    attach(
        [this]
        {
            this->client->removeClientWindow(this);
            // Null marks the window as detached; editsSelectedRow, select and the check box
            // handlers that need the client then do nothing.
            this->client = nullptr;
        });
    fillTargets();

    Bind(wxEVT_LIST_ITEM_SELECTED, &OSCClientGUI::onSelect, this, listId);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &OSCClientGUI::onDeselect, this, listId);
    // Clicks on the ZButtons are handled as menu events carrying the button's id, so binding
    // wxEVT_BUTTON here would not be equivalent.
    Bind(wxEVT_MENU, &OSCClientGUI::onAdd, this, addId);
    Bind(wxEVT_MENU, &OSCClientGUI::onDelete, this, deleteId);
    Bind(wxEVT_MENU, &OSCClientGUI::onApply, this, applyId);
    Bind(wxEVT_CHECKBOX, &OSCClientGUI::onEnableClient, this, enableId);
    Bind(wxEVT_CHECKBOX, &OSCClientGUI::onNormalize, this, normalizeId);
    Bind(wxEVT_CHECKBOX, &OSCClientGUI::onUpdateOnLoad, this, updateOnLoadId);
}

OSCClientGUI::~OSCClientGUI()
{
    // The callback uses this object's client member, so it has to run while the derived part of
    // the window still exists.
    detach();
}

void OSCClientGUI::buildControls()
{
    auto* panel = makeSkinnedPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    list = new wxListCtrl(panel, listId, wxDefaultPosition, wxSize(205, 120),
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER);
    list->InsertColumn(0, tr("Servers"), wxLIST_FORMAT_LEFT, 200);
    row->Add(list, 0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    addButton = new ZButton(panel, addId, tr("Add"), false);
    deleteButton = new ZButton(panel, deleteId, tr("Delete"), false);
    buttons->Add(addButton, 0, wxALL, 5);
    buttons->Add(deleteButton, 0, wxALL, 5);
    row->Add(buttons, 0);

    auto* fields = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    const auto field = [&](const char* label)
    {
        grid->Add(new StaticText(panel, wxID_ANY, tr(label)), 0, wxALIGN_CENTER_VERTICAL);
        auto* box = new TextBox(panel, wxID_ANY);
        grid->Add(box, 0, wxEXPAND);
        return box;
    };
    nameField = field("Name");
    hostField = field("IP Address");
    portField = field("Port");
    fields->Add(grid, 0, wxALL, 5);
    sendBox = new CheckBox(panel, sendId, tr("Send to this server"));
    fields->Add(sendBox, 0, wxALL, 5);
    applyButton = new ZButton(panel, applyId, tr("Apply"), false);
    fields->Add(applyButton, 0, wxALL, 5);
    row->Add(fields, 0);
    column->Add(row, 0);

    enableBox = new CheckBox(panel, enableId, tr("Enable OSC Client"));
    enableBox->SetValue(settingOn(SettingsKeys::OSC_client, SettingsDefaults::OSC_client));
    normalizeBox = new CheckBox(panel, normalizeId, tr("Normalize trunel parameter values"));
    normalizeBox->SetValue(settingOn(SettingsKeys::OSC_normalizeParameterValuesOut,
                                     SettingsDefaults::OSC_normalizeParameterValuesOut));
    updateOnLoadBox = new CheckBox(panel, updateOnLoadId, tr("Send updated OSC values on file load"));
    updateOnLoadBox->SetValue(settingOn(SettingsKeys::OSC_updateOnLoad, SettingsDefaults::OSC_updateOnLoad));
    column->Add(enableBox, 0, wxALL, 5);
    column->Add(normalizeBox, 0, wxALL, 5);
    column->Add(updateOnLoadBox, 0, wxALL, 5);
    panel->SetSizer(column);

    // The frame cannot be resized.
    fitToControls(panel);

    // No row is selected yet, so there is nothing to edit or delete; select() turns these on and
    // deselect() turns them off again.
    enableFields(false);
    deleteButton->Enable(false);
}

void OSCClientGUI::fillTargets()
{
    std::vector<int32_t> ids;
    client->getTargetIds(ids);
    for (const int32_t id : ids)
    {
        std::string name, host;
        uint32_t port = 0;
        if (!client->getTarget(id, name, host, port))
            continue;
        // Inserting at row 0 pushes earlier rows down, so ids delivered as 1, 2, 3 are listed as
        // 3, 2, 1. The id goes into the item data because row numbers shift with later inserts and
        // deletes.
        const long row = list->InsertItem(0, wxString::FromUTF8(name));
        list->SetItemData(row, id);
    }
    // Registered after the fill: targetAdded appends without looking for an existing row, so a
    // target reported during the fill could be listed twice.
    client->addClientWindow(this);
}

bool OSCClientGUI::editsSelectedRow() const
{
    // Besides the client, this checks that selected still names an existing row, since onApply and
    // onDelete use it directly as a list index.
    return client && selected >= 0 && selected < list->GetItemCount();
}

int32_t OSCClientGUI::targetAt(long row) const
{
    if (row < 0 || row >= list->GetItemCount())
        return -1;
    // Item data comes back as an unsigned pointer-sized value; narrowing it to 32 bits turns a
    // stored -1 into -1 again. An index outside the list gives -1 as well, so callers that must
    // tell the two apart check the row first.
    return int32_t(list->GetItemData(row));
}

long OSCClientGUI::rowOf(int32_t id) const
{
    // A linear search on every call, because a remembered row number would go stale as soon as a
    // row above it is deleted.
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (int32_t(list->GetItemData(row)) == id)
            return row;
    return -1;
}

void OSCClientGUI::enableFields(bool enable)
{
    nameField->Enable(enable);
    hostField->Enable(enable);
    portField->Enable(enable);
    sendBox->Enable(enable);
    applyButton->Enable(enable);
}

void OSCClientGUI::select(long row)
{
    if (!client)
        return;
    // Set before the fields are filled, so that Apply and Delete act on the row whose values are
    // shown.
    selected = row;
    const int32_t id = targetAt(row);
    if (id == -1)
    {
        // A row not applied yet has nothing stored in the client, so the fields start from fixed
        // values. Selecting such a row again brings these back and drops whatever was typed but
        // not applied.
        nameField->ChangeValue(kNewName);
        hostField->ChangeValue("127.0.0.1");
        portField->ChangeValue("5000");
        sendBox->SetValue(true);
        enableFields(true);
    }
    else
    {
        std::string name, host;
        uint32_t port = 0;
        if (client->getTarget(id, name, host, port))
        {
            enableFields(true);
            nameField->ChangeValue(wxString::FromUTF8(name));
            hostField->ChangeValue(wxString::FromUTF8(host));
            portField->ChangeValue(wxString::Format("%u", port));
            sendBox->SetValue(client->isSending(id));
        }
    }
    deleteButton->Enable(true);
}

void OSCClientGUI::deselect()
{
    enableFields(false);
    nameField->ChangeValue(wxEmptyString);
    hostField->ChangeValue(wxEmptyString);
    portField->ChangeValue(wxEmptyString);
    sendBox->SetValue(false);
    // With -1 here editsSelectedRow is false, so a late Apply or Delete event does nothing.
    selected = -1;
    deleteButton->Enable(false);
}

void OSCClientGUI::onSelect(wxListEvent& event)
{
    select(event.GetIndex());
}

void OSCClientGUI::onDeselect(wxListEvent&)
{
    deselect();
}

void OSCClientGUI::onAdd(wxCommandEvent&)
{
    const long row = list->InsertItem(list->GetItemCount(), tr(kNewName));
    // -1 marks the row as unknown to the client: onApply then adds a target instead of updating
    // one, and onDelete removes the row without calling the client.
    list->SetItemData(row, -1);
    // If this raises the selection event at once, select runs twice for the row. That does no
    // harm, as both runs write the same starting values before the user can type.
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // The toolkit may report the selection later or not at all.
    select(row);
}

void OSCClientGUI::onDelete(wxCommandEvent&)
{
    if (!editsSelectedRow())
        return;
    const int32_t id = targetAt(selected);
    // Copied first, because deselect resets selected to -1 and the row number would be lost before
    // DeleteItem.
    const long row = selected;
    deselect();
    list->DeleteItem(row);
    // The row is already gone, so if the client did report the removal back to this window,
    // targetRemoved would find no row with this id and return.
    if (id != -1)
        client->removeTarget(id, this);
}

void OSCClientGUI::onApply(wxCommandEvent&)
{
    if (!editsSelectedRow())
        return;
    const int32_t id = targetAt(selected);
    const std::string name = nameField->GetValue().utf8_string();
    const std::string host = hostField->GetValue().utf8_string();
    int32_t port = 0;
    if (!parseClientPort(portField->GetValue().utf8_string(), port))
    {
        showError(name + "\n" + translate("Port is not a number"), false, kErrorAutoCloseMs);
        return;
    }
    const bool sending = sendBox->GetValue();
    if (id == -1)
    {
        int32_t added = 0;
        // targetAdded appends a row unconditionally, so this relies on the client not calling it
        // for the window passed as this; otherwise the new target would appear twice. After a
        // refusal the row keeps -1, and the next Apply tries to add it again.
        if (!client->addTarget(name, host, int64_t(port), added, this, sending))
        {
            showError(name + "\n" + translate("Invalid fields, cannot add OSC Server"), false,
                      kErrorAutoCloseMs);
            return;
        }
        // With the real id in the row, the next Apply takes the updateTarget path, and
        // targetChanged and targetRemoved can find the row.
        list->SetItemData(selected, added);
        list->SetItemText(selected, wxString::FromUTF8(name));
        return;
    }
    if (!client->updateTarget(id, name, host, int64_t(port), this, sending))
    {
        showError(name + "\n" + translate("Invalid fields, cannot edit OSC Server"), false,
                  kErrorAutoCloseMs);
        return;
    }
    // The list shows the new name only after the client has accepted it; a refused edit leaves the
    // old text in the row.
    list->SetItemText(selected, wxString::FromUTF8(name));
}

void OSCClientGUI::onEnableClient(wxCommandEvent&)
{
    if (!client)
        return;
    const bool on = enableBox->GetValue();
    Prefs::writeInt(SettingsKeys::OSC_client, on ? 1 : 0);
    // The thread is touched only when its state differs from the box, so a running client is not
    // started twice nor a stopped one stopped again. The setting is written in either case.
    if (client->isRunning() && !on)
        client->stopThread();
    else if (!client->isRunning() && on)
        client->startThread();
}

void OSCClientGUI::onNormalize(wxCommandEvent&)
{
    if (!client)
        return;
    const bool on = normalizeBox->GetValue();
    Prefs::writeInt(SettingsKeys::OSC_normalizeParameterValuesOut, on ? 1 : 0);
    // The setting alone would not reach the client object already in use, so the value is handed
    // to it as well.
    client->setNormalizeParameterValues(on);
}

void OSCClientGUI::onUpdateOnLoad(wxCommandEvent&)
{
    // Nothing is passed to the client, so this needs no client check and works on a detached
    // window too.
    Prefs::writeInt(SettingsKeys::OSC_updateOnLoad, updateOnLoadBox->GetValue() ? 1 : 0);
}

void OSCClientGUI::targetAdded(const std::string& name, int32_t id)
{
    const long row = list->InsertItem(list->GetItemCount(), wxString::FromUTF8(name));
    list->SetItemData(row, id);
}

void OSCClientGUI::targetChanged(const std::string& name, int32_t id)
{
    // Only the list text follows the change; the edit fields stay as they are, even when this row
    // is the selected one.
    const long row = rowOf(id);
    if (row >= 0)
        list->SetItemText(row, wxString::FromUTF8(name));
}

void OSCClientGUI::targetRemoved(int32_t id)
{
    const long row = rowOf(id);
    if (row < 0)
        return;
    // Deleting a row moves those below it up by one. With selected at 3, removing row 1 makes it
    // 2, while removing row 5 leaves it at 3. If the selected row itself goes, the fields are
    // emptied first, so they never describe the row that moves into its place.
    if (row == selected)
        deselect();
    else if (selected > row)
        --selected;
    list->DeleteItem(row);
}

} // namespace zentor
