#include "modules/control/BinaryOperator.h"

#include "engine/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/Parameter.h"
#include "modules/control/ChoiceTexts.h"
#include "modules/control/IntegerConversion.h"

#include <cmath>

namespace zentor
{

namespace
{
const std::vector<std::string>& operatorChoices()
{
    static const std::vector<std::string> choices = {"+",   "-",   "*",       "/",        "%",    "**",
                                                     "MIN", "MAX", "LOUDEST", "QUIETEST", "ATAN2"};
    return choices;
}

const char* const operatorLabels[BinaryOperator::OperatorCount] = {
    "+", "-", "*", "/", "Mod", "Pow", "Min", "Max", "Loudest", "Quietest", "Atan2"};

// The symbols keep their text; the words pass through the catalog.
std::string operatorLabel(int32_t index)
{
    return index <= BinaryOperator::Divide ? std::string(operatorLabels[index])
                                           : translate(operatorLabels[index]);
}

template <class F> void applyEach(const float* left, const float* right, float* out, uint32_t frames, F f)
{
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = f(left[i], right[i]);
}

inline float divide(float l, float r)
{
    return isNonZero(r) ? l / r : 1.0f;
}
inline float minimum(float l, float r)
{
    return l <= r ? l : r;
}
inline float maximum(float l, float r)
{
    return l >= r ? l : r;
}
inline float loudest(float l, float r)
{
    return std::fabs(l) > std::fabs(r) ? l : r;
}
inline float quietest(float l, float r)
{
    return std::fabs(l) > std::fabs(r) ? r : l;
}
inline float angle(float l, float r)
{
    return isNonZero(l) && isNonZero(r) ? std::atan2(l, r) : 0.0f;
}
} // namespace

BinaryOperator::BinaryOperator()
{
    setTypeName("Binary Operator");
    setName("Binary Operator");
    addAudioInputs(2);
    addAudioOutputs(1);
    keepChoiceTexts(addChoice(ParameterOperator, "Operator", operatorChoices()).decimals(0).parameter(),
                    operatorChoices());
    addToggle(ParameterClip, "Clip out of [-1;1]");
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void BinaryOperator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterOperator)
    {
        int32_t index = 0;
        if (Parameter* choice = getParameter(ParameterOperator))
            choice->getValue(index);
        op.store(index);
        if (id == ParameterOperator)
            setName(index >= 0 && index < OperatorCount ? operatorLabel(index) : getName());
    }
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterClip)
    {
        bool on = false;
        if (Parameter* toggle = getParameter(ParameterClip))
            toggle->getValue(on);
        clip.store(on);
    }
}

float BinaryOperator::apply(int32_t index, float l, float r)
{
    switch (index)
    {
    case Add:
        return l + r;
    case Subtract:
        return l - r;
    case Multiply:
        return l * r;
    case Divide:
        return divide(l, r);
    case Modulo:
        return std::fmod(l, r);
    case Power:
        return std::pow(l, r);
    case Minimum:
        return minimum(l, r);
    case Maximum:
        return maximum(l, r);
    case Loudest:
        return loudest(l, r);
    case Quietest:
        return quietest(l, r);
    case Atan2:
        return angle(l, r);
    default:
        return 0.0f;
    }
}

void BinaryOperator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* l = getSampleIn(0);
    const float* r = getSampleIn(1);
    float* out = getSampleOut(0);
    // The simple operators as plain loops the compiler widens; the
    // functions sample by sample.
    switch (op.load(std::memory_order_relaxed))
    {
    case Add:
        applyEach(l, r, out, frames, [](float a, float b) { return a + b; });
        break;
    case Subtract:
        applyEach(l, r, out, frames, [](float a, float b) { return a - b; });
        break;
    case Multiply:
        applyEach(l, r, out, frames, [](float a, float b) { return a * b; });
        break;
    case Divide:
        applyEach(l, r, out, frames, divide);
        break;
    case Modulo:
        applyEach(l, r, out, frames, [](float a, float b) { return std::fmod(a, b); });
        break;
    case Power:
        applyEach(l, r, out, frames, [](float a, float b) { return std::pow(a, b); });
        break;
    case Minimum:
        applyEach(l, r, out, frames, minimum);
        break;
    case Maximum:
        applyEach(l, r, out, frames, maximum);
        break;
    case Loudest:
        applyEach(l, r, out, frames, loudest);
        break;
    case Quietest:
        applyEach(l, r, out, frames, quietest);
        break;
    case Atan2:
        applyEach(l, r, out, frames, angle);
        break;
    default:
        std::fill_n(out, frames, 0.0f);
        break;
    }
    if (clip.load(std::memory_order_relaxed))
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = clipToUnit(out[i]);
}

void BinaryOperator::computeValues()
{
    float r = apply(op.load(std::memory_order_relaxed), getInputValue(0), getInputValue(1));
    if (clip.load(std::memory_order_relaxed))
        r = clipToUnit(r);
    outputValue(0) = r;
}

} // namespace zentor
