/*
 * Sets a parameter from the first argument of an OSC message. oscParameterMessage parses and
 * reports the argument, then applyOSCParameterValue picks a path by its kind: normalized float,
 * plain number or text. Each path checks the value and writes through the parameter's source,
 * whose result decides whether an update is fired.
 */
#include "osc/OSCParameterMessages.h"

#include "foundation/Constants.h"
#include "foundation/SenderPaths.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterSource.h"
#include "osc/OSCArguments.h"
#include "osc/OSCLogLimiter.h"
#include "osc/OSCServer.h"

#include <cmath>

namespace zentor
{

namespace
{

constexpr double kSameValue = 0.00001;
constexpr double kSilentLevel = -9999.0;
constexpr double kLoudestLevel = 10.0;
// The longest path a text parameter takes from a message.
constexpr size_t kLongestPath = 2047;

OSCLogLimiter& refusalLog()
{
    // Created at the first refusal and shared by all parameters, so the limiter sees their
    // refusals together.
    static OSCLogLimiter limiter('E', "OSC parameter path refusals");
    return limiter;
}

bool isMomentary(const Parameter& parameter)
{
    return parameter.getKind() == ParameterKind::Bool &&
           (parameter.getGuiType() == GuiType::Button || parameter.getId() == BuiltinParameter::OpenUI);
}

bool isFileName(const Parameter& parameter)
{
    return parameter.hasAttribute(ParameterAttributes::fileOperation) ||
           parameter.hasAttribute(ParameterAttributes::isFilename);
}

// The file name a message may give the parameter; empty when refused.
std::string confinedFileName(const Parameter& parameter, const std::string& text)
{
    // Only the save operation selects Recordings; any other value, or none, is treated as reading
    // from Media.
    std::string operation;
    parameter.getAttribute(ParameterAttributes::fileOperation, operation);
    const bool saving = operation == ParameterAttributeValues::save;
    std::string refusal;
    const std::string path = confineSenderPath(
        text, saving ? SenderFileKind::Recordings : SenderFileKind::Media, saving, kLongestPath, &refusal);
    if (path.empty())
        refusalLog().log(refusal);
    return path;
}

bool setNumber(Parameter& parameter, ParameterSource& owner, const OSCArgument& argument)
{
    const bool isFloat = argument.kind == OSCArgument::Float;
    const double value = isFloat ? double(argument.floatValue) : double(argument.intValue);
    // NaN has to go first: it fails every comparison below and would pass the range test as if it
    // were in range.
    if (!std::isfinite(value))
        return false;
    double current = 0.0;
    parameter.getValue(current);
    // Gain parameters hold a linear factor, but the message gives decibels: -6 is stored as about
    // 0.501, and the limit of 10 as about 3.162. This branch returns in every case, so getMin and
    // getMax are not consulted.
    if (parameter.getDisplayCurve() == DisplayCurve::Gain)
    {
        // Zero has no logarithm, so a silent parameter is compared as -9999.
        const double level = current > 0.0 ? 20.0 * std::log10(current) : kSilentLevel;
        // Compared in decibels, the unit of the message, so a level that is already set is not
        // written again.
        if (std::fabs(value - level) <= kSameValue)
            return false;
        if (value < kSilentLevel)
            return owner.setParameterFloat(&parameter, 0.0f);
        if (value > kLoudestLevel)
            return false;
        return owner.setParameterDouble(&parameter, std::pow(10.0, value * 0.05));
    }
    if (value < parameter.getMin() || value > parameter.getMax())
        return false;
    // A momentary parameter takes the same value again, so a second 1 still reaches the source as
    // another press.
    if (!isMomentary(parameter) && std::fabs(value - current) <= kSameValue)
        return false;
    return isFloat ? owner.setParameterFloat(&parameter, argument.floatValue)
                   : owner.setParameterInt(&parameter, argument.intValue);
}

bool setText(Parameter& parameter, ParameterSource& owner, const std::string& text)
{
    if (parameter.hasChoices())
    {
        const std::vector<std::string>& choices = parameter.getChoices();
        for (size_t index = 0; index < choices.size(); ++index)
        {
            // The text must equal a choice exactly, and the first match wins if two are alike.
            // Text matching no choice is refused, not stored as free text.
            if (choices[index] != text)
                continue;
            int current = 0;
            parameter.getValue(current);
            return int(index) != current && owner.setParameterInt(&parameter, int32_t(index));
        }
        return false;
    }
    std::string value = text;
    if (isFileName(parameter))
    {
        value = confinedFileName(parameter, text);
        // Empty means refused, so a message cannot clear a file name parameter, though it can
        // empty other text.
        if (value.empty())
            return false;
    }
    std::string current;
    parameter.getValue(current);
    // A file name is compared after confinement, so the stored path is matched against the path
    // that would be written.
    return value != current && owner.setParameterText(&parameter, value);
}

} // namespace

bool applyOSCParameterValue(Parameter& parameter, const OSCArgument& argument, bool normalize)
{
    ParameterSource* owner = parameter.getSource();
    if (!owner)
        return false;
    bool set = false;
    // Only floats are read as positions. With normalize on, an Int32 of 1 still means the plain
    // value 1, not the maximum.
    if (argument.kind == OSCArgument::Float && normalize)
    {
        const double position = double(argument.floatValue);
        double plain = 0.0;
        // Outside 0..1 (NaN included) a position stands for no value.
        if (position >= 0.0 && position <= 1.0 && parameter.fromNormalized(position, plain) &&
            std::isfinite(plain))
            set = owner->setParameterDouble(&parameter, plain);
    }
    else if (argument.kind == OSCArgument::Float || argument.kind == OSCArgument::Int32)
    {
        set = setNumber(parameter, *owner, argument);
    }
    else if (argument.kind == OSCArgument::String)
    {
        set = setText(parameter, *owner, argument.text);
    }
    // A refused or unchanged value leaves set false, and no update goes out.
    if (set)
        owner->fireParameterUpdateNoEcho(&parameter);
    return set;
}

void oscParameterMessage(const char* address, void* userData, int32_t length, const char* arguments,
                         uint64_t timeTag, const OSCReturnAddress* sender)
{
    (void)timeTag;
    OSCArgument argument;
    if (!parseFirstArgument(length, arguments, argument))
    {
        reportIncoming(address, sender, nullptr, true, false);
        return;
    }
    // Reported before the userData test, so the message shows up even when no parameter is
    // attached.
    reportIncoming(address, sender, &argument, false, false);
    if (!userData)
        return;
    const bool normalize = OSCServer::exists() && OSCServer::instance().getNormalizeParameterValues();
    // The cast is unchecked: whoever registers this handler must pass a Parameter pointer as
    // userData, and it must outlive the registration.
    applyOSCParameterValue(*static_cast<Parameter*>(userData), argument, normalize);
}

} // namespace zentor
