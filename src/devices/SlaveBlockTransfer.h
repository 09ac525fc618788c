#pragma once
// What one block of the host link moves between the data block and the
// patch, held to the block's limits whatever the peer wrote: at most 1353
// events read and written each way, events only for ports that exist, frame
// offsets inside the block, audio only for channels whose address fits.
// Link server thread; nothing here allocates while a list stays within the
// room reserved for it (a port list with room for kLinkMaxEvents never grows).

#include "model/midi/MIDIEventBuffer.h"
#include "platform/hostlink/LinkLayout.h"

#include <cstddef>
#include <cstdint>

namespace zentor
{

MIDIEvent fromLinkEvent(const hostlink::LinkMIDIEvent& event);
hostlink::LinkMIDIEvent toLinkEvent(const MIDIEvent& event, int32_t port);

// Sorts by frame, events of equal frames in their order; in place, without
// a buffer.
void sortByFrame(MIDIEvent* events, size_t count);

// Empties the port lists, then appends each received event to its port's
// list (ports 0 .. portCount - 1; a port byte read as negative or too large
// drops the event), its frame held to 0 .. blockFrames - 1, and sorts every
// list. Reads at most kLinkMaxEvents events; a negative count reads none.
// A list at its reserved room drops further events. Returns the events read.
int32_t readLinkEvents(const hostlink::LinkDataBlock& block, MIDIEventBuffer* ports, int32_t portCount,
                       int32_t blockFrames);

// Appends one port's events behind midiStreamOutNumEvents; returns how
// many did not fit into the kLinkMaxEvents slots.
int32_t appendLinkEvents(hostlink::LinkDataBlock& block, const MIDIEvent* events, size_t count, int32_t port);

// The channel count towards the mixer for a setting: 1 .. kLinkMaxChannels.
int32_t linkChannelCount(int32_t setting);

// True when a client's block size (1 .. kLinkMaxFrames) and sample rate
// (above 0) could be applied to the instance.
bool isUsableClientFormat(int32_t blockFrames, int32_t sampleRate);

} // namespace zentor
