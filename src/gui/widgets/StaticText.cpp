/*
 * Implements the plain label and the one renamed by double-click. Both constructors of the latter
 * bind the same handler, which runs a modal dialog, updates the label and only then notifies the
 * listener, so a listener that reads the label back sees the new text. Cancelling leaves both
 * untouched.
 */
#include "gui/widgets/StaticText.h"

#include "gui/widgets/EntryDialogs.h"

wxIMPLEMENT_DYNAMIC_CLASS(StaticText, wxGenericStaticText);
wxIMPLEMENT_DYNAMIC_CLASS(ChangeableStaticText, StaticText);

StaticText::StaticText() = default;

StaticText::StaticText(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position,
                       const wxSize& size)
    : wxGenericStaticText(parent, id, text, position, size, 0, wxStaticTextNameStr)
{
}

ChangeableStaticText::ChangeableStaticText()
{
    Bind(wxEVT_LEFT_DCLICK, &ChangeableStaticText::onDoubleClick, this);
}

ChangeableStaticText::ChangeableStaticText(wxWindow* parent, wxWindowID id, const wxString& text,
                                           ChangeableStaticTextListener* listener, const wxPoint& position,
                                           const wxSize& size)
    : StaticText(parent, id, text, position, size), listener(listener)
{
    Bind(wxEVT_LEFT_DCLICK, &ChangeableStaticText::onDoubleClick, this);
}

void ChangeableStaticText::onDoubleClick(wxMouseEvent&)
{
    zentor::RenameDialog dialog(this, GetLabelText());
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString entered = dialog.getValue();
    // SetLabelText escapes ampersands and GetLabelText undoes it, so a name such as "A&B" survives
    // repeated renames instead of turning into a mnemonic.
    SetLabelText(entered);
    if (listener)
        listener->textChanged(GetId(), entered.utf8_string());
}
