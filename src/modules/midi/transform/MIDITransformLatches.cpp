/*
 * Two small state machines turn repeated presses into alternating on and off messages. Each keeps
 * a table of 128 entries that process reads and flips, and initialize clears it and reserves
 * output room for a block that releases everything. The controller latch also takes a reset
 * request from the parameter side, carried out before the block's input so that new presses start
 * from the cleared table.
 */
#include "modules/midi/transform/MIDITransformLatches.h"

#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/transform/MIDITransformEvents.h"

#include <cstring>

namespace zentor
{

using namespace miditransform;

MIDINoteLatch::MIDINoteLatch()
{
    setTypeName("Note Latch");
    setName("Note Latch");
    addMIDIInputs(1);
    addMIDIOutputs(1);
    setEditorKind(EditorKindNone);
    // Only these two flags are removed; the others keep the values set by the base class.
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::Presets | TrunelFlags::RandomizeMutate));
}

void MIDINoteLatch::initialize()
{
    std::memset(latched, 0, sizeof(latched));
    std::memset(latchedChannel, 0, sizeof(latchedChannel));
    // An All Notes Off may release every note in one block.
    getMIDIOut(0).reserve(kPassRoom + 128);
}

void MIDINoteLatch::process()
{
    MIDIEventBuffer& out = getMIDIOut(0);
    for (const MIDIEvent& event : getMIDIIn(0))
    {
        const int n = event.data1 & 0x7F;
        if (isSoundingNoteOn(event))
        {
            MIDIEvent copy = event;
            if (latched[n])
            {
                // The second press leaves as a note-on with velocity 0, which MIDI treats as a
                // note-off.
                copy.data2 = 0;
                latched[n] = 0;
                latchedChannel[n] = 0;
            }
            else
            {
                latched[n] = 1;
                // The channel is kept so that controller 123 can later release the note where it
                // was started, whichever channel that message came in on.
                latchedChannel[n] = uint32_t(event.status & 0x0F);
            }
            out.push_back(copy);
        }
        else if (statusKind(event) == MIDIStatus::ControlChange && n == 123)
        {
            for (int k = 0; k < 128; ++k)
                if (latched[k])
                {
                    out.push_back(makeMIDIEvent(uint8_t(MIDIStatus::NoteOn | latchedChannel[k]), uint8_t(k),
                                                0, event.frame));
                    // Clearing the entry makes the next press of this key start a note again, and
                    // a repeated controller 123 sends nothing more.
                    latched[k] = 0;
                    latchedChannel[k] = 0;
                }
        }
    }
}

MIDICCLatch::MIDICCLatch()
{
    setTypeName("CC Latch");
    setName("CC Latch");
    addMIDIInputs(1);
    addMIDIOutputs(1);
    addToggle(ParameterResetAll, "Reset all CCs").control(GuiType::Button);
    Parameter* reset = getParameter(ParameterResetAll);
    // The button is a momentary command, so its state is not stored with the module.
    reset->setSaved(false);
    reset->setStrictBool(true);
}

void MIDICCLatch::initialize()
{
    std::memset(latched, 0, sizeof(latched));
    // A reset may send every controller in one block.
    getMIDIOut(0).reserve(kPassRoom + 128);
}

void MIDICCLatch::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != ParameterResetAll)
        return;
    bool on = false;
    if (Parameter* reset = getParameter(ParameterResetAll))
        reset->getValue(on);
    // Only the change to on asks for a reset. Several presses before the next block merge into
    // one, as the flag is either set or not.
    if (on)
        resetRequested.store(true, std::memory_order_release);
}

void MIDICCLatch::process()
{
    MIDIEventBuffer& out = getMIDIOut(0);
    // The exchange reads and clears the flag in one step, so a press that arrives during the loop
    // stays pending for the next block.
    if (resetRequested.exchange(false, std::memory_order_acquire))
        for (int k = 0; k < 128; ++k)
            if (latched[k])
            {
                out.push_back(makeMIDIEvent(MIDIStatus::ControlChange, uint8_t(k), 0, 0));
                latched[k] = 0;
            }
    for (const MIDIEvent& event : getMIDIIn(0))
    {
        // A button's release value, usually 0, stops here, so only presses move the toggle.
        if (statusKind(event) != MIDIStatus::ControlChange || event.data2 != 127)
            continue;
        const int n = event.data1 & 0x7F;
        MIDIEvent copy = event;
        // The value is chosen from the state before the flip on the next line: three presses of
        // one controller send 127, 0, 127.
        copy.data2 = latched[n] ? 0 : 127;
        latched[n] = latched[n] ? 0 : 1;
        out.push_back(copy);
    }
}

} // namespace zentor
