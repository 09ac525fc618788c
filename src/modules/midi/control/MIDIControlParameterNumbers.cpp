/*
 * Follows the controller sequences that first select a parameter number and then change its value.
 * The constructor creates one parameter per number, and decode keeps the selected one in
 * currentParameter, so a selection made in one block still holds in the next. Data entry sets and
 * fires that parameter, while increment and decrement step what it is linked to. The two
 * subclasses differ in the controller pair that selects, the names, and the editor setting.
 */
#include "modules/midi/control/MIDIControlParameterNumbers.h"

#include "foundation/MIDIEvent.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"

#include <cstdio>

namespace zentor
{

namespace
{

constexpr uint8_t kDataEntry = 6;
constexpr uint8_t kDataEntryFine = 36;
constexpr uint8_t kIncrement = 96;
constexpr uint8_t kDecrement = 97;

// A null event answers false, so decode can pass its lookahead at the end of a block without a
// test. The channel is not compared.
bool isController(const MIDIEvent* event, uint8_t controller)
{
    return event && statusKind(*event) == MIDIStatus::ControlChange && (event->data1 & 0x7F) == controller;
}

} // namespace

MIDIParameterNumbersToParams::MIDIParameterNumbersToParams(bool passthroughForm, uint8_t highController,
                                                           uint8_t lowController, const char* nameFormat)
    : MIDIControlBridge<MIDIParamsSource>(passthroughForm), high(highController), low(lowController)
{
    numberParameters.reserve(size_t(kParameterNumbers));
    // The number serves as both parameter id and vector index, which is why decode can store it
    // directly as the learned id. The format must take exactly one int.
    for (int32_t n = 0; n < kParameterNumbers; ++n)
    {
        char name[16];
        std::snprintf(name, sizeof(name), nameFormat, int(n));
        Parameter& parameter = addNumber(n, name).decimals(0).parameter();
        parameter.setSaved(false);
        numberParameters.push_back(&parameter);
    }
    addToggle(ParameterValuesAre7Bit, translate("Values are 7bit")).mirror(valuesAre7Bit);
}

void MIDIParameterNumbersToParams::decode(const MIDIEventBuffer& events)
{
    const size_t count = events.size();
    for (size_t i = 0; i < count; ++i)
    {
        const MIDIEvent& event = events[i];
        if (statusKind(event) != MIDIStatus::ControlChange)
            continue;
        const uint8_t c = event.data1 & 0x7F;
        const int32_t v = event.data2 & 0x7F;
        const MIDIEvent* next = i + 1 < count ? &events[i + 1] : nullptr;
        if (c == high || c == low)
        {
            int32_t hi = 0;
            int32_t lo = 0;
            if (c == high)
            {
                // The partner is taken only when it is the very next event, and is then skipped by
                // the loop. Otherwise the other half stays 0. Both halves are masked to seven
                // bits, so the number lies in 0..16383.
                hi = v;
                if (isController(next, low))
                {
                    lo = next->data2 & 0x7F;
                    ++i;
                }
            }
            else
            {
                lo = v;
                if (isController(next, high))
                {
                    hi = next->data2 & 0x7F;
                    ++i;
                }
            }
            const int32_t number = lo * 128 + hi;
            currentParameter = numberParameters[size_t(number)];
            if (learning.load(std::memory_order_relaxed))
                learnedId.store(number, std::memory_order_relaxed);
        }
        else if (c == kDataEntry)
        {
            double entry = 0.0;
            if (isController(next, kDataEntryFine))
            {
                entry = double(v) * 128.0 + double(next->data2 & 0x7F);
                ++i;
            }
            else
            {
                // With the switch on, 127 * 129 = 16383 reaches exactly 1.0 after the scaling
                // below. With it off, 127 * 128 = 16256 ends at about 0.992.
                entry = double(v) * (valuesAre7Bit.load(std::memory_order_relaxed) ? 129.0 : 128.0);
            }
            // A value that arrives before any number was selected is dropped.
            if (currentParameter)
            {
                setParameterDouble(currentParameter, entry * (1.0 / 16383.0));
                fireParameterUpdate(currentParameter, true);
            }
        }
        else if (c == kIncrement && currentParameter)
        {
            // The data byte is handed on as it came, and the selected parameter is not set here.
            stepLinkedUp(currentParameter, v);
        }
        else if (c == kDecrement && currentParameter)
        {
            stepLinkedDown(currentParameter, v);
        }
    }
}

// MIDI reserves controllers 101 and 100 for selecting registered parameter numbers; 99 and 98
// below do the same for non-registered ones.
MIDIRPNToParams::MIDIRPNToParams(bool passthroughForm)
    : MIDIParameterNumbersToParams(passthroughForm, 101, 100, "RPN_%05d")
{
    setTypes("com.zentor.MIDIRPNToParams", "RPN To Params");
}

MIDINRPNToParams::MIDINRPNToParams(bool passthroughForm)
    : MIDIParameterNumbersToParams(passthroughForm, 99, 98, "NRPN_%05d")
{
    setTypes("com.zentor.MIDINRPNToParams", "NRPN To Params");
    setEditorKind(EditorKindNone);
}

} // namespace zentor
