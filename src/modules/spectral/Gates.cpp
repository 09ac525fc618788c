/*
 * Selects or silences spectral bins by comparing their values. The logic gates reduce two argument
 * bins to one yes or no through holds and use that answer for both the frequency and the magnitude
 * output, so a bin's pair is always taken from the same side. The band gates pass a bin unchanged
 * inside an inclusive range and write 0 outside it. Their bounds travel from the parameters
 * through atomics into process, which remembers the last block's pair. For the frequency gate,
 * initialize also fits the bounds to the current Nyquist frequency.
 */
#include "modules/spectral/Gates.h"

#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralSupport.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

namespace
{

// True when below or above 0: a NaN counts as false.
bool truth(float x)
{
    return x < 0.0f || x > 0.0f;
}

// A NaN on either side makes both comparisons false, so it counts as not different, and Equal
// holds for it where == would not.
bool different(float left, float right)
{
    return left < right || left > right;
}

bool either(float left, float right)
{
    return truth(left) || truth(right);
}

// The test is on values, not just on zero or non-zero: 1 and 0 give true, 0.5 and 0.5 false, and 1
// and 2 true.
bool exclusive(float left, float right)
{
    return either(left, right) && different(left, right);
}

} // namespace

// --- Logic gates ---

SpectralLogicGate::SpectralLogicGate(int32_t argumentKind, const char* typeName) : kind(argumentKind)
{
    setTypeName(typeName);
    setName("Logic Gate");
    // The argument kind carries four inputs, two arguments and a value pair; the other kind
    // carries only its value pair.
    const int32_t other = kind == ChannelKindFrequency ? ChannelKindMagnitude : ChannelKindFrequency;
    setChannelCount(ChannelDirectionInput, kind, 4);
    setChannelCount(ChannelDirectionInput, other, 2);
    setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    // The order of the choices must follow Condition, because process takes the mirrored value as
    // a condition code.
    addChoice(0, "Operator",
              {"Less than", "Less than or equal", "Greater than", "Greater than or equal", "Equal",
               "Different", "And", "Or", "XOR", "NAND", "NOR", "XNOR"})
        .decimals(0)
        .mirror(code);
}

void SpectralLogicGate::nameChannels()
{
    // Frequency inputs come first in the list, then magnitude inputs.
    const char* arguments[] = {"Left-Side Argument Input", "Right-Side Argument Input",
                               "Value for True Input", "Value for False Input"};
    const char* values[] = {"Value for True Input", "Value for False Input"};
    // The index runs on across both kinds, so the order of the two loops decides which channel
    // gets which name.
    int32_t index = 0;
    if (kind == ChannelKindFrequency)
    {
        for (const char* name : arguments)
            nameInput(index++, name);
        for (const char* name : values)
            nameInput(index++, name);
    }
    else
    {
        for (const char* name : values)
            nameInput(index++, name);
        for (const char* name : arguments)
            nameInput(index++, name);
    }
    nameOutput(0, "Result Output");
    nameOutput(1, "Result Output");
}

// NaN arguments follow from how each test is written: LessThan and LessThanOrEqual are false for
// them, while the two greater tests are negations and come out true. The logical conditions treat
// a NaN as zero. An unknown code never holds.
bool SpectralLogicGate::holds(int32_t condition, float left, float right)
{
    switch (condition)
    {
    case LessThan:
        return left < right;
    case LessThanOrEqual:
        return left <= right;
    case GreaterThan:
        // Not the same as left > right: with a NaN argument this is true.
        return !(left <= right);
    case GreaterThanOrEqual:
        return !(left < right);
    case Equal:
        return !different(left, right);
    case Different:
        return different(left, right);
    case And:
        return truth(left) && truth(right);
    case Or:
        return either(left, right);
    case Xor:
        return exclusive(left, right);
    case Nand:
        return !(truth(left) && truth(right));
    case Nor:
        return !either(left, right);
    case Xnor:
        return !exclusive(left, right);
    default:
        return false;
    }
}

void SpectralLogicGate::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    // Arguments are inputs 0 and 1 of their kind, true and false values
    // inputs 2 and 3 of it and inputs 0 and 1 of the other kind.
    const bool frequencyArguments = kind == ChannelKindFrequency;
    const int32_t ownTrue = 2, ownFalse = 3;
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        // Loaded anew for each frame, so a change can take effect between two frames of a block
        // but not inside one. An unknown code skips the frame and leaves its outputs unwritten.
        const int32_t condition = code.load(std::memory_order_relaxed);
        if (condition < LessThan || condition > Xnor)
            continue;
        float* const* arguments = frequencyArguments ? getFrequencyIn(0) : getMagnitudeIn(0);
        const float* left = arguments[f];
        const float* right = (frequencyArguments ? getFrequencyIn(1) : getMagnitudeIn(1))[f];
        // Value inputs shift with the kind. With frequency arguments the frequency pair is inputs
        // 2 and 3 and the magnitude pair inputs 0 and 1; with magnitude arguments it is the other
        // way round.
        const float* frequencyTrue = (frequencyArguments ? getFrequencyIn(ownTrue) : getFrequencyIn(0))[f];
        const float* frequencyFalse = (frequencyArguments ? getFrequencyIn(ownFalse) : getFrequencyIn(1))[f];
        const float* magnitudeTrue = (frequencyArguments ? getMagnitudeIn(0) : getMagnitudeIn(ownTrue))[f];
        const float* magnitudeFalse = (frequencyArguments ? getMagnitudeIn(1) : getMagnitudeIn(ownFalse))[f];
        float* frequencyOut = getFrequencyOut(0, int32_t(f));
        float* magnitudeOut = getMagnitudeOut(0, int32_t(f));
        for (uint32_t k = 0; k < dsp.bins; ++k)
        {
            const bool pass = holds(condition, left[k], right[k]);
            frequencyOut[k] = pass ? frequencyTrue[k] : frequencyFalse[k];
            magnitudeOut[k] = pass ? magnitudeTrue[k] : magnitudeFalse[k];
        }
    }
}

