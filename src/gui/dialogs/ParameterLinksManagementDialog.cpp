/*
 * Shows parameter links as rows of text and lets the user remove them one at a time. The
 * constructor turns both ends of every link into ids, and the row's item data leads back to that
 * record. removeSelected() resolves the ids to live parameters again and asks the pool to unlink
 * them. That happens at once instead of waiting for OK, so a later Cancel does not bring a removed
 * link back.
 */
#include "gui/dialogs/ParameterLinksManagementDialog.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelSerial.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace zentor
{

namespace
{

wxString linksTr(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

// Gives "module.parameter" for one end. A parameter without a source yields ".parameter", and a
// null one an empty text, so a link lacking its listener reads "module.parameter->".
std::string endText(const Parameter* parameter)
{
    if (!parameter)
        return std::string();
    const ParameterSource* owner = parameter->getSource();
    return (owner ? owner->getName() : std::string()) + "." + parameter->getName();
}

// An empty uid marks an end that had no parameter or no source when the dialog was built; it
// resolves to null without a lookup.
Parameter* findEnd(const std::string& uid, uint64_t serial, int32_t id)
{
    Trunel* module = uid.empty() ? nullptr : findTrunelBySerial(uid, serial);
    return module ? module->getParameter(id) : nullptr;
}

} // namespace

ParameterLinksManagementDialog::ParameterLinksManagementDialog(wxWindow* parent,
                                                               const ParameterLinkList& given)
    : ModalDialog(parent, linksTr("Parameter links"), true, -1, -1, 500, 500,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    outer->AddGrowableRow(1);
    outer->AddGrowableCol(0);
    outer->Add(CreateTextSizer("Parameter Links"), 0, wxALL, 10);

    linkList =
        new wxListCtrl(this, LinkList, wxDefaultPosition, wxSize(400, 100), wxLC_REPORT | wxLC_SINGLE_SEL);
    linkList->InsertColumn(0, linksTr("Links"), wxLIST_FORMAT_LEFT, 400);
    for (const ParameterLinkPair& pair : given)
    {
        auto endOf = [](const Parameter* parameter)
        {
            End end;
            if (parameter)
            {
                end.id = parameter->getId();
                if (const ParameterSource* owner = parameter->getSource())
                    end.uid = owner->getUID();
                // Only a module has a serial to record; an end owned by another kind of source
                // keeps the default one.
                if (const auto* module = dynamic_cast<const Trunel*>(parameter->getSource()))
                    end.serial = serialOf(*module);
            }
            return end;
        };
        // The index serves as row number and as position in links while the list is filled. Later
        // only the stored item data is reliable: after row 0 of three is deleted, rows 0 and 1
        // still carry 1 and 2.
        const long index = long(links.size());
        links.push_back({endOf(pair.producer), endOf(pair.listener)});
        const std::string text = endText(pair.producer) + "->" + endText(pair.listener);
        linkList->InsertItem(index, wxString::FromUTF8(text));
        linkList->SetItemPtrData(index, wxUIntPtr(index));
    }
    outer->Add(linkList, 1, wxEXPAND | wxLEFT | wxRIGHT, 15);

    auto* remove = new wxButton(this, RemoveButton, linksTr("Remove"));
    remove->Enable(false);
    outer->Add(remove, 0, wxALIGN_CENTER | wxALL, 5);
    outer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, linksTr("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxLEFT | wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, linksTr("Cancel")), 0, wxLEFT | wxRIGHT, 6);
    outer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);

    SetSizer(outer);
    outer->SetSizeHints(this);
    Fit();
    centreWindow(this);
    linkList->SetFocus();

    // Bound after the list is filled and focused, so nothing raised during construction reaches
    // these handlers.
    linkList->Bind(wxEVT_LIST_ITEM_SELECTED, &ParameterLinksManagementDialog::onItemSelected, this);
    linkList->Bind(wxEVT_LIST_ITEM_DESELECTED, &ParameterLinksManagementDialog::onItemDeselected, this);
    Bind(wxEVT_BUTTON, &ParameterLinksManagementDialog::onRemove, this, RemoveButton);
}

ParameterLinksManagementDialog::~ParameterLinksManagementDialog() = default;

void ParameterLinksManagementDialog::onItemSelected(wxListEvent&)
{
    // The button is looked up by id because the constructor keeps no member pointer to it.
    if (wxWindow* remove = FindWindow(RemoveButton))
        remove->Enable(true);
}

// The list allows a single selection, so a deselected row means that nothing is selected, until a
// following select event enables the button again.
void ParameterLinksManagementDialog::onItemDeselected(wxListEvent&)
{
    if (wxWindow* remove = FindWindow(RemoveButton))
        remove->Enable(false);
}

void ParameterLinksManagementDialog::onRemove(wxCommandEvent&)
{
    removeSelected();
}

void ParameterLinksManagementDialog::removeSelected()
{
    const long row = linkList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row == -1)
        return;
    // Entries in links are not erased when their rows go, which keeps the indices stored in the
    // remaining rows valid.
    const size_t index = size_t(linkList->GetItemData(row));
    if (index < links.size())
    {
        const Link& link = links[index];
        // Another module under an end's id: the dialog's patch went away and
        // another took its ids. The dialog goes, touching nothing of it.
        const auto taken = [](const End& end)
        {
            const Trunel* now = end.uid.empty() ? nullptr : Trunel::findTrunelById(end.uid);
            return now && serialOf(*now) != end.serial;
        };
        if (taken(link.source) || taken(link.target))
        {
            // Without a modal loop there is nothing to end, so the call just returns and leaves
            // the row in place.
            if (IsModal())
                EndModal(wxID_CANCEL);
            return;
        }
        Parameter* source = findEnd(link.source.uid, link.source.serial, link.source.id);
        Parameter* target = findEnd(link.target.uid, link.target.serial, link.target.id);
        // Both ends must still exist for the pool to be asked. If either has gone, no unlink is
        // attempted and just the stale row is removed below.
        if (source && target)
            ParameterPool::instance().unlinkParameters(source, target, nullptr);
    }
    linkList->DeleteItem(row);
}

} // namespace zentor
