/*
 * Ties the parameter menu to the toolkit's check box in both constructors, so that a box made by
 * the default one has it before its Create.
 */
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
    zentor::bindParameterMenu(*this, listener, ParameterMenuLayout::ListAndCheckBox);
}
