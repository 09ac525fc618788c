// The one-sample pull: a module brought up to date for one value per
// stamp (TrunelPull.cpp).

#include "model/pull/TrunelPullSteps.h"

namespace zentor
{

using namespace pullpath;

// --- The one-sample pull ---

void Trunel::pullValue(const ChannelEntry& out, CycleStamp stamp, float* value, MIDIEventBuffer* midi)
{
    if (!isActive())
    {
        // An inactive module gives 0 for audio and runs nothing; the MIDI list is left untouched.
        if (value && builtCounts[ChannelKindAudio].outputs > 0)
            *value = 0.0f;
        return;
    }
    if (claim(stamp))
        runValueForStamp(stamp);
    // Needed when the claim failed because another thread holds the module. In a loop back to a
    // module this thread is running it returns at once, and the outputs are read as they stand.
    waitForOutputs(stamp);
    if (out.kind == ChannelKindAudio && value && out.index >= 0 && out.index < heldOutputValues())
        *value = outputValueSlots()[out.index];
    else if (out.kind == ChannelKindMIDI && midi && out.index >= 0 && size_t(out.index) < midiOut.size())
        appendEvents(*midi, midiOut[out.index]);
}

void Trunel::runValueForStamp(CycleStamp stamp)
{
    // The modules whose gathering is under way form a list through
    // pullWaiter, this module at its end; the head is the one that goes on.
    beginValueGathering();
    pull.waiter = nullptr;
    Trunel* current = this;
    while (true)
    {
        // When this module reads a source that has a source of its own, the gatherings begin in
        // that order and the runs finish in reverse, the farthest source first. The list takes the
        // place of recursion, so a long chain does not deepen the stack.
        if (Trunel* source = current->continueValueGathering(stamp))
        {
            source->pull.waiter = current;
            source->beginValueGathering();
            current = source;
            continue;
        }
        // Taken out before finishValueRun, which releases the claim: from then on another thread
        // may claim this module and set its waiter.
        Trunel* waiting = current->pull.waiter;
        current->pull.waiter = nullptr;
        current->finishValueRun(stamp);
        if (current == this)
            return;
        current = waiting;
    }
}

void Trunel::beginValueGathering()
{
    for (const ChannelEntry& entry : inputEntries)
        if (entry.kind == ChannelKindAudio && entry.links >= 2)
            channelValues[size_t(entry.index)] = 0.0f;
    if (pull.linksLayout != currentChannelLayout())
        resolvePullLinks();
    pull.cursor = 0;
    pull.resume = false;
}

Trunel* Trunel::continueValueGathering(CycleStamp stamp)
{
    for (; pull.cursor < pull.links.size(); ++pull.cursor)
    {
        const PullLink& link = pull.links[pull.cursor];
        ChannelEntry* input = nullptr;
        const ChannelEntry* output = nullptr;
        if (!linkedChannels(link, input, output))
            continue;
        // Only audio and MIDI links ask their source; the source runs first
        // when its pullValue would run it.
        Trunel* source = link.source;
        // resume tells that this link's source was handed out on the last return. The cursor has
        // not moved, so the second visit skips the claim and reads the value.
        if (!pull.resume && (link.kind == ChannelKindAudio || link.kind == ChannelKindMIDI) &&
            source->isActive() && source->claim(stamp))
        {
            pull.resume = true;
            return source;
        }
        pull.resume = false;
        float* sample = input->kind == ChannelKindAudio ? &channelValues[size_t(input->index)] : nullptr;
        pullLinkedValue(*source, *input, *output, stamp, sample, false, 0);
    }
    return nullptr;
}

void Trunel::finishValueRun(CycleStamp stamp)
{
    switch (pull.requestedMode.load(std::memory_order_relaxed))
    {
    case ProcessingModeProcess:
        computeValues();
        break;
    case ProcessingModeBypass:
    {
        clearMIDI(midiOut);
        for (int32_t i = 0; i < getPassThroughPairs(ChannelKindMIDI); ++i)
            appendEvents(midiOut[i], midiIn[i]);
        // Zeroed first so that outputs without a paired input give 0.
        if (const int32_t held = heldOutputValues())
            std::fill_n(outputValueSlots(), held, 0.0f);
        for (int32_t i = 0; i < getPassThroughPairs(ChannelKindAudio); ++i)
            outputValueSlots()[i] = channelValues[size_t(i)];
        break;
    }
    default:
        if (const int32_t held = heldOutputValues())
            std::fill_n(outputValueSlots(), held, 0.0f);
        clearMIDI(midiOut);
        break;
    }
    // The stamp goes in before the claim is released: pendingHolder reads the holder first and the
    // stamp second, and must not find the module free but not yet up to date.
    pull.lastStamp.store(stamp, std::memory_order_release);
    releaseClaim();
}

} // namespace zentor
