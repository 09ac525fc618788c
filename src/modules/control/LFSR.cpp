/*
 * Runs a shift register whose settings are built from parameters on one side and consumed on the
 * other. parameterUpdate leads through rebuild and buildSettings to a published slot, and process
 * or computeValues picks it up in adoptSettings before touching the register. Each sample then
 * puts out the stored bits first and calls stepOnce afterwards, so a step shows from the following
 * sample on.
 */
#include "modules/control/LFSR.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/control/IntegerConversion.h"

#include <cstdio>
#include <memory>

namespace zentor
{

namespace
{
// Parity of the tapped bits: the feedback bit.
inline uint32_t feedbackOf(uint32_t shiftRegister, uint32_t taps)
{
    // Odd parity gives 1: register 1011 with taps 0011 leaves two set bits, hence 0, while taps
    // 0001 leave one, hence 1.
    return uint32_t(__builtin_parity(shiftRegister & taps));
}
} // namespace

LFSR::LFSR()
{
    setTypeName("Linear Feedback Shift Register");
    setName("Linear Feedback Shift Register");
    addAudioInputs(2);
    addAudioOutputs(kBits);
    // Tap ids run from 0 to 31 and must stay below ParameterLength, because the id itself gives
    // the bit position.
    for (int32_t tap = 0; tap < kBits; ++tap)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Tap Active %2d", tap);
        addToggle(ParameterFirstTap + tap, name).untranslated();
    }
    addInteger(ParameterLength, "Length").range(1, kBits).defaultValue(kBits).curve(DisplayCurve::Stepped);
    addInteger(ParameterDirection, "Direction").range(0, 1).curve(DisplayCurve::Stepped);
    addInteger(ParameterLeftResetValue, "LeftResetVal")
        .range(1, 2147483647)
        .defaultValue(8388600)
        .curve(DisplayCurve::Stepped);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void LFSR::nameChannels()
{
    nameInput(0, "Period [1, ...] in samples");
    nameInput(1, "Reset Trigger");
    const std::string prefix = translate("Current LFSR bit ");
    for (int32_t k = 0; k < kBits; ++k)
        setChannelName(ChannelDirectionOutput, k, prefix + " " + std::to_string(k));
}

ContainedGUI* LFSR::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("LFSRGUI", *this, window) : nullptr;
}

LFSR::Settings LFSR::buildSettings() const
{
    Settings made;
    for (int32_t tap = 0; tap < kBits; ++tap)
    {
        bool on = false;
        if (Parameter* active = getParameter(ParameterFirstTap + tap))
            active->getValue(on);
        if (on)
            made.taps |= uint32_t(1) << tap;
    }
    // These fallbacks stay in force when a parameter does not exist.
    int32_t length = kBits, direction = 0, leftReset = 8388600;
    if (Parameter* p = getParameter(ParameterLength))
        p->getValue(length);
    if (Parameter* p = getParameter(ParameterDirection))
        p->getValue(direction);
    if (Parameter* p = getParameter(ParameterLeftResetValue))
        p->getValue(leftReset);
    // The clamp keeps the shift by length - 1 within 0 to 31, where it is defined for a 32-bit
    // word.
    made.length = length < 1 ? 1 : (length > kBits ? kBits : length);
    made.left = direction == 1;
    if (made.left)
    {
        made.feedbackMask = 1;
        made.resetValue = uint32_t(leftReset);
    }
    else
    {
        // Shifting right, feedback enters at the highest used bit, which is also the reset value:
        // length 4 gives 8 for both. Shifting left, it enters at bit 0 and the reset value comes
        // from the parameter.
        made.feedbackMask = uint32_t(1) << (made.length - 1);
        made.resetValue = made.feedbackMask;
    }
    return made;
}

void LFSR::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || (id >= ParameterFirstTap && id <= ParameterLeftResetValue))
        rebuild();
}

void LFSR::rebuild()
{
    requested.store(true, std::memory_order_release);
    // Whoever holds `building` builds until no request is left; a request
    // arriving as the builder leaves is taken by its own writer.
    while (requested.load(std::memory_order_acquire) && !building.exchange(true, std::memory_order_acquire))
    {
        while (requested.exchange(false, std::memory_order_acq_rel))
        {
            slots[back] = buildSettings();
            // The old middle index becomes the next slot to write, so writer and reader never
            // share one. From back 1 and middle 2, the middle becomes 5 (slot 1 plus the fresh
            // bit) and back becomes 2. A set not yet taken is superseded by the newer one.
            back = middle.exchange(back | kFresh, std::memory_order_acq_rel) & ~kFresh;
        }
        building.store(false, std::memory_order_release);
    }
}

void LFSR::adoptSettings()
{
    // Without a fresh mark the middle holds an old slot, and swapping would bring outdated
    // settings back.
    if (!(middle.load(std::memory_order_acquire) & kFresh))
        return;
    // Storing front without the fresh bit marks the set as taken. The sample counter and period
    // are left running.
    front = middle.exchange(front, std::memory_order_acq_rel) & ~kFresh;
    current = slots[front];
    shiftRegister = current.resetValue;
    for (float& bit : bits)
        bit = 0.0f;
}

void LFSR::stepOnce(float period, bool reset)
{
    const int64_t p = truncateOrLowest(period);
    if (p != lastPeriodInput)
    {
        // A zero period steps on every sample. A negative one, which NaN also becomes, turns into
        // a huge unsigned count, so the register in practice stands still.
        periodSamples = p == 0 ? 1 : uint64_t(p);
        lastPeriodInput = int64_t(periodSamples);
        // The step below tests for equality, so a counter already at or past a shortened period
        // has to restart or it would miss it.
        if (!(counter < periodSamples))
            counter = 0;
    }
    if (reset)
    {
        counter = 0;
        shiftRegister = current.resetValue;
    }
    ++counter;
    if (counter != periodSamples)
        return;
    // Feedback is taken before the shift moves the tapped bits. With length 4, shifting right, tap
    // 0 and reset value 8, the register runs 8, 4, 2, 1, 8. A register of zero stays zero until it
    // is reloaded.
    const uint32_t feedback = current.taps ? feedbackOf(shiftRegister, current.taps) : 0;
    shiftRegister = current.left ? shiftRegister << 1 : shiftRegister >> 1;
    for (int32_t k = 0; k < current.length; ++k)
        bits[k] = (shiftRegister >> k) & 1u ? 1.0f : 0.0f;
    if (feedback)
        shiftRegister |= current.feedbackMask;
    counter = 0;
}

void LFSR::process()
{
    adoptSettings();
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* period = getSampleIn(0);
    const float* reset = getSampleIn(1);
    float* outputs[kBits];
    for (int32_t k = 0; k < kBits; ++k)
        outputs[k] = getSampleOut(k);
    for (uint32_t i = 0; i < frames; ++i)
    {
        for (int32_t k = 0; k < kBits; ++k)
            outputs[k][i] = k < current.length ? bits[k] : 0.0f;
        stepOnce(period[i], reset[i] > 0.0f);
    }
}

void LFSR::computeValues()
{
    adoptSettings();
    for (int32_t k = 0; k < kBits; ++k)
        outputValue(k) = k < current.length ? bits[k] : 0.0f;
    stepOnce(getInputValue(0), !(getInputValue(1) <= 0.0f));
}

} // namespace zentor
