/*
 * Edits the range of one parameter in two single-line boxes and the text of another in a
 * multi-line box. A bound is taken on Enter or when its box loses the focus, the list on each text
 * event. In the other direction refreshParameters fills the boxes with ChangeValue, which raises
 * no text event, so a refresh does not come back as an edit. The last bounds shown are remembered
 * to tell a real change from a repeated refresh.
 */
#include "gui/cells/NoteOnValueListPanel.h"

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/cells/CellPanelIds.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/OwnPanelText.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/sizer.h>

namespace zentor
{

namespace
{
constexpr int32_t kModulation = 0;
constexpr int32_t kValues = 1;

wxString numberText(double value)
{
    return wxString::FromUTF8(doubleToString(value));
}
} // namespace

MIDINoteOnToValueListGUI::MIDINoteOnToValueListGUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), listStyle(*wxBLACK, wxNullColour,
                                wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL))
{
    CellPanelIds ids(window);
    const int minimumId = ids.next();
    const int maximumId = ids.next();
    const int listId = ids.next();
    applySkinBackground(this);

    const Parameter* modulation = module.getParameter(kModulation);
    const Parameter* list = module.getParameter(kValues);
    shownMinimum = modulation ? modulation->getUserMin() : 0.0;
    shownMaximum = modulation ? modulation->getUserMax() : 0.0;

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(2);
    minimum = new TextBox(this, minimumId, numberText(shownMinimum), wxDefaultPosition, wxDefaultSize,
                          wxTE_PROCESS_ENTER);
    maximum = new TextBox(this, maximumId, numberText(shownMaximum), wxDefaultPosition, wxDefaultSize,
                          wxTE_PROCESS_ENTER);
    values = new TextBox(this, listId, wxEmptyString, wxDefaultPosition, wxSize(300, 190),
                         wxTE_MULTILINE | wxTE_RICH | wxTE_AUTO_URL);
    grid->Add(new StaticText(this, wxID_ANY, wxString::FromUTF8(translate("Min"))), 1,
              wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxLEFT | wxTOP, 5);
    grid->Add(minimum, 1, wxEXPAND | wxTOP | wxRIGHT, 5);
    grid->Add(new StaticText(this, wxID_ANY, wxString::FromUTF8(translate("Max"))), 1,
              wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxLEFT | wxTOP | wxBOTTOM, 5);
    grid->Add(maximum, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 5);
    grid->Add(new StaticText(this, wxID_ANY, list ? wxString::FromUTF8(list->getName()) : wxString()), 1,
              wxALIGN_RIGHT | wxALL, 5);
    grid->Add(values, 1, wxEXPAND | wxALL, 5);
    // Covers text typed later; showList styles the text it puts in itself.
    values->SetDefaultStyle(listStyle);
    if (list && !list->getTextValue().empty())
        showList();
    SetSizer(grid);
    grid->SetSizeHints(this);

    for (TextBox* bound : {minimum, maximum})
    {
        bound->Bind(wxEVT_TEXT_ENTER, &MIDINoteOnToValueListGUI::onBound, this);
        bound->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &MIDINoteOnToValueListGUI::onBound, this);
    }
    // Enter types a new line here, which is a text event as well.
    values->Bind(wxEVT_TEXT, &MIDINoteOnToValueListGUI::onList, this);
    values->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &MIDINoteOnToValueListGUI::onList, this);
}

// The child boxes are deleted by the wxWidgets base class, after this class's own members are
// gone, so a late event would run a handler on a half-destroyed panel. Each Unbind has to name the
// same event, method and object as its Bind; a handler added in the constructor needs its
// counterpart here.
MIDINoteOnToValueListGUI::~MIDINoteOnToValueListGUI()
{
    // A field that loses the focus while the window tree goes must not
    // reach this panel any more.
    for (TextBox* bound : {minimum, maximum})
    {
        bound->Unbind(wxEVT_TEXT_ENTER, &MIDINoteOnToValueListGUI::onBound, this);
        bound->Unbind(wxEVT_TEXTBOX_FOCUS_LOST, &MIDINoteOnToValueListGUI::onBound, this);
    }
    values->Unbind(wxEVT_TEXT, &MIDINoteOnToValueListGUI::onList, this);
    values->Unbind(wxEVT_TEXTBOX_FOCUS_LOST, &MIDINoteOnToValueListGUI::onList, this);
}

void MIDINoteOnToValueListGUI::showList()
{
    const Parameter* list = module.getParameter(kValues);
    // ChangeValue: no text event, so the list is not written back.
    values->ChangeValue(list ? wxString::FromUTF8(list->getTextValue()) : wxString());
    // Applied to the whole text after each replacement, so that all of it has the fixed-width
    // font.
    values->SetStyle(0, values->GetLastPosition(), listStyle);
}

void MIDINoteOnToValueListGUI::onList(wxCommandEvent& event)
{
    event.Skip();
    Parameter* list = module.getParameter(kValues);
    if (!list)
        return;
    const std::string typed = values->GetValue().utf8_string();
    // Leaving the box raises this handler again after the last keystroke was already stored; equal
    // text ends here and sends no second update.
    if (typed == list->getTextValue())
        return;
    list->setValue(typed);
    module.fireParameterUpdate(list, true);
}

void MIDINoteOnToValueListGUI::onBound(wxCommandEvent& event)
{
    event.Skip();
    Parameter* modulation = module.getParameter(kModulation);
    // Both boxes share this handler, and the sender decides which bound is meant.
    const bool isMaximum = event.GetEventObject() == maximum;
    if (!modulation || (!isMaximum && event.GetEventObject() != minimum))
        return;
    TextBox* field = isMaximum ? maximum : minimum;
    double entered = 0.0;
    const bool number = ZStringToDouble(field->GetValue().utf8_string(), &entered);
    bool taken = false;
    // The bounds must stay strictly apart. With a range of 0 to 127, a minimum of 127 is turned
    // down and the box goes back to 0, as it does for text that is no number.
    if (number && isMaximum && entered > modulation->getUserMin())
        taken = modulation->setUserMax(entered);
    else if (number && !isMaximum && entered < modulation->getUserMax())
        taken = modulation->setUserMin(entered);
    if (taken)
        (isMaximum ? shownMaximum : shownMinimum) = entered;
    else
        // The parameter's real bound, also when the parameter refused it.
        field->ChangeValue(numberText(isMaximum ? modulation->getUserMax() : modulation->getUserMin()));
}

void MIDINoteOnToValueListGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    for (int32_t id : parameterIds)
    {
        if (id == kModulation)
        {
            const Parameter* modulation = module.getParameter(kModulation);
            if (!modulation)
                continue;
            // Compared with the last bound shown, not with the text in the box: a half-typed entry
            // survives a refresh that leaves this bound unchanged.
            if (modulation->getUserMin() != shownMinimum)
            {
                shownMinimum = modulation->getUserMin();
                minimum->ChangeValue(numberText(shownMinimum));
            }
            if (modulation->getUserMax() != shownMaximum)
            {
                shownMaximum = modulation->getUserMax();
                maximum->ChangeValue(numberText(shownMaximum));
            }
        }
        else if (id == kValues)
        {
            // Replacing the text loses the caret, so its position is read first. The new end goes
            // along with it because the new text may be shorter.
            const long caret = values->GetInsertionPoint();
            showList();
            values->SetInsertionPoint(keptInsertionPoint(caret, values->GetLastPosition()));
        }
    }
}

} // namespace zentor
