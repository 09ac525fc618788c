/*
 * Turns the native focus-loss event into a command event that carries the field's text. It is
 * processed synchronously, so handlers finish before onKillFocus returns.
 */
#include "gui/widgets/TextBox.h"

wxDEFINE_EVENT(wxEVT_TEXTBOX_FOCUS_LOST, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(TextBox, wxTextCtrl);

TextBox::TextBox()
{
    Bind(wxEVT_KILL_FOCUS, &TextBox::onKillFocus, this);
}

TextBox::TextBox(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position,
                 const wxSize& size, long style)
    : wxTextCtrl(parent, id, text, position, size, style, wxDefaultValidator, wxTextCtrlNameStr)
{
    Bind(wxEVT_KILL_FOCUS, &TextBox::onKillFocus, this);
}

void TextBox::onKillFocus(wxFocusEvent& event)
{
    wxCommandEvent lost(wxEVT_TEXTBOX_FOCUS_LOST, GetId());
    lost.SetEventObject(this);
    lost.SetString(GetValue());
    GetEventHandler()->ProcessEvent(lost);
    // Lets the native control process the focus loss too, which it needs for its own caret and
    // focus state.
    event.Skip();
}
