#pragma once
// The sync family of the built-in registry (the transport, MIDI clock to and
// from sync, DIN sync, sync to and from audio signals) and what its modules
// share: the time-signature choices and the control kind of a toggle button
// labelled with its two choices.
//
// Threads. The transport does its block work in its sync-source update, MIDI
// clock to sync and the sync creator in a post-block tick, so their
// followers see a block's record one cycle later. Moves asked from the GUI
// or OSC thread (locate, Rewind, FF, "position_set") go into one pending
// slot behind a sequence counter that the next cycle takes whole; In, Out,
// tempo and the switches are atomics. Parameters the processing side
// computes are posted as a module command and written on the GUI thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class BuiltinModuleBinder;
class DSPInfo;
class Trunel;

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

// The thread of a parameter update: the numerator and denominator chosen
// in their parameters, both once the channels are made, else the one that
// changed, stored for the processing thread.
void storeTimeSignature(const Trunel& module, int32_t id, int32_t numeratorId, int32_t denominatorId,
                        std::atomic<int32_t>& numerator, std::atomic<int32_t>& denominator);

// Processing thread, the start of a sync source's post-block tick: the
// module's settings once it processes, its inputs gathered; null, with
// nothing gathered, otherwise.
const DSPInfo* startSourceTick(Trunel& module, uint64_t samplePosition);

} // namespace zentor
