/*
 * Implements three edge-driven processors that share one pattern: an armed flag is set while the
 * trigger or gate is at rest and cleared by the first sample past zero, so a long gate acts once.
 * The flags, levels and counts persist between blocks, so an edge may fall on a block boundary.
 * Parameter updates only write atomics; process picks them up at its start, while the sequencer's
 * step switches are read as steps are entered.
 */
#include "modules/triggers/TriggerProcessors.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TriggerSample.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/triggers/SampleCounts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zentor
{

namespace
{
// Rounds before the truncating conversion, so a stored 2.9999 gives 3 and not 2. The fallback
// stands in for a parameter that does not exist.
int32_t integerValue(Parameter* parameter, int32_t fallback)
{
    double value = fallback;
    if (parameter)
        parameter->getValue(value);
    return signedCount(static_cast<float>(std::round(value)));
}
} // namespace

// --- SampleAndHold ---

SampleAndHold::SampleAndHold()
{
    setTypeName("Sample and Hold");
    setName("Sample and Hold");
    addAudioInputs(2);
    addAudioOutputs(1);
    addChoice(ParameterTriggerType, "Trigger Type", {"Rising edge", "Falling edge", "Either edge"});
}

void SampleAndHold::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != BuiltinParameter::ChannelsCreated && id != ParameterTriggerType)
        return;
    // The type is stored before the reset request, and the processing side takes the request
    // before it reads the type, so whoever sees the request also sees the new type.
    triggerType.store(std::clamp(integerValue(getParameter(ParameterTriggerType), 0), 0, 2));
    signReset.store(true);
}

void SampleAndHold::nameChannels()
{
    nameInput(1, "Trigger Input");
}

// Advances the edge detector by one sample and returns the held value, which stays until the next
// edge. It must run once per sample in order, since the edge is found from the state the previous
// call left.
float SampleAndHold::frame(int32_t type, float signal, float trigger)
{
    switch (type)
    {
    case RisingEdge:
        // With triggers 0, 0.5, 1, 0 and signals 1, 2, 3, 4, the value 2 is taken at the second
        // sample and held through the rest. As armed starts out true, a trigger already above 0 on
        // the very first sample also counts as an edge.
        if (trigger <= 0.0f)
        {
            armed = true;
            sign = -1;
        }
        else if (armed)
        {
            held = signal;
            armed = false;
            sign = 1;
        }
        break;
    case FallingEdge:
        // The mirror image of the rising case: zero counts as rest, so the signal is taken at the
        // first sample below 0 and a trigger falling from 1 to 0 takes nothing.
        if (trigger >= 0.0f)
        {
            armed = true;
            sign = 1;
        }
        else if (armed)
        {
            held = signal;
            armed = false;
            sign = -1;
        }
        break;
    default:
        // Edges are changes of sign here and a zero changes nothing: after -0.5, the triggers 0
        // and -0.2 take nothing and 0.3 does. As a type change sets the sign to +1, a trigger that
        // is negative at that moment is taken at once.
        if (sign == 1 && trigger < 0.0f)
        {
            sign = -1;
            held = signal;
            armed = false;
        }
        else if (sign == -1 && trigger > 0.0f)
        {
            sign = 1;
            held = signal;
            armed = false;
        }
        else if (armed)
        {
            held = signal;
            armed = false;
        }
        break;
    }
    return held;
}

void SampleAndHold::process()
{
    if (signReset.exchange(false))
        sign = 1;
    const uint32_t frames = getDSPInfo()->blockSize;
    const int32_t type = triggerType.load();
    const float* signal = getSampleIn(0);
    const float* trigger = getSampleIn(1);
    float* out = getSampleOut(0);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = frame(type, signal[i], trigger[i]);
}

void SampleAndHold::computeValues()
{
    if (signReset.exchange(false))
        sign = 1;
    outputValue(0) = frame(triggerType.load(), getInputValue(0), getInputValue(1));
}

// --- GateTriggerDivider ---

GateTriggerDivider::GateTriggerDivider()
{
    setTypeName("Gate/Trigger Divider");
    setName("Gate/Trigger Divider");
    addAudioInputs(2);
    addAudioOutputs(1);
    addNumber(ParameterDivideBy, "Divide by").range(1, 128).step(1).decimals(0).defaultValue(1);
}

void GateTriggerDivider::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != BuiltinParameter::ChannelsCreated && id != ParameterDivideBy)
        return;
    // Any update of the divisor also restarts the count, so the next output comes after a full new
    // group of edges.
    divisor.store(integerValue(getParameter(ParameterDivideBy), 1));
    countReset.store(true);
}

void GateTriggerDivider::nameChannels()
{
    nameInput(0, "Gate/Trigger Input");
    nameInput(1, "Counter Reset Trigger Input");
    nameOutput(0, "Divided Output");
}

