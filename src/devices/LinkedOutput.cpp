#include "devices/LinkedOutput.h"

namespace zentor
{

void fetchLinkedOutput(const InputLink& link, CycleStamp stamp, float** audio, MIDIEventBuffer* midi)
{
    Trunel* source = link.source;
    const Trunel::ChannelList& outputs = source->getChannelList(ChannelDirectionOutput);
    if (link.sourceOutputPosition < 0 || size_t(link.sourceOutputPosition) >= outputs.size())
        return;
    const ChannelEntry& entry = outputs[size_t(link.sourceOutputPosition)];
    if (source->isParallelProcessing())
        source->fetchParallelOutput(entry, stamp, audio, midi, nullptr, nullptr);
    else
        source->fetchOutput(entry, stamp, audio, midi, nullptr, nullptr);
}

void addSamplesInto(float* buffer, const float* samples, uint32_t frames, bool vector)
{
    if (vector && frames % 4 == 0)
    {
        for (uint32_t i = 0; i < frames; i += 4)
        {
            buffer[i] += samples[i];
            buffer[i + 1] += samples[i + 1];
            buffer[i + 2] += samples[i + 2];
            buffer[i + 3] += samples[i + 3];
        }
        return;
    }
    for (uint32_t i = 0; i < frames; ++i)
        buffer[i] += samples[i];
}

} // namespace zentor
