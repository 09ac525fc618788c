/*
 * Applies a selectable mathematical function to a signal, then clips the result if asked. apply
 * holds the definition of each function; computeValues calls it directly, while process gives four
 * simple functions their own loops and sends the rest through apply. Operator and clip settings
 * are read from atomics once per block or value. The list of choices, the labels and the Operator
 * enum share one order, which ties a selection to its function and name.
 */
#include "modules/control/UnaryOperator.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/control/BinaryOperator.h"
#include "modules/control/ChoiceTexts.h"
#include "modules/control/IntegerConversion.h"

#include <cmath>

namespace zentor
{

namespace
{
const std::vector<std::string>& unaryOperatorChoices()
{
    // Built once and shared, so the choice parameter and keepChoiceTexts receive the same texts. A
    // new function needs an entry at the same position here, in the labels and in the enum.
    static const std::vector<std::string> choices = {"INVERSION",
                                                     "RECIPROCAL",
                                                     "ABS",
                                                     "FLOOR",
                                                     "CEIL",
                                                     "SQUARE",
                                                     "CUBE",
                                                     "SQRT",
                                                     "EXP",
                                                     "LOG",
                                                     "LOG10",
                                                     "SIN",
                                                     "COS",
                                                     "TAN",
                                                     "ASIN",
                                                     "ACOS",
                                                     "ATAN",
                                                     "SINH",
                                                     "COSH",
                                                     "TANH",
                                                     "LOGICAL NOT",
                                                     "ROUND",
                                                     "TRUNCATE",
                                                     "1 digit float precision",
                                                     "2 digit float precision",
                                                     "3 digit float precision"};
    return choices;
}

const char* const unaryOperatorLabels[UnaryOperator::OperatorCount] = {
    "Inv",   "Reciprocal", "Abs",         "Floor",       "Ceil",       "Square", "Cube",
    "Sqrt",  "Exp",        "Log",         "Log 10",      "Sin",        "Cos",    "Tan",
    "Asin",  "Acos",       "Atan",        "Sinh",        "Cosh",       "Tanh",   "Logical Not",
    "Round", "Truncate",   "Precision 1", "Precision 2", "Precision 3"};

inline float reciprocal(float x)
{
    const double wide = x;
    // Inputs within 5e-10 of zero give 0 instead of a huge or infinite result: 1e-10 gives 0,
    // while 1e-9 gives about 1e9. NaN fails both comparisons, so it is tested separately in order
    // to pass through as NaN.
    if (wide < -5e-10 || wide > 5e-10 || std::isnan(x))
        return 1.0f / x;
    return 0.0f;
}

inline float ceilOrSame(float x)
{
    const int32_t i = truncateOrLowest(x);
    // Whole numbers, NaN and magnitudes of 2^31 or more come back unchanged; floats that large
    // have no fraction.
    if (i == kIntegerOutOfRange || static_cast<float>(i) == x)
        return x;
    // Truncation already rounds negative values up, so only positive ones need the extra 1: -2.3
    // gives -2 and 2.3 gives 3. The addition cannot overflow, since a float with a fraction is far
    // below 2^31.
    return static_cast<float>(std::signbit(x) ? i : i + 1);
}

// Rounds the fraction to `digits` decimals, halves upward.
inline float precision(float x, float scale, float inverse)
{
    // Splitting off the whole part means only the fraction is scaled. At one decimal, 1.26 leaves
    // 0.26, scaled and shifted to about 3.1, floored to 3, giving about 1.3. For -1.25 the shifted
    // value is -2, giving about -1.2.
    const float whole = static_cast<float>(truncateOrLowest(x));
    const float f = (x - whole) * scale + 0.5f;
    return floorOrLowest(f) * inverse + whole;
}
} // namespace

UnaryOperator::UnaryOperator()
{
    setTypeName("Unary Operator");
    setName("Unary Operator");
    addAudioInputs(1);
    addAudioOutputs(1);
    keepChoiceTexts(
        addChoice(ParameterOperator, "Operator", unaryOperatorChoices()).decimals(0).mirror(op).parameter(),
        unaryOperatorChoices());
    addToggle(ParameterClip, "Clip out of [-1;1]").mirror(clip);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void UnaryOperator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != ParameterOperator)
        return;
    // Toggling the clip does not rename the module; an operator change does. An index outside the
    // table keeps the current name.
    const int32_t index = op.load();
    setName(index >= 0 && index < OperatorCount ? translate(unaryOperatorLabels[index]) : getName());
}

float UnaryOperator::apply(int32_t index, float x)
{
    switch (index)
    {
    case Inversion:
        return -x;
    case Reciprocal:
        return reciprocal(x);
    case Abs:
        return std::fabs(x);
    case Floor:
        return floorOrLowest(x);
    case Ceil:
        return ceilOrSame(x);
    case Square:
        return x * x;
    case Cube:
        return x * x * x;
    case Sqrt:
        // Negative input and NaN both fail the comparison and give 0.
        return x >= 0.0f ? std::sqrt(x) : 0.0f;
    case Exp:
        return std::exp(x);
    case Log:
        // Zero gives negative infinity and negative input gives NaN, and neither is replaced here.
        return std::log(x);
    case Log10:
        return std::log10(x);
    case Sin:
        return std::sin(x);
    case Cos:
        return std::cos(x);
    case Tan:
        return std::tan(x);
    case Asin:
        return std::asin(x);
    case Acos:
        return std::acos(x);
    case Atan:
        return std::atan(x);
    case Sinh:
        return std::sinh(x);
    case Cosh:
        return std::cosh(x);
    case Tanh:
        return std::tanh(x);
    case LogicalNot:
        // Truncation makes every magnitude below 1 count as zero: 0.9 and -0.5 give 1, while 1.0
        // gives 0. NaN converts to the out-of-range value and gives 0.
        return truncateOrLowest(std::fabs(x)) == 0 ? 1.0f : 0.0f;
    case Round:
        // Halves go upward, so 2.5 gives 3 and -2.5 gives -2.
        return floorOrLowest(x + 0.5f);
    case Truncate:
        return static_cast<float>(truncateOrLowest(x));
    case Precision1:
        return precision(x, 10.0f, 0.1f);
    case Precision2:
        return precision(x, 100.0f, 0.01f);
    case Precision3:
        return precision(x, 1000.0f, 0.001f);
    default:
        return 0.0f;
    }
}

void UnaryOperator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    const int32_t index = op.load(std::memory_order_relaxed);
    // The dedicated loops must keep to the same formulas as apply, or block and single-value
    // processing would differ. They spare a call and a switch per sample.
    switch (index)
    {
    case Inversion:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = -in[i];
        break;
    case Abs:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = std::fabs(in[i]);
        break;
    case Square:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = in[i] * in[i];
        break;
    case Cube:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = in[i] * in[i] * in[i];
        break;
    default:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = apply(index, in[i]);
        break;
    }
    // Clipping is a separate pass over the finished output, so it covers every branch above: 3
    // squared is 9, then clipped to 1.
    if (clip.load(std::memory_order_relaxed))
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = clipToUnit(out[i]);
}

void UnaryOperator::computeValues()
{
    // The same order as in process: function first, then clip.
    float r = apply(op.load(std::memory_order_relaxed), getInputValue(0));
    if (clip.load(std::memory_order_relaxed))
        r = clipToUnit(r);
    outputValue(0) = r;
}

} // namespace zentor