FrequencyLogicGate::FrequencyLogicGate() : SpectralLogicGate(ChannelKindFrequency, "Frequency Logic Gate") {}

MagnitudeLogicGate::MagnitudeLogicGate() : SpectralLogicGate(ChannelKindMagnitude, "Magnitude Logic Gate") {}

// --- Band gates ---

SpectralGate::SpectralGate(int32_t channelKind, const char* typeName) : kind(channelKind)
{
    setTypeName(typeName);
    setName("Gate");
    setChannelCount(ChannelDirectionInput, kind, 1);
    setChannelCount(ChannelDirectionOutput, kind, 1);
    const bool hertz = kind == ChannelKindFrequency;
    // For frequencies this is a provisional top, replaced by the Nyquist frequency once the DSP
    // settings are known.
    const double top = hertz ? 96000.0 : 1.0;
    const std::string unit = hertz ? "Hz" : "";
    addNumber(ParameterBound1, "Bound 1").range(0, top).step(0.01).decimals(3).unit(unit).mirror(bound1);
    addNumber(ParameterBound2, "Bound 2")
        .range(0, top)
        .step(0.01)
        .decimals(3)
        .unit(unit)
        .defaultValue(top)
        .mirror(bound2);
}

// Only frequency bounds depend on the sample rate, so the magnitude gate leaves at once, as does a
// gate without DSP settings. At a Nyquist frequency of 24000 Hz, a second bound still at 96000 is
// brought down to 24000, and the default text becomes "24000.000000".
void SpectralGate::initialize()
{
    const DSPInfo* dsp = getDSPInfo();
    if (kind != ChannelKindFrequency || !dsp)
        return;
    const double half = dsp->nyquist;
    Parameter* first = getParameter(ParameterBound1);
    Parameter* second = getParameter(ParameterBound2);
    first->setMax(half);
    second->setMax(half);
    char text[64];
    std::snprintf(text, sizeof text, "%f", half);
    second->setDefaultText(text);
    double value = 0.0;
    second->getValue(value);
    if (value > half)
        second->setValue(half);
    // The bounds as the new range left them.
    publishMirrors();
}

// A new sample rate moves the Nyquist frequency, so the ranges have to be fitted again.
void SpectralGate::postDSPInfoChanged()
{
    initialize();
}

// The bounds may be set in either order, since low and high are sorted before use. A NaN bin fails
// both comparisons and becomes 0.
void SpectralGate::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const double new1 = bound1.load(std::memory_order_relaxed);
    const double new2 = bound2.load(std::memory_order_relaxed);
    float* const* in = kind == ChannelKindFrequency ? getFrequencyIn(0) : getMagnitudeIn(0);
    if (kind == ChannelKindFrequency)
    {
        // The move is spread over the bins, not over time. Going from 0 to 24000 across 512 bins
        // steps by 46.875: bin 0 is tested against 0 and bin 511 against 23953.125, one step short
        // of the target. When the bounds are unchanged the steps are 0.
        const float step1 = float((new1 - double(previous1)) / dsp.bins);
        const float step2 = float((new2 - double(previous2)) / dsp.bins);
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
        {
            const float* bins = in[f];
            float* out = getFrequencyOut(0, int32_t(f));
            // Each frame restarts from the old bounds, so all frames of the block go through the
            // same ramp.
            float b1 = previous1, b2 = previous2;
            for (uint32_t k = 0; k < dsp.bins; ++k)
            {
                const float low = std::min(b1, b2), high = std::max(b1, b2);
                out[k] = bins[k] >= low && bins[k] <= high ? bins[k] : 0.0f;
                b1 += step1;
                b2 += step2;
            }
        }
    }
    else
    {
        // Both remembered bounds start at 0, so in the first block only bins equal to 0 lie in
        // range and the output is all zeros.
        const float low = std::min(previous1, previous2), high = std::max(previous1, previous2);
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
        {
            const float* bins = in[f];
            float* out = getMagnitudeOut(0, int32_t(f));
            for (uint32_t k = 0; k < dsp.bins; ++k)
                out[k] = bins[k] >= low && bins[k] <= high ? bins[k] : 0.0f;
        }
    }
    // Must come after both branches, which still work from the old pair. Moving it up would
    // flatten the frequency ramp and make the magnitude gate use the new bounds at once.
    previous1 = float(new1);
    previous2 = float(new2);
}

FrequencyGate::FrequencyGate() : SpectralGate(ChannelKindFrequency, "Frequency Gate") {}

MagnitudeGate::MagnitudeGate() : SpectralGate(ChannelKindMagnitude, "Magnitude Gate") {}

} // namespace zentor
