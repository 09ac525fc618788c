/*
 * Builds one row of controls per shown parameter and keeps the controls and the parameter in step
 * in both directions. The constructor hands out the window ids and records them in maps; the
 * handlers and refresh find a row's other controls through those maps and FindWindow. An edit by
 * the user sets the value on the module, goes to the frame through applyFromControl, and then
 * updates the rest of the row and the status line. A change from elsewhere comes in through
 * refresh, which redraws the row and fires no update.
 */
#include "gui/plugins/PluginParameterRows.h"

#include "foundation/TextConversions.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/plugins/PluginEditorFrame.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/display.h>
#include <wx/sizer.h>

#include <algorithm>

namespace zentor
{
namespace
{

std::string valueText(const Parameter& parameter)
{
    std::string out;
    parameter.getValue(out);
    return out;
}

// The fraction is cut off, not rounded: a normalized 0.5 is 127.5 and gives position 127.
// Different values can therefore share one position.
int sliderPosition(const Parameter& parameter)
{
    return int(parameter.toNormalized() * 255.0);
}

} // namespace

PluginParameterRows::PluginParameterRows(PluginEditorFrame* owner, PluginEditorModule& plugin)
    : wxScrolledWindow(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL),
      frame(owner), module(plugin)
{
    applySkinBackground(this);
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    auto* grid = new wxFlexGridSizer(4, 5, 5);
    // The slider column takes the spare width. The four Add calls of each row below must keep
    // their order, since the grid places its cells by it.
    grid->AddGrowableCol(1);
    outer->AddGrowableCol(0);
    outer->Add(grid, 1, wxEXPAND | wxALL, 5);
    ParameterList list;
    module.trunel().collectParameters(list);
    int32_t row = 0;
    for (Parameter* parameter : list)
    {
        // Skipped parameters use up no row number, so the ids of the shown rows stay without gaps.
        if (parameter->getId() < 0 || !parameter->isVisible())
            continue;
        // Three ids per row: the first has 11000 to 11002, the second starts at 11003. Changing
        // the step means changing the + 1 and + 2 below as well.
        const int32_t slider = PluginEditorId::FirstRow + 3 * row++;
        sliderToParameter[slider] = parameter->getId();
        parameterToSlider[parameter->getId()] = slider;
        grid->Add(new StaticText(this, wxID_ANY, wxString::FromUTF8(parameter->getName())), 0,
                  wxALIGN_RIGHT | wxEXPAND);
        auto* control = new Slider(this, slider, sliderPosition(*parameter), 0, 255);
        control->setControlListener(frame);
        control->Bind(wxEVT_SLIDER, &PluginParameterRows::onSlider, this);
        grid->Add(control, 0, wxEXPAND);
        auto* field = new TextBox(this, slider + 1, wxString::FromUTF8(valueText(*parameter)),
                                  wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        field->Bind(wxEVT_TEXT_ENTER, &PluginParameterRows::onText, this);
        field->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &PluginParameterRows::onText, this);
        grid->Add(field, 0, wxEXPAND);
        sliderToText[slider] = slider + 1;
        textToSlider[slider + 1] = slider;
        grid->Add(new StaticText(this, slider + 2, wxString::FromUTF8(module.displayText(parameter))), 0,
                  wxEXPAND);
        sliderToValueLabel[slider] = slider + 2;
        textToValueLabel[slider + 1] = slider + 2;
    }
    SetSizer(outer);
    outer->Fit(this);
    const wxSize fitted = GetSize();
    SetScrollbars(0, 10, 0, fitted.GetHeight() / 10);
    EnableScrolling(false, true);
    // The rows as the frame's least size, within the display's work area.
    const wxRect area =
        wxDisplay(wxDisplay::GetFromWindow(owner) == wxNOT_FOUND ? 0u
                                                                 : unsigned(wxDisplay::GetFromWindow(owner)))
            .GetClientArea();
    // With a work area 1040 high, rows of 1500 get a least height of 890 and scroll, while rows of
    // 400 keep their 400. The floor of 100 matters for work areas less than 250 high.
    SetMinSize(
        wxSize(fitted.GetWidth(), std::min(fitted.GetHeight(), std::max(100, area.GetHeight() - 150))));
}

Parameter* PluginParameterRows::parameterOfSlider(int sliderId)
{
    const auto found = sliderToParameter.find(sliderId);
    return found == sliderToParameter.end() ? nullptr : module.trunel().getParameter(found->second);
}

std::string PluginParameterRows::statusOf(Parameter* parameter)
{
    return parameter->getName() + ": " + module.displayText(parameter);
}

void PluginParameterRows::onSlider(wxCommandEvent& event)
{
    Parameter* parameter = parameterOfSlider(event.GetId());
    if (!parameter)
        return;
    double value = 0.0;
    // The position is scaled back by the same 255 that sliderPosition uses, so the right end gives
    // exactly 1.0. The parameter must hold the new value before applyFromControl fires the update.
    if (parameter->fromNormalized(event.GetInt() / 255.0, value))
        module.trunel().setParameterDouble(parameter, value);
    frame->applyFromControl(parameter);
    const std::string display = module.displayText(parameter);
    frame->showStatus(parameter->getName() + ": " + display);
    // ChangeValue sends no text event, unlike SetValue, so writing the field from code does not
    // look like typing.
    if (auto* field = dynamic_cast<TextBox*>(FindWindow(sliderToText[event.GetId()])))
        field->ChangeValue(wxString::FromUTF8(valueText(*parameter)));
    if (auto* label = dynamic_cast<StaticText*>(FindWindow(sliderToValueLabel[event.GetId()])))
        label->SetLabel(wxString::FromUTF8(display));
}

// Runs on Enter and again when the field loses the focus, so one entry can be applied twice with
// the same value.
void PluginParameterRows::onText(wxCommandEvent& event)
{
    const auto slider = textToSlider.find(event.GetId());
    if (slider == textToSlider.end())
        return;
    Parameter* parameter = parameterOfSlider(slider->second);
    auto* field = dynamic_cast<TextBox*>(FindWindow(event.GetId()));
    if (!parameter || !field)
        return;
    double value = 0.0;
    const std::string typed = field->GetValue().utf8_string();
    // Text that is no number or lies outside the parameter's range, whose ends are allowed,
    // changes nothing: the field goes back to the current value. The label and the status are
    // refreshed in either case.
    if (ZStringToDouble(typed, &value) && value >= parameter->getMin() && value <= parameter->getMax())
    {
        module.trunel().setParameterFloat(parameter, float(value));
        if (auto* control = dynamic_cast<Slider*>(FindWindow(slider->second)))
        {
            control->SetValue(sliderPosition(*parameter));
            control->Refresh();
        }
        frame->applyFromControl(parameter);
    }
    else
        field->ChangeValue(wxString::FromUTF8(valueText(*parameter)));
    const std::string display = module.displayText(parameter);
    frame->showStatus(parameter->getName() + ": " + display);
    if (auto* label = dynamic_cast<StaticText*>(FindWindow(textToValueLabel[event.GetId()])))
        label->SetLabel(wxString::FromUTF8(display));
}

std::string PluginParameterRows::refresh(Parameter* parameter)
{
    // Parameters the constructor skipped have no entry here, which gives the empty status text.
    const auto slider = parameterToSlider.find(parameter->getId());
    if (slider == parameterToSlider.end())
        return std::string();
    // The slider is redrawn only when its position differs. A move from 0.500 to 0.501 stays at
    // 127, yet the field and the label still take the new value.
    if (auto* control = dynamic_cast<Slider*>(FindWindow(slider->second));
        control && control->GetValue() != sliderPosition(*parameter))
    {
        control->SetValue(sliderPosition(*parameter));
        control->Refresh();
    }
    if (auto* field = dynamic_cast<TextBox*>(FindWindow(sliderToText[slider->second])))
        field->ChangeValue(wxString::FromUTF8(valueText(*parameter)));
    const std::string display = module.displayText(parameter);
    if (auto* label = dynamic_cast<StaticText*>(FindWindow(sliderToValueLabel[slider->second])))
        label->SetLabel(wxString::FromUTF8(display));
    return parameter->getName() + ": " + display;
}

} // namespace zentor
