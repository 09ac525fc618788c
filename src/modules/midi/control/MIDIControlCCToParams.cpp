/*
 * Turns a block of control changes into parameter values by one of three routes, tested in a fixed
 * order. A running learn hands the whole block to the source's handleCCEvents. If nothing can
 * observe the changes, values go straight into ccNumbers. Otherwise two prefetch passes run ahead
 * of a loop that sets and announces each parameter in event order.
 */
#include "modules/midi/control/MIDIControlCCToParams.h"

#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterServices.h"

#include <typeinfo>

namespace zentor
{

MIDICCToParams::MIDICCToParams(bool passthroughForm) : MIDIControlBridge<MIDICCSource>(passthroughForm)
{
    setTypes("com.zentor.MIDICCToParams", "CC To Params");
    createCCParameters(0);
}

void MIDICCToParams::initialize()
{
    MIDIControlBridge<MIDICCSource>::initialize();
    // Asked here because inside the constructor typeid would name this class even when a subclass
    // is being built.
    walkIsSilent = typeid(*this) == typeid(MIDICCToParams);
}

void MIDICCToParams::decode(const MIDIEventBuffer& events)
{
    if (learning.load(std::memory_order_acquire))
    {
        handleCCEvents(events);
        return;
    }
    const bool channel1 = isAssumingChannel1();
    // Status 0xB2 with controller 7 gives row 2 * 128 + 7 = 263, or row 7 when channel 1 is
    // assumed.
    auto rowOf = [channel1](const MIDIEvent& event)
    { return channel1 ? event.data1 & 0x7F : (event.status & 0x0F) * 128 + (event.data1 & 0x7F); };
    OscParameterSink* const osc = getOscParameterSink();

    // setParameterFloat of a Number without links, editor or sink.
    if (walkIsSilent && specialRowCount() == 0 && !osc && !getEditorContainer())
    {
        // Several changes of one controller in a block leave the last value; a data byte of 64 is
        // stored as about 0.504.
        for (const MIDIEvent& event : events)
            if (statusKind(event) == MIDIStatus::ControlChange)
                ccNumbers[size_t(rowOf(event))] = double(float(event.data2 & 0x7F) * (1.0f / 127.0f));
        return;
    }

    // What the events will read, all asked for at once: the rows first, then
    // the lines of their parameters a set and the update walk read.
    for (const MIDIEvent& event : events)
        if (statusKind(event) == MIDIStatus::ControlChange)
            __builtin_prefetch(&controllerRow(rowOf(event)));
    // This pass reads the parameter pointer out of each row, so it comes after the pass that asked
    // for the rows.
    for (const MIDIEvent& event : events)
    {
        if (statusKind(event) != MIDIStatus::ControlChange)
            continue;
        const char* parameter = reinterpret_cast<const char*>(controllerRow(rowOf(event)).parameter);
        __builtin_prefetch(parameter, 1);
        __builtin_prefetch(parameter + 64, 1);
    }

    // As handleCCEvents decodes outside a learn.
    for (size_t i = 0; i < events.size(); ++i)
    {
        const MIDIEvent& event = events[i];
        if (statusKind(event) != MIDIStatus::ControlChange)
            continue;
        const int32_t cc = event.data1 & 0x7F;
        const uint8_t v = event.data2 & 0x7F;
        const int32_t row = rowOf(event);
        const ControllerRow& controller = controllerRow(row);
        Parameter* parameter = controller.parameter;
        const int32_t type = controller.type();
        if (type != CCTypeAbsolute7)
        {
            // The following event is offered as lookahead, null at the end of the block. The loop
            // does not skip it, so it is also decoded in its own turn.
            applyEncodedCC(parameter, type, cc, v, i + 1 < events.size() ? &events[i + 1] : nullptr);
            continue;
        }
        setParameterFloat(parameter, float(v) * (1.0f / 127.0f));
        if (controller.linked())
        {
            fireParameterUpdate(parameter, true);
        }
        else
        {
            // The update walk of a parameter without listeners.
            parameterUpdate(firstCCId + row, parameter);
            if (osc)
                osc->sendParameter(parameter);
        }
    }
}

} // namespace zentor
