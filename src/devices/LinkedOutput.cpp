/*
 * Pulls one block from a cabled source module, by its parallel or its direct fetch.
 */
#include "devices/LinkedOutput.h"

namespace zentor
{

void fetchLinkedOutput(const InputLink& link, CycleStamp stamp, float** audio, MIDIEventBuffer* midi)
{
    Trunel* source = link.source;
    const Trunel::ChannelList& outputs = source->getChannelList(ChannelDirectionOutput);
    // The source may have lost channels since the link was made; the caller's buffers then stay
    // untouched.
    if (link.sourceOutputPosition < 0 || size_t(link.sourceOutputPosition) >= outputs.size())
        return;
    const ChannelEntry& entry = outputs[size_t(link.sourceOutputPosition)];
    if (source->isParallelProcessing())
        source->fetchParallelOutput(entry, stamp, audio, midi, nullptr, nullptr);
    else
        source->fetchOutput(entry, stamp, audio, midi, nullptr, nullptr);
}

} // namespace zentor
