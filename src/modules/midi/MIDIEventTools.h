#pragma once
// Signal readings and port orderings that the MIDI module families share
// (the event tests are beside the event, foundation/MIDIEvent.h). Everything here runs on the processing
// thread and neither allocates nor locks.

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace zentor
{

class Trunel;

namespace midievents
{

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

// The events of a run of at most 64 whose bits are set, in order.
class MarkedEvents
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = MIDIEvent;
    using difference_type = std::ptrdiff_t;
    using pointer = const MIDIEvent*;
    using reference = const MIDIEvent&;

    MarkedEvents(const MIDIEvent* run, uint64_t marks) : run(run), marks(marks) {}
    reference operator*() const { return run[__builtin_ctzll(marks)]; }
    pointer operator->() const { return &**this; }
    MarkedEvents& operator++()
    {
        marks &= marks - 1;
        return *this;
    }
    MarkedEvents operator++(int)
    {
        MarkedEvents before = *this;
        ++*this;
        return before;
    }
    bool operator==(const MarkedEvents& other) const { return marks == other.marks; }
    bool operator!=(const MarkedEvents& other) const { return marks != other.marks; }

private:
    const MIDIEvent* run;
    uint64_t marks;
};

// Appends the events of `in` that `pass` accepts to `accepted` and the others
// to `refused`, in order. Each list takes a run of events at once: its room
// is checked once and its end written once per run, not at every event.
template <typename Pass>
void splitEvents(const MIDIEventBuffer& in, MIDIEventBuffer& accepted, MIDIEventBuffer& refused, Pass pass)
{
    const MIDIEvent* events = in.data();
    const size_t count = in.size();
    for (size_t start = 0; start < count; start += 64)
    {
        const MIDIEvent* run = events + start;
        const size_t length = count - start < 64 ? count - start : 64;
        uint64_t passed = 0;
        for (size_t k = 0; k < length; ++k)
            passed |= uint64_t(pass(run[k]) ? 1 : 0) << k;
        const uint64_t all = length == 64 ? ~uint64_t(0) : (uint64_t(1) << length) - 1;
        const MarkedEvents none(run, 0);
        accepted.insert(accepted.end(), MarkedEvents(run, passed), none);
        refused.insert(refused.end(), MarkedEvents(run, all & ~passed), none);
    }
}

// Makes every MIDI output of the module keep room for eventsPerInput events
// for each event an input list holds, and `extra` more: a module whose
// outputs take at most that many for a whole input then never grows them on
// the processing thread. After the channels are built (initialize,
// postDSPInfoChanged).
void keepInputRoomOnOutputs(Trunel& module, size_t eventsPerInput = 1, size_t extra = 0);

} // namespace midievents

} // namespace zentor
