#pragma once
// The notes a module has started and not yet ended, keyed by (channel,
// note, detune), in a fixed array. Each is ended by a note-on of velocity 0
// on its own channel. Processing thread; never allocates (a note beyond the
// room is not tracked and is counted).

#include "foundation/MIDIEvent.h"
#include "modules/midibuffers/TimedEventList.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zentor
{

class HeldNotes
{
public:
    static constexpr size_t kRoom = 512;

    // Tracks one event that leaves the module.
    void track(const MIDIEvent& event)
    {
        const int kind = statusKind(event);
        if (kind == MIDIStatus::NoteOn && (event.data2 & 0x7F) > 0)
            insert(keyOf(event));
        else if (kind == MIDIStatus::NoteOff || kind == MIDIStatus::NoteOn)
            remove(keyOf(event));
    }

    // Appends the endings of every held note at the frame, in key order, and
    // forgets them.
    void releaseAll(MIDIEventVector& out, int32_t frame, std::atomic<uint64_t>& droppedOutput)
    {
        for (size_t i = 0; i < count; ++i)
        {
            MIDIEvent ending =
                makeMIDIEvent(uint8_t(MIDIStatus::NoteOn | keys[i].channel), keys[i].note, 0, frame);
            ending.detune = keys[i].tag;
            appendWithinRoom(out, ending, droppedOutput);
        }
        count = 0;
    }
    void clear() { count = 0; }
    size_t size() const { return count; }
    uint64_t droppedCount() const { return dropped.load(std::memory_order_relaxed); }
    const std::atomic<uint64_t>& droppedCounter() const { return dropped; }

private:
    struct Key
    {
        uint8_t channel;
        uint8_t note;
        float tag;
        // Tags compare by their bits, so that any value (NaN too) finds its note again.
        uint32_t tagBits;
        bool operator<(const Key& o) const
        {
            if (channel != o.channel)
                return channel < o.channel;
            if (note != o.note)
                return note < o.note;
            return tagBits < o.tagBits;
        }
        bool operator==(const Key& o) const
        {
            return channel == o.channel && note == o.note && tagBits == o.tagBits;
        }
    };

    static Key keyOf(const MIDIEvent& event)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &event.detune, sizeof bits);
        return Key{uint8_t(event.status & 0x0F), uint8_t(event.data1 & 0x7F), event.detune, bits};
    }
    void insert(const Key& key)
    {
        Key* end = keys + count;
        Key* at = std::lower_bound(keys, end, key);
        if (at != end && *at == key)
            return;
        if (count == kRoom)
        {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        std::copy_backward(at, end, end + 1);
        *at = key;
        ++count;
    }
    void remove(const Key& key)
    {
        Key* end = keys + count;
        Key* at = std::lower_bound(keys, end, key);
        if (at == end || !(*at == key))
            return;
        std::copy(at + 1, end, at);
        --count;
    }

    Key keys[kRoom];
    size_t count = 0;
    std::atomic<uint64_t> dropped{0};
};

} // namespace zentor
