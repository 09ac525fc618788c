#pragma once
// What the MIDI filters share: one MIDI input, read in place, split over
// "Filtered Output" and "Rejected Output", each with room for a whole input.

#include "model/module/Trunel.h"
#include "modules/midi/MIDIEventTools.h"

#include <cstdint>

namespace zentor
{

class MIDISplitFilter : public Trunel
{
public:
    enum Outputs
    {
        OutputFiltered = 0,
        OutputRejected = 1
    };

    // The two outputs.
    void nameChannels() override;
    // Room for a whole input on each output.
    void initialize() override { midievents::keepInputRoomOnOutputs(*this); }
    void postDSPInfoChanged() override { midievents::keepInputRoomOnOutputs(*this); }

protected:
    // audioInputs come before the MIDI input.
    MIDISplitFilter(const char* typeName, const char* name, int32_t audioInputs = 0);
};

} // namespace zentor
