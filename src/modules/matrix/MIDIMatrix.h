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

#include "model/MIDINoteMonitor.h"
#include "modules/matrix/Matrix2.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zentor
{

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
    std::vector<std::unique_ptr<MIDINoteMonitor>> monitors;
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
