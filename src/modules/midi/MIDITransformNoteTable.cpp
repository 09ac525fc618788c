/*
 * Keeps note keys in a sorted vector and finds them by bisection. Insert, find, contains and erase
 * share one path: lowerBound gives the position, then sameAt tells whether the key is really
 * there. All of them rest on the order defined by before.
 */
#include "modules/midi/MIDITransformNoteTable.h"

#include <cmath>

namespace zentor
{

MIDITransformNoteTable::MIDITransformNoteTable(size_t room) : capacity(room)
{
    entries.reserve(capacity);
}

bool MIDITransformNoteTable::before(const MIDITransformNote& a, const MIDITransformNote& b)
{
    if (a.channel != b.channel)
        return a.channel < b.channel;
    if (a.note != b.note)
        return a.note < b.note;
    // A plain < is false both ways for NaN, which would make it equal to every number and break
    // the bisection.
    const bool aNaN = std::isnan(a.detune), bNaN = std::isnan(b.detune);
    if (aNaN || bNaN)
        return !aNaN && bNaN;
    return a.detune < b.detune;
}

size_t MIDITransformNoteTable::lowerBound(MIDITransformNote key) const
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

bool MIDITransformNoteTable::sameAt(size_t index, MIDITransformNote key) const
{
    // Valid only for an index from lowerBound: that entry is not before the key, so one more
    // comparison proves equality.
    return index < entries.size() && !before(key, entries[index].key);
}

bool MIDITransformNoteTable::insert(MIDITransformNote key, MIDITransformNote value)
{
    const size_t at = lowerBound(key);
    if (sameAt(at, key))
        return true;
    // Tested after the duplicate check, so a key already present succeeds even in a full table.
    if (entries.size() >= capacity)
    {
        untracked.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    entries.insert(entries.begin() + long(at), Entry{key, value});
    return true;
}

bool MIDITransformNoteTable::find(MIDITransformNote key, MIDITransformNote& value) const
{
    const size_t at = lowerBound(key);
    if (!sameAt(at, key))
        return false;
    value = entries[at].value;
    return true;
}

bool MIDITransformNoteTable::contains(MIDITransformNote key) const
{
    return sameAt(lowerBound(key), key);
}

bool MIDITransformNoteTable::erase(MIDITransformNote key)
{
    const size_t at = lowerBound(key);
    if (!sameAt(at, key))
        return false;
    entries.erase(entries.begin() + long(at));
    return true;
}

} // namespace zentor
