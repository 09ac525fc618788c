/*
 * Turns a control change into a step (up and m) and a running absolute value, then writes
 * whichever of the two the output encoding needs. parameterUpdate copies the encodings and a
 * user's new value into atomics; process first sends that pending value, then converts the block's
 * events and writes the running value back. relativeByte encodes and the branches in process
 * decode, so the two must change together.
 */
#include "modules/midi/remap/MIDIRemapCCType.h"

#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cstdlib>

namespace zentor
{

namespace
{

int32_t clampValue(int32_t value)
{
    return std::min(std::max(value, 0), 127);
}

} // namespace

MIDICCTypeRemapper::MIDICCTypeRemapper()
{
    setTypeName("CC Type Remapper");
    setName("CC Type Remapper");
    const std::vector<std::string> encodings = {"Absolute (7 bit)", "Relative (2nd complement)",
                                                "Relative (binary offset)", "Relative (MSB)"};
    addChoice(ParameterFrom, "Remap Type From", encodings);
    addChoice(ParameterTo, "Remap Type To", encodings);
    currentValueParameter = &addNumber(ParameterCurrentValue, "Current Value")
                                 .range(0, 127)
                                 .step(0.01)
                                 .decimals(0)
                                 .control(GuiType::Textbox)
                                 .parameter();
}

int32_t MIDICCTypeRemapper::relativeByte(int32_t encoding, bool up, int32_t magnitude)
{
    const int32_t m = std::max(magnitude, 0);
    // A step of 5 up and down gives 5 and 123 in two's complement, 69 and 59 in binary offset, 5
    // and 69 in MSB.
    switch (encoding)
    {
    case TwosComplement:
        // A zero step needs its own case: 128 - 0 would not fit in 7 bits.
        if (m == 0)
            return 0;
        return up ? std::min(m, 63) : 128 - std::min(m, 64);
    case BinaryOffset:
        return up ? 64 + std::min(m, 63) : 64 - std::min(m, 64);
    case MSB:
        // 64 + 0 would read back as a step of +64.
        if (m == 0)
            return 0;
        return up ? std::min(m, 64) : 64 + std::min(m, 63);
    default:
        return -1;
    }
}

void MIDICCTypeRemapper::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    switch (id)
    {
    // Loads all three values without raising sendPending, so this pass sends no event.
    case BuiltinParameter::ChannelsCreated:
        fromType.store(integerOf(ParameterFrom), std::memory_order_relaxed);
        toType.store(integerOf(ParameterTo), std::memory_order_relaxed);
        currentValue.store(clampValue(integerOf(ParameterCurrentValue)), std::memory_order_relaxed);
        break;
    case ParameterFrom:
        fromType.store(integerOf(parameter), std::memory_order_relaxed);
        break;
    case ParameterTo:
        toType.store(integerOf(parameter), std::memory_order_relaxed);
        break;
    case ParameterCurrentValue:
        previousValue.store(currentValue.load(std::memory_order_relaxed), std::memory_order_relaxed);
        currentValue.store(clampValue(integerOf(parameter)), std::memory_order_relaxed);
        // Released after the two values and paired with the acquire in process: once process sees
        // the flag, it sees the values stored before it.
        sendPending.store(true, std::memory_order_release);
        break;
    default:
        break;
    }
}

void MIDICCTypeRemapper::process()
{
    const int32_t from = fromType.load(std::memory_order_relaxed);
    const int32_t to = toType.load(std::memory_order_relaxed);
    MIDIEventBuffer& out = getMIDIOut(0);
    // Cleared before the values are read, so a later change sets it again for the next block. A
    // change made before the first input event is used up here with nothing sent.
    const bool send = sendPending.exchange(false, std::memory_order_acquire);
    int32_t current = currentValue.load(std::memory_order_relaxed);

    if (send && lastEvent.status != 0)
    {
        const int32_t previous = previousValue.load(std::memory_order_relaxed);
        MIDIEvent sent = lastEvent;
        sent.frame = 0;
        // From 60 to 64 is a step of +4, sent as 68 in binary offset.
        const int32_t relative = relativeByte(to, current > previous, std::abs(current - previous));
        if (to == Absolute)
            sent.data2 = uint8_t(current);
        else if (relative >= 0)
            sent.data2 = uint8_t(relative);
        out.push_back(sent);
    }

    for (const MIDIEvent& event : readMIDIIn(0))
    {
        lastEvent = event;
        if (statusKind(event) != MIDIStatus::ControlChange)
            continue;
        if (from < Absolute || from > MSB)
        {
            out.push_back(event);
            continue;
        }
        const int32_t v = event.data2 & 0x7F;
        bool up = false;
        int32_t m = 0;
        if (from == Absolute)
        {
            up = v > current;
            m = std::abs(v - current);
            current = v;
        }
        else
        {
            if (from == TwosComplement)
            {
                up = v <= 63;
                m = up ? v : 128 - v;
            }
            else if (from == BinaryOffset)
            {
                // 64 falls on the down side with m 0, which moves nothing.
                up = v >= 65;
                m = up ? v - 64 : 64 - v;
            }
            else
            {
                up = v <= 64;
                m = up ? v : v - 64;
            }
            // A step that would leave 0 to 127 is skipped whole, not clamped: 125 with +5 stays
            // 125. Relative output still carries the 5.
            if (up && current + m <= 127)
                current += m;
            else if (!up && current - m >= 0)
                current -= m;
        }
        currentValue.store(current, std::memory_order_relaxed);
        setParameterInt(currentValueParameter, current);
        fireParameterUpdate(currentValueParameter, false);

        MIDIEvent copy = event;
        // Equal encodings leave the byte as it came; so does an unknown output encoding, for which
        // relativeByte gives -1.
        if (to != from)
        {
            if (to == Absolute)
                copy.data2 = uint8_t(current);
            else if (const int32_t relative = relativeByte(to, up, m); relative >= 0)
                copy.data2 = uint8_t(relative);
        }
        out.push_back(copy);
    }
}

} // namespace zentor
