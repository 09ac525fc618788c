#pragma once
// "Parameter links": the links with an end on one parameter, one row each
// ("Osc.Freq->Env.Attack"), and "Remove", which unlinks the selected row's
// link through the parameter pool at once. OK and Cancel only close it.
//
// Each link is kept as the unique ids of its ends' modules and the ends'
// parameter ids, and its ends are looked up again at "Remove": an instance
// event inside the modal loop may delete a module, and a link whose end is
// gone only loses its row; or open another patch, whose modules take the
// same ids: an id held by another module ends the dialog as Cancel,
// changing nothing. GUI thread only.

#include "gui/widgets/ModalDialog.h"
#include "model/parameters/ParameterSource.h"

#include <cstdint>
#include <string>
#include <vector>

class wxListCtrl;
class wxListEvent;

namespace zentor
{

class ParameterLinksManagementDialog : public ModalDialog
{
public:
    enum Id
    {
        LinkList = 6666,
        RemoveButton = 6667,
    };

    ParameterLinksManagementDialog(wxWindow* parent, const ParameterLinkList& links);
    ~ParameterLinksManagementDialog() override;

    wxListCtrl* getLinkList() const { return linkList; }
    // Unlinks the first selected row's link and deletes the row.
    void removeSelected();

private:
    struct End
    {
        std::string uid;
        // The id alone may be the next patch's module.
        uint64_t serial = 0;
        int32_t id = 0;
    };
    struct Link
    {
        End source;
        End target;
    };

    void onItemSelected(wxListEvent& event);
    void onItemDeselected(wxListEvent& event);
    void onRemove(wxCommandEvent& event);

    std::vector<Link> links;
    wxListCtrl* linkList = nullptr;
};

} // namespace zentor
