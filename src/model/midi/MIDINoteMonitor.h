#pragma once
// A tracker of sounding notes, so that a module that switches, splits or
// stops its MIDI stream can end the notes it let through. The module feeds it
// the events it passes and, when it cuts the path, has it append a release
// (a note-on of velocity 0) for every note still sounding.
//
// Built per channel it keeps 16 ordered sets, set k for channel k; otherwise
// one set for every channel, whose releases go out on channel 0. A set holds
// distinct (note, detune) pairs ordered by note, then detune; detunes compare
// as numbers (+0 and -0 are one detune) and are kept bit for bit.
//
// The entries live in one sorted array whose room is taken at construction,
// so tracking never allocates: it may run on the processing thread. A note
// that finds the room full is not tracked (and so never released). No lock:
// a tracker belongs to one module, which calls it from one thread at a time.

#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentor
{

// The order of detunes in a set of notes: as numbers, with NaN after every
// number and equal to each other, so the order stays strict and weak.
inline bool detuneBefore(float a, float b)
{
    const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return !aNaN && bNaN;
    return a < b;
}

class MIDINoteMonitor
{
public:
    // Every note on every channel: 128 x 16.
    static constexpr size_t kDefaultRoom = 128 * 16;
    // Events one monitor of the default room may release into a port at
    // once: every note it tracks and a pedal per channel.
    static constexpr size_t kReleaseRoom = kDefaultRoom + 16;

    // 16 sets when perChannel, else 1; room for that many sounding notes in all.
    explicit MIDINoteMonitor(bool perChannel, size_t room = kDefaultRoom);
    virtual ~MIDINoteMonitor();

    // kind as a status byte with channel 0 (its low 8 bits count): 0x90 with a
    // velocity whose low 8 bits are not 0 adds (note, detune); 0x90 with
    // velocity 0, and 0x80, remove it; any other kind is ignored. channel
    // (low 8 bits, 0..15) picks the set in the per-channel form.
    void noteEvent(int kind, int note, int velocity, float detune, int channel);
    // The same from an event: 0x9n with data 2 & 0x7F not 0 adds (data 1 & 0x7F,
    // detune); 0x9n with velocity 0 and 0x8n remove; the rest is ignored.
    void trackEvent(const MIDIEvent& event);
    void trackEvents(const MIDIEventVector& events);

    // Appends a release for every entry, set by set and in order within a set,
    // each at the frame offset given, and empties the sets.
    void releaseAll(MIDIEventVector& out, int frameOffset);
    // The same for one set; an index at or above the set count does nothing.
    void releaseChannel(MIDIEventVector& out, int frameOffset, int setIndex);
    // Empties every set, or one, without emitting anything.
    void clear();
    void clearChannel(int setIndex);

    size_t getSetCount() const { return setCount; }
    // Sounding notes in all sets.
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

private:
    struct SoundingNote
    {
        uint8_t set = 0;
        uint8_t note = 0;
        float detune = 0.0f;
    };

    static bool before(const SoundingNote& a, const SoundingNote& b);
    static bool same(const SoundingNote& a, const SoundingNote& b) { return !before(a, b) && !before(b, a); }
    void add(const SoundingNote& entry);
    void remove(const SoundingNote& entry);
    // The entries of a set: [first, last).
    void rangeOf(uint8_t set, size_t& first, size_t& last) const;
    void emit(MIDIEventVector& out, int frameOffset, size_t first, size_t last) const;

    size_t setCount;
    size_t room;
    std::vector<SoundingNote> entries;
};

} // namespace zentor
