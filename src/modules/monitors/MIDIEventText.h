#pragma once
// The texts the MIDI monitors and the MIDI value display show for an event.
// Channel is (status & 0x0F) + 1; note, velocity, controller, program and
// pressure are the data bytes masked to 7 bits. Both functions write at most
// `size` - 1 characters and leave the text as it was (returning false) for a
// status that has no text. Any thread; no allocation.

#include "foundation/MIDIEvent.h"

#include <cstddef>

namespace zentor
{

// The short event name of the MIDI monitor's lines: "Note On (C5)", "CC(7)",
// "Misc Sysex".
bool describeEventName(const MIDIEvent& event, char* text, size_t size);
// The description of MIDI Monitor 2 and the MIDI value display:
// "Chn:  1 Note On ( 60 -   C5): 100", "Chn:  1 Pitch Bend:    0", "Clock".
bool describeEvent(const MIDIEvent& event, char* text, size_t size);

} // namespace zentor
