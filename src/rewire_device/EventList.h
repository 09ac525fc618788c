#pragma once
// A sequence of link MIDI events whose storage is reserved once: the audio
// thread appends and clears without allocating. An event past the capacity
// is dropped and counted.

#include "platform/hostlink/LinkLayout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentor::rewire
{

using hostlink::LinkMIDIEvent;

class EventList
{
public:
    explicit EventList(size_t capacity) : storage(capacity) {}

    bool push(const LinkMIDIEvent& event)
    {
        if (count == storage.size())
        {
            ++dropped;
            return false;
        }
        storage[count++] = event;
        return true;
    }
    void clear() { count = 0; }
    // Keeps the first n events.
    void truncate(size_t n) { count = n < count ? n : count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    size_t capacity() const { return storage.size(); }
    LinkMIDIEvent& operator[](size_t index) { return storage[index]; }
    const LinkMIDIEvent& operator[](size_t index) const { return storage[index]; }
    // Drops the first n events, keeping the order of the rest.
    void dropFront(size_t n)
    {
        if (n >= count)
        {
            count = 0;
            return;
        }
        for (size_t i = n; i < count; ++i)
            storage[i - n] = storage[i];
        count -= n;
    }
    // Events refused for want of room since construction.
    uint64_t droppedEvents() const { return dropped; }

private:
    std::vector<LinkMIDIEvent> storage;
    size_t count = 0;
    uint64_t dropped = 0;
};

} // namespace zentor::rewire
