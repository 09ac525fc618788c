/*
 * Builds the entry dialogs and routes their keys and buttons. Each entry constructor fills a
 * column with prompts and fields, then layOutWithButtons adds the buttons and fixes the size. The
 * texts are kept apart from the controls: setValue writes both, getValue reads only the kept text,
 * and onOK copies from control to text before closing, so typing shows in getValue only after OK.
 * Keys pass through ModalDialog's char hook before the focused control gets them.
 */
#include "gui/widgets/ModalDialog.h"

#include "gui/widgets/ZButton.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace
{

// MultipleTextEntryDialog counts up from here: its third field has id 668.
constexpr int firstFieldId = 666;
// OK, Cancel and centre say nothing about the text field.
constexpr long dialogOnlyStyle = wxOK | wxCANCEL | wxCENTRE;

wxSizer* buttonRow(wxWindow* parent)
{
    return okCancelRow(parent, wxGetTranslation("OK"), wxGetTranslation("Cancel"));
}

// The OK and Cancel row under the column, the dialog sized to it and
// centred.
void layOutWithButtons(wxDialog* dialog, wxSizer* column)
{
    // The buttons must join the column before SetSizeHints and Fit measure it. Centring comes
    // last, as it depends on the final size.
    column->Add(buttonRow(dialog), 0, wxALIGN_CENTRE | wxALL, 10);
    dialog->SetAutoLayout(true);
    dialog->SetSizer(column);
    column->SetSizeHints(dialog);
    column->Fit(dialog);
    dialog->Centre(wxBOTH);
}

} // namespace

// The buttons belong to parent; the returned sizer is the caller's until it is added to another.
// onCharHook and the onOK event tables find the buttons by their standard ids.
wxSizer* okCancelRow(wxWindow* parent, const wxString& ok, const wxString& cancel)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* button = new wxButton(parent, wxID_OK, ok);
    button->SetDefault();
    row->Add(button, 0, wxLEFT | wxRIGHT, 6);
    row->Add(new wxButton(parent, wxID_CANCEL, cancel), 0, wxLEFT | wxRIGHT, 6);
    return row;
}

// Creation by class name needs the default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(ModalDialog, wxDialog);

wxBEGIN_EVENT_TABLE(ModalDialog, wxDialog) EVT_CHAR_HOOK(ModalDialog::onCharHook) wxEND_EVENT_TABLE()

    ModalDialog::ModalDialog() = default;

ModalDialog::ModalDialog(wxWindow* parent, const wxString& title, bool, int x, int y, int width, int height,
                         long style)
    : wxDialog(parent, wxID_ANY, title, wxPoint(x, y), wxSize(width, height), style, "dialog")
{
}

ModalDialog::ModalDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
}

// Looks the buttons up by id, whatever has the focus, so Enter presses OK even while Cancel is
// focused. A key handled here is not skipped and does not reach the focused control.
void ModalDialog::onCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE)
    {
        // With a toolkit Cancel the cast gives null and the key goes on to Skip, which leaves
        // Escape to wxDialog.
        if (auto* cancel = dynamic_cast<zentor::ZButton*>(FindWindow(wxID_CANCEL)))
        {
            wxCommandEvent command(wxEVT_MENU, wxID_CANCEL);
            command.SetEventObject(cancel);
            // A command event climbs from the button to its parents while unhandled, so the
            // dialog's own event table can take it.
            cancel->GetEventHandler()->ProcessEvent(command);
            return;
        }
    }
    else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
    {
        wxWindow* ok = FindWindow(wxID_OK);
        if (auto* button = dynamic_cast<zentor::ZButton*>(ok))
        {
            wxCommandEvent command(wxEVT_MENU, wxID_OK);
            command.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(command);
            return;
        }
        if (auto* button = dynamic_cast<wxButton*>(ok))
        {
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
            return;
        }
    }
    // Reached for other keys and when no fitting button exists; without Skip, typing in the fields
    // would stop working.
    event.Skip();
}

