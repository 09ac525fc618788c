#pragma once
// "CC To Params": the control changes at its MIDI input set its 2048
// learnable controller parameters (16 channels x 128 controllers, id channel
// x 128 + controller), which the user links to parameters of other modules.
// Decoding and learning are the controller source's; the module adds the
// clocked bridge, so the form without outputs decodes after every block
// whether or not its input has a cable.
//
// Outside a learn the module decodes a block itself, with the source's
// results: it first touches what each event will read (the controller's
// encoding and parameter), so the memory reads of a block overlap instead
// of following one another, and an absolute controller without links is
// announced to its owner and the OSC sink directly, as the update walk
// would announce it. Which controllers have links is kept by the link
// setters (any thread that links) in relaxed atomic words.

#include "model/MIDIParamsSource.h"
#include "modules/midi/MIDIControlBridge.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDICCToParams : public MIDIControlBridge<MIDICCSource>
{
public:
    explicit MIDICCToParams(bool passthrough = false);

    void addParameterLink(int32_t producerId, Parameter* listener) override;
    void removeParameterLink(int32_t producerId, Parameter* listener) override;

protected:
    void decode(MIDIEventBuffer& events) override;
    bool readyToTick() const override { return true; }

private:
    // Whether controller row `row` has links, as the link setters left it.
    bool rowLinked(int32_t row) const
    {
        return (linkedRows[size_t(row) >> 6].load(std::memory_order_relaxed) >> (row & 63)) & 1;
    }
    void noteLinksOf(int32_t producerId);

    std::array<Parameter*, kControllers> rowParameters{};
    std::array<std::atomic<uint64_t>, kControllers / 64> linkedRows{};
};

} // namespace zentor
