/*
 * Reduces each block of an audio signal to one parameter value or one step count. The base class
 * feeds the virtual evaluate by one of two paths, chosen for good at construction: process when
 * there is an output to fill, tick from the clock when there is none. The derived classes decide
 * what a block means: ParameterModulator writes and fires its own parameter,
 * ParameterModulatorRelative steps the linked ones. A variant without output depends on initialize
 * to join the clock, and the destructor leaves it.
 */
#include "modules/triggers/ParameterModulators.h"

#include "engine_records/DSPInfo.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/triggers/SampleCounts.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{
constexpr double modulatorLargestFloat = 3.4028234663852886e38;
} // namespace

ParameterModulatorBase::ParameterModulatorBase(uint32_t outputs)
    : passthrough(outputs > 0), clock(*this, ClockRegistration::List::PostBlock)
{
    addAudioInputs(1);
    if (passthrough)
        addAudioOutputs(1);
}

ParameterModulatorBase::~ParameterModulatorBase()
{
    clock.leave(*this);
}

void ParameterModulatorBase::initialize()
{
    if (!passthrough)
        clock.join(*this);
}

void ParameterModulatorBase::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void ParameterModulatorBase::postDSPInfoChanged()
{
    if (!passthrough)
        clock.afterSettingsChange(*this);
}

void ParameterModulatorBase::process()
{
    if (!passthrough)
        return;
    // The base adds one input, so the count of 1 is not above InputTrigger (1) and evaluate gets a
    // null trigger. The trigger variant adds a second input and passes the test.
    const bool trigger = getChannelCount(ChannelDirectionInput, ChannelKindAudio) > InputTrigger;
    evaluate(getSampleIn(InputSignal), trigger ? getSampleIn(InputTrigger) : nullptr, getSampleOut(0),
             getDSPInfo()->blockSize);
}

void ParameterModulatorBase::tick(uint64_t samplePosition, bool)
{
    // tickEvaluates is asked before the inputs are gathered, so a relative modulator with an
    // unconnected signal input gathers nothing.
    if (passthrough || getProcessingMode() != ProcessingModeProcess || !tickEvaluates())
        return;
    // Must come before getSampleIn below, which reads the gathered block. It runs even when the
    // isActive test then ends the tick.
    gatherInputs(CycleStamp(samplePosition), true);
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp || !isActive())
        return;
    const bool trigger = getChannelCount(ChannelDirectionInput, ChannelKindAudio) > InputTrigger;
    evaluate(getSampleIn(InputSignal), trigger ? getSampleIn(InputTrigger) : nullptr, nullptr,
             dsp->blockSize);
}

// --- ParameterModulator ---

ParameterModulator::ParameterModulator(uint32_t outputs, bool trigger)
    : ParameterModulatorBase(outputs), triggered(trigger)
{
    const bool through = outputs > 0;
    setTypeId(std::string(through ? "com.zentor.ParameterModulator1" : "com.zentor.ParameterModulator") +
              (trigger ? "Trigger" : ""));
    const std::string name =
        std::string(through ? "Parameter Modulator Passthrough (abs)" : "Parameter Modulator (abs)") +
        (trigger ? " Trigger" : "");
    setTypeName(name);
    setName(name);
    if (trigger)
        addAudioInputs(1);
    Parameter& modulation = addNumber(ParameterModulation, "Modulation")
                                .range(-modulatorLargestFloat, modulatorLargestFloat)
                                .step(0.01)
                                .decimals(3)
                                .defaultValue(0.0)
                                .control(GuiType::NoGui)
                                .parameter();
    // The user range starts at -1 to 1, far narrower than the parameter's own range, and it is
    // this one that heldInUserRange applies.
    modulation.setUserMin(-1.0);
    modulation.setUserMax(1.0);
    modulation.setDefaultUserRange(-1.0, 1.0);
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
}

void ParameterModulator::nameChannels()
{
    if (triggered)
        nameInput(InputTrigger, "Trigger Input");
}

