/*
 * Turns a toggle into a constant output level. parameterUpdate reduces the parameter to 1 or 0 in
 * one atomic, which process and computeValues copy out without touching the parameter.
 */
#include "modules/triggers/Gate.h"

#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"

#include <algorithm>

namespace zentor
{

Gate::Gate()
{
    setTypeName("Gate");
    setName("Gate");
    addAudioOutputs(1);
    addToggle(ParameterGate, "Gate");
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void Gate::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    bool on = false;
    // ChannelsCreated counts like a change of the toggle. If the parameter is missing or getValue
    // fails, the old level stays.
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterGate)
        if (Parameter* gate = getParameter(ParameterGate); gate && gate->getValue(on))
            level.store(on ? 1.0f : 0.0f);
}

void Gate::nameChannels()
{
    nameOutput(0, "Gate Output");
}

void Gate::process()
{
    std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, level.load(std::memory_order_relaxed));
}

void Gate::computeValues()
{
    outputValue(0) = level.load(std::memory_order_relaxed);
}

} // namespace zentor
