#pragma once
// Events kept in time order in storage reserved in advance: a sorted array
// of (time, event) entries, events of equal times in their order of
// arrival. Inserting never allocates: a full list refuses the event and
// counts it. The room is set, or grown, outside the processing thread.

#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentor
{

template <class Time> class TimedEventList
{
public:
    struct Entry
    {
        Time time;
        MIDIEvent event;
    };
    using Entries = std::vector<Entry>;

    // Not on the processing thread: room for that many entries.
    void reserve(size_t room) { entries.reserve(room); }
    size_t room() const { return entries.capacity(); }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    void clear() { entries.clear(); }

    // After the entries of equal time; false (counted) when the list is full.
    bool insert(Time time, const MIDIEvent& event)
    {
        if (entries.size() >= entries.capacity())
        {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        const auto at = std::upper_bound(entries.begin(), entries.end(), time,
                                         [](Time t, const Entry& entry) { return t < entry.time; });
        entries.insert(at, Entry{time, event});
        return true;
    }

    // The first entry whose time is not below the given one.
    size_t lowerBound(Time time) const
    {
        return size_t(std::lower_bound(entries.begin(), entries.end(), time,
                                       [](const Entry& entry, Time t) { return entry.time < t; }) -
                      entries.begin());
    }
    const Entry& operator[](size_t index) const { return entries[index]; }
    const Entry& front() const { return entries.front(); }
    // Removes the first count entries.
    void dropFront(size_t count) { entries.erase(entries.begin(), entries.begin() + std::ptrdiff_t(count)); }

    // Not on the processing thread, with the list's user kept out: moves
    // the entries into `bigger` (reserved by the caller) and hands the old
    // storage back through it, to be freed later.
    void swapInto(Entries& bigger)
    {
        bigger.assign(entries.begin(), entries.end());
        entries.swap(bigger);
    }
    const Entries& all() const { return entries; }

    // Events refused so far; any thread.
    uint64_t droppedCount() const { return dropped.load(std::memory_order_relaxed); }
    const std::atomic<uint64_t>& droppedCounter() const { return dropped; }

private:
    Entries entries;
    std::atomic<uint64_t> dropped{0};
};

// Appends to a port's list while it has room; false (counted) when full.
inline bool appendWithinRoom(MIDIEventVector& out, const MIDIEvent& event, std::atomic<uint64_t>& dropped)
{
    if (out.size() >= out.capacity())
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    out.push_back(event);
    return true;
}

} // namespace zentor
