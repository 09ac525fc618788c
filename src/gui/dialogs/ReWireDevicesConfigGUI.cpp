/*
 * Builds a tool frame with a device list on the left and the selected device's settings on the
 * right, and moves those settings between the preference store and the fields. The constructor
 * fills the list once and maps each row to a device number; list events then lead to select or
 * deselect, and the button's command to apply. Both select and apply look the row up in that map,
 * so a position without a device changes nothing. The store is read on selection and written on
 * apply, so edits that were not applied are lost at the next selection.
 */
#include "gui/dialogs/ReWireDevicesConfigGUI.h"

#include "factory_binder/ReWireDirectory.h"
#include "foundation/Translation.h"
#include "gui/dialogs/ReWireDeviceSettings.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace zentor
{

namespace
{

wxString rewireTr(const char* english)
{
    return wxString::FromUTF8(translate(english));
}

} // namespace

// The resize border is masked out of the caller's style, so the frame keeps the size worked out
// below whatever style is passed.
ReWireDevicesConfigGUI::ReWireDevicesConfigGUI(wxWindow* parent, const wxPoint& position, const wxSize& size,
                                               long style, ReWireDirectory& directory, PreferenceStore& store)
    : wxFrame(parent, wxID_ANY, rewireTr("ReWire Devices"), position, size, style & ~wxRESIZE_BORDER,
              "ReWireDevicesConfigGUI"),
      directory(directory), store(store)
{
    auto* panel = makeSkinnedPanel(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    auto* devicesBox = new wxStaticBoxSizer(wxVERTICAL, panel, rewireTr("Devices"));
    list = new wxListCtrl(devicesBox->GetStaticBox(), listId, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER);
    list->InsertColumn(0, rewireTr("Name"), wxLIST_FORMAT_LEFT, 200);
    devicesBox->Add(list, 1, wxEXPAND);
    row->Add(devicesBox, 1, wxEXPAND | wxALL, 5);
    row->AddSpacer(10);

    auto* properties = new wxStaticBoxSizer(wxVERTICAL, panel, rewireTr("Properties"));
    wxWindow* box = properties->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(new StaticText(box, wxID_ANY, rewireTr("Audio Outputs")), 0, wxALIGN_CENTER_VERTICAL);
    audio = new TextBox(box, wxID_ANY, "0");
    grid->Add(audio, 0, wxEXPAND);
    grid->Add(new StaticText(box, wxID_ANY, rewireTr("MIDI Inputs")), 0, wxALIGN_CENTER_VERTICAL);
    midi = new TextBox(box, wxID_ANY, "0");
    grid->Add(midi, 0, wxEXPAND);
    grid->Add(new StaticText(box, wxID_ANY, rewireTr("Auto Launch/Close Program")), 0,
              wxALIGN_CENTER_VERTICAL);
    autoLaunch = new CheckBox(box, wxID_ANY, wxEmptyString);
    autoLaunch->SetValue(true);
    grid->Add(autoLaunch, 0);
    properties->Add(grid, 0, wxEXPAND | wxALL, 5);
    applyButton = new ZButton(box, applyId, rewireTr("Apply"), false);
    properties->Add(applyButton, 0, wxALIGN_RIGHT | wxALL, 5);
    row->Add(properties, 1, wxEXPAND | wxALL, 5);
    panel->SetSizer(row);
    // The frame cannot be resized: it is at least as large as what it holds,
    // else the fields and "Apply" lie outside it.
    const wxSize needed = panel->GetBestSize();
    // The wanted size is raised per dimension and never lowered: a client area of 400 x 200 with
    // 350 x 260 needed becomes 400 x 260. This must follow SetSizer, since the panel's best size
    // comes from its sizer.
    SetMinClientSize(needed);
    wxSize client = GetClientSize();
    client.IncTo(needed);
    SetClientSize(client);

    long item = 0;
    // Rows are numbered from 0 while device numbers may have gaps, because only the offered
    // devices are listed. If devices 1 and 3 are offered, row 0 maps to 1 and row 1 to 3, so a row
    // must go through deviceAt before it is used with the directory.
    for (uint32_t device : offeredReWireDevices(directory))
    {
        list->InsertItem(item, wxString::FromUTF8(directory.getDeviceName(device)));
        devices[item] = device;
        ++item;
    }
    audio->Enable(false);
    midi->Enable(false);
    autoLaunch->Enable(false);

    // Bound after the rows are inserted, so filling the list cannot reach the handlers. The
    // button's command is received as a menu event carrying applyId, not as a button event.
    Bind(wxEVT_LIST_ITEM_SELECTED, &ReWireDevicesConfigGUI::onSelected, this, listId);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &ReWireDevicesConfigGUI::onDeselected, this, listId);
    Bind(wxEVT_MENU, &ReWireDevicesConfigGUI::onApply, this, applyId);
    Bind(wxEVT_CLOSE_WINDOW, &ReWireDevicesConfigGUI::onClose, this);
}

int ReWireDevicesConfigGUI::deviceAt(long position) const
{
    auto found = devices.find(position);
    return found == devices.end() ? -1 : static_cast<int>(found->second);
}

void ReWireDevicesConfigGUI::enableFields(bool enable)
{
    audio->Enable(enable);
    midi->Enable(enable);
    autoLaunch->Enable(enable);
    applyButton->Enable(enable);
}

// The position is checked before anything changes, so an unknown row leaves the fields, their
// enabled state and the earlier selection as they were. The settings are looked up by the device's
// name, not its number.
void ReWireDevicesConfigGUI::select(long position)
{
    const int device = deviceAt(position);
    if (device < 0)
        return;
    enableFields(true);
    selected = position;
    const uint32_t index = static_cast<uint32_t>(device);
    const ReWireDeviceValues values =
        readReWireDeviceValues(store, directory.getDeviceName(index), directory.getDeviceChannelCount(index));
    audio->ChangeValue(wxString::Format("%d", values.audioChannels));
    midi->ChangeValue(wxString::Format("%d", values.midiChannels));
    // Only a stored value of exactly 1 ticks the box.
    autoLaunch->SetValue(values.autoLaunch == 1);
}

// Resetting the selected row to -1 makes a later apply do nothing, as no row has that position.
// The check box keeps its last state but is disabled, and select sets it again.
void ReWireDevicesConfigGUI::deselect()
{
    enableFields(false);
    audio->ChangeValue("0");
    midi->ChangeValue("0");
    selected = -1;
}

void ReWireDevicesConfigGUI::apply()
{
    const int device = deviceAt(selected);
    if (device < 0)
        return;
    const uint32_t index = static_cast<uint32_t>(device);
    // The boxes are passed as typed text and then refilled from the returned numbers, so that
    // after applying they show the values the call settled on rather than what was typed.
    const ReWireDeviceValues values = applyReWireDeviceValues(
        store, directory.getDeviceName(index), directory.getDeviceChannelCount(index),
        audio->GetValue().utf8_string(), midi->GetValue().utf8_string(), autoLaunch->GetValue());
    audio->ChangeValue(wxString::Format("%d", values.audioChannels));
    midi->ChangeValue(wxString::Format("%d", values.midiChannels));
}

void ReWireDevicesConfigGUI::onSelected(wxListEvent& event)
{
    select(event.GetIndex());
}

void ReWireDevicesConfigGUI::onDeselected(wxListEvent&)
{
    deselect();
}

void ReWireDevicesConfigGUI::onApply(wxCommandEvent&)
{
    apply();
}

void ReWireDevicesConfigGUI::onClose(wxCloseEvent& event)
{
    hideOnClose(this, event);
}

} // namespace zentor
