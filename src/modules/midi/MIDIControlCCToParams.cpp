#include "modules/midi/MIDIControlCCToParams.h"

namespace zentor
{

MIDICCToParams::MIDICCToParams(bool passthroughForm) : MIDIControlBridge<MIDICCSource>(passthroughForm)
{
    setTypes("com.zentor.MIDICCToParams", "CC To Params");
    createCCParameters(0);
}

} // namespace zentor
