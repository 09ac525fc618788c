/*
 * Evaluates one of twelve conditions on two signals and lets each operator type decide what to
 * output for true and false. withCondition turns the runtime index into a compile-time constant,
 * holds evaluates it, and both logicCondition for single values and writeWhereHolds for blocks are
 * built on that pair. An unknown index makes no call at all, and each path supplies its own
 * fallback for it.
 */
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
// Indexed by LogicCondition, so the order must match the enum and the choice list in the
// constructor.
const char* const conditionLabels[LogicConditionCount] = {
    "<", "<=", ">", ">=", "==", "!=", "And", "Or", "XOR", "NAND", "NOR", "XNOR"};

inline bool differ(float l, float r)
{
    // Not the same as l != r: a NaN on either side gives false here.
    return l < r || l > r;
}

template <int32_t C> inline bool holds(float l, float r)
{
    // The final branch stands for Xnor, so a newly added condition without its own branch would
    // silently evaluate as Xnor.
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
    // f is not called, which callers detect by a flag or result they preset to false.
    default:
        break;
    }
}
} // namespace

bool logicCondition(int32_t condition, float left, float right)
{
    bool result = false;
    // The value passed in carries the condition in its type, so decltype recovers it as a template
    // argument.
    withCondition(condition, [&](auto c) { result = holds<decltype(c)::value>(left, right); });
    return result;
}

LogicOperatorBase::LogicOperatorBase(const char* name, int32_t inputs) : inputs(inputs)
{
    setTypeName(name);
    setName(name);
    // The position of a text in this list is the value stored in op and later switched on, so
    // reordering the texts changes what a stored choice means.
    addChoice(ParameterOperator, "Operator",
              {"Less than", "Less than or equal", "Greater than", "Greater than or equal", "Equal",
               "Different", "And", "Or", "XOR", "NAND", "NOR", "XNOR"})
        .decimals(0)
        .mirror(op);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
    addAudioInputs(inputs);
    addAudioOutputs(1);
}

void LogicOperatorBase::nameChannels()
{
    // The constructor's input count must not exceed these four names. A count of 2 uses just the
    // operand names.
    const char* const names[] = {"Left-Side Argument Input", "Right-Side Argument Input",
                                 "Value for True Input", "Value for False Input"};
    for (int32_t i = 0; i < inputs; ++i)
        nameInput(i, names[i]);
    nameOutput(0, "Result Output");
}

template <class Choose>
bool LogicOperatorBase::writeWhereHolds(const float* l, const float* r, float* out, Choose&& choose) const
{
    const uint32_t frames = getDSPInfo()->blockSize;
    bool known = false;
    // The condition is read once, before the loop, so a change of operator cannot split a block.
    withCondition(condition(),
                  [&](auto c)
                  {
                      known = true;
                      for (uint32_t i = 0; i < frames; ++i)
                          out[i] = choose(i, holds<decltype(c)::value>(l[i], r[i]));
                  });
    return known;
}

void LogicOperatorBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != ParameterOperator)
        return;
    // Read after the base class has handled the update. An index outside the table sets the
    // current name again instead of reading past the labels.
    const int32_t index = op.load();
    if (index < 0 || index >= LogicConditionCount)
        setName(getName());
    else
        setName(index < And ? std::string(conditionLabels[index]) : translate(conditionLabels[index]));
}

BinaryLogicOperator::BinaryLogicOperator() : LogicOperatorBase("Binary Logic Operator", 2) {}

void BinaryLogicOperator::process()
{
    float* out = getSampleOut(0);
    // Nothing has been written when this returns false, so the block is filled with 0, matching
    // the 0 that computeValues gives for an unknown condition.
    if (!writeWhereHolds(getSampleIn(0), getSampleIn(1), out,
                         [](uint32_t, bool holds) { return holds ? 1.0f : 0.0f; }))
        std::fill_n(out, getDSPInfo()->blockSize, 0.0f);
}

void BinaryLogicOperator::computeValues()
{
    outputValue(0) = logicCondition(condition(), getInputValue(0), getInputValue(1)) ? 1.0f : 0.0f;
}

LogicGate::LogicGate() : LogicOperatorBase("Logic Gate", 4) {}

void LogicGate::process()
{
    const float* t = getSampleIn(2);
    const float* f = getSampleIn(3);
    float* out = getSampleOut(0);
    // The choice is made per sample: with Greater than, operands 3 and 2, and 10 and 20 on the
    // value inputs, the output is 10. An unknown condition passes the false input through, as
    // computeValues does.
    if (!writeWhereHolds(getSampleIn(0), getSampleIn(1), out,
                         [&](uint32_t i, bool holds) { return holds ? t[i] : f[i]; }))
        std::copy_n(f, getDSPInfo()->blockSize, out);
}

void LogicGate::computeValues()
{
    outputValue(0) =
        logicCondition(condition(), getInputValue(0), getInputValue(1)) ? getInputValue(2) : getInputValue(3);
}

} // namespace zentor
