#pragma once
// A MIDI port's events for one block: a growable sequence of MIDIEvent
// records, kept sorted by frame before a module processes them.

#include "foundation/MIDIEvent.h"
#include "model/MIDISlice.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zentor
{

class MIDIEventBuffer : public std::vector<MIDIEvent>
{
public:
    using std::vector<MIDIEvent>::vector;
    MIDIEventBuffer() = default;
    // A copy is an ordinary list; a moved list keeps its room and its rule.
    MIDIEventBuffer(const MIDIEventBuffer& other) : std::vector<MIDIEvent>(other) {}
    MIDIEventBuffer(MIDIEventBuffer&& other) noexcept
        : std::vector<MIDIEvent>(std::move(other)), fixedRoom(other.fixedRoom)
    {
    }
    MIDIEventBuffer& operator=(const MIDIEventBuffer& other)
    {
        std::vector<MIDIEvent>::operator=(other);
        return *this;
    }
    MIDIEventBuffer& operator=(MIDIEventBuffer&& other) noexcept
    {
        std::vector<MIDIEvent>::operator=(std::move(other));
        fixedRoom = other.fixedRoom;
        return *this;
    }

    // Reserves room for `events` and makes appendEvents keep to it: a list
    // of the pull, which must not grow on the processing thread. GUI thread.
    void setFixedRoom(size_t events);
    bool hasFixedRoom() const { return fixedRoom; }
    // Appends the events; a list with a fixed room takes those that fit and
    // counts the others as dropped. Never allocates on a list with a fixed
    // room. Processing thread.
    void appendEvents(const MIDIEvent* first, const MIDIEvent* last);
    // The events dropped by full lists (all lists of the process) since the
    // last call. Any thread.
    static uint64_t takeDroppedCount();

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

private:
    bool fixedRoom = false;
};

} // namespace zentor
