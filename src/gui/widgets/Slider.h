#pragma once
// The slider of the editors: the toolkit's (its wheel, keys and scrolling
// are the native control's), with the parameter menu (knob and slider
// layout, "Set value" first) on a right click. GUI thread only.

#include <wx/slider.h>

namespace zentor
{
class ControlListener;
}

class Slider : public wxSlider
{
public:
    Slider();
    Slider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum,
           const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
           long style = wxSL_HORIZONTAL);

    void setControlListener(zentor::ControlListener* newListener) { listener = newListener; }

private:
    void bindEvents();

    zentor::ControlListener* listener = nullptr;

    wxDECLARE_DYNAMIC_CLASS(Slider);
};
