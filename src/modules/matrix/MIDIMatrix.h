#pragma once
// The MIDI matrices: every event of an input goes to every output whose
// crosspoint with it is on; output j holds input 0's events, then input 1's,
// each in its own order (lists are concatenated, not merged). A crosspoint
// that goes off can close what it left open: with "Close MIDI Notes" on it
// sends a note-on of velocity 0 at frame 0 for every note that passed it and
// still sounds, with "Close Sustain Pedal" on a pedal release (controller 64,
// value 0) on every channel where it let a pedal-down through.
//
//   MIDIMatrix   the fixed 8 x 8 matrix; tracks pedals only while "Close
//                Sustain Pedal" is on.
//   MIDIMatrix2  N x N; with "Close MIDI Notes" on it tracks pedals always.
//
// Threads. The flags are atomic words set by parameterUpdate on the
// parameter's thread. Turning a flag off does not touch the note monitors or
// pedal sets there: it posts a request that the next process carries out
// before it routes, so only the processing thread ever changes them.
//
// Room. An output takes at most 512 note releases in a block (half of what
// a downstream input takes) and a pedal release per channel for every
// input, in room it keeps. Releases beyond that go out at frame 0 of the
// next blocks while the crosspoint stays off; one that goes on again first
// keeps its notes, whose note-offs now pass it.

#include "model/midi/MIDIEventBuffer.h"
#include "modules/matrix/Matrix2.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zentor
{

// The notes one input let through its crosspoints: (channel, note, detune)
// entries in that order, each with a bit for every output it passed and
// still sounds on. Room for 128 notes on each of 16 channels, taken before
// processing starts; a note beyond the room is not tracked.
class MIDIRoutedNotes
{
public:
    static constexpr size_t kRoom = 128 * 16;

    // Takes the room for that many outputs and forgets everything. Not on
    // the processing thread.
    void reset(int32_t outputs);
    void clear();
    // A note event passed to the outputs whose bits `on` holds.
    void track(const MIDIEvent& event, const uint64_t* on);
    // Appends a release (note-on of velocity 0 at `frame`) for every note
    // sounding on `output`, at most `budget` of them (which it counts down);
    // true when none is left.
    bool release(int32_t output, MIDIEventBuffer& out, int32_t frame, size_t& budget);
    size_t count(int32_t output) const;
    size_t words() const { return wordCount; }

private:
    struct Entry
    {
        uint8_t channel = 0;
        uint8_t note = 0;
        float detune = 0.0f;
    };
    static bool before(const Entry& a, const Entry& b);
    uint64_t* maskOf(size_t entry) { return masks.data() + entry * wordCount; }
    const uint64_t* maskOf(size_t entry) const { return masks.data() + entry * wordCount; }
    bool emptyMask(size_t entry) const;

    size_t wordCount = 0;
    std::vector<Entry> entries;
    std::vector<uint64_t> masks;
};

class MIDICrosspointMatrix : public Matrix2
{
public:
    int32_t closeNotesParameterId() const { return crosspoints; }
    int32_t closeSustainParameterId() const { return crosspoints + 1; }

    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

    // For tests: the notes the monitor of a crosspoint holds.
    size_t soundingNotes(int32_t input, int32_t output) const;

protected:
    // alwaysTrackPedalsWithNotes: pedals are tracked whenever notes are closed.
    MIDICrosspointMatrix(int32_t size, bool alwaysTrackPedalsWithNotes);

private:
    size_t index(int32_t input, int32_t output) const
    {
        return size_t(input) * size_t(size) + size_t(output);
    }
    void carryOutRequests();

    const bool pedalsWithNotes;
    std::atomic<bool> closeNotes{false};
    std::atomic<bool> closeSustain{false};
    std::atomic<bool> forgetNotesRequested{false};
    std::atomic<bool> forgetPedalsRequested{false};
    // Processing thread from the first block on (made by initialize).
    std::vector<int32_t> previous;
    std::vector<uint16_t> sustain;
    // Per input.
    std::vector<MIDIRoutedNotes> routed;
    // Per crosspoint: off, with releases left for a later block.
    std::vector<uint8_t> closing;
    // Per input: the bits of its crosspoints that are on in this block.
    std::vector<uint64_t> onBits;
    // Per output: releases it may still take in this block.
    std::vector<size_t> releaseBudget;
};

class MIDIMatrix final : public MIDICrosspointMatrix
{
public:
    MIDIMatrix();
};

class MIDIMatrix2 final : public MIDICrosspointMatrix
{
public:
    explicit MIDIMatrix2(int size);
};

} // namespace zentor
