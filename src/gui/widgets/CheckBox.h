#pragma once
// The check box of the editors: the toolkit's, with the parameter menu
// (list and check-box layout) on a right click. GUI thread only.

#include <wx/checkbox.h>

namespace zentor
{
class ControlListener;
}

class CheckBox : public wxCheckBox
{
public:
    CheckBox();
    CheckBox(wxWindow* parent, wxWindowID id, const wxString& label,
             const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    void setControlListener(zentor::ControlListener* newListener) { listener = newListener; }

private:
    void bindEvents();

    zentor::ControlListener* listener = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CheckBox);
};
