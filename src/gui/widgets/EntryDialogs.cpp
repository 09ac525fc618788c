/*
 * Selects a dialog's text when the toolkit calls TransferDataToWindow at showing, which also
 * selects text that a constructor put in after the base had made its selection. The number dialogs
 * give the base an empty string and write their number with setValue. Their own event tables are
 * searched before the base's, so their onOK runs in place of TextEntryDialog's and stores a parsed
 * number instead of the text.
 */
#include "gui/widgets/EntryDialogs.h"

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"

#include <wx/textctrl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zentor
{

namespace
{

bool selectAll(wxTextCtrl* text)
{
    text->SetSelection(0, text->GetLastPosition());
    return true;
}

} // namespace

SelectedTextEntryDialog::SelectedTextEntryDialog(wxWindow* parent, const wxString& message,
                                                 const wxString& caption, const wxString& value)
    : TextEntryDialog(parent, message, caption, value)
{
}

bool SelectedTextEntryDialog::TransferDataToWindow()
{
    return selectAll(text);
}

RenameDialog::RenameDialog(wxWindow* parent, const wxString& currentName)
    : TextEntryDialog(parent, wxString::FromUTF8(translate("New name :")),
                      wxString::FromUTF8(translate("Rename")), currentName)
{
}

bool RenameDialog::TransferDataToWindow()
{
    return selectAll(text);
}

wxBEGIN_EVENT_TABLE(SelectedDoubleEntryDialog, SelectedTextEntryDialog)
    EVT_BUTTON(wxID_OK, SelectedDoubleEntryDialog::onOK) wxEND_EVENT_TABLE()

        SelectedDoubleEntryDialog::SelectedDoubleEntryDialog(wxWindow* parent, const wxString& message,
                                                             const wxString& caption, double value)
    : SelectedTextEntryDialog(parent, message, caption, wxEmptyString), value(value)
{
    // Goes through the base's setValue, which needs the text control that the base constructor has
    // made by now.
    setValue(wxString::FromUTF8(doubleToString(value)));
}

void SelectedDoubleEntryDialog::onOK(wxCommandEvent&)
{
    double entered = 0.0;
    // Parsed into a local, so a failed parse leaves the number as it was; the dialog closes with
    // OK either way.
    if (ZStringToDouble(std::string(text->GetValue().utf8_str()), &entered))
        value = entered;
    EndModal(wxID_OK);
}

bool readWholeInteger(const std::string& text, int& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(start, &end, 10);
    // Without digits end stays at start, and any character after the number, even a space, keeps
    // it off the terminator: "12" passes, "" and "12 " fail.
    if (end == start || *end != '\0')
        return false;
    // strtoll itself stops at its own limits, so still longer numbers end here too: "3000000000"
    // becomes 2147483647.
    if (read > INT_MAX)
        value = INT_MAX;
    else if (read < INT_MIN)
        value = INT_MIN;
    else
        value = int(read);
    return true;
}

wxBEGIN_EVENT_TABLE(SelectedIntegerEntryDialog, SelectedTextEntryDialog)
    EVT_BUTTON(wxID_OK, SelectedIntegerEntryDialog::onOK) wxEND_EVENT_TABLE()

        SelectedIntegerEntryDialog::SelectedIntegerEntryDialog(wxWindow* parent, const wxString& message,
                                                               const wxString& caption, int value)
    : SelectedTextEntryDialog(parent, message, caption, wxEmptyString), value(value)
{
    setValue(wxString::Format("%d", value));
}

void SelectedIntegerEntryDialog::onOK(wxCommandEvent&)
{
    int entered = 0;
    if (readWholeInteger(std::string(text->GetValue().utf8_str()), entered))
        value = entered;
    EndModal(wxID_OK);
}

} // namespace zentor
