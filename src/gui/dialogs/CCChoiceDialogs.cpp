/*
 * Asks the user for a source, an encoding or both in three modal dialogs built from the same
 * helpers for the list, the type drop-down and the closing layout. Each OK handler copies the
 * controls' state into members before it calls EndModal, and the getters read only those members.
 * The encoding is looked up in the settings by source name when a dialog shows it and written back
 * under that name on OK, so a cancelled dialog leaves the settings as they were.
 */
#include "gui/dialogs/CCChoiceDialogs.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "model/midi/MIDIParamsSource.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace zentor
{

namespace
{

wxString tr(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

wxSizer* buttonRow(wxWindow* parent)
{
    return okCancelRow(parent, tr("OK"), tr("Cancel"));
}

// Has to be the last layout step: the size hints and the fit are measured from what outer holds by
// then, and centring needs the final size.
void finish(wxDialog& dialog, wxSizer* outer, wxSizer* buttons)
{
    outer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);
    dialog.SetSizer(outer, true);
    outer->SetSizeHints(&dialog);
    dialog.Fit();
    centreWindow(&dialog);
}

wxListBox* sourceList(wxWindow* parent, const wxArrayString& names, const wxSize& size)
{
    auto* list = new wxListBox(parent, CCChoiceId::list, wxDefaultPosition, size, names, wxLB_SINGLE);
    // With the first source selected in advance, OK without a touch returns index 0. An empty list
    // has no item to select, so its dialogs can be confirmed with no source.
    if (!names.IsEmpty())
        list->SetSelection(0);
    return list;
}

Choice* typeChoiceIn(wxWindow* parent, wxFlexGridSizer* pair)
{
    pair->Add(new StaticText(parent, wxID_ANY, tr("CC Type")), 0, wxALL, 5);
    // The items stand in index order, so the selection is itself the number that is stored.
    auto* choice = new Choice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, ccTypeItems());
    pair->Add(choice, 0, wxALL, 5);
    return choice;
}

std::string selectedName(const wxListBox* list)
{
    // GetString needs a valid index, so a list without a selection gives an empty name.
    const int index = list->GetSelection();
    return index == wxNOT_FOUND ? std::string() : list->GetString(unsigned(index)).utf8_string();
}

} // namespace

wxArrayString ccTypeItems()
{
    wxArrayString items;
    for (const char* name : MIDICCSource::ccTypeNames)
        items.Add(tr(name));
    return items;
}

int readRememberedCCType(const std::string& sourceName)
{
    int32_t type = SettingsDefaults::midiSourceDefaultCCType;
    Prefs::readInt(SettingsKeys::midiSourceDefaultCCTypeKey(sourceName), &type);
    // The result goes straight into SetSelection, so it must be an existing item: 4 passes, while
    // 5 or -1 becomes 0.
    return type >= 0 && type < kCCTypeCount ? int(type) : 0;
}

void writeRememberedCCType(const std::string& sourceName, int type)
{
    // An invalid type is dropped without a message, and whatever was kept for the source stays.
    if (type >= 0 && type < kCCTypeCount)
        Prefs::writeInt(SettingsKeys::midiSourceDefaultCCTypeKey(sourceName), type);
}

// ---- SingleCCChoiceDialog ----

wxBEGIN_EVENT_TABLE(SingleCCChoiceDialog, ModalDialog) EVT_BUTTON(wxID_OK, SingleCCChoiceDialog::onOK)
    EVT_LISTBOX_DCLICK(CCChoiceId::list, SingleCCChoiceDialog::onOK) wxEND_EVENT_TABLE()

        SingleCCChoiceDialog::SingleCCChoiceDialog(wxWindow* parent, const wxArrayString& names)
    : ModalDialog(parent, tr("Select MIDI device"), true, -1, -1, 500, 500, wxDEFAULT_DIALOG_STYLE)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(CreateTextSizer(tr("Learn parameters from which MIDI device?")), 0, wxALL, 10);
    list = sourceList(this, names, wxSize(200, 300));
    outer->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 15);
    outer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    finish(*this, outer, buttonRow(this));
    list->SetFocus();
}

