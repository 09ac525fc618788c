#pragma once
// Event tests, signal readings and port orderings that the MIDI module
// families share. Everything here runs on the processing thread and neither
// allocates nor locks.

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "model/MIDIEventBuffer.h"

#include <cstdint>
#include <vector>

namespace zentor
{

class Trunel;

namespace midievents
{

// 0x9n with a velocity.
inline bool isNoteOn(const MIDIEvent& event)
{
    return (event.status & 0xF0) == 0x90 && (event.data2 & 0x7F) != 0;
}

// 0x8n, or 0x9n with velocity 0.
inline bool isNoteOff(const MIDIEvent& event)
{
    const int kind = event.status & 0xF0;
    return kind == 0x80 || (kind == 0x90 && (event.data2 & 0x7F) == 0);
}

// The sample of a block an event reads: its frame offset, or the nearest
// frame of the block when the offset lies outside it; 0 for an empty block.
inline float sampleAt(const float* block, int32_t frame, uint32_t blockSize)
{
    if (blockSize == 0)
        return 0.0f;
    if (frame < 0)
        frame = 0;
    else if (uint32_t(frame) >= blockSize)
        frame = int32_t(blockSize) - 1;
    return block[frame];
}

// Control changes 123 and 120, value 0, at frame 0, on each of the 16
// channels in turn: assigned to an output, they silence every channel.
inline const std::vector<MIDIEvent>& allNotesOffEvents()
{
    return silencingEvents();
}

// Stable by frame, in place.
void sortByFrame(MIDIEventBuffer& events);

// The value of a checkbox parameter; false when the module has no such parameter.
bool switchOf(const Trunel& module, int32_t id);

} // namespace midievents

} // namespace zentor
