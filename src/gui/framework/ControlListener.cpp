/*
 * Carries out the context menu actions on a parameter: reset, typed value, link dialog and link
 * removal. The overloads taking a window id look the parameter up through getControlParameter and
 * pass it to the static ones, where a null ends the action with false. The two value actions write
 * through the parameter's source and then fire its update, while the link actions work on the
 * shared ParameterPool.
 */
#include "gui/framework/ControlListener.h"

#include "foundation/TextConversions.h"
#include "gui/framework/ParameterDialogs.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterSource.h"

#include <wx/window.h>

#include <cmath>

namespace zentor
{

double gainToDecibels(double gain)
{
    // The negated comparison also catches NaN, which fails every comparison; an infinite gain gets
    // the floor too. A gain of 0.5 gives about -6.02.
    if (!(gain > 0.0) || !std::isfinite(gain))
        return decibelFloor;
    const double decibels = 20.0 * std::log10(gain);
    return decibels < decibelFloor ? decibelFloor : decibels;
}

namespace
{

bool isEnd(const Parameter* end, const Parameter* parameter)
{
    // Ends are matched by source UID and parameter id, not by address, so an end without a source
    // matches nothing.
    if (!end || !end->getSource() || !parameter->getSource())
        return false;
    return end->getSource()->getUID() == parameter->getSource()->getUID() &&
           end->getId() == parameter->getId();
}

} // namespace

Parameter* ControlListener::getParameterOfControl(const wxWindow& control)
{
    return getControlParameter(control.GetId());
}

bool ControlListener::resetParameterToDefault(int controlId)
{
    return resetParameterToDefault(getControlParameter(controlId));
}

bool ControlListener::editParameterValue(int controlId)
{
    return editParameterValue(getControlParameter(controlId));
}

bool ControlListener::manageParameterLinks(int controlId)
{
    return manageParameterLinks(getControlParameter(controlId));
}

bool ControlListener::removeLinksToParameter(int controlId)
{
    return removeLinks(getControlParameter(controlId), true);
}

bool ControlListener::removeLinksFromParameter(int controlId)
{
    return removeLinks(getControlParameter(controlId), false);
}

bool ControlListener::resetParameterToDefault(Parameter* parameter)
{
    if (!parameter)
        return false;
    const std::string defaultText = parameter->getDefaultText();
    double value = 0.0;
    if (!ZStringToDouble(defaultText, &value))
        return false;
    // Written as a negated range test so that a NaN default is refused as well.
    if (!(value >= parameter->getUserMin() && value <= parameter->getUserMax()))
        return true;
    ParameterSource* owner = parameter->getSource();
    if (owner)
    {
        // The parsed number serves only for the checks above; the source is given the default text
        // itself.
        owner->setParameterText(parameter, defaultText);
        owner->fireParameterUpdate(parameter, true);
    }
    return true;
}

bool ControlListener::editParameterValue(Parameter* parameter)
{
    if (!parameter)
        return false;
    const bool decibels = parameter->getDisplayCurve() == DisplayCurve::Gain;
    double current = 0.0;
    parameter->getValue(current);
    if (decibels)
        current = gainToDecibels(current);
    else if (!std::isfinite(current))
        current = 0.0;

    double entered = 0.0;
    // True means the action applied to a parameter, not that a value changed: cancelling, an
    // unchanged number and one out of range all return it.
    if (!parameterDialogRunner().enterNumber(parameter->getName(), "Change value", current, entered))
        return true;
    // An unchanged number stops here, so a gain isn't altered slightly by the trip through log10
    // and pow.
    if (entered == current)
        return true;
    ParameterSource* owner = parameter->getSource();
    if (!owner)
        return true;
    const double minimum = parameter->getUserMin();
    const double maximum = parameter->getUserMax();
    if (decibels)
    {
        // The bounds are compared in decibels, the unit typed. For a range of 0 to 2 they are
        // -9999 and about 6.02, so typing -6 passes and sets a gain of about 0.501.
        const double lower = minimum > 0.0 ? gainToDecibels(minimum) : decibelFloor;
        const double upper = gainToDecibels(maximum);
        if (!(entered >= lower && entered <= upper))
            return true;
        // The floor stands for a gain of 0, which a maximum below 0 refuses.
        const double gain = entered <= decibelFloor ? 0.0 : std::pow(10.0, entered * 0.05);
        if (gain > maximum && maximum <= 0.0)
            return true;
        owner->setParameterDouble(parameter, gain);
    }
    else
    {
        if (!(entered >= minimum && entered <= maximum))
            return true;
        owner->setParameterDouble(parameter, entered);
    }
    owner->fireParameterUpdate(parameter, true);
    return true;
}

bool ControlListener::manageParameterLinks(Parameter* parameter)
{
    if (!parameter)
        return false;
    ParameterLinkList links;
    ParameterPool::instance().getLinksOfParameter(parameter, links);
    if (!links.empty())
        parameterDialogRunner().manageParameterLinks(links);
    return true;
}

bool ControlListener::removeLinksToParameter(Parameter* parameter)
{
    return removeLinks(parameter, true);
}

bool ControlListener::removeLinksFromParameter(Parameter* parameter)
{
    return removeLinks(parameter, false);
}

bool ControlListener::removeLinks(Parameter* parameter, bool toParameter)
{
    if (!parameter)
        return false;
    ParameterPool& pool = ParameterPool::instance();
    ParameterLinkList links;
    pool.getLinksOfParameter(parameter, links);
    // The loop walks a local list filled before the first unlink. For a link from A to B,
    // toParameter set removes it when called for B and keeps it when called for A.
    for (const ParameterLinkPair& link : links)
        if (isEnd(toParameter ? link.listener : link.producer, parameter))
            pool.unlinkParameters(link.producer, link.listener, nullptr);
    return true;
}

} // namespace zentor
