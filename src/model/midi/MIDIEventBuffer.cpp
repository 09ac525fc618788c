/*
 * Cuts a block into runs of frames and single events, and fills lists with a fixed room without
 * letting them grow. splitIntoSegments walks the events once, remembering the frame reached so
 * far, and turns each gap into runs before it places the event. What a full list can't take goes
 * into one counter shared by all lists, which takeDroppedCount reads and empties.
 */
#include "model/midi/MIDIEventBuffer.h"

#include "foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace zentor
{

namespace
{

std::atomic<uint64_t> droppedEvents{0};

void appendRun(MIDISliceList& slices, int64_t frames)
{
    MIDISlice run;
    run.length = static_cast<int32_t>(frames);
    slices.push_back(run);
}

// A run of w frames, cut into runs of at most longestRun frames.
void addRun(MIDISliceList& slices, int64_t w, int64_t longestRun)
{
    // A run of exactly longestRun goes on to the division and comes out whole, with no rest. With
    // a limit of 64, 200 frames give 64, 64, 64 and 8.
    if (w < longestRun)
    {
        appendRun(slices, w);
        return;
    }
    const int64_t whole = w / longestRun;
    for (int64_t i = 0; i < whole; ++i)
        appendRun(slices, longestRun);
    const int64_t rest = w - whole * longestRun;
    if (rest > 0)
        appendRun(slices, rest);
}

void appendEvent(MIDISliceList& slices, const MIDIEvent& event, int64_t offset)
{
    MIDISlice slice;
    slice.hasEvent = 1;
    slice.event = event;
    slice.event.frame = static_cast<int32_t>(offset);
    slices.push_back(slice);
}

int64_t roundDown(int32_t offset, unsigned granularity)
{
    switch (granularity)
    {
    case 0:
    case 1:
        return offset;
    case 2:
        return offset & ~int32_t(1);
    case 4:
        return offset & ~int32_t(3);
    default:
        // The division drops the fraction: offset 21 with granularity 8 gives 2 * 8 = 16.
        return static_cast<int64_t>(std::trunc(static_cast<double>(offset) / granularity)) * granularity;
    }
}

// Formats into a stack buffer and posts the line, which GUI idle writes:
// the processing thread neither allocates nor writes here.
void logSortFault(const char* format, int64_t first, int64_t second)
{
    char text[128];
    int n = std::snprintf(text, sizeof(text), format, static_cast<unsigned>(static_cast<uint32_t>(first)),
                          static_cast<unsigned>(static_cast<uint32_t>(second)));
    // snprintf returns the length the whole text would need, so a cut line is posted with the 127
    // characters that fit.
    if (n > 0)
        postLogLine('E',
                    {std::string_view(text, static_cast<size_t>(n) < sizeof(text) ? n : sizeof(text) - 1)});
}

} // namespace

void MIDIEventBuffer::splitIntoSegments(MIDISliceList& slices, unsigned frames, unsigned granularity,
                                        unsigned longestRun) const
{
    slices.clear();
    const int64_t blockFrames = frames;
    // Turning 0 into the largest limit also keeps addRun from dividing by zero.
    const int64_t limit = longestRun == 0 ? INT64_MAX : static_cast<int64_t>(longestRun);

    if (empty())
    {
        if (blockFrames < limit)
            appendRun(slices, blockFrames);
        else
            addRun(slices, blockFrames, limit);
        return;
    }

    int64_t position = 0;
    bool beyondLogged = false;
    for (const MIDIEvent& event : *this)
    {
        int64_t offset = roundDown(event.frame, granularity);
        if (offset > blockFrames)
        {
            // An event past the block stands at its end: a longer run would
            // make the module write past its buffers.
            if (!beyondLogged)
                logSortFault("badly sorted MIDI Events case #2 bs %u at %u", blockFrames, offset);
            beyondLogged = true;
            offset = blockFrames;
        }
        // With 64 frames and granularity 4, events at 10 and 21 move to 8 and 20: run 8, event,
        // run 12, event, run 44. Events on the same rounded frame get no run between them.
        if (offset != position)
        {
            const int64_t w = offset - position;
            // Order is judged after rounding: 11 before 9 passes with granularity 4, as both
            // become 8.
            if (w < 0)
            {
                logSortFault("badly sorted MIDI Events case #1 from %u to %u", position, offset);
                return;
            }
            addRun(slices, w, limit);
        }
        appendEvent(slices, event, offset);
        position = offset;
    }

    if (position < blockFrames)
        addRun(slices, blockFrames - position, limit);
}

void MIDIEventBuffer::setFixedRoom(size_t events)
{
    reserve(events);
    fixedRoom = true;
}

void MIDIEventBuffer::appendEvents(const MIDIEvent* first, const MIDIEvent* last)
{
    if (first == last)
        return;
    if (!fixedRoom)
    {
        insert(end(), first, last);
        return;
    }
    const auto offered = size_t(last - first);
    const size_t taken = std::min(offered, capacity() - size());
    // This range already fits, so insert counts no drops itself: with 6 places free and 10 events
    // offered, 6 go in and 4 are counted once, below.
    insert(end(), first, first + taken);
    if (taken < offered)
        droppedEvents.fetch_add(offered - taken, std::memory_order_relaxed);
}

void MIDIEventBuffer::noteDropped(size_t events)
{
    droppedEvents.fetch_add(events, std::memory_order_relaxed);
}

uint64_t MIDIEventBuffer::takeDroppedCount()
{
    // Reading and zeroing are one step, so a drop counted meanwhile lands in this result or the
    // next.
    return droppedEvents.exchange(0, std::memory_order_relaxed);
}

} // namespace zentor
