/*
 * Adds the parameter menu to the native slider. Both constructors bind it, and the listener member
 * is passed by reference, so one set after construction is the one the menu uses.
 */
#include "gui/widgets/Slider.h"

#include "gui/widgets/ParameterMenu.h"

using zentor::ParameterMenuLayout;

wxIMPLEMENT_DYNAMIC_CLASS(Slider, wxSlider);

Slider::Slider()
{
    bindEvents();
}

Slider::Slider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum, const wxPoint& position,
               const wxSize& size, long style)
    : wxSlider(parent, id, value, minimum, maximum, position, size, style, wxDefaultValidator,
               wxSliderNameStr)
{
    bindEvents();
}

void Slider::bindEvents()
{
    zentor::bindParameterMenu(*this, listener, ParameterMenuLayout::KnobAndSlider);
}
