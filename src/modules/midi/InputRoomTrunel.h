#pragma once

#include "model/module/Trunel.h"
#include "modules/midi/MIDIEventTools.h"

namespace zentor
{

// A module whose MIDI outputs keep room for a whole input list, so that
// passing on what arrives never grows them on the processing thread.
class InputRoomTrunel : public Trunel
{
public:
    void initialize() override
    {
        Trunel::initialize();
        midievents::keepInputRoomOnOutputs(*this);
    }
    void postDSPInfoChanged() override
    {
        Trunel::postDSPInfoChanged();
        midievents::keepInputRoomOnOutputs(*this);
    }
};

} // namespace zentor
