/*
 * Keeps the three bytes of the last event seen and posts a rename when a block brings a different
 * one. Both forms end in update(), from process() or from the clock tick through showGathered().
 * The name is formatted once per block, after all events have been read, so a burst of events
 * costs one rename.
 */
#include "modules/monitors/MIDIValueDisplay.h"

#include "engine_records/InstanceEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/monitors/MIDIEventText.h"

#include <cstdio>

namespace zentor
{

MIDIValueDisplay::MIDIValueDisplay(int terminalForm) : ValueDisplayBase(terminalForm)
{
    setTypeId(terminal ? "com.zentor.MIDI.ValueDisplay.Terminal" : "com.zentor.MIDI.ValueDisplay");
    setTypeName("MIDI Value Display");
    setName("MIDI Value Display");
    addMIDIInputs(1);
    if (!terminal)
        addMIDIOutputs(1);
    addToggle(ParameterUserFriendly, "User-friendly display")
        .mirror(userFriendly)
        .parameter()
        .setExposed(false);
    for (int32_t id : {BuiltinParameter::Mode, BuiltinParameter::OpenUI})
        if (Parameter* builtin = getParameter(id))
            builtin->setExposed(false);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

MIDIValueDisplay::~MIDIValueDisplay()
{
    leaveClock();
}

void MIDIValueDisplay::process()
{
    if (!terminal)
        update();
}

void MIDIValueDisplay::showGathered()
{
    if (isActive())
        update();
}

void MIDIValueDisplay::describeEvent()
{
    MIDIEvent event;
    event.status = status;
    event.data1 = data1;
    event.data2 = data2;
    // The qualifier is needed: inside the class the plain name finds the member, which hides the
    // namespace function.
    zentor::describeEvent(event, description, sizeof description);
}

void MIDIValueDisplay::update()
{
    bool changed = false;
    for (const MIDIEvent& event : getMIDIIn(0))
    {
        // Each event is compared with the one before it, not with the name shown. If 90 3c 64 is
        // stored and a block brings 80 3c 00 and then 90 3c 64, a rename is posted with the same
        // text.
        if (event.status != status || event.data1 != data1 || event.data2 != data2)
        {
            status = event.status;
            data1 = event.data1;
            data2 = event.data2;
            changed = true;
        }
        if (!terminal)
            getMIDIOut(0).push_back(event);
    }
    if (!changed)
        return;
    InstanceEvent rename(InstanceEventRenameTrunel);
    rename.setTrunelId(getUID());
    // The switch is read when a name is built, so flipping it shows with the next event that
    // differs.
    if (userFriendly.load(std::memory_order_relaxed))
    {
        describeEvent();
        rename.setText(description);
    }
    else
    {
        // The longest text, "ff - ff - ff", needs 13 characters with its terminator.
        char bytes[16];
        std::snprintf(bytes, sizeof bytes, "%x - %x - %x", unsigned(status), unsigned(data1),
                      unsigned(data2));
        rename.setText(bytes);
    }
    postEvent(InstanceEventRenameTrunel, rename);
}

} // namespace zentor
