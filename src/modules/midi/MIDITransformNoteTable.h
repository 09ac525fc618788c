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

#include <atomic>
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

    explicit MIDITransformNoteTable(size_t room = kDefaultRoom);

    // Keeps key -> value unless the key is there already (its value stays)
    // or the room is full (counted). False only when the room was full.
    bool insert(MIDITransformNote key, MIDITransformNote value = {});
    // The value of the key; false when the key is not there.
    bool find(MIDITransformNote key, MIDITransformNote& value) const;
    bool contains(MIDITransformNote key) const;
    // Removes the key; false when it was not there.
    bool erase(MIDITransformNote key);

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

    static bool before(const MIDITransformNote& a, const MIDITransformNote& b);
    // The first entry whose key is not before the key.
    size_t lowerBound(MIDITransformNote key) const;
    bool sameAt(size_t index, MIDITransformNote key) const;

    size_t capacity;
    std::vector<Entry> entries;
    std::atomic<uint64_t> untracked{0};
};

} // namespace zentor
