/*
 * Shows two drop-downs filled from one list of labels and hands back the two chosen positions. The
 * constructor builds the layout and preselects the widest range. The positions are copied out of
 * the controls only on OK, so the caller should read them after the dialog has ended with wxID_OK;
 * after Cancel both are still 0.
 */
#include "gui/dialogs/SelectRangeDialog.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace zentor
{

namespace
{
wxString translated(const char* text)
{
    return wxString::FromUTF8(translate(text));
}
} // namespace

SelectRangeDialog::SelectRangeDialog(wxWindow* parent, const std::vector<std::string>& labels)
    : ModalDialog(parent, wxID_ANY, translated("Select Range"), wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* panel = makeSkinnedPanel(this);
    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->AddGrowableRow(0);
    outer->AddGrowableCol(0);

    // Both lists share the same items, so a position means the same label in either. With 4 labels
    // From starts at 0 and To at 3; with no labels nothing is preselected, since there is no first
    // or last item.
    wxArrayString items;
    for (const std::string& label : labels)
        items.Add(wxString::FromUTF8(label));
    auto* lists = new wxFlexGridSizer(4, 5, 5);
    fromList = new Choice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
    toList = new Choice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
    if (!items.empty())
    {
        fromList->SetSelection(0);
        toList->SetSelection(int(items.size()) - 1);
    }
    lists->Add(new StaticText(panel, wxID_ANY, translated("From ")), 1, 0, 5);
    lists->Add(fromList, 0, 0, 0);
    lists->Add(new StaticText(panel, wxID_ANY, translated("To ")), 1, 0, 5);
    lists->Add(toList, 0, 0, 0);
    outer->Add(lists, 1, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new ZButton(panel, wxID_OK, translated("OK"), false), 1, wxEXPAND | wxALL, 5);
    buttons->Add(new ZButton(panel, wxID_CANCEL, translated("Cancel"), false), 1, wxEXPAND | wxALL, 5);
    outer->Add(buttons, 1, wxALIGN_CENTER | wxALL, 5);

    panel->SetSizer(outer);
    outer->Fit(panel);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    SetSizer(whole);
    // Sizes the dialog to its contents and makes that its minimum. It comes before the centring,
    // which needs the final size.
    whole->SetSizeHints(this);
    centreWindow(this);

    Bind(wxEVT_MENU, &SelectRangeDialog::onOK, this, wxID_OK);
    Bind(wxEVT_MENU, &SelectRangeDialog::onCancel, this, wxID_CANCEL);
}

void SelectRangeDialog::onOK(wxCommandEvent&)
{
    // The choices are kept as made, without putting them in order: From at 5 and To at 2 are
    // returned as 5 and 2. They must be stored before EndModal, after which the caller goes on.
    from = fromList->GetSelection();
    to = toList->GetSelection();
    EndModal(wxID_OK);
}

void SelectRangeDialog::onCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

} // namespace zentor
