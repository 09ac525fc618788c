#pragma once
// The MIDI selectors, whose choice comes from an audio input of their own
// (value v at an event's frame, counting from 1):
//
//   MIDIInputSelector   passes the events of MIDI input k to its output;
//                       input 1's passing events first, then input 2's.
//   MIDIOutputSelector  sends each event of its input to MIDI output k.
//
// An event whose v selects nothing is dropped. No note is closed: a note-off
// routed elsewhere than its note-on leaves the note to hang. Each input's
// events are walked through the segment splitter, so a list that goes back in
// time is logged and routed up to the fault only.
//
// Threads: everything belongs to process.

#include "model/MIDISlice.h"
#include "model/Trunel.h"

#include <cstdint>

namespace zentor
{

class MIDIInputSelector final : public Trunel
{
public:
    explicit MIDIInputSelector(unsigned count = 8);
    void nameChannels() override;
    // Processing thread.
    // Room on each output for a whole input list.
    void initialize() override;
    void postDSPInfoChanged() override;
    void process() override;

private:
    const uint32_t count;
    MIDISliceList slices;
};

class MIDIOutputSelector final : public Trunel
{
public:
    explicit MIDIOutputSelector(unsigned count = 8);
    void nameChannels() override;
    // Processing thread.
    // Room on each output for a whole input list.
    void initialize() override;
    void postDSPInfoChanged() override;
    void process() override;

private:
    const uint32_t count;
    MIDISliceList slices;
};

} // namespace zentor
