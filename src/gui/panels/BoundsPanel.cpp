/*
 * Shows two parameters of a module as text fields and writes what the user types back to them.
 * Enter and loss of focus both arrive at onEntry, which finds the field by the event's object and
 * hands it to commit. That reads the text through enterBound, checks it against the range and the
 * other bound, and then either reports a change or puts the stored value back. In the other
 * direction refreshParameters copies values from the module into the fields. The module's
 * parameters hold the state; the fields hold only text.
 */
#include "gui/panels/BoundsPanel.h"
#include "gui/panels/ParameterText.h"

#include "gui/framework/TrunelGUI.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/sizer.h>

namespace zentor
{

namespace
{

// The bound typed into the edited parameter's field: taken when it reads
// within the parameter's user range and keeps the bounds in order; set
// (changed) when it differs from the parameter's value.
template <typename Value, typename Read>
void enterBound(Parameter& edited, const Parameter& other, const std::string& text, BoundField field,
                Read read, bool& taken, bool& changed)
{
    // All three start at zero so that comparisons stay defined; entered has a meaning only once
    // read has succeeded.
    Value entered = 0;
    Value bound = 0;
    Value current = 0;
    other.getValue(bound);
    edited.getValue(current);
    // The range is tested first, inside read, and a failure there skips the order test, which
    // needs a valid entered. With bounds 2 and 5, typing 5 as the lower bound is refused because
    // the order is strict.
    taken = read(text, edited.getUserMin(), edited.getUserMax(), entered) &&
            boundKeepsOrder(field, entered, bound);
    changed = taken && entered != current;
    if (changed)
        edited.setValue(entered);
}

} // namespace

BoundsPanel::BoundsPanel(Trunel& module, wxWindow* window, Kind kind)
    : wxPanel(window, wxID_ANY), module(module), kind(kind)
{
    PanelIds ids(window);
    const int lowerId = ids.next();
    const int upperId = ids.next();
    applySkinBackground(this);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    const Parameter* lower = module.getParameter(0);
    const Parameter* upper = module.getParameter(1);
    fields[0] = new TextBox(this, lowerId, parameterValueText(lower), wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_ENTER);
    fields[1] = new TextBox(this, upperId, parameterValueText(upper), wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_ENTER);
    grid->Add(new StaticText(this, wxID_ANY, parameterName(lower)), 1, wxALIGN_RIGHT | wxLEFT | wxTOP, 5);
    grid->Add(fields[0], 1, wxEXPAND | wxTOP | wxRIGHT, 5);
    grid->Add(new StaticText(this, wxID_ANY, parameterName(upper)), 1,
              wxALIGN_RIGHT | wxLEFT | wxTOP | wxBOTTOM, 5);
    grid->Add(fields[1], 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 5);
    row->Add(grid, 1, wxEXPAND | wxLEFT, 5);
    for (TextBox* field : fields)
    {
        // One edit can arrive twice, by Enter and then by the loss of focus. The second pass finds
        // the entry equal to the stored value and reports nothing, as long as the text still reads
        // as that value.
        field->Bind(wxEVT_TEXT_ENTER, &BoundsPanel::onEntry, this);
        field->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &BoundsPanel::onEntry, this);
    }
    SetSizer(row);
    row->Fit(this);
    row->SetSizeHints(this);
}

BoundsPanel::~BoundsPanel()
{
    // A field that loses the focus while the window tree goes must not
    // reach this panel any more.
    for (TextBox* field : fields)
    {
        field->Unbind(wxEVT_TEXT_ENTER, &BoundsPanel::onEntry, this);
        field->Unbind(wxEVT_TEXTBOX_FOCUS_LOST, &BoundsPanel::onEntry, this);
    }
}

void BoundsPanel::refreshParameters(const std::set<int32_t>& parameterIds)
{
    // The id doubles as the index into fields, so the test for 0 and 1 also keeps the array access
    // in range.
    for (int32_t id : parameterIds)
        if (id == 0 || id == 1)
            fields[id]->ChangeValue(parameterValueText(module.getParameter(id)));
}

void BoundsPanel::onEntry(wxCommandEvent& event)
{
    if (event.GetEventObject() == fields[0])
        commit(BoundField::Lower);
    else if (event.GetEventObject() == fields[1])
        commit(BoundField::Upper);
    event.Skip();
}

void BoundsPanel::commit(BoundField field)
{
    // Lower is parameter 0 and Upper is parameter 1, so 1 - index is always the opposite bound.
    const int index = field == BoundField::Lower ? 0 : 1;
    Parameter* edited = module.getParameter(index);
    Parameter* other = module.getParameter(1 - index);
    if (!edited || !other)
        return;
    const std::string text = fields[index]->GetValue().utf8_string();
    bool taken = false;
    bool changed = false;
    if (kind == Kind::Number)
        // The double typed: 0.1 stays 0.1 in the saved patch.
        enterBound<double>(*edited, *other, text, field, readNumberBound, taken, changed);
    else
        enterBound<int32_t>(*edited, *other, text, field, readIntegerBound, taken, changed);
    // There are three outcomes. A changed value is reported, a refused one is replaced by the
    // stored bound, and an entry that equals the stored value runs neither branch, so the field
    // keeps it as typed.
    if (changed)
        reportParameterChange(&module, edited);
    else if (!taken)
        fields[index]->ChangeValue(wxString::FromUTF8(restoreText(*edited)));
}

// Reads the value in the type of the panel's kind, so the text put back after a refusal has that
// kind's number format.
std::string BoundsPanel::restoreText(const Parameter& bound) const
{
    if (kind == Kind::Number)
    {
        double value = 0.0;
        bound.getValue(value);
        return numberBoundText(value);
    }
    int value = 0;
    bound.getValue(value);
    return integerBoundText(value);
}

} // namespace zentor
