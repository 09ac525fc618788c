/*
 * Gives each input value of a remapper module a drop-down and keeps the drop-downs and the
 * module's parameters in step. Row i stands for parameter i and has the control id firstId + i,
 * and the methods convert between the two by that offset. A choice made by the user goes through
 * onControl into the parameter and on to reportParameterChange, while a change made elsewhere
 * comes in through refreshParameters, which only moves the selection. The reset button sits on a
 * tool bar that this panel does not own, so its handler is bound in the constructor and unbound in
 * the destructor.
 */
#include "gui/cells/RemapperPanel.h"

#include "foundation/Translation.h"
#include "gui/cells/CellPanelIds.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToolBar.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <algorithm>

namespace zentor
{

namespace
{
int integerOf(const Parameter* parameter)
{
    int value = 0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

// An index outside the item list leaves the selection as it was; with 128 items, 0 to 127 are
// taken and 128 or -1 are ignored.
void selectItem(Choice* choice, int index)
{
    if (index >= 0 && index < int(choice->GetCount()))
        choice->SetSelection(index);
}
} // namespace

MIDIRemapperGUI::MIDIRemapperGUI(wxWindow* window, Trunel& module, int count)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), count(count > 0 ? count : 0)
{
    CellPanelIds ids(window);
    resetAllId = ids.next();
    firstId = ids.block(this->count);
    // With a count of 0 this is firstId - 1, so the range tests in onControl and
    // getControlParameter match no id. Three rows starting at id 1000 end at 1002.
    lastId = firstId + this->count - 1;
    applySkinBackground(this);

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxFlexGridSizer(1, 0, 0);
    auto* rows = new wxFlexGridSizer(2, 5, 5);
    inner->Add(rows, 0, wxEXPAND | wxALL, 5);

    if (ZToolBar* toolBar = ids.toolBar())
    {
        bar = toolBar;
        toolBar->addButton(
            new ZButton(toolBar, resetAllId, wxString::FromUTF8(translate("Reset all")), false));
        toolBar->Bind(wxEVT_MENU, &MIDIRemapperGUI::onControl, this, resetAllId);
        ids.refitToolBar();
    }

    list = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    applySkinBackground(list);
    wxArrayString items;
    // The item texts come from parameter 0 and serve all rows.
    if (const Parameter* first = module.getParameter(0))
        for (const std::string& text : first->getChoices())
            items.Add(wxString::FromUTF8(text));
    choices.resize(size_t(this->count), nullptr);
    for (int i = 0; i < this->count; ++i)
    {
        const Parameter* parameter = module.getParameter(i);
        rows->Add(
            new StaticText(list, wxID_ANY, parameter ? wxString::FromUTF8(parameter->getName()) : wxString()),
            1);
        std::string cacheName;
        if (parameter && parameter->hasAttribute("cachedChoiceName"))
            parameter->getAttribute("cachedChoiceName", cacheName);
        auto* choice =
            new CachedChoice(cacheName, list, firstId + i, wxDefaultPosition, wxDefaultSize, items);
        selectItem(choice, integerOf(parameter));
        choice->setControlListener(this);
        choice->Bind(wxEVT_CHOICE, &MIDIRemapperGUI::onControl, this);
        rows->Add(choice, 1, wxEXPAND);
        choices[size_t(i)] = choice;
    }
    // Vertically only, 10 pixels a step.
    list->EnableScrolling(false, true);
    list->SetScrollRate(0, 10);
    list->SetSizer(inner);
    inner->FitInside(list);
    // The rows' width and at most a screenful of them.
    const wxSize rowsSize = inner->GetMinSize();
    list->SetMinSize(wxSize(rowsSize.GetWidth() + 30, std::min(rowsSize.GetHeight(), 400)));

    main->Add(list, 1, wxEXPAND);
    SetSizer(main);
    main->SetSizeHints(this);
}

MIDIRemapperGUI::~MIDIRemapperGUI()
{
    // The tool bar can outlive the panel; a handler left bound would then be called on a destroyed
    // object.
    if (bar)
        bar->Unbind(wxEVT_MENU, &MIDIRemapperGUI::onControl, this, resetAllId);
}

void MIDIRemapperGUI::onControl(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (event.GetEventType() == wxEVT_MENU && id == resetAllId)
    {
        for (int i = 0; i < count; ++i)
        {
            Parameter* parameter = module.getParameter(i);
            // Rows holding 0, 2, 2 get only row 1 changed, from 2 to 1; rows 0 and 2 are already
            // in place.
            if (!parameter || integerOf(parameter) == i)
                continue;
            parameter->setValue(i);
            selectItem(choices[size_t(i)], i);
            module.fireParameterUpdate(parameter, true);
        }
        return;
    }
    if (event.GetEventType() == wxEVT_CHOICE && id >= firstId && id <= lastId)
    {
        if (Parameter* parameter = module.getParameter(id - firstId))
        {
            parameter->setValue(int(choices[size_t(id - firstId)]->GetSelection()));
            reportParameterChange(&module, parameter);
        }
        return;
    }
    // Events that are neither the reset nor one of the rows' choices stay available to other
    // handlers.
    event.Skip();
}

void MIDIRemapperGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    // The set can name ids that have no row here, so each is checked before it indexes choices.
    for (int32_t id : parameterIds)
        if (id >= 0 && id < count)
            selectItem(choices[size_t(id)], integerOf(module.getParameter(id)));
}

Parameter* MIDIRemapperGUI::getControlParameter(int controlId)
{
    return controlId >= firstId && controlId <= lastId ? module.getParameter(controlId - firstId) : nullptr;
}

} // namespace zentor
