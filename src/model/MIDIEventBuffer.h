#pragma once
// A MIDI port's events for one block: a growable sequence of MIDIEvent
// records, kept sorted by frame before a module processes them.

#include "foundation/MIDIEvent.h"
#include "model/MIDISlice.h"

#include <vector>

namespace zentor
{

class MIDIEventBuffer : public std::vector<MIDIEvent>
{
public:
    using std::vector<MIDIEvent>::vector;

    // Cuts a block of `frames` frames into runs and events and writes them
    // into `slices` (emptied first). Event positions are rounded down to a
    // multiple of `granularity` (0 counts as 1); a run longer than
    // `longestRun` is cut into runs of that length (0 means no limit). The
    // run lengths add up to `frames` and every event entry stands where its
    // run ends. An event list that is not sorted by frame logs an error and
    // the list stops at the fault; an event beyond the block logs an error
    // and stands at the block's end, so no run reaches past the block.
    // Processing thread: allocates only when `slices` outgrows its room;
    // logs only on the faults above.
    void splitIntoSegments(MIDISliceList& slices, unsigned frames, unsigned granularity,
                           unsigned longestRun) const;
};

} // namespace zentor
