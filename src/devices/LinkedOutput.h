#pragma once
// How a device reads a module cabled into one of its outputs, each block.

#include "model/midi/MIDIEventBuffer.h"
#include "model/module/ChannelEntry.h"
#include "model/module/Trunel.h"

namespace zentor
{

// Fetches the output that link reads for stamp, through the worker's pass
// when the source runs in parallel: its samples into *audio, or its events
// appended to *midi (either may be null). Nothing when the source no longer
// has that output. Processing thread.
void fetchLinkedOutput(const InputLink& link, CycleStamp stamp, float** audio, MIDIEventBuffer* midi);

} // namespace zentor
