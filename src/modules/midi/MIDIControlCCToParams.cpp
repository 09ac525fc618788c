/*
 * Turns control changes into writes to controller parameters, found through a table of pointers
 * that the constructor fills. The link setters keep one bit per controller, and decode reads it to
 * choose between the full update walk and a short direct announcement. During a learn, decode
 * hands the whole block to handleCCEvents instead.
 */
#include "modules/midi/MIDIControlCCToParams.h"

#include "model/Parameter.h"
#include "model/ParameterServices.h"

namespace zentor
{

MIDICCToParams::MIDICCToParams(bool passthroughForm) : MIDIControlBridge<MIDICCSource>(passthroughForm)
{
    setTypes("com.zentor.MIDICCToParams", "CC To Params");
    createCCParameters(0);
    for (int32_t row = 0; row < kControllers; ++row)
        rowParameters[size_t(row)] = getParameter(firstCCId + row);
}

void MIDICCToParams::addParameterLink(int32_t producerId, Parameter* listener)
{
    // The base changes the link list first, because noteLinksOf reads that list back to decide the
    // bit; removing one of several links therefore leaves the bit set.
    MIDIControlBridge<MIDICCSource>::addParameterLink(producerId, listener);
    noteLinksOf(producerId);
}

void MIDICCToParams::removeParameterLink(int32_t producerId, Parameter* listener)
{
    MIDIControlBridge<MIDICCSource>::removeParameterLink(producerId, listener);
    noteLinksOf(producerId);
}

void MIDICCToParams::noteLinksOf(int32_t producerId)
{
    const int32_t row = producerId - firstCCId;
    if (row < 0 || row >= kControllers)
        return;
    ParameterLinkList links;
    getParameterLinksOf(producerId, links);
    // Row 200 is bit 8 of word 3. The atomic and/or changes only that bit, so threads linking
    // other rows of the same word do not undo each other.
    const uint64_t bit = uint64_t(1) << (row & 63);
    std::atomic<uint64_t>& word = linkedRows[size_t(row) >> 6];
    if (links.empty())
        word.fetch_and(~bit, std::memory_order_relaxed);
    else
        word.fetch_or(bit, std::memory_order_relaxed);
}

void MIDICCToParams::decode(MIDIEventBuffer& events)
{
    if (learning.load(std::memory_order_acquire))
    {
        handleCCEvents(events);
        return;
    }
    // Status 0xB2 with controller 7 gives row 2 * 128 + 7 = 263, or row 7 when channel 1 is
    // assumed.
    const bool channel1 = isAssumingChannel1();
    auto rowOf = [channel1](const MIDIEvent& event)
    { return channel1 ? event.data1 & 0x7F : (event.status & 0x0F) * 128 + (event.data1 & 0x7F); };

    // What the events will read, all asked for at once.
    for (const MIDIEvent& event : events)
    {
        if ((event.status & 0xF0) != 0xB0)
            continue;
        const int32_t row = rowOf(event);
        const char* parameter = reinterpret_cast<const char*>(rowParameters[size_t(row)]);
        for (int line = 0; line < 4; ++line)
            __builtin_prefetch(parameter + line * 64, 1);
        static_cast<void>(getCCType(row));
    }

    // As handleCCEvents decodes outside a learn.
    OscParameterSink* const osc = getOscParameterSink();
    for (size_t i = 0; i < events.size(); ++i)
    {
        const MIDIEvent& event = events[i];
        if ((event.status & 0xF0) != 0xB0)
            continue;
        const int32_t cc = event.data1 & 0x7F;
        const uint8_t v = event.data2 & 0x7F;
        const int32_t row = rowOf(event);
        Parameter* parameter = rowParameters[size_t(row)];
        const MIDIEvent* next = i + 1 < events.size() ? &events[i + 1] : nullptr;
        const bool pairFollows = next && (next->status & 0xF0) == 0xB0 && (next->data1 & 0x7F) == cc + 32;
        switch (getCCType(row))
        {
        case CCTypeAbsolute7:
            setParameterFloat(parameter, float(v) * (1.0f / 127.0f));
            if (rowLinked(row))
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
            break;
        // Values from 64 up are negative: 1 steps up by 1, 127 steps down by 1.
        case CCTypeRelativeTwosComplement:
            if (v <= 63)
                stepLinkedUp(parameter, v);
            else
                stepLinkedDown(parameter, 128 - v);
            break;
        // 64 is the centre: 65 steps up by 1, 63 steps down by 1, and 64 itself gives a step of 0.
        case CCTypeRelativeBinaryOffset:
            if (v >= 65)
                stepLinkedUp(parameter, v - 64);
            else
                stepLinkedDown(parameter, 64 - v);
            break;
        // Here 1 steps up by 1 and 65 steps down by 1.
        case CCTypeRelativeMSB:
            if (v >= 65)
                stepLinkedDown(parameter, v - 64);
            else
                stepLinkedUp(parameter, v);
            break;
        case CCTypeAbsolute14:
            // The low half must be the very next event, on controller cc + 32; otherwise nothing
            // is set. Both halves at 127 give 127 * 128 + 127 = 16383, which scales to 1.0.
            if (pairFollows)
            {
                setParameterDouble(parameter,
                                   (double(v) * 128.0 + double(next->data2 & 0x7F)) * (1.0 / 16383.0));
                fireParameterUpdate(parameter, true);
            }
            break;
        default:
            break;
        }
    }
}

} // namespace zentor
