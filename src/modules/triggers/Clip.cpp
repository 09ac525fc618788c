/*
 * Holds a signal, by block or by single value, between two bounds. The constructor hands each
 * atomic bound to its parameter through mirror, so the class needs no update handler of its own.
 * process and computeValues share one clip template, instantiated for float and for double.
 */
#include "modules/triggers/Clip.h"

#include "engine_records/DSPInfo.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <cmath>

namespace zentor
{

namespace
{
// The largest finite float, so a bound within this range stays finite when process casts it to
// float.
constexpr double largestFloat = 3.4028234663852886e38;

template <typename T> T clip(T x, T lower, T upper)
{
    // Comparisons with NaN are false, so without the isnan test a NaN would pass both checks and
    // reach the output.
    if (x < lower || std::isnan(x))
        return lower;
    return x > upper ? upper : x;
}
} // namespace

Clip::Clip()
{
    setTypeName("Clip");
    setName("Clip");
    addAudioInputs(1);
    addAudioOutputs(1);
    addNumber(ParameterLowerBound, "Lower Bound")
        .range(-largestFloat, largestFloat)
        .step(0.01)
        .decimals(3)
        .defaultValue(-1.0)
        .control(GuiType::Textbox)
        .mirror(lower);
    addNumber(ParameterHigherBound, "Higher Bound")
        .range(-largestFloat, largestFloat)
        .step(0.01)
        .decimals(3)
        .defaultValue(1.0)
        .control(GuiType::Textbox)
        .mirror(upper);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::OneSampleBlock) & ~TrunelFlags::RandomizeMutate);
}

ContainedGUI* Clip::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("ClipGUI", *this, window) : nullptr;
}

void Clip::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // Loaded once before the loop: a bound changed during the block takes effect in the next one.
    const float low = static_cast<float>(lower.load(std::memory_order_relaxed));
    const float high = static_cast<float>(upper.load(std::memory_order_relaxed));
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = clip(in[i], low, high);
}

void Clip::computeValues()
{
    outputValue(0) = static_cast<float>(clip(double(getInputValue(0)), lower.load(std::memory_order_relaxed),
                                             upper.load(std::memory_order_relaxed)));
}

} // namespace zentor
