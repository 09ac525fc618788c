#pragma once
// "CC To Params": the control changes at its MIDI input set its 2048
// learnable controller parameters (16 channels x 128 controllers, id channel
// x 128 + controller), which the user links to parameters of other modules.
// Decoding and learning are the controller source's; the module adds the
// clocked bridge, so the form without outputs decodes after every block
// whether or not its input has a cable.
//
// Outside a learn the module decodes a block itself, with the source's
// results. While no controller has links or another encoding, no editor is
// open and no OSC sink listens, a control change only stores its value in
// the table the controller parameters keep their values in: the update walk
// of such a parameter does nothing in this class (a subclass, which may
// watch the walk, decodes as the source does). Otherwise it first asks for what each
// event will read (the controller's row, then the first two lines of its
// parameter), so the memory reads of a block overlap instead of following
// one another, and an absolute controller without links is announced to
// its owner and the OSC sink directly, as the update walk would announce it.

#include "model/midi/MIDIParamsSource.h"
#include "modules/midi/control/MIDIControlBridge.h"

namespace zentor
{

class MIDICCToParams : public MIDIControlBridge<MIDICCSource>
{
public:
    explicit MIDICCToParams(bool passthrough = false);

    void initialize() override;

protected:
    void decode(const MIDIEventBuffer& events) override;
    bool readyToTick() const override { return true; }

private:
    // Set by initialize for the class itself.
    bool walkIsSilent = false;
};

} // namespace zentor
