/*
 * Shows parameters 0 to count - 1 of the module as check boxes with consecutive ids, so an id
 * minus firstId is the parameter number and also the index into boxes and labels. Clicks and
 * tool-bar buttons both arrive in onCommand: a click sets and reports one parameter, while the
 * bulk commands send each row through setSwitch. Changes made elsewhere come back through
 * refreshParameters, which only moves the ticks.
 */
#include "gui/cells/MIDIFilterPanel.h"

#include "foundation/Translation.h"
#include "gui/cells/CellPanelIds.h"
#include "gui/cells/CellRules.h"
#include "gui/framework/ParameterDialogs.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/CheckBox.h"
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
// Indexes into buttonIds. The texts array in the constructor follows the same order, so the two
// must change together.
enum Button
{
    SelectAll = 0,
    UnselectAll = 1,
    Inverse = 2,
    SetRange = 3,
};

// A missing parameter reads as off.
bool flagOf(const Parameter* parameter)
{
    bool on = false;
    if (parameter)
        parameter->getValue(on);
    return on;
}
} // namespace

MIDIFilterGUI::MIDIFilterGUI(wxWindow* window, Trunel& module, int count)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), window(window), count(count > 0 ? count : 0)
{
    applySkinBackground(this);
    CellPanelIds ids(window);
    for (int& id : buttonIds)
        id = ids.next();
    // this->count is the member, held at zero or above; the bare name is the constructor's
    // argument and may be negative. With no rows lastId is firstId - 1, an empty range that no id
    // falls into.
    firstId = ids.block(this->count);
    lastId = firstId + this->count - 1;

    if (ZToolBar* toolBar = ids.toolBar())
    {
        // Kept for the destructor; it stays null when there is no editor tool bar.
        bar = toolBar;
        const char* texts[] = {"Select all", "Unselect all", "Inverse selection", "Set Range"};
        for (int k = 0; k < 4; ++k)
        {
            toolBar->addButton(
                new ZButton(toolBar, buttonIds[k], wxString::FromUTF8(translate(texts[k])), false));
            // The buttons are children of the tool bar, so their events do not pass through this
            // panel and have to be caught on the bar, one id at a time.
            toolBar->Bind(wxEVT_MENU, &MIDIFilterGUI::onCommand, this, buttonIds[k]);
        }
        ids.refitToolBar();
    }

    list = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    applySkinBackground(list);
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    auto* rows = new wxFlexGridSizer(2, 5, 5);
    outer->Add(rows, 0, wxEXPAND | wxALL, 5);
    boxes.resize(size_t(this->count), nullptr);
    for (int i = 0; i < this->count; ++i)
    {
        const Parameter* parameter = module.getParameter(i);
        const std::string name = parameter ? parameter->getName() : std::string();
        // A missing parameter still gets an empty label and a box, which keeps the two grid
        // columns and the row indexes in step.
        rows->Add(new StaticText(list, wxID_ANY, wxString::FromUTF8(name)), 0, 0, 5);
        labels.push_back(name);
        auto* box = new CheckBox(list, firstId + i, wxEmptyString);
        box->setControlListener(this);
        box->SetValue(flagOf(parameter));
        box->Bind(wxEVT_CHECKBOX, &MIDIFilterGUI::onCommand, this);
        rows->Add(box, 0, 0, 5);
        boxes[size_t(i)] = box;
    }
    // Vertically only, 10 pixels a step.
    list->EnableScrolling(false, true);
    list->SetScrollRate(0, 10);
    list->SetSizer(outer);
    // FitInside sets the scrollable area from the rows without resizing the list itself, so rows
    // beyond the visible part can be reached.
    outer->FitInside(list);
    // The rows' width and at most a screenful of them.
    const wxSize rowsSize = outer->GetMinSize();
    list->SetMinSize(wxSize(rowsSize.GetWidth() + 30, std::min(rowsSize.GetHeight(), 400)));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND, 0);
    SetSizer(sizer);
    sizer->Fit(this);
}

MIDIFilterGUI::~MIDIFilterGUI()
{
    // The bar can outlive the panel, and a handler left there would call into a destroyed object.
    if (bar)
        for (int id : buttonIds)
            bar->Unbind(wxEVT_MENU, &MIDIFilterGUI::onCommand, this, id);
}

void MIDIFilterGUI::setSwitch(int i, bool on)
{
    Parameter* parameter = module.getParameter(i);
    // Leaving early when nothing changes keeps the bulk commands quiet: a second "Select all" in a
    // row fires no updates.
    if (!parameter || flagOf(parameter) == on)
        return;
    // The value and the box are set before the update is fired, so whoever receives it finds both
    // already new. i must be below count, since boxes has no entry beyond it.
    parameter->setValue(on);
    boxes[size_t(i)]->SetValue(on);
    module.fireParameterUpdate(parameter, true);
}

void MIDIFilterGUI::onCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (event.GetEventType() == wxEVT_CHECKBOX)
    {
        if (id < firstId || id > lastId)
        {
            event.Skip();
            return;
        }
        if (Parameter* parameter = module.getParameter(id - firstId))
        {
            // The box has already toggled when its event arrives, so its state is the new value.
            parameter->setValue(boxes[size_t(id - firstId)]->GetValue());
            reportParameterChange(&module, parameter);
        }
        return;
    }
    if (id == buttonIds[SelectAll] || id == buttonIds[UnselectAll])
    {
        for (int i = 0; i < count; ++i)
            setSwitch(i, id == buttonIds[SelectAll]);
    }
    else if (id == buttonIds[Inverse])
    {
        // Each switch is read just before it is flipped, so the result does not depend on the
        // other rows.
        for (int i = 0; i < count; ++i)
            setSwitch(i, !flagOf(module.getParameter(i)));
    }
    else if (id == buttonIds[SetRange])
    {
        int from = 0;
        int to = 0;
        if (!parameterDialogRunner().selectRange(window, labels, from, to))
            return;
        // Entries outside the range are switched off, not left alone: choosing 5 and then 2 leaves
        // exactly 2 to 5 on.
        for (int i = 0; i < count; ++i)
            setSwitch(i, insideChosenRange(i, from, to));
    }
    else
        event.Skip();
}

void MIDIFilterGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    // The set may name parameters of the module that have no row here; those are passed over.
    for (int32_t id : parameterIds)
        if (id >= 0 && id < count)
            boxes[size_t(id)]->SetValue(flagOf(module.getParameter(id)));
}

Parameter* MIDIFilterGUI::getControlParameter(int controlId)
{
    return controlId >= firstId && controlId <= lastId ? module.getParameter(controlId - firstId) : nullptr;
}

} // namespace zentor
