#pragma once
// The per-port record that tells a MIDI monitor which channels carried
// events since it last looked. The processing thread marks it every block,
// the GUI thread takes readings; each byte is read and written whole, so no
// lock is needed (a reading may mix two consecutive blocks).

#include "foundation/MIDIEvent.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentor
{

struct MidiActivityFlags
{
    // Byte 0: updated since the last reading; bytes 1 to 16: channel 1 to 16 seen.
    std::atomic<uint8_t> bytes[17] = {};
};

static_assert(sizeof(MidiActivityFlags) == 17, "the activity record is 17 bytes");

// Processing thread. Marks the channel of each event (a channel message
// 0x80 to 0xEF its own channel, any other status channel 1), then marks the
// record updated, also for a block without events.
void markMidiChannelsUsed(MidiActivityFlags& flags, const MIDIEvent* events, size_t count);
template <typename Allocator>
void markMidiChannelsUsed(MidiActivityFlags& flags, const std::vector<MIDIEvent, Allocator>& events)
{
    markMidiChannelsUsed(flags, events.data(), events.size());
}

// GUI thread. False when nothing was marked since the last reading;
// otherwise copies the 16 channel bytes into channels, clears the record and
// returns true.
bool takeMidiActivity(MidiActivityFlags& flags, uint8_t channels[16]);

} // namespace zentor
