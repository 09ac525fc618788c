#pragma once
// A message to a parameter's address: its first argument sets the parameter
// through its owner's setters, on the receiving thread, and the change is
// announced as one that came in by OSC (the linked parameters follow, the
// owner is told; nothing is sent back).
//
// Numbers: with normalizing on, a float from 0 to 1 sets the value it stands
// for in the parameter's range and scale. On a gain parameter a number is a
// level in decibels: below -9999 gives 0, above 10 nothing, else 10^(dB/20),
// unless it lies within 0.00001 of the current level. Any other number
// outside the range changes nothing; inside it sets the parameter when it
// differs from the value by more than 0.00001, or every time for a momentary
// button. NaN and infinity change nothing.
//
// Texts: a choice moves to the matching choice; any other parameter takes
// the text when it differs. A file name ("fileOperation" or "isFilename")
// is taken only inside the user's folders (foundation/SenderPaths.h):
// "save" inside the recordings folder, anything else inside the media one.

#include "model/services/OSCCallback.h"
#include "osc/OSCAddressSpace.h"

#include <cstdint>

namespace zentor
{

class Parameter;

// Whether the argument set the parameter. Receiving thread (tests: any).
bool applyOSCParameterValue(Parameter& parameter, const OSCArgument& argument, bool normalize);

// The handler of every parameter method: userData is the Parameter.
void oscParameterMessage(const char* address, void* userData, int32_t length, const char* arguments,
                         uint64_t timeTag, const OSCReturnAddress* sender);

} // namespace zentor
