/*
 * Hands a module its whole channel layout in one call, storing every count before the channels are
 * built from them.
 */
#include "model/module/ChannelCounts.h"

#include "model/module/Trunel.h"

namespace zentor
{

bool createChannelsWithCounts(Trunel& module, int32_t audioInputs, int32_t audioOutputs, int32_t midiInputs,
                              int32_t midiOutputs, int32_t frequencyInputs, int32_t frequencyOutputs,
                              int32_t magnitudeInputs, int32_t magnitudeOutputs)
{
    module.setChannelCount(ChannelDirectionInput, ChannelKindAudio, audioInputs);
    module.setChannelCount(ChannelDirectionOutput, ChannelKindAudio, audioOutputs);
    module.setChannelCount(ChannelDirectionInput, ChannelKindMIDI, midiInputs);
    module.setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, midiOutputs);
    // Frequency precedes magnitude, although their ChannelKind values run the other way. All the
    // counts share one type, so the compiler would not notice two swapped arguments.
    module.setChannelCount(ChannelDirectionInput, ChannelKindFrequency, frequencyInputs);
    module.setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, frequencyOutputs);
    module.setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, magnitudeInputs);
    module.setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, magnitudeOutputs);
    // Nothing here restores the former counts when the build fails.
    return module.createChannels();
}

} // namespace zentor
