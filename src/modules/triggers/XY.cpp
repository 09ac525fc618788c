/*
 * Sends two parameter values as constant signals. X goes straight from its parameter to the member
 * x, while the member y is worked out in parameterUpdate from "Y" and the origin switch; process
 * only copies both to the outputs.
 */
#include "modules/triggers/XY.h"

#include "engine_records/DSPInfo.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <algorithm>

namespace zentor
{

XY::XY()
{
    setTypeName("XY");
    setName("XY");
    addAudioOutputs(2);
    addNumber(ParameterX, "X").range(0, 1).step(0.01).decimals(3).defaultValue(0.5).mirror(x);
    // Not mirrored like "X": a direct copy would bypass the flip for the origin.
    addNumber(ParameterY, "Y").range(0, 1).step(0.01).decimals(3).defaultValue(0.5);
    addToggle(ParameterOriginAtBottom, "Origin at bottom left");
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::Presets);
}

void XY::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // All three ids lead to the same calculation from the current parameters, so the order in
    // which "Y" and the switch change does not matter.
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterY || id == ParameterOriginAtBottom)
    {
        bool bottom = false;
        if (Parameter* origin = getParameter(ParameterOriginAtBottom))
            origin->getValue(bottom);
        double value = 0.5;
        if (Parameter* vertical = getParameter(ParameterY))
            vertical->getValue(value);
        // With the switch on, a "Y" of 0.2 is stored as 0.8.
        y.store(bottom ? 1.0 - value : value);
    }
}

void XY::nameChannels()
{
    setChannelName(ChannelDirectionOutput, 0, "X [0,1]");
    setChannelName(ChannelDirectionOutput, 1, "Y [0,1]");
}

ContainedGUI* XY::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("XYGUI", *this, window) : nullptr;
}

void XY::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // The value is loaded once and fills the whole block, so a change is heard from the next block
    // on, as a step.
    std::fill_n(getSampleOut(0), frames, static_cast<float>(x.load(std::memory_order_relaxed)));
    std::fill_n(getSampleOut(1), frames, static_cast<float>(y.load(std::memory_order_relaxed)));
}

} // namespace zentor
