#pragma once
// The note tables of the MIDI transformers: a set of (channel, note, detune)
// keys, each with the note and detune it was sent as, kept sorted by
// channel, note, then detune. Detunes compare as numbers (+0 and -0 are one
// key), a NaN after every number and equal to another NaN, so the order
// stays strict.
//
// The room is taken at construction and never grows, so inserting never
// allocates and the table may live on the processing thread. A key that
// finds the room full is not kept; the table counts it. No lock: one module
// uses it from one thread at a time; the count may be read from any thread.
// The searches are inline: the transposers run them for every note.

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentor
{

struct MIDITransformNote
{
    // 0 to 15; a value leaves it 0.
    uint8_t channel = 0;
    uint8_t note = 0;
    float detune = 0.0f;
};

class MIDITransformNoteTable
{
public:
    static constexpr size_t kDefaultRoom = 2048;

    explicit MIDITransformNoteTable(size_t room = kDefaultRoom) : capacity(room)
    {
        entries.reserve(capacity);
    }

    // Keeps key -> value unless the key is there already (its value stays)
    // or the room is full (counted). False only when the room was full.
    bool insert(MIDITransformNote key, MIDITransformNote value = {})
    {
        const size_t at = lowerBound(key);
        if (sameAt(at, key))
            return true;
        if (entries.size() >= capacity)
        {
            untracked.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        entries.insert(entries.begin() + long(at), Entry{key, value});
        return true;
    }

    // The value of the key; false when the key is not there.
    bool find(MIDITransformNote key, MIDITransformNote& value) const
    {
        const size_t at = lowerBound(key);
        if (!sameAt(at, key))
            return false;
        value = entries[at].value;
        return true;
    }

    bool contains(MIDITransformNote key) const { return sameAt(lowerBound(key), key); }

    // Removes the key; false when it was not there.
    bool erase(MIDITransformNote key)
    {
        MIDITransformNote value;
        return take(key, value);
    }

    // Removes the key, giving its value; false when it was not there.
    bool take(MIDITransformNote key, MIDITransformNote& value)
    {
        if (entries.empty())
            return false;
        const size_t at = lowerBound(key);
        if (!sameAt(at, key))
            return false;
        value = entries[at].value;
        entries.erase(entries.begin() + long(at));
        return true;
    }

    // Asks for the memory of the first entries, so that a block's first
    // search need not wait for all of it.
    void prefetch() const
    {
        const char* first = reinterpret_cast<const char*>(entries.data());
        const size_t bytes = entries.size() * sizeof(Entry);
        for (size_t offset = 0; offset < bytes && offset < 256; offset += 64)
            __builtin_prefetch(first + offset);
    }

    size_t size() const { return entries.size(); }
    size_t room() const { return capacity; }
    // Keys that found the room full since construction.
    uint64_t untrackedCount() const { return untracked.load(std::memory_order_relaxed); }

private:
    struct Entry
    {
        MIDITransformNote key;
        MIDITransformNote value;
    };

    static uint32_t numberOf(const MIDITransformNote& key) { return uint32_t(key.channel) << 8 | key.note; }

    static bool before(const MIDITransformNote& a, const MIDITransformNote& b)
    {
        const uint32_t an = numberOf(a), bn = numberOf(b);
        if (an != bn)
            return an < bn;
        if (a.detune < b.detune)
            return true;
        if (a.detune >= b.detune)
            return false;
        // Unordered: a number comes before a NaN.
        return !std::isnan(a.detune);
    }

    // The first entry whose key is not before the key.
    size_t lowerBound(MIDITransformNote key) const
    {
        size_t low = 0, high = entries.size();
        while (low < high)
        {
            const size_t middle = low + (high - low) / 2;
            if (before(entries[middle].key, key))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    bool sameAt(size_t index, MIDITransformNote key) const
    {
        return index < entries.size() && !before(key, entries[index].key);
    }

    size_t capacity;
    std::vector<Entry> entries;
    std::atomic<uint64_t> untracked{0};
};

} // namespace zentor