// Serves both the OK button and a double-click in the list. The result is wxID_OK even without a
// selection, so a caller has to check for -1 as well.
void SingleCCChoiceDialog::onOK(wxCommandEvent&)
{
    selection = list->GetSelection();
    if (selection == wxNOT_FOUND)
        selection = -1;
    EndModal(wxID_OK);
}

// ---- SingleCCSourceChoiceDialog ----

wxBEGIN_EVENT_TABLE(SingleCCSourceChoiceDialog, ModalDialog)
    EVT_BUTTON(wxID_OK, SingleCCSourceChoiceDialog::onOK)
        EVT_LISTBOX_DCLICK(CCChoiceId::list, SingleCCSourceChoiceDialog::onOK)
            EVT_LISTBOX(CCChoiceId::list, SingleCCSourceChoiceDialog::onListSelect) wxEND_EVENT_TABLE()

                SingleCCSourceChoiceDialog::SingleCCSourceChoiceDialog(wxWindow* parent,
                                                                       const wxArrayString& names)
    : ModalDialog(parent, tr("Select MIDI device"), true, -1, -1, 500, 500,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    outer->AddGrowableCol(0);
    // Row 1 is the list, below the question in row 0, and takes the extra height when the dialog
    // is resized. A row inserted above it would need this index changed.
    outer->AddGrowableRow(1);
    outer->Add(new StaticText(this, wxID_ANY, tr("Learn parameters from which MIDI device?")), 0, wxALL, 10);
    list = sourceList(this, names, wxSize(200, 100));
    outer->Add(list, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);
    outer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    auto* pair = new wxFlexGridSizer(2, 5, 5);
    typeChoice = typeChoiceIn(this, pair);
    // Needs both the list and the drop-down to exist. Selecting the first item in code sends no
    // list event, so the matching type has to be shown here.
    showRememberedType();
    outer->Add(pair, 0, wxALIGN_CENTER | wxALL, 5);
    outer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    finish(*this, outer, buttonRow(this));
    list->SetFocus();
}

void SingleCCSourceChoiceDialog::showRememberedType()
{
    typeChoice->SetSelection(readRememberedCCType(selectedName(list)));
}

// Picking another source replaces the shown type with the one kept for that source; a type chosen
// before but not confirmed is lost.
void SingleCCSourceChoiceDialog::onListSelect(wxCommandEvent&)
{
    showRememberedType();
}

void SingleCCSourceChoiceDialog::onOK(wxCommandEvent&)
{
    selection = list->GetSelection();
    if (selection == wxNOT_FOUND)
        selection = -1;
    ccType = typeChoice->GetSelection();
    if (ccType < 0 || ccType >= kCCTypeCount)
        ccType = 0;
    // The settings key is made from the source's name, so without a selected source the type is
    // returned to the caller but not kept.
    if (selection >= 0)
        writeRememberedCCType(selectedName(list), ccType);
    EndModal(wxID_OK);
}

// ---- CCTypeChoiceDialog ----

wxBEGIN_EVENT_TABLE(CCTypeChoiceDialog, ModalDialog) EVT_BUTTON(wxID_OK, CCTypeChoiceDialog::onOK)
    wxEND_EVENT_TABLE()

        CCTypeChoiceDialog::CCTypeChoiceDialog(wxWindow* parent, const std::string& sourceName)
    : ModalDialog(parent, tr("Select CCType"), true, -1, -1, 500, 500, wxDEFAULT_DIALOG_STYLE),
      sourceName(sourceName)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* pair = new wxFlexGridSizer(2, 5, 5);
    typeChoice = typeChoiceIn(this, pair);
    typeChoice->SetSelection(readRememberedCCType(sourceName));
    outer->Add(pair, 0, wxALL, 5);
    outer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    finish(*this, outer, buttonRow(this));
}

void CCTypeChoiceDialog::onOK(wxCommandEvent&)
{
    ccType = typeChoice->GetSelection();
    // Corrected before the write, because writeRememberedCCType ignores numbers out of range: a
    // drop-down without a selection gives -1 and is kept as 0.
    if (ccType < 0 || ccType >= kCCTypeCount)
        ccType = 0;
    writeRememberedCCType(sourceName, ccType);
    EndModal(wxID_OK);
}

} // namespace zentor
