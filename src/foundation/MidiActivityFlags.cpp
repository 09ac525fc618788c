#include "foundation/MidiActivityFlags.h"

namespace zentor
{

void markMidiChannelsUsed(MidiActivityFlags& flags, const MIDIEvent* events, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const MIDIEvent& event = events[i];
        const int slot = event.isChannelMessage() ? event.channel() + 1 : 1;
        flags.bytes[slot].store(1, std::memory_order_relaxed);
    }
    flags.bytes[0].store(1, std::memory_order_release);
}

bool takeMidiActivity(MidiActivityFlags& flags, uint8_t channels[16])
{
    if (flags.bytes[0].exchange(0, std::memory_order_acquire) == 0)
        return false;
    for (int channel = 0; channel < 16; ++channel)
        channels[channel] = flags.bytes[channel + 1].exchange(0, std::memory_order_relaxed);
    return true;
}

} // namespace zentor
