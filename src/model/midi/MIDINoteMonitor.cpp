/*
 * Keeps the sounding notes in a sorted list without duplicates, so that they can be ended later.
 * Note-ons add an entry; note-offs and note-ons with velocity 0 remove it. The release methods
 * write an ending event for what is left and then forget it, while the clear methods forget
 * without writing. With 16 sets the set is the channel number, otherwise all channels share set 0.
 */
#include "model/midi/MIDINoteMonitor.h"
#include "foundation/MIDIEvent.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

MIDINoteMonitor::MIDINoteMonitor(bool perChannel, size_t noteRoom)
    : setCount(perChannel ? 16 : 1), room(noteRoom)
{
    entries.reserve(room);
}

MIDINoteMonitor::~MIDINoteMonitor() = default;

// By set, note, then detune.
bool MIDINoteMonitor::before(const SoundingNote& a, const SoundingNote& b)
{
    // The set is compared first so that the notes of one set lie side by side, which rangeOf
    // needs.
    if (a.set != b.set)
        return a.set < b.set;
    if (a.note != b.note)
        return a.note < b.note;
    return detuneBefore(a.detune, b.detune);
}

void MIDINoteMonitor::add(const SoundingNote& entry)
{
    auto at = std::lower_bound(entries.begin(), entries.end(), entry, before);
    // A repeated note-on keeps the one entry, so a single note-off removes it however many
    // note-ons came.
    if (at != entries.end() && same(*at, entry))
        return;
    // A note beyond the room is left out, so the insert stays within the storage reserved by the
    // constructor.
    if (entries.size() >= room)
        return;
    entries.insert(at, entry);
}

void MIDINoteMonitor::remove(const SoundingNote& entry)
{
    auto at = std::lower_bound(entries.begin(), entries.end(), entry, before);
    if (at != entries.end() && same(*at, entry))
        entries.erase(at);
}

void MIDINoteMonitor::noteEvent(int kind, int note, int velocity, float detune, int channel)
{
    SoundingNote entry;
    entry.set = setCount == 16 ? uint8_t(channel & 0x0F) : 0;
    entry.note = uint8_t(note);
    entry.detune = detune;
    // The channel has its own argument, so kind must come without channel bits: 0x93 would match
    // neither status.
    const int status = kind & 0xFF;
    if (status == MIDIStatus::NoteOn && (velocity & 0xFF) != 0)
        add(entry);
    else if (status == MIDIStatus::NoteOn || status == MIDIStatus::NoteOff)
        remove(entry);
}

void MIDINoteMonitor::trackEvent(const MIDIEvent& event)
{
    const int high = statusKind(event);
    if (high != MIDIStatus::NoteOn && high != MIDIStatus::NoteOff)
        return;
    SoundingNote entry;
    entry.set = setCount == 16 ? uint8_t(event.status & 0x0F) : 0;
    entry.note = uint8_t(event.data1 & 0x7F);
    entry.detune = event.detune;
    if (high == MIDIStatus::NoteOn && (event.data2 & 0x7F) != 0)
        add(entry);
    else
        remove(entry);
}

void MIDINoteMonitor::trackEvents(const MIDIEventVector& events)
{
    for (const MIDIEvent& event : events)
        trackEvent(event);
}

void MIDINoteMonitor::rangeOf(uint8_t set, size_t& first, size_t& last) const
{
    auto low = std::partition_point(entries.begin(), entries.end(),
                                    [set](const SoundingNote& e) { return e.set < set; });
    // From low on no set is smaller, so the equal ones come first. Sets 0, 0, 2, 2, 5 give 2 and 4
    // for set 2, and the empty range 4 and 4 for set 3.
    auto high =
        std::partition_point(low, entries.end(), [set](const SoundingNote& e) { return e.set == set; });
    first = size_t(low - entries.begin());
    last = size_t(high - entries.begin());
}

void MIDINoteMonitor::emit(MIDIEventVector& out, int frameOffset, size_t first, size_t last) const
{
    for (size_t i = first; i < last; ++i)
    {
        // A note-on with velocity 0 ends the note; an entry of set 3 gives status 0x93.
        MIDIEvent release =
            makeMIDIEvent(uint8_t(MIDIStatus::NoteOn | entries[i].set), entries[i].note, 0, frameOffset);
        release.detune = entries[i].detune;
        out.push_back(release);
    }
}

void MIDINoteMonitor::releaseAll(MIDIEventVector& out, int frameOffset)
{
    emit(out, frameOffset, 0, entries.size());
    entries.clear();
}

void MIDINoteMonitor::releaseChannel(MIDIEventVector& out, int frameOffset, int setIndex)
{
    const uint8_t set = uint8_t(setIndex);
    if (set >= setCount)
        return;
    size_t first = 0, last = 0;
    rangeOf(set, first, last);
    // emit reads the entries by index, so they are erased only afterwards.
    emit(out, frameOffset, first, last);
    entries.erase(entries.begin() + long(first), entries.begin() + long(last));
}

void MIDINoteMonitor::clear()
{
    entries.clear();
}

void MIDINoteMonitor::clearChannel(int setIndex)
{
    const uint8_t set = uint8_t(setIndex);
    // An index of -1 has become 255 by now and is refused here too.
    if (set >= setCount)
        return;
    size_t first = 0, last = 0;
    rangeOf(set, first, last);
    entries.erase(entries.begin() + long(first), entries.begin() + long(last));
}

} // namespace zentor
