#pragma once
// A MIDI port's events for one block: a growable sequence of MIDIEvent
// records, kept sorted by frame before a module processes them.

#include "foundation/MIDIEvent.h"
#include "model/midi/MIDISlice.h"
#include "model/module/TrunelStorage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace zentor
{

// The room of a MIDI list. The pull touches the head of every module's
// lists each block; a room of kStoredBytes or more comes from the module
// storage's list area, where the lists of a patch lie packed on few (large)
// pages, and a smaller one from the heap. The choice follows the size
// alone, so that the room goes back where it came from.
template <typename T> class MIDIListAllocator
{
public:
    using value_type = T;
    static constexpr size_t kStoredBytes = 1024;

    MIDIListAllocator() = default;
    template <typename U> MIDIListAllocator(const MIDIListAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes >= kStoredBytes)
            return static_cast<T*>(TrunelStorage::allocateSized(bytes, TrunelStorage::Area::MIDILists));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* objects, size_t count) noexcept
    {
        const size_t bytes = count * sizeof(T);
        if (bytes >= kStoredBytes)
            TrunelStorage::releaseSized(objects, bytes, TrunelStorage::Area::MIDILists);
        else
            ::operator delete(objects);
    }

    template <typename U> bool operator==(const MIDIListAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const MIDIListAllocator<U>&) const noexcept { return false; }
};

using MIDIEventVector = std::vector<MIDIEvent, MIDIListAllocator<MIDIEvent>>;

class MIDIEventBuffer : public MIDIEventVector
{
public:
    using MIDIEventVector::MIDIEventVector;
    MIDIEventBuffer() = default;
    // A copy is an ordinary list; a moved list keeps its room and its rule.
    MIDIEventBuffer(const MIDIEventBuffer& other) : MIDIEventVector(other) {}
    MIDIEventBuffer(MIDIEventBuffer&& other) noexcept
        : MIDIEventVector(std::move(other)), fixedRoom(other.fixedRoom)
    {
    }
    // A list with a fixed room keeps it: it takes the events that fit.
    MIDIEventBuffer& operator=(const MIDIEventBuffer& other)
    {
        if (this == &other)
            return *this;
        if (fixedRoom)
            assign(other.begin(), other.end());
        else
            MIDIEventVector::operator=(other);
        return *this;
    }
    MIDIEventBuffer& operator=(MIDIEventBuffer&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (fixedRoom)
        {
            assign(other.begin(), other.end());
            return *this;
        }
        MIDIEventVector::operator=(std::move(other));
        fixedRoom = other.fixedRoom;
        return *this;
    }

    // Reserves room for `events` and makes the list keep to it: a list of
    // the pull, which must not grow on the processing thread. Only a later
    // reserve (off the processing thread) grows it. GUI thread.
    void setFixedRoom(size_t events);
    bool hasFixedRoom() const { return fixedRoom; }
    // Appends the events; a list with a fixed room takes those that fit and
    // counts the others as dropped. Never allocates on a list with a fixed
    // room. Processing thread.
    void appendEvents(const MIDIEvent* first, const MIDIEvent* last);

    // The vector's ways of adding events, kept to the room of a list with a
    // fixed room: once it is full the rest of the block is dropped and
    // counted (takeDroppedCount), and nothing is allocated.
    void push_back(const MIDIEvent& event)
    {
        if (fixedRoom && size() == capacity())
            noteDropped(1);
        else
            MIDIEventVector::push_back(event);
    }
    // On a full list the event is made in a scratch record and dropped.
    template <typename... Arguments> MIDIEvent& emplace_back(Arguments&&... arguments)
    {
        if (fixedRoom && size() == capacity())
        {
            noteDropped(1);
            thread_local MIDIEvent scratch;
            scratch = MIDIEvent{std::forward<Arguments>(arguments)...};
            return scratch;
        }
        return MIDIEventVector::emplace_back(std::forward<Arguments>(arguments)...);
    }
    iterator insert(const_iterator at, const MIDIEvent& event)
    {
        if (fixedRoom && size() == capacity())
        {
            noteDropped(1);
            return begin() + (at - cbegin());
        }
        return MIDIEventVector::insert(at, event);
    }
    template <typename Iterator> iterator insert(const_iterator at, Iterator first, Iterator last)
    {
        if (fixedRoom)
        {
            const auto offered = size_t(std::distance(first, last));
            const size_t taken = std::min(offered, capacity() - size());
            if (taken < offered)
                noteDropped(offered - taken);
            last = first;
            std::advance(last, taken);
        }
        return MIDIEventVector::insert(at, first, last);
    }
    template <typename Iterator> void assign(Iterator first, Iterator last)
    {
        clear();
        insert(cend(), first, last);
    }
    void assign(size_t events, const MIDIEvent& event)
    {
        clear();
        resize(events, event);
    }
    void resize(size_t events)
    {
        if (fixedRoom && events > capacity())
        {
            noteDropped(events - capacity());
            events = capacity();
        }
        MIDIEventVector::resize(events);
    }
    void resize(size_t events, const MIDIEvent& event)
    {
        if (fixedRoom && events > capacity())
        {
            noteDropped(events - capacity());
            events = capacity();
        }
        MIDIEventVector::resize(events, event);
    }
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
    static void noteDropped(size_t events);

    bool fixedRoom = false;
};

} // namespace zentor
