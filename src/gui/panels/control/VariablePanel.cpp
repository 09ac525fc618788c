/*
 * Ties three text fields and a slider to the module's parameter 0. Child events arrive at
 * onCommand, which picks the commit by control id; each commit writes the parameter first and then
 * brings the other controls in line with what it now holds. Changes from elsewhere come in through
 * refreshParameters and redraw the controls without writing the parameter. The parameter may be
 * null: the constructor, onCommand and refreshParameters test for that, so the commit and show
 * helpers dereference it untested and must be called only behind such a test.
 */
#include "gui/panels/control/VariablePanel.h"

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/sizer.h>

namespace zentor
{

namespace
{

wxString text(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

} // namespace

// Truncates instead of rounding: 0.5 gives 127.5 and so 127, 0.999 gives 254, and 255 is reached
// only at 1.0.
int VariableGUI::sliderPosition(double normalized)
{
    return int(255.0 * normalized);
}

VariableGUI::VariableGUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), value(module.getParameter(0))
{
    // The ids must be drawn before the children are built, since each child takes its id in its
    // constructor and onCommand tells the senders apart by these ids alone.
    PanelIds ids(window);
    minimumId = ids.next();
    maximumId = ids.next();
    sliderId = ids.next();
    valueId = ids.next();
    applySkinBackground(this);

    // Without a parameter the panel still builds, with bounds 0 and 1, the slider at 0, an empty
    // value and an empty name.
    const double low = value ? value->getUserMin() : 0.0;
    const double high = value ? value->getUserMax() : 1.0;
    minimum = new TextBox(this, minimumId, text(doubleToString(low)), wxDefaultPosition, wxDefaultSize,
                          wxTE_PROCESS_ENTER);
    maximum = new TextBox(this, maximumId, text(doubleToString(high)), wxDefaultPosition, wxDefaultSize,
                          wxTE_PROCESS_ENTER);
    position = new Slider(this, sliderId, value ? sliderPosition(value->toNormalized()) : 0, 0, 255);
    position->setControlListener(this);
    std::string current;
    if (value)
        value->getValue(current);
    valueText =
        new TextBox(this, valueId, text(current), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);

    // One growing column holds two rows: the bounds above, then name, slider and value. In the
    // first the two fields share spare width, in the second only the slider's column grows.
    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->AddGrowableCol(0);
    auto* bounds = new wxFlexGridSizer(4, 5, 5);
    bounds->AddGrowableCol(1);
    bounds->AddGrowableCol(3);
    bounds->Add(new StaticText(this, wxID_ANY, text(translate("Min"))), 1, wxALIGN_RIGHT | wxLEFT, 5);
    bounds->Add(minimum, 1, wxEXPAND);
    bounds->Add(new StaticText(this, wxID_ANY, text(translate("Max"))), 1, wxALIGN_RIGHT | wxLEFT, 5);
    bounds->Add(maximum, 1, wxEXPAND);
    auto* row = new wxFlexGridSizer(3, 5, 5);
    row->AddGrowableCol(1);
    row->Add(new StaticText(this, wxID_ANY, text(value ? value->getName() : std::string())), 0,
             wxALIGN_RIGHT | wxLEFT, 5);
    row->Add(position, 1, wxEXPAND);
    row->Add(valueText, 1, wxEXPAND);
    outer->Add(bounds, 1, wxEXPAND | wxALL, 5);
    outer->Add(row, 1, wxEXPAND | wxALL, 5);
    SetSizer(outer);
    outer->SetSizeHints(this);

    // Both events lead to the same commit, so leaving a field takes its text even when Enter was
    // not pressed.
    for (TextBox* field : {minimum, maximum, valueText})
    {
        field->Bind(wxEVT_TEXT_ENTER, &VariableGUI::onCommand, this);
        field->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &VariableGUI::onCommand, this);
    }
    position->Bind(wxEVT_SLIDER, &VariableGUI::onCommand, this);
}

VariableGUI::~VariableGUI()
{
    // A field that loses the focus while the window tree goes must not
    // reach this panel any more.
    for (TextBox* field : {minimum, maximum, valueText})
    {
        // Unbind finds a handler only by the same event, method and object, so this loop has to
        // mirror the one in the constructor.
        field->Unbind(wxEVT_TEXT_ENTER, &VariableGUI::onCommand, this);
        field->Unbind(wxEVT_TEXTBOX_FOCUS_LOST, &VariableGUI::onCommand, this);
    }
}

Parameter* VariableGUI::getControlParameter(int controlId)
{
    return controlId == sliderId ? value : nullptr;
}

void VariableGUI::onCommand(wxCommandEvent& event)
{
    // Skipping lets further handlers see the event too; it comes before the early return so that
    // this holds without a parameter as well.
    event.Skip();
    if (!value)
        return;
    const int id = event.GetId();
    if (id == minimumId)
        commitBound(true);
    else if (id == maximumId)
        commitBound(false);
    else if (id == valueId)
        commitValue();
    else if (id == sliderId)
    {
        double moved = 0.0;
        // Position 51 asks for the normalized value 51 / 255 = 0.2. If the conversion fails the
        // parameter keeps its value, and the text below shows that one.
        if (value->fromNormalized(position->GetValue() / 255.0, moved))
            value->setValue(moved);
        showValue();
        reportParameterChange(&module, value);
    }
}

// The setter runs only when the text parses as a number, and it may still refuse the bound; in
// both cases the field goes back to the bound in force.
void VariableGUI::commitBound(bool isMinimum)
{
    TextBox* field = isMinimum ? minimum : maximum;
    double entered = 0.0;
    const bool taken = ZStringToDouble(field->GetValue().utf8_string(), &entered) &&
                       (isMinimum ? value->setUserMin(entered) : value->setUserMax(entered));
    if (!taken)
    {
        field->ChangeValue(text(doubleToString(isMinimum ? value->getUserMin() : value->getUserMax())));
        return;
    }
    // The slider spans the user range, so a moved bound can shift its position even when the value
    // stays the same.
    position->SetValue(sliderPosition(value->toNormalized()));
    showValue();
    module.fireParameterUpdate(value, true);
}

void VariableGUI::commitValue()
{
    double entered = 0.0;
    // The limits themselves are accepted: with a range of 0 to 10, "10" is taken, while "10.5" or
    // text that is no number brings back the current value.
    if (!ZStringToDouble(valueText->GetValue().utf8_string(), &entered) || entered < value->getUserMin() ||
        entered > value->getUserMax())
    {
        showValue();
        return;
    }
    // As a double: an integer variable keeps 16777217.
    value->setValue(entered);
    position->SetValue(sliderPosition(value->toNormalized()));
    reportParameterChange(&module, value);
}

void VariableGUI::showValue()
{
    std::string current;
    value->getValue(current);
    valueText->ChangeValue(text(current));
}

void VariableGUI::showBounds()
{
    minimum->ChangeValue(text(doubleToString(value->getUserMin())));
    maximum->ChangeValue(text(doubleToString(value->getUserMax())));
}

void VariableGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    // Only parameter 0 is shown here; a set of other ids leaves the controls alone.
    if (!value || !parameterIds.count(0))
        return;
    position->SetValue(sliderPosition(value->toNormalized()));
    showValue();
    showBounds();
}

} // namespace zentor
