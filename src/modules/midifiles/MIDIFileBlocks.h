#pragma once
// What the MIDI file modules share: the reading of their parameters, the
// choice of pool files, the events of a block window and the frame offsets
// they go out at.
//
// A block window is the span [from, to) of file positions, in quarter notes,
// that one block plays; an event at k goes out at base + trunc((k - origin)
// / span x (frames - 1)), kept inside the block.

#include "foundation/BlockGate.h"
#include "foundation/MIDIEvent.h"
#include "media/MIDIFile.h"
#include "model/midi/MIDIEventBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace zentor
{

class Parameter;
class TextDeclaration;
class Trunel;

namespace midifiles
{

// The text of parameter id, empty when the module has none.
std::string textOf(const Trunel& module, int32_t id);
// The state of toggle id, off when the module has none.
bool switchOn(const Trunel& module, int32_t id);

// The first choice of a pool-file list: eight blanks, then "None".
extern const char* const kNoFile;

// kNoFile, then the pool names of the pool's MIDI files in load order. GUI thread.
std::vector<std::string> poolFileChoices();
// Fills a text parameter's choices from the pool and marks it as naming a
// pool MIDI file. GUI thread.
void preparePoolFileChoice(Parameter& choice);
// Declares a text parameter as that choice, kNoFile by default. GUI thread.
Parameter& declarePoolFileChoice(TextDeclaration declaration);
// The pool told of a loaded or unloaded file: the choices of choice (when
// there is one) follow.
void poolFileLoaded(Parameter* choice, const std::string& name);
void poolFileUnloaded(Parameter* choice, const std::string& name);

// The frame of position k in a window of span quarter notes from origin.
inline int32_t frameOf(double k, double origin, double span, int32_t frames, int32_t base)
{
    const double offset = (k - origin) / span * double(frames - 1);
    int32_t frame = base + (offset > 0.0 ? int32_t(offset) : 0);
    if (frame > frames - 1)
        frame = frames - 1;
    return frame < 0 ? 0 : frame;
}

// The index of the first placed event of t at or after from.
inline size_t firstPlacedAtOrAfter(const Zmds_track& t, double from)
{
    const auto found = std::lower_bound(t.placed.begin(), t.placed.end(), from,
                                        [](const Zmds_placedEvent& e, double at) { return e.position < at; });
    return size_t(found - t.placed.begin());
}

// Where a track's last window ended: a window that starts at or after that
// end begins there instead of searching the track. Forget it whenever the
// file it points into changes or goes.
class WindowCursor
{
public:
    void reset() { track = nullptr; }
    // The index of the first placed event of t at or after from.
    size_t seek(const Zmds_track& t, double from)
    {
        if (track == &t && floor < from && nextKey >= from)
            return next;
        track = &t;
        next = firstPlacedAtOrAfter(t, from);
        floor = next == 0 ? -std::numeric_limits<double>::infinity() : t.placed[next - 1].position;
        nextKey = next == t.placed.size() ? std::numeric_limits<double>::infinity() : t.placed[next].position;
        return next;
    }
    // Whether t holds nothing in [from, to) as the cursor knows without a
    // search: the last window of t ended at or before from and the next
    // event lies at or after to.
    bool holdsNothing(const Zmds_track& t, double from, double to) const
    {
        return track == &t && floor < from && nextKey >= to;
    }
    // Whether the window [from, to) of t holds one event, the one the
    // cursor is at: its index then goes to at.
    bool holdsOneAt(const Zmds_track& t, double from, double to, size_t& at) const
    {
        if (!(track == &t && floor < from && nextKey >= from && nextKey < to))
            return false;
        at = next;
        return next + 1 == t.placed.size() || !(t.placed[next + 1].position < to);
    }
    // Past the event holdsOneAt found.
    void passOne(const Zmds_track& t)
    {
        floor = nextKey;
        ++next;
        nextKey = next == t.placed.size() ? std::numeric_limits<double>::infinity() : t.placed[next].position;
    }
    // The window's events ended before index at, the last of them at
    // lastKey; at lies at atKey (infinity at the track's end).
    void advance(size_t at, double lastKey, double atKey)
    {
        next = at;
        floor = lastKey;
        nextKey = atKey;
    }

private:
    const Zmds_track* track = nullptr;
    size_t next = 0;
    // The position of the last event before next.
    double floor = 0.0;
    // The position of next, infinity at the end: a window that holds
    // nothing reads none of the track's events.
    double nextKey = 0.0;
};

// Hands each event of a window, from where the search or cursor finds
// them, to put (appendWindow, and the player's one pass that also tracks).
template <typename Put>
inline void forWindowFrom(const Zmds_track& track, double from, double to, double origin, double span,
                          int32_t frames, int32_t base, WindowCursor* cursor, Put&& put)
{
    const Zmds_placedEvent* const placed = track.placed.data();
    const size_t count = track.placed.size();
    size_t k = cursor ? cursor->seek(track, from) : firstPlacedAtOrAfter(track, from);
    if (k == count || !(placed[k].position < to))
        return;
    double lastKey = 0.0;
    for (; k < count && placed[k].position < to; ++k)
    {
        const Zmds_placedEvent& e = placed[k];
        lastKey = e.position;
        put(makeMIDIEvent(e.status, e.data1, e.data2, frameOf(e.position, origin, span, frames, base)));
    }
    if (cursor)
        cursor->advance(k, lastKey,
                        k == count ? std::numeric_limits<double>::infinity() : placed[k].position);
}

// The events of a window from where the search or cursor finds them
// (appendWindow).
template <typename List>
void appendWindowFrom(const Zmds_track& track, double from, double to, double origin, double span,
                      int32_t frames, int32_t base, List& out, WindowCursor* cursor)
{
    forWindowFrom(track, from, to, origin, span, frames, base, cursor,
                  [&out](const MIDIEvent& event) { out.push_back(event); });
}

// Appends the track's events with from <= k < to, in key order; with a
// cursor, the search starts from it and it moves past the events taken. Processing
// thread: a vector allocates only when it must grow, a list with a fixed
// room drops what does not fit.
template <typename List>
inline void appendWindow(const Zmds_track& track, double from, double to, double origin, double span,
                         int32_t frames, int32_t base, List& out, WindowCursor* cursor = nullptr)
{
    if (!(span > 0.0) || !(to > from))
        return;
    // Most windows of a dense file hold nothing.
    if (cursor && cursor->holdsNothing(track, from, to))
        return;
    appendWindowFrom(track, from, to, origin, span, frames, base, out, cursor);
}

// The notes an output let through and has not ended: one bit for each
// note of each channel. File events carry no detune, so a note is its
// channel and key.
class SoundingNotes
{
public:
    // 0x9n with a velocity adds the note; 0x9n with velocity 0 and 0x8n end
    // it; other events are ignored.
    void track(const MIDIEvent& event)
    {
        const int kind = statusKind(event);
        if (kind != MIDIStatus::NoteOn && kind != MIDIStatus::NoteOff)
            return;
        const unsigned note = unsigned(event.status & 0x0F) * 128u + unsigned(event.data1 & 0x7F);
        const uint64_t bit = uint64_t(1) << (note & 63u);
        if (kind == MIDIStatus::NoteOn && (event.data2 & 0x7F) != 0)
            bits[note >> 6] |= bit;
        else
            bits[note >> 6] &= ~bit;
    }
    template <typename List> void track(const List& events, size_t from = 0)
    {
        for (size_t k = from; k < events.size(); ++k)
            track(events[k]);
    }
    // Appends a note-on of velocity 0 at frame for every note, channel by
    // channel and key by key, and forgets them.
    template <typename List> void releaseAll(List& out, int32_t frame)
    {
        for (unsigned word = 0; word < kWords; ++word)
            for (uint64_t left = bits[word]; left; left &= left - 1)
            {
                const unsigned note = word * 64u + unsigned(__builtin_ctzll(left));
                out.push_back(
                    makeMIDIEvent(uint8_t(MIDIStatus::NoteOn | (note >> 7)), uint8_t(note & 0x7F), 0, frame));
            }
        clear();
    }
    void clear()
    {
        for (uint64_t& word : bits)
            word = 0;
    }
    bool empty() const
    {
        for (uint64_t word : bits)
            if (word)
                return false;
        return true;
    }

private:
    static constexpr unsigned kWords = 16 * 128 / 64;
    uint64_t bits[kWords] = {};
};

// The last tempo change with from <= k < to, or tempo when there is none.
double lastTempoIn(const MIDIFile& file, double from, double to, double tempo);

// The last component of an OSC address; empty when there is none.
std::string lastComponent(const std::string& address);

// "Initial file BPM: <bpm> num changes in file: <count>", as a log line
// from any thread (posted from a real-time section).
void logInitialTempo(double bpm, size_t changes);

} // namespace midifiles

} // namespace zentor
