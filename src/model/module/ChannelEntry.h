#pragma once
// Descriptors of a module's channels and of the links that arrive at its
// inputs.

#include "foundation/SharedName.h"

#include <cstdint>
#include <string>

namespace zentor
{

class Trunel;

enum ChannelKind : int32_t
{
    ChannelKindAudio = 0,
    ChannelKindMIDI = 1,
    ChannelKindMagnitude = 2,
    ChannelKindFrequency = 3,
    // Accepted by the kind-wise buffer operations: every kind.
    ChannelKindAll = 4
};

enum ChannelDirection : int32_t
{
    ChannelDirectionInput = 0,
    ChannelDirectionOutput = 1
};

// One input or output channel. Each direction keeps its entries in the order
// audio, MIDI, frequency, magnitude; `position` runs over the whole list and
// is what links name, `index` counts within the kind and selects the buffer.
struct ChannelEntry
{
    int32_t position = 0;
    int32_t kind = ChannelKindAudio;
    int32_t index = 0;
    // Links on the channel (GUI thread, under the graph lock).
    int32_t links = 0;
    // Inputs with two or more links: 1 once a link delivered data this cycle.
    int32_t hasData = 0;
    // Modules of a kind name their channels alike: kept once.
    SharedName name;
};

// One link arriving at a module: the source module and the positions of the
// destination's input entry and the source's output entry. Positions, not
// entry addresses, so a link survives a rebuild of either module's channels;
// the pull path skips a link whose position no longer exists. The source's
// unique id is kept as it was when linked, so the link can be found and
// removed without touching a source that is gone.
struct InputLink
{
    Trunel* source = nullptr;
    int32_t inputPosition = 0;
    int32_t sourceOutputPosition = 0;
    std::string sourceId;
};

} // namespace zentor
