#pragma once
// What the arpeggiator and echo modules share: parameter slots whose values
// the processing thread takes at the start of its next block (each slot's
// value kept in an atomic and its bit marked in a word of changes), and an
// output list of bounded length that counts what it drops.

#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zentor
{

// The thread of the update: stores the slot's value into values[slot] when
// the update is the slot's own or the channels were just made, and returns
// the slot's bit then; 0 otherwise or when the module has no such parameter.
inline uint32_t storeSlotValue(const Trunel& module, int32_t id, int32_t slot, std::atomic<double>* values)
{
    if (id != slot && id != BuiltinParameter::ChannelsCreated)
        return 0;
    Parameter* own = module.getParameter(slot);
    if (!own)
        return 0;
    double value = 0.0;
    own->getValue(value);
    values[slot].store(value, std::memory_order_relaxed);
    return 1u << slot;
}

// Processing thread: whether the list, of at most `room` events, takes one
// more; when full the drop is counted.
inline bool roomForOne(const MIDIEventBuffer& out, size_t room, uint64_t& dropped)
{
    if (out.size() < room)
        return true;
    ++dropped;
    return false;
}

} // namespace zentor
