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
    Bind(wxEVT_CONTEXT_MENU, &Slider::onContextMenu, this);
    Bind(wxEVT_MENU, &Slider::onMenuCommand, this, zentor::parameterMenuFirstId,
         zentor::parameterMenuLastId(ParameterMenuLayout::KnobAndSlider));
}

void Slider::onContextMenu(wxContextMenuEvent& event)
{
    zentor::showParameterMenu(*this, listener, ParameterMenuLayout::KnobAndSlider, event.GetPosition());
}

void Slider::onMenuCommand(wxCommandEvent& event)
{
    if (listener)
        zentor::runParameterMenuCommand(ParameterMenuLayout::KnobAndSlider, event.GetId(), *listener,
                                        GetId());
}
