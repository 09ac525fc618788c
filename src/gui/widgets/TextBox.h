#pragma once
// The text field of the editors: the toolkit's, and on every loss of the
// keyboard focus it sends wxEVT_TEXTBOX_FOCUS_LOST (a command event with
// its id and its whole text) through its own handler, so that a panel
// commits a typed value when the user leaves the field as well as on
// Enter. GUI thread only.

#include <wx/textctrl.h>

wxDECLARE_EVENT(wxEVT_TEXTBOX_FOCUS_LOST, wxCommandEvent);

class TextBox : public wxTextCtrl
{
public:
    TextBox();
    TextBox(wxWindow* parent, wxWindowID id, const wxString& text = wxEmptyString,
            const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

private:
    void onKillFocus(wxFocusEvent& event);

    wxDECLARE_DYNAMIC_CLASS(TextBox);
};
