#pragma once
// Conversion between the transport record and the VST 2 time information.

#include "foundation/TimePosition.h"
#include "platform/vst/VstTimeInfo.h"

namespace zentor
{

// Fills the record a hosted plug-in asks for. Every group but SMPTE and the
// clock is marked valid.
void toVstTimeInfo(const TimePosition& position, VstTimeInfo& info);

// Takes a host's time information into position: sample position and rate
// always, every other group only when its valid bit is set. A missing or
// inconsistent bar start is recomputed from the position; the first time
// this happens for a caller whose warned flag is false, error lines say so
// and the flag is set. Runs on the processing thread of the plug-in.
void fromVstTimeInfo(const VstTimeInfo& info, TimePosition& position, bool& warned);

} // namespace zentor