wxBEGIN_EVENT_TABLE(TextEntryDialog, ModalDialog) EVT_BUTTON(wxID_OK, TextEntryDialog::onOK)
    wxEND_EVENT_TABLE()

        TextEntryDialog::TextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                                         const wxString& value, long style, const wxPoint& position)
    : ModalDialog(parent, wxID_ANY, caption, position, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), result(value)
{
    // The toolkit counts these calls, so each needs its wxEndBusyCursor; a return in between would
    // leave the busy cursor on.
    wxBeginBusyCursor();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(CreateTextSizer(message), 0, wxALL, 10);
    // The dialog flags are masked out because the control would read the same bits as text styles;
    // the default style becomes 0.
    text = new wxTextCtrl(this, firstFieldId, value, wxDefaultPosition, wxSize(300, -1),
                          style & ~dialogOnlyStyle);
    column->Add(text, 1, wxEXPAND | wxLEFT | wxRIGHT, 15);
    layOutWithButtons(this, column);
    text->SelectAll();
    text->SetFocus();
    wxEndBusyCursor();
}

void TextEntryDialog::setValue(const wxString& value)
{
    result = value;
    text->SetValue(value);
}

const wxString& TextEntryDialog::getValue() const
{
    return result;
}

void TextEntryDialog::onOK(wxCommandEvent&)
{
    result = text->GetValue();
    // The event table takes OK before wxDialog's own handling, so the dialog has to be closed
    // here.
    EndModal(wxID_OK);
}

wxBEGIN_EVENT_TABLE(MultipleTextEntryDialog, ModalDialog) EVT_BUTTON(wxID_OK, MultipleTextEntryDialog::onOK)
    wxEND_EVENT_TABLE()

        MultipleTextEntryDialog::MultipleTextEntryDialog(wxWindow* parent, const wxString& caption,
                                                         const std::vector<wxString>& labels,
                                                         const std::vector<wxString>& values, long style,
                                                         const wxPoint& position)
    : ModalDialog(parent, wxID_ANY, caption, position, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), results(values)
{
    // Makes results as long as labels, and so as fields, since one index serves them all. Three
    // labels with one value give two empty texts; surplus values are dropped.
    results.resize(labels.size());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(5);
    auto* grid = new wxFlexGridSizer(2, 10, 10);
    for (size_t i = 0; i < labels.size(); ++i)
    {
        grid->Add(CreateTextSizer(labels[i]), 1, wxALL, 5);
        auto* field = new wxTextCtrl(this, firstFieldId + int(i), results[i], wxDefaultPosition,
                                     wxSize(75, -1), style & ~dialogOnlyStyle);
        grid->Add(field, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
        // Plain pointers in label order; the dialog owns the controls.
        fields.push_back(field);
    }
    column->Add(grid, 0);
    layOutWithButtons(this, column);
    if (!fields.empty())
    {
        fields[0]->SelectAll();
        fields[0]->SetFocus();
    }
}

void MultipleTextEntryDialog::setValue(size_t index, const wxString& value)
{
    if (index >= fields.size())
        return;
    results[index] = value;
    fields[index]->SetValue(value);
}

wxString MultipleTextEntryDialog::getValue(size_t index) const
{
    return index < results.size() ? results[index] : wxString();
}

void MultipleTextEntryDialog::setFocusIndex(size_t index)
{
    // An index past the end is ignored and an earlier choice stays. TransferDataToWindow relies on
    // this check when it indexes fields.
    if (index < fields.size())
        focusIndex = int(index);
}

bool MultipleTextEntryDialog::TransferDataToWindow()
{
    // -1 means that no field was chosen, and the constructor's focus on the first one stands.
    if (focusIndex >= 0)
    {
        fields[size_t(focusIndex)]->SelectAll();
        fields[size_t(focusIndex)]->SetFocus();
    }
    return true;
}

void MultipleTextEntryDialog::onOK(wxCommandEvent&)
{
    for (size_t i = 0; i < fields.size(); ++i)
        results[i] = fields[i]->GetValue();
    EndModal(wxID_OK);
}
