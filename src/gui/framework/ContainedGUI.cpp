/*
 * Gives a panel neutral defaults for the window's hooks and carries a control's change through to
 * the parameter. The change runs from a normalized position to a value, then to the status bar
 * text, and ends in reportParameterChange, which panels may also call directly.
 */
#include "gui/framework/ContainedGUI.h"

#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterSource.h"
#include "model/parameters/ParameterUpdateCallback.h"

#include <wx/frame.h>

namespace zentor
{

void ContainedGUI::refreshParameters(const std::set<int32_t>&) {}

void ContainedGUI::setParameterUpdateCallback(ParameterUpdateCallback* callback)
{
    updateCallback = callback;
}

void ContainedGUI::reportParameterChange(ParameterSource* owner, Parameter* parameter)
{
    // Exposed parameters are the ones offered for learning.
    if (parameter && parameter->isExposed() && updateCallback)
        updateCallback->parameterTouched(parameter);
    // Without an owner nothing is fired, though the learn callback above may already have been
    // told.
    if (owner)
        owner->fireParameterUpdate(parameter, true);
}

void ContainedGUI::moduleNameChanged(const std::string&) {}

void ContainedGUI::windowShown(bool) {}

void ContainedGUI::idle(double) {}

bool ContainedGUI::handleCommand(const std::string&, const std::string&)
{
    return false;
}

void ContainedGUI::setParameterFromControl(ParameterSource* owner, Parameter* parameter, double position,
                                           wxFrame* window)
{
    if (!owner || !parameter)
        return;
    double value = 0.0;
    // The value is set before the display text is read and the update fired, so both see the new
    // one. A position that fromNormalized refuses leaves the value alone, but the status text and
    // the report still follow.
    if (parameter->fromNormalized(position, value))
        parameter->setValue(value);
    if (window && window->GetStatusBar())
    {
        std::string display;
        owner->getDisplayValue(parameter, display);
        window->SetStatusText(wxString::FromUTF8(parameter->getName() + ": " + display), 0);
    }
    reportParameterChange(owner, parameter);
}

} // namespace zentor
