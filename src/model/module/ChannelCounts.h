#pragma once
// The eight channel counts of a module set at once, in the order the
// modules' setChannels methods take them. GUI thread, under the graph lock.

#include <cstdint>

namespace zentor
{

class Trunel;

// Sets the audio, MIDI, frequency and magnitude counts, inputs before
// outputs for each kind, then builds the channels; false when the build
// failed.
bool createChannelsWithCounts(Trunel& module, int32_t audioInputs, int32_t audioOutputs, int32_t midiInputs,
                              int32_t midiOutputs, int32_t frequencyInputs, int32_t frequencyOutputs,
                              int32_t magnitudeInputs, int32_t magnitudeOutputs);

} // namespace zentor
