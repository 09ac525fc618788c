#pragma once
// The sync family of the built-in registry (the transport, MIDI clock to and
// from sync, DIN sync, sync to and from audio signals) and what its modules
// share: the time-signature choices and the control kind of a toggle button
// labelled with its two choices.

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's six classes to their registry rows. GUI thread.
void bindSyncModules(BuiltinModuleBinder& binder);

// The generic panel's toggle button labelled with the parameter's two choices.
constexpr int32_t kToggleButtonControl = 9;

// "1" to "64"; the numerator is the index + 1 (default index 3).
const std::vector<std::string>& numeratorChoices();
// "1", "2", "4", "8", "16", "32"; the denominator is 2 to the index (default 2).
const std::vector<std::string>& denominatorChoices();
int32_t numeratorFromChoice(double index);
int32_t denominatorFromChoice(double index);

// Processing thread: fills an output block with one value, unless both its
// ends hold that value already. Only the module and the base's fades and
// clears write a module's outputs, and those change an end, so a block whose
// ends hold the value holds it throughout.
void fillHeldValue(float* buffer, float value, uint32_t frames);

} // namespace zentor
