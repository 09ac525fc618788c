/*
 * Sorts events by kind, using a table of on/off flags. The base class declares one toggle per
 * switch and copies toggle changes into the table; the two process methods turn a status byte into
 * a switch number and read that entry. Toggle ids, name arrays and table positions share one
 * numbering, so reordering one means reordering the others.
 */
#include "modules/midi/filter/MIDIFilterMessageKinds.h"

#include "model/parameters/Parameter.h"
#include "modules/midi/filter/MIDIFilterSwitchTables.h"

#include <memory>

namespace zentor
{

MIDIKindSwitchFilter::MIDIKindSwitchFilter(const char* typeName, const char* const* names, int32_t switches)
    : MIDISplitFilter(typeName, typeName), count(switches)
{
    // The entries have no initializer of their own, so they are cleared here. A switch reads as
    // off until parameterUpdate copies the toggle's default of on.
    for (std::atomic<uint8_t>& entry : table)
        entry.store(0, std::memory_order_relaxed);
    for (int32_t k = 0; k < switches; ++k)
        addToggle(k, names[k]).untranslated().defaultValue(true);
}

void MIDIKindSwitchFilter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    mirrorSwitches(*this, id, parameter, table, count);
}

namespace
{

const char* const messageSwitchNames[] = {"Note On",    "Note Off",        "Poly Key Pressure",
                                          "CCs",        "Program Changes", "Channel Pressure",
                                          "Pitch Bend", "Misc Sysex"};

const char* const systemSwitchNames[] = {
    "MTC Quarter Frame", "Song Position", "Song Select", "Tune Request", "Clock", "Start", "Continue", "Stop",
    "Active Sensing",    "Reset",         "0xF4",        "0xF5",         "0xF9",  "0xFD"};

// The switch of each status byte 0xF0 to 0xFF, -1 for those without one.
constexpr int8_t systemSwitchOf[16] = {-1, 0, 1, 2, 10, 11, 3, -1, 4, 12, 5, 6, 7, 13, 8, 9};

} // namespace

MIDIMessageFilter::MIDIMessageFilter() : MIDIKindSwitchFilter("Message Filter", messageSwitchNames, 8) {}

void MIDIMessageFilter::process()
{
    MIDIEventBuffer& filtered = getMIDIOut(OutputFiltered);
    MIDIEventBuffer& rejected = getMIDIOut(OutputRejected);
    for (const MIDIEvent& event : readMIDIIn(0))
    {
        if (!isStatusByte(event.status))
            continue;
        // High nibbles 0x8 to 0xF become -1 to 6. Note on keeps 0, and the kinds above it move up
        // by one because SwitchNoteOff takes 1: a control change, 0xB0, gives 2 and then 3,
        // SwitchCCs.
        int k = (event.status >> 4) - 0x9;
        // A note on with velocity 0 is a note off in MIDI, so it follows the note off switch.
        if (k < 0)
            k = SwitchNoteOff;
        else if (k == 0 && (event.data2 & 0x7F) == 0)
            k = SwitchNoteOff;
        else if (k > 0)
            k += 1;
        (table[k].load(std::memory_order_relaxed) ? filtered : rejected).push_back(event);
    }
}

MIDIMiscSysexFilter::MIDIMiscSysexFilter() : MIDIKindSwitchFilter("Misc Sysex Filter", systemSwitchNames, 14)
{
}

void MIDIMiscSysexFilter::process()
{
    midievents::splitEvents(readMIDIIn(0), getMIDIOut(OutputFiltered), getMIDIOut(OutputRejected),
                            [this](const MIDIEvent& event)
                            {
                                // Clock, 0xF8, is entry 8 of the map and gives switch 4. 0xF0,
                                // 0xF7 and channel messages give -1, which rejects them before the
                                // table is read.
                                const int k = statusKind(event) == MIDIStatus::System
                                                  ? systemSwitchOf[event.status - MIDIStatus::System]
                                                  : -1;
                                return k >= 0 && table[k].load(std::memory_order_relaxed) != 0;
                            });
}

} // namespace zentor
