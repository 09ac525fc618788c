// Value-rate gathering: the one-sample pull of every linked source, for a
// group's output connector and modules that read values per frame
// (TrunelPull.cpp).

#include "model/pull/TrunelPullSteps.h"

namespace zentor
{

using namespace pullpath;

// --- Value-rate gathering (a group's output connector) ---

// Asks every linked source for its value at the stamp: sample inputs with
// two or more links add up, MIDI events are appended.
void Trunel::gatherLinkedValues(CycleStamp stamp)
{
    if (pull.linksLayout != currentChannelLayout())
        resolvePullLinks();
    for (const PullLink& link : pull.links)
    {
        ChannelEntry* input = nullptr;
        const ChannelEntry* output = nullptr;
        if (!linkedChannels(link, input, output))
            continue;
        float* sample = input->kind == ChannelKindAudio ? &channelValues[size_t(input->index)] : nullptr;
        pullLinkedValue(*link.source, *input, *output, stamp, sample, false, 0);
    }
}

// Pulls one link for one frame. With a single link, the source writes straight into sample and
// replaces what was there. With two or more, each link adds to it, so sample must start at zero:
// links delivering 0.25 and 0.5 then leave 0.75. MIDI goes to the input's midiIn buffer, and
// sample plays no part.
void Trunel::pullLinkedValue(Trunel& source, const ChannelEntry& input, const ChannelEntry& output,
                             CycleStamp stamp, float* sample, bool stampFrames, int32_t frame)
{
    if (input.kind == ChannelKindAudio)
    {
        if (!sample)
            return;
        if (input.links < 2)
        {
            source.pullValue(output, stamp, sample, nullptr);
        }
        else
        {
            float delivered = 0.0f;
            source.pullValue(output, stamp, &delivered, nullptr);
            *sample += delivered;
        }
    }
    else if (input.kind == ChannelKindMIDI)
    {
        MIDIEventBuffer& events = midiIn[input.index];
        // Marks where this link's events begin, so that those of earlier links and frames keep the
        // frame they already have.
        const size_t before = events.size();
        source.pullValue(output, stamp, nullptr, &events);
        if (stampFrames)
            for (size_t i = before; i < events.size(); ++i)
                events[i].frame = frame;
    }
}

void Trunel::pullInputValues(CycleStamp stamp)
{
    if (!isActive() || !claim(stamp))
        return;
    gatherLinkedValues(stamp);
    // Stored with release order while the claim is still held: a thread that acquires this stamp
    // also sees the values gathered for it.
    pull.lastStamp.store(stamp, std::memory_order_release);
    releaseClaim();
    clearMIDI(midiOut);
}

CycleStamp Trunel::pullInputValueBlock(CycleStamp first, uint32_t frameCount, float** buffers)
{
    if (!isActive() || !claim(first))
        return frameCount;
    if (pull.linksLayout != currentChannelLayout())
        resolvePullLinks();
    // Frames run outside and links inside, so the links are pulled at first + k before any is
    // pulled at the next stamp, and the block's MIDI is appended in frame order.
    for (uint32_t k = 0; k < frameCount; ++k)
    {
        const CycleStamp stamp = first + k;
        for (const PullLink& link : pull.links)
        {
            ChannelEntry* input = nullptr;
            const ChannelEntry* output = nullptr;
            if (!linkedChannels(link, input, output))
                continue;
            float* sample = input->kind == ChannelKindAudio && buffers && buffers[input->index]
                                ? &buffers[input->index][k]
                                : nullptr;
            pullLinkedValue(*link.source, *input, *output, stamp, sample, true, int32_t(k));
        }
    }
    // With first 1000 and a blockSize of 64, last is 1063; without dspInfo it is first itself.
    const CycleStamp last = first + (pull.dspInfo ? pull.dspInfo->blockSize : 1) - 1;
    pull.lastStamp.store(last, std::memory_order_release);
    releaseClaim();
    return last;
}

// The links > 1 test matches pullLinkedValue: only summed inputs need a zero to start from, while
// a single link overwrites and an unlinked input keeps its value. MIDI is cleared because pulls
// append.
void Trunel::resetGatheredValues()
{
    for (const ChannelEntry& entry : inputEntries)
        if (entry.kind == ChannelKindAudio && entry.links > 1)
            channelValues[size_t(entry.index)] = 0.0f;
    clearMIDI(midiIn);
}

} // namespace zentor
