/*
 * Keeps a running double that the first input is added to, subtracted from, multiplied into or
 * divided into, sample by sample. process does this for a block and computeValues for a single
 * sample; both go through step, which resets, applies the operation and then wraps, in that order.
 * They share accumulator and firstRun, so the initial start value is taken once, by whichever gets
 * there first.
 */
#include "modules/control/Accum.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/control/ChoiceTexts.h"

#include <cmath>

namespace zentor
{

namespace
{
// Beyond this many widths from the range the wrap takes the remainder.
constexpr double kSteppedWidths = 64.0;

inline double toFloat(double v)
{
    return static_cast<double>(static_cast<float>(v));
}

inline bool applyOperation(int32_t operation, double& accumulator, float v)
{
    switch (operation)
    {
    case Accum::AddTo:
        accumulator += v;
        return true;
    case Accum::SubtractFrom:
        accumulator -= v;
        return true;
    case Accum::MultiplyBy:
        accumulator *= v;
        return true;
    case Accum::DivideBy:
        // A divisor from -5e-10 to 5e-10, or a NaN, is skipped and the accumulator keeps its
        // value.
        if (double(v) < -5e-10 || double(v) > 5e-10)
            accumulator /= v;
        return true;
    default:
        return false;
    }
}
} // namespace

// Brings the accumulator into [lo, hi), with the bounds accepted in either order. For bounds 0 and
// 10, 12 becomes 2, -3 becomes 7 and 10 becomes 0, each returning true.
bool wrapAccumulator(double& accumulator, double a, double b)
{
    const double lo = a <= b ? a : b;
    const double hi = b <= a ? a : b;
    if (accumulator >= lo && accumulator < hi)
        return false;
    if (hi == lo)
    {
        // An empty range pins the value to the bound and does not count as a wrap.
        accumulator = lo;
        return false;
    }
    const double width = hi - lo;
    if (!std::isfinite(width) || !std::isfinite(accumulator))
    {
        // Two NaN bounds fall here too (every comparison above failed).
        accumulator = lo;
        return true;
    }
    // For bounds 0 and 10, values less than 640 away from 0 are stepped; 1005 goes straight to the
    // remainder and becomes 5.
    if (std::fabs(accumulator - lo) < kSteppedWidths * width)
    {
        // At most kSteppedWidths + 1 steps, each rounded to single precision.
        for (int guard = 0; guard <= int(kSteppedWidths) + 1; ++guard)
        {
            if (accumulator >= hi)
                accumulator = toFloat((accumulator - hi) + lo);
            else if (accumulator < lo)
                accumulator = toFloat(hi - (lo - accumulator));
            else
                return true;
        }
    }
    double remainder = std::fmod(accumulator - lo, width);
    // fmod keeps the sign of its first operand: for bounds 0 and 10, -1003 leaves -3, which
    // becomes 7.
    if (remainder < 0.0)
        remainder += width;
    accumulator = toFloat(lo + remainder);
    // Rounding to single precision may land on a bound's far side.
    if (!(accumulator >= lo && accumulator < hi))
        accumulator = lo;
    return true;
}

Accum::Accum()
{
    setTypeName("Accum");
    setName("Accum");
    addAudioInputs(5);
    addAudioOutputs(2);
    const std::vector<std::string> types = {"+=", "-=", "*=", "/="};
    keepChoiceTexts(addChoice(ParameterAccumulationType, "Accumulation Type", types)
                        .decimals(0)
                        .mirror(operation)
                        .parameter(),
                    types);
    addToggle(ParameterLoop, "Loop values between Low/High").mirror(loop);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void Accum::nameChannels()
{
    nameInput(0, "Value to Accum");
    nameInput(1, "Start Value");
    nameInput(2, "Reset to start");
    nameInput(3, "Inclusive Lower Bound");
    nameInput(4, "Exclusive Higher Bound");
    nameOutput(0, "Accum Value");
    nameOutput(1, "Wrap Around");
}

float Accum::step(int32_t op, bool looping, float v, float s, float r, float a, float b)
{
    // The reset precedes the operation, so a reset sample already includes its input: start 5 with
    // += 2 gives 7.
    if (isTriggerExactlyOne(r))
        accumulator = s;
    applyOperation(op, accumulator, v);
    // With looping off the wrap is never evaluated, so the value may leave the bounds and the flag
    // stays 0.
    return looping && wrapAccumulator(accumulator, a, b) ? 1.0f : 0.0f;
}

void Accum::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // Read once per block, so a changed parameter takes effect at the next block.
    const int32_t op = operation.load(std::memory_order_relaxed);
    // Returns before firstRun is cleared, so the start value is still taken by the first run with
    // a valid operation.
    if (op < 0 || op >= OperationCount)
        return;
    const bool looping = loop.load(std::memory_order_relaxed);
    const float* v = getSampleIn(0);
    const float* s = getSampleIn(1);
    const float* r = getSampleIn(2);
    const float* a = getSampleIn(3);
    const float* b = getSampleIn(4);
    float* value = getSampleOut(0);
    float* wrap = getSampleOut(1);
    if (firstRun)
    {
        accumulator = s[0];
        firstRun = false;
    }
    for (uint32_t i = 0; i < frames; ++i)
    {
        wrap[i] = step(op, looping, v[i], s[i], r[i], a[i], b[i]);
        value[i] = static_cast<float>(accumulator);
    }
}

void Accum::computeValues()
{
    const int32_t op = operation.load(std::memory_order_relaxed);
    if (op < 0 || op >= OperationCount)
        return;
    // The first value ever takes the start value, as the first block does,
    // so a module in a one-sample group starts where it would in blocks.
    if (firstRun)
    {
        accumulator = getInputValue(1);
        firstRun = false;
    }
    outputValue(1) = step(op, loop.load(std::memory_order_relaxed), getInputValue(0), getInputValue(1),
                          getInputValue(2), getInputValue(3), getInputValue(4));
    // Must follow step, which updates the accumulator.
    outputValue(0) = static_cast<float>(accumulator);
}

} // namespace zentor
