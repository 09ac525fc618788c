/*
 * Passes value changes on to a target parameter: every setter writes through the target's owner
 * and then starts that owner's update or step walk. Construction enters this parameter as a
 * listener of the target, and destruction takes the entries out again. Copying from another
 * parameter first compares with what the target holds and writes only a difference, so a copy made
 * while the target's own update runs finds equal values and starts no further walk.
 */
#include "model/parameters/VirtualParameter.h"

#include "foundation/Constants.h"
#include "foundation/TextConversions.h"
#include "model/parameters/ParameterSource.h"

#include <cmath>

namespace zentor
{

// The target must not be null: its GUI type is read before the body runs. The base is given NoGui,
// and the target's type is kept in this class's own field.
VirtualParameter::VirtualParameter(ParameterSource* owner, int32_t id, Parameter* target)
    : Parameter(owner, id, std::string(), false, GuiType::NoGui, true, DisplayCurve::Linear), target(target),
      guiType(target->getGuiType())
{
    registerWithTarget();
    setKind(target->getKind());
    setName(target->getName());
}

// Here the given name and GUI type stay, and only the kind comes from the target.
VirtualParameter::VirtualParameter(ParameterSource* owner, int32_t id, Parameter* target,
                                   const std::string& name, int32_t guiType)
    : Parameter(owner, id, name, false, GuiType::NoGui, true, DisplayCurve::Linear), target(target),
      guiType(guiType)
{
    registerWithTarget();
    setKind(target->getKind());
}

// The target's owner holds plain pointers to this parameter, so they have to go before it does. A
// target that is not null must still be alive here, since its owner, id and attributes are read.
VirtualParameter::~VirtualParameter()
{
    if (!target)
        return;
    if (ParameterSource* targetOwner = target->getSource())
    {
        if (target->hasAttribute(ParameterAttributes::isDynamicChoice))
            targetOwner->removeChoiceListener(target->getId(), this);
        targetOwner->removeParameterLink(target->getId(), this);
        targetOwner->removeStateListener(target->getId(), this);
    }
}

// A target without an owner gets no entries, so its changes are not announced to this parameter.
void VirtualParameter::registerWithTarget()
{
    ParameterSource* targetOwner = target->getSource();
    if (!targetOwner)
        return;
    targetOwner->addParameterLink(target->getId(), this);
    targetOwner->addStateListener(target->getId(), this);
    if (target->hasAttribute(ParameterAttributes::isDynamicChoice))
        targetOwner->addChoiceListener(target->getId(), this);
}

// Fires only when the setter returned true. The target's owner is notified as well, because the
// change came from outside it. Without an owner nothing is written.
template <class Setter> void VirtualParameter::setTarget(Setter setter)
{
    ParameterSource* targetOwner = target->getSource();
    if (targetOwner && setter(*targetOwner))
        targetOwner->fireParameterUpdate(target, true);
}

void VirtualParameter::setValue(double value)
{
    setTarget([&](ParameterSource& owner) { return owner.setParameterDouble(target, value); });
}

void VirtualParameter::setValue(float value)
{
    setTarget([&](ParameterSource& owner) { return owner.setParameterFloat(target, value); });
}

void VirtualParameter::setValue(bool value)
{
    setTarget([&](ParameterSource& owner) { return owner.setParameterBool(target, value); });
}

void VirtualParameter::setValue(const std::string& value)
{
    setTarget([&](ParameterSource& owner) { return owner.setParameterText(target, value); });
}

void VirtualParameter::setValue(int value)
{
    setTarget([&](ParameterSource& owner) { return owner.setParameterInt(target, value); });
}

// Does not use setTarget: its update would move linked parameters to the target's normalized
// position, where this walk steps each by its own increments.
void VirtualParameter::setValueStepUp(double value, int steps)
{
    ParameterSource* targetOwner = target->getSource();
    if (targetOwner && targetOwner->setParameterDouble(target, value))
        targetOwner->stepLinkedUp(target, steps);
}

void VirtualParameter::setValueStepDown(double value, int steps)
{
    ParameterSource* targetOwner = target->getSource();
    if (targetOwner && targetOwner->setParameterDouble(target, value))
        targetOwner->stepLinkedDown(target, steps);
}

void VirtualParameter::copyValueFrom(const Parameter& source)
{
    if (&source == this)
        return;
    const ParameterKind ownKind = getKind();
    // A text with choices takes a position from a source that is not text, and the position
    // selects a choice index. Text from text is copied literally further down.
    const bool throughPosition =
        ownKind == ParameterKind::Number ||
        (ownKind == ParameterKind::Text && target->hasChoices() && source.getKind() != ParameterKind::Text);

    if (throughPosition)
    {
        double value = 0.0;
        // When the position cannot be converted, the target keeps its value.
        if (!target->fromNormalized(source.toNormalized(), value))
            return;
        bool differs;
        if (ownKind == ParameterKind::Number)
        {
            double current = 0.0;
            target->getValue(current);
            // Absorbs rounding from the trip through the normalized position. Going from 0.5 to
            // 0.500005 is a difference of 0.000005: ignored on most curves, written on a Gain
            // curve.
            const double tolerance = target->getDisplayCurve() == DisplayCurve::Gain ? 1e-7 : 1e-5;
            differs = std::fabs(value - current) > tolerance;
        }
        else
        {
            // A text that is not among the choices has no index: any index differs.
            const std::vector<std::string>& choices = target->getChoices();
            // With choices A, B, C and the text B, current becomes 1; an incoming index of 2 then
            // differs and is written as a number. Of equal choices the first counts.
            double current = -1.0;
            for (size_t i = 0; i < choices.size(); ++i)
                if (choices[i] == target->getTextValue())
                {
                    current = static_cast<double>(i);
                    break;
                }
            // A NaN never counts as different: the first branch tests for it, and in the second
            // the comparison with NaN is false.
            differs = current < 0.0 ? !std::isnan(value) : std::fabs(value - current) > 1e-5;
        }
        if (differs)
            setTarget([&](ParameterSource& owner) { return owner.setParameterDouble(target, value); });
        return;
    }

    switch (ownKind)
    {
    case ParameterKind::Text:
    {
        std::string text;
        std::string current;
        source.getValue(text);
        target->getValue(current);
        if (text != current)
            setTarget([&](ParameterSource& owner) { return owner.setParameterText(target, text); });
        break;
    }
    case ParameterKind::Bool:
    {
        bool value = false;
        bool current = false;
        source.getValue(value);
        target->getValue(current);
        if (value != current)
            setTarget([&](ParameterSource& owner) { return owner.setParameterBool(target, value); });
        break;
    }
    case ParameterKind::Int:
    {
        double position = 0.0;
        if (!target->fromNormalized(source.toNormalized(), position))
            break;
        // The fraction is dropped before comparing, so a position of 2.7 leaves a target holding 2
        // untouched.
        const int32_t value = truncateToInt32(position);
        int current = 0;
        target->getValue(current);
        if (value != current)
            setTarget([&](ParameterSource& owner) { return owner.setParameterInt(target, value); });
        break;
    }
    // Numbers have already returned from the position branch above.
    case ParameterKind::Number:
        break;
    }
}

} // namespace zentor