void GateTriggerDivider::process()
{
    if (countReset.exchange(false))
        edges = 0;
    const uint32_t frames = getDSPInfo()->blockSize;
    const int32_t by = divisor.load();
    const float* gate = getSampleIn(0);
    const float* reset = getSampleIn(1);
    float* out = getSampleOut(0);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Arming on a reset makes a gate that is still high count as the first edge of the new
        // group on this very sample. The level is not touched, so a gate being passed goes on
        // until the input falls.
        if (isTriggerExactlyOne(reset[i]))
        {
            edges = 0;
            armed = true;
        }
        if (gate[i] <= 0.0f)
        {
            armed = true;
            level = 0.0f;
        }
        else if (armed)
        {
            ++edges;
            armed = false;
            // Dividing by 3, two edges only count and the third sets the level; a gate of 0.8 then
            // 0.6 comes out as 0.8, 0.8. The comparison is not an equality because a smaller
            // divisor can be read before its count reset is: an old count of 5 still fires at the
            // next edge.
            if (edges >= by)
            {
                level = gate[i];
                edges = 0;
            }
        }
        out[i] = level;
    }
}

// --- GateTriggerSequencer ---

ContainedGUI* GateTriggerSequencer::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("GateTriggerSeqGUI", *this, window) : nullptr;
}

// Parameter ids follow the step count: with 16 steps, 0 to 15 are the step switches, 16 is the
// start point and 17 the end point. At least one step is kept, and this->steps is the clamped
// member, not the constructor argument of the same name.
GateTriggerSequencer::GateTriggerSequencer(int steps)
    : steps(std::max(1, steps)), stepOn(new std::atomic<bool>[size_t(std::max(1, steps))])
{
    setTypeName("Gate/Trigger Sequencer");
    setName("Gate/Trigger Sequencer");
    addAudioInputs(2);
    addAudioOutputs(1);
    for (int step = 0; step < this->steps; ++step)
    {
        stepOn[size_t(step)].store(false);
        char name[32];
        std::snprintf(name, sizeof name, "Step Active %2d", step);
        addToggle(step, name);
    }
    addNumber(this->steps, "Start Point").range(1, this->steps).step(1).decimals(0).defaultValue(1);
    addNumber(this->steps + 1, "End Point")
        .range(1, this->steps)
        .step(1)
        .decimals(0)
        .defaultValue(this->steps);
    end.store(this->steps - 1);
}

int32_t GateTriggerSequencer::stepOf(int32_t id) const
{
    // With 16 steps, a point of 1 gives step 0 and 20 is held at 15, so the result can index
    // stepOn directly.
    return std::clamp(integerValue(getParameter(id), 1) - 1, 0, steps - 1);
}

void GateTriggerSequencer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    for (int step = 0; step < steps; ++step)
        if (all || id == step)
            stepOn[size_t(step)].store(integerValue(getParameter(step), 0) == 1);
    if (all || id == steps)
        start.store(stepOf(steps));
    if (all || id == steps + 1)
        end.store(stepOf(steps + 1));
}

void GateTriggerSequencer::nameChannels()
{
    nameInput(0, "Gate/Trigger Input");
    nameInput(1, "Sequence Reset Trigger Input");
    nameOutput(0, "Gate/Trigger Output");
}

void GateTriggerSequencer::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const int32_t first = start.load();
    const int32_t last = end.load();
    const bool forward = first < last;
    int32_t step = current.load(std::memory_order_relaxed);
    const float* gate = getSampleIn(0);
    const float* reset = getSampleIn(1);
    float* out = getSampleOut(0);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // A gate that is high on the reset sample plays the start step at once; armed is cleared
        // so that the same gate does not also advance the sequence below.
        if (isTriggerExactlyOne(reset[i]))
        {
            step = first;
            level = stepOn[size_t(first)].load(std::memory_order_relaxed) ? gate[i] : 0.0f;
            armed = gate[i] <= 0.0f;
        }
        if (gate[i] <= 0.0f)
        {
            armed = true;
            level = 0.0f;
        }
        else if (armed)
        {
            // From 2 to 5 the step after 5 is 2; from 5 to 2 the order is 5, 4, 3, 2, 5. Equal
            // points use the backward branch, where a sequence on that step stays on it.
            if (forward)
                step = step + 1 > last ? first : step + 1;
            else
                step = step - 1 < last ? first : step - 1;
            armed = false;
            // The switch is read when the step is entered, so turning a step off does not cut a
            // gate already passing.
            level = stepOn[size_t(step)].load(std::memory_order_relaxed) ? gate[i] : 0.0f;
        }
        out[i] = level;
    }
    // Published once per block, so readers on other threads see the step reached at the block's
    // end.
    current.store(step, std::memory_order_relaxed);
}

} // namespace zentor
