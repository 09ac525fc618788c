#pragma once
// Event tests, signal readings and port room the MIDI transformers share;
// what every MIDI family shares comes from MIDIEventTools.

#include "foundation/MIDIEvent.h"
#include "model/module/Trunel.h"
#include "modules/midi/MIDIEventTools.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zentor::miditransform
{

using midievents::sampleAt;

// The room of an output port for what one block passes through it (a whole
// input list), besides the events (releases) a transformer makes itself.
constexpr size_t kPassRoom = Trunel::kMIDIInputRoom;

// A sample as a whole amount: truncated toward zero and clamped to
// -limit..limit; a sample that is no number gives -limit.
inline int32_t wholeAmount(float sample, int32_t limit)
{
    const float bound = float(limit);
    if (!(sample >= -bound))
        return -limit;
    if (sample > bound)
        return limit;
    return int32_t(std::trunc(sample));
}

// A number moved out of 0..127 by one step of 128, either way.
inline int32_t wrap128(int32_t value)
{
    if (value > 127)
        return value - 128;
    if (value < 0)
        return value + 128;
    return value;
}

// The thread of a parameter update: "close notes" and "close sustain" read
// after their change (both once the channels are made); turning the sustain
// closing off asks the processing thread to forget the pedals it tracks.
inline void readNoteClosing(const Trunel& module, int32_t id, int32_t closeNotesId, int32_t closeSustainId,
                            std::atomic<bool>& closeNotes, std::atomic<bool>& closeSustain,
                            std::atomic<bool>& forgetPedals)
{
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == closeNotesId)
        closeNotes.store(module.getParameterSwitch(closeNotesId), std::memory_order_release);
    if (!all && id != closeSustainId)
        return;
    const bool on = module.getParameterSwitch(closeSustainId);
    closeSustain.store(on, std::memory_order_release);
    if (!on)
        forgetPedals.store(true, std::memory_order_release);
}

} // namespace zentor::miditransform
