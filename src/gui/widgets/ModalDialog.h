#pragma once
// The base of the program's dialogs, and the one-text and several-text
// entry dialogs on it. ModalDialog makes the keys work with the program's
// owner-drawn buttons too: Escape presses a ZButton "Cancel" (5101), Enter
// and keypad Enter press the "OK" (5100), a ZButton through its menu
// command and a toolkit button through its click; any other case is the
// toolkit's own. GUI thread only.

#include <wx/dialog.h>

#include <vector>

class wxSizer;
class wxTextCtrl;

class ModalDialog : public wxDialog
{
public:
    ModalDialog();
    // The older position-and-size form; the modal flag is no longer the
    // window's business (ShowModal makes it modal).
    ModalDialog(wxWindow* parent, const wxString& title, bool modal, int x, int y, int width, int height,
                long style = wxDEFAULT_DIALOG_STYLE);
    ModalDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE);

private:
    void onCharHook(wxKeyEvent& event);

    wxDECLARE_DYNAMIC_CLASS(ModalDialog);
    wxDECLARE_EVENT_TABLE();
};

// The toolkit's OK (the default button) and Cancel side by side, with the
// labels.
wxSizer* okCancelRow(wxWindow* parent, const wxString& ok, const wxString& cancel);

// A prompt, one text field (id 666) and the "OK" and "Cancel" buttons.
// The result is the field's text at OK; Cancel leaves it as it was.
class TextEntryDialog : public ModalDialog
{
public:
    TextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                    const wxString& value = wxEmptyString, long style = wxOK | wxCANCEL,
                    const wxPoint& position = wxDefaultPosition);

    // Into the result and the field.
    void setValue(const wxString& value);
    const wxString& getValue() const;

protected:
    void onOK(wxCommandEvent& event);

    wxTextCtrl* text = nullptr;
    wxString result;

private:
    wxDECLARE_EVENT_TABLE();
};

// One labelled field (ids 666 + index) a text. Results start as the
// initial values; OK takes every field's text.
class MultipleTextEntryDialog : public ModalDialog
{
public:
    MultipleTextEntryDialog(wxWindow* parent, const wxString& caption, const std::vector<wxString>& labels,
                            const std::vector<wxString>& values, long style = wxOK | wxCANCEL,
                            const wxPoint& position = wxDefaultPosition);

    // Past the last field: nothing, and an empty text.
    void setValue(size_t index, const wxString& value);
    wxString getValue(size_t index) const;
    // The field selected and focused when the dialog starts.
    void setFocusIndex(size_t index);

    bool TransferDataToWindow() override;

private:
    void onOK(wxCommandEvent& event);

    std::vector<wxTextCtrl*> fields;
    std::vector<wxString> results;
    int focusIndex = -1;

    wxDECLARE_EVENT_TABLE();
};
