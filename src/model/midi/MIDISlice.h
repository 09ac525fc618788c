#pragma once
// One piece of a processing block cut at its MIDI events: either a run of
// frames without events or one event at the frame where the previous run
// ends. Modules that react at the exact frame of an event walk a list of
// these (see MIDIEventBuffer::splitIntoSegments).

#include "foundation/MIDIEvent.h"

#include <cstdint>
#include <vector>

namespace zentor
{

struct MIDISlice
{
    // 1 for an event entry, 0 for a run of frames.
    int32_t hasEvent = 0;
    // The event of an event entry, its frame set to where it stands; all zero in a run.
    MIDIEvent event;
    // Frames of a run; 0 in an event entry.
    int32_t length = 0;
};

// The slice list a module owns; modules reserve room for 32 slices when made.
using MIDISliceList = std::vector<MIDISlice>;

constexpr size_t midiSliceReserve = 32;

// The longest run every caller passes: runs are never cut in practice.
constexpr unsigned midiSliceUnlimitedRun = 999999999u;

} // namespace zentor
