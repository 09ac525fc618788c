#include "modules/control/LogicOperators.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/control/IntegerConversion.h"

#include <algorithm>
#include <type_traits>

namespace zentor
{

namespace
{
const char* const conditionLabels[LogicConditionCount] = {
    "<", "<=", ">", ">=", "==", "!=", "And", "Or", "XOR", "NAND", "NOR", "XNOR"};

inline bool differ(float l, float r)
{
    return l < r || l > r;
}

template <int32_t C> inline bool holds(float l, float r)
{
    if constexpr (C == LessThan)
        return l < r;
    else if constexpr (C == LessOrEqual)
        return l <= r;
    else if constexpr (C == GreaterThan)
        return !(l <= r);
    else if constexpr (C == GreaterOrEqual)
        return !(l < r);
    else if constexpr (C == Equal)
        return !differ(l, r);
    else if constexpr (C == Different)
        return differ(l, r);
    else if constexpr (C == And)
        return isNonZero(l) && isNonZero(r);
    else if constexpr (C == Or)
        return isNonZero(l) || isNonZero(r);
    else if constexpr (C == Xor)
        return (isNonZero(l) || isNonZero(r)) && differ(l, r);
    else if constexpr (C == Nand)
        return !(isNonZero(l) && isNonZero(r));
    else if constexpr (C == Nor)
        return !(isNonZero(l) || isNonZero(r));
    else
        return !((isNonZero(l) || isNonZero(r)) && differ(l, r));
}

// Calls f with the condition as a compile-time constant, so every block
// loop is a branch-free select the compiler widens.
template <class F> void withCondition(int32_t condition, F f)
{
    switch (condition)
    {
    case LessThan:
        f(std::integral_constant<int32_t, LessThan>());
        break;
    case LessOrEqual:
        f(std::integral_constant<int32_t, LessOrEqual>());
        break;
    case GreaterThan:
        f(std::integral_constant<int32_t, GreaterThan>());
        break;
    case GreaterOrEqual:
        f(std::integral_constant<int32_t, GreaterOrEqual>());
        break;
    case Equal:
        f(std::integral_constant<int32_t, Equal>());
        break;
    case Different:
        f(std::integral_constant<int32_t, Different>());
        break;
    case And:
        f(std::integral_constant<int32_t, And>());
        break;
    case Or:
        f(std::integral_constant<int32_t, Or>());
        break;
    case Xor:
        f(std::integral_constant<int32_t, Xor>());
        break;
    case Nand:
        f(std::integral_constant<int32_t, Nand>());
        break;
    case Nor:
        f(std::integral_constant<int32_t, Nor>());
        break;
    case Xnor:
        f(std::integral_constant<int32_t, Xnor>());
        break;
    default:
        break;
    }
}
} // namespace

bool logicCondition(int32_t condition, float left, float right)
{
    bool result = false;
    withCondition(condition, [&](auto c) { result = holds<decltype(c)::value>(left, right); });
    return result;
}

LogicOperatorBase::LogicOperatorBase(const char* name)
{
    setTypeName(name);
    setName(name);
    addChoice(ParameterOperator, "Operator",
              {"Less than", "Less than or equal", "Greater than", "Greater than or equal", "Equal",
               "Different", "And", "Or", "XOR", "NAND", "NOR", "XNOR"})
        .decimals(0)
        .mirror(op);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void LogicOperatorBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != ParameterOperator)
        return;
    const int32_t index = op.load();
    if (index < 0 || index >= LogicConditionCount)
        setName(getName());
    else
        setName(index < And ? std::string(conditionLabels[index]) : translate(conditionLabels[index]));
}

BinaryLogicOperator::BinaryLogicOperator() : LogicOperatorBase("Binary Logic Operator")
{
    addAudioInputs(2);
    addAudioOutputs(1);
}

void BinaryLogicOperator::nameChannels()
{
    nameInput(0, "Left-Side Argument Input");
    nameInput(1, "Right-Side Argument Input");
    nameOutput(0, "Result Output");
}

void BinaryLogicOperator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* l = getSampleIn(0);
    const float* r = getSampleIn(1);
    float* out = getSampleOut(0);
    bool known = false;
    withCondition(condition(),
                  [&](auto c)
                  {
                      known = true;
                      for (uint32_t i = 0; i < frames; ++i)
                          out[i] = holds<decltype(c)::value>(l[i], r[i]) ? 1.0f : 0.0f;
                  });
    if (!known)
        std::fill_n(out, frames, 0.0f);
}

void BinaryLogicOperator::computeValues()
{
    outputValue(0) = logicCondition(condition(), getInputValue(0), getInputValue(1)) ? 1.0f : 0.0f;
}

LogicGate::LogicGate() : LogicOperatorBase("Logic Gate")
{
    addAudioInputs(4);
    addAudioOutputs(1);
}

void LogicGate::nameChannels()
{
    nameInput(0, "Left-Side Argument Input");
    nameInput(1, "Right-Side Argument Input");
    nameInput(2, "Value for True Input");
    nameInput(3, "Value for False Input");
    nameOutput(0, "Result Output");
}

void LogicGate::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* l = getSampleIn(0);
    const float* r = getSampleIn(1);
    const float* t = getSampleIn(2);
    const float* f = getSampleIn(3);
    float* out = getSampleOut(0);
    bool known = false;
    withCondition(condition(),
                  [&](auto c)
                  {
                      known = true;
                      for (uint32_t i = 0; i < frames; ++i)
                          out[i] = holds<decltype(c)::value>(l[i], r[i]) ? t[i] : f[i];
                  });
    if (!known)
        std::copy_n(f, frames, out);
}

void LogicGate::computeValues()
{
    outputValue(0) =
        logicCondition(condition(), getInputValue(0), getInputValue(1)) ? getInputValue(2) : getInputValue(3);
}

} // namespace zentor