ContainedGUI* ParameterModulator::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("ParameterModulatorGUI", *this, window) : nullptr;
}

float ParameterModulator::heldInUserRange(float value) const
{
    const Parameter* modulation = getParameter(ParameterModulation);
    if (!modulation)
        return value;
    if (value < modulation->getUserMin())
        value = float(modulation->getUserMin());
    if (value > modulation->getUserMax())
        value = float(modulation->getUserMax());
    return value;
}

// Writes the value before firing the update. lastSent changes only after both, so when the
// parameter is missing the value still counts as unsent.
void ParameterModulator::send(float value)
{
    Parameter* modulation = getParameter(ParameterModulation);
    if (!modulation)
        return;
    setParameterFloat(modulation, value);
    fireParameterUpdate(modulation, true);
    lastSent = value;
}

void ParameterModulator::evaluate(const float* signal, const float* trigger, float* out, uint32_t frames)
{
    // The output gets the signal as it came, not held in the user range.
    if (out)
        std::copy_n(signal, frames, out);
    bool found = false;
    float value = 0.0f;
    if (trigger)
    {
        // The loop runs on after a hit, so with triggers at frames 3 and 40 the signal at 40 is
        // sent. A trigger over a NaN sample is passed over and leaves an earlier hit standing.
        for (uint32_t i = 0; i < frames; ++i)
            if (trigger[i] >= 1.0f && trigger[i] < 2.0f && !std::isnan(signal[i]))
            {
                value = signal[i];
                found = true;
            }
        if (found)
            send(heldInUserRange(value));
        return;
    }
    // found lets the first number in whatever its sign: a block of -0.5 and -0.2 gives -0.2, not
    // the initial 0.
    for (uint32_t i = 0; i < frames; ++i)
        if (!std::isnan(signal[i]) && (!found || signal[i] > value))
        {
            value = signal[i];
            found = true;
        }
    if (!found)
        return;
    // Held before the comparison, so with a maximum of 1, successive peaks of 1.5 and 1.8 both
    // become 1 and are sent once. As lastSent starts at 0, a first value of 0 is not sent.
    value = heldInUserRange(value);
    if (value != lastSent)
        send(value);
}

// --- ParameterModulatorRelative ---

ParameterModulatorRelative::ParameterModulatorRelative(uint32_t outputs, int32_t)
    : ParameterModulatorBase(outputs)
{
    const bool through = outputs > 0;
    setTypeId(through ? "com.zentor.ParameterModulatorRelative1" : "com.zentor.ParameterModulatorRelative");
    const char* name = through ? "Parameter Modulator Passthrough (rel)" : "Parameter Modulator (rel)";
    setTypeName(name);
    setName(name);
    addNumber(ParameterModulation, "Relative Modulation")
        .range(0.0, 1.0)
        .step(0.01)
        .decimals(3)
        .defaultValue(0.0)
        .control(GuiType::NoGui);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
    setEditorKind(EditorKindNone);
}

bool ParameterModulatorRelative::tickEvaluates() const
{
    return isChannelConnected(ChannelDirectionInput, InputSignal);
}

void ParameterModulatorRelative::evaluate(const float* signal, const float*, float* out, uint32_t frames)
{
    // The strict comparison keeps the first of equal magnitudes, so 2 followed by -2 steps up. It
    // is false for NaN, which is thus never picked, and a silent block leaves 0.
    float largest = 0.0f;
    for (uint32_t i = 0; i < frames; ++i)
        if (std::fabs(signal[i]) > std::fabs(largest))
            largest = signal[i];
    if (out)
        std::copy_n(signal, frames, out);
    const int32_t steps = signedCount(largest);
    Parameter* modulation = getParameter(ParameterModulation);
    if (!modulation)
        return;
    // Negating INT32_MIN would overflow, so that one count is passed as INT32_MAX.
    if (steps > 0)
        stepLinkedUp(modulation, steps);
    else if (steps < 0)
        stepLinkedDown(modulation, steps == INT32_MIN ? INT32_MAX : -steps);
}

} // namespace zentor
