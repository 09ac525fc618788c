#include "gui/widgets/CheckBox.h"

#include "gui/widgets/ParameterMenu.h"

using zentor::ParameterMenuLayout;

wxIMPLEMENT_DYNAMIC_CLASS(CheckBox, wxCheckBox);

CheckBox::CheckBox()
{
    bindEvents();
}

CheckBox::CheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                   const wxSize& size)
    : wxCheckBox(parent, id, label, position, size, 0, wxDefaultValidator, wxCheckBoxNameStr)
{
    bindEvents();
}

void CheckBox::bindEvents()
{
    Bind(wxEVT_CONTEXT_MENU, &CheckBox::onContextMenu, this);
    Bind(wxEVT_MENU, &CheckBox::onMenuCommand, this, zentor::parameterMenuFirstId,
         zentor::parameterMenuLastId(ParameterMenuLayout::ListAndCheckBox));
}

void CheckBox::onContextMenu(wxContextMenuEvent& event)
{
    zentor::showParameterMenu(*this, listener, ParameterMenuLayout::ListAndCheckBox, event.GetPosition());
}

void CheckBox::onMenuCommand(wxCommandEvent& event)
{
    if (listener)
        zentor::runParameterMenuCommand(ParameterMenuLayout::ListAndCheckBox, event.GetId(), *listener,
                                        GetId());
}
