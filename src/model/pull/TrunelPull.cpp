// The pull path that runs a module once per cycle: asking for an output and
// the gathering of a module's inputs here; the mechanisms below in files of
// their own: the claim (TrunelPullClaim.cpp, its small steps inlined from
// TrunelPullSteps.h), the recorded order (TrunelPullOrder.cpp), the modes
// (TrunelPullModes.cpp), the buffer operations (TrunelPullBuffers.cpp), the
// one-sample pull (TrunelPullOneSample.cpp) and the value-rate gathering
// (TrunelPullValues.cpp).
//
// Claiming a stamp. A thread that asks a module for an output first claims
// it for the cycle stamp: one compare-and-swap of the holder word from null
// to the thread, then a second look at the last stamp (another thread may
// have finished the module for this stamp in between). Only the winner runs the module. A
// thread that finds the module busy on another thread waits for it (the
// outputs are being written) unless that wait would close a circle of
// threads waiting on each other, which a cable loop spread over two threads
// can build; then one thread of the circle takes the outputs as they stand,
// as a loop on one thread does, and the others wait for it. Each pulling thread publishes the module it waits
// for, so the circle test follows holder -> awaited module -> holder ... and at least one of the threads that
// close a circle sees it.
//
// Claims without a race. The claims of a thread that alone pulls for the
// stamp (setOnlyPullerFor), and those of a module without outputs that no
// worker holds, are plain loads and stores: nothing else can reach such a
// module, which only its own tick or the run of the module it belongs to
// (a group's output connector) gathers.
//
// Modules on DSP workers. A consumer on another thread never runs a module
// that a worker runs; it waits until the module has its outputs of the
// current stamp, as long as the worker has that cycle's pass ahead of it or
// under way (ParallelRunner). Until its run begins the module counts as held
// by its worker's thread, so a cable loop between two workers is seen as a
// circle like any other. A waiter spins as long as its last waits needed
// (not at all when its cycle woke more threads than there are cores), then
// sleeps on the module's output sequence, which every end of a run bumps.
//
// No recursion. A module that is brought up to date visits its links in
// order; a source that needs to run first is claimed, remembers the module
// waiting for it and is visited in turn, and once its run ends the waiting
// module gathers that link and goes on with the next. So the modules run in
// the order a recursive pull would run them, and a loop back to a module
// whose gathering is under way on this thread finds it claimed by this
// thread, as a recursive pull would. Only the modules whose process pulls
// others (groups, connectors) nest a pull of their own. The one-sample pull
// (pullValue) walks its sources the same way.
//
// The recorded order. A pull from outside (fetchOutput that claims the
// module) records the order in which its gathering ran the modules that ran
// sources of their own, as a list through those modules. The next pull from
// the same module runs them in that order first, each finding its sources up
// to date, so a long chain is visited once from its far end instead of down
// and back up. It does so only while the graph is the one recorded (links,
// channels, activity and workers unchanged) and when the recording met no
// loop, no source with links that another pull ran or held, no module handing
// over by itself and no pull nested in a process: then the modules form no
// loop, and every order that runs sources first gives the same outputs. A
// module on a DSP worker is no part of the order: one that waits for it runs
// in the order where the recording ran it, after the others, and waits there
// as its gathering would. A module the list finds changed ends the replay and
// the gathering brings up to date what is left. A recording that met one of
// those is tried again only every kIrregularPullsBetweenRecordings + 1 pulls
// of the same graph; the pulls in between gather without recording. The
// replay asks for the memory of the module kOrderLookAhead places ahead, and
// for the arrays of the one half as far ahead.
//
// The flat order. A regular recording is also written as an array of steps
// in a region of the room of the module's group (TrunelPullSchedule.h): the
// modules of the order, and for a module whose cables are all single audio
// cables from modules of the order, where each input's pointer goes and the
// block it takes. While the graph and the room are those it was written
// for, the next pulls walk the array instead of the modules' links: a module
// found up to date is passed over, one held by another thread makes every
// later module check its sources, and the others set their inputs from the
// steps and run. On a thread that alone pulls for the stamp, such a module
// without MIDI lists, in the process mode and without meters runs as its
// process between the two stores of its claim, nothing else of the end of
// a run. When the room has no region left the order is followed through the
// modules as above.
//
// Sources already up to date. A module whose links are all single audio or
// spectral cables from sources that ran for the stamp and are free needs
// nothing of the gathering but its input pointers set to the sources'
// buffers (a spectral input's frames to the source's frames): it then
// runs at once (runWithSourcesDone), also as a source met by a gathering
// outside a recording and as a module pulled from outside, which then has
// no order to record. A tick's gathering of a module that claims without a
// race, with such cables from at most two sources, its inputs already
// pointing at them and no MIDI or meters, only checks them and writes the
// stamp: it takes no claim, since nothing runs before it would release it.
// Of such a module's at most two sources, one without links of its own (a
// constant) that is not up to date is claimed and run right there, as the
// gathering would run it. A module whose links are all audio cables, some
// into inputs that sum them, from sources that ran and are free, gathers
// in one walk over its links: the single cables read in place, each sum
// made once in cable order.
//
// The end of a run bumps the output sequence only when somebody sleeps on
// it, and the end of a block writes the fade state only when it changed,
// so a module that runs alone costs one locked operation per block, the
// claim (none when it claims without a race); its release takes one more
// only where the system has no process barrier (platform/threads/
// ProcessBarrier.h): elsewhere a sleeping waiter counts itself and then
// orders every thread with that barrier before it looks at the holder.
//
// Everything reached from fetchOutput, fetchParallelOutput, gatherInputs and
// pullValue runs on a processing thread: no allocation (MIDI lists grow only
// when a block carries more events than they hold), no lock, no I/O.

#include "model/pull/TrunelPullSteps.h"

namespace zentor
{

using namespace pullpath;

namespace
{

// How many links ahead a gathering asks for the memory of the next sources.
constexpr uint32_t kPrefetchAhead = 4;

// The fan-in sum, in cable order: each input adds its block in turn.
void addSamples(float* __restrict own, const float* __restrict delivered, uint32_t count)
{
    for (uint32_t j = 0; j < count; ++j)
        own[j] += delivered[j];
}

// Up to kSummedAtOnce blocks added in one walk over the sum, each frame in
// cable order (the same result as adding them one by one). With first, the
// sum starts from the first block.
constexpr size_t kSummedAtOnce = 8;

template <size_t N> void addBlocks(float* __restrict own, const float* const* blocks, uint32_t count)
{
    const float* in[N];
    for (size_t k = 0; k < N; ++k)
        in[k] = blocks[k];
    for (uint32_t j = 0; j < count; ++j)
    {
        float sum = own[j];
        for (size_t k = 0; k < N; ++k)
            sum += in[k][j];
        own[j] = sum;
    }
}

void addSampleBlocks(float* __restrict own, const float* const* blocks, size_t n, bool first, uint32_t count)
{
    if (first)
    {
        std::memcpy(own, blocks[0], count * sizeof(float));
        ++blocks;
        --n;
    }
    switch (n)
    {
    case 0:
        return;
    case 1:
        addSamples(own, blocks[0], count);
        return;
    case 2:
        addBlocks<2>(own, blocks, count);
        return;
    case 3:
        addBlocks<3>(own, blocks, count);
        return;
    case 4:
        addBlocks<4>(own, blocks, count);
        return;
    case 5:
        addBlocks<5>(own, blocks, count);
        return;
    case 6:
        addBlocks<6>(own, blocks, count);
        return;
    case 7:
        addBlocks<7>(own, blocks, count);
        return;
    default:
        addBlocks<8>(own, blocks, count);
        return;
    }
}

// Stable by frame, in place (no allocation): equal frames keep their order.
void sortByFrame(MIDIEventBuffer& events)
{
    for (size_t i = 1; i < events.size(); ++i)
    {
        if (events[i - 1].frame <= events[i].frame)
            continue;
        MIDIEvent moving = events[i];
        size_t j = i;
        while (j > 0 && events[j - 1].frame > moving.frame)
        {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = moving;
    }
}

} // namespace

// --- The pull ---

void Trunel::fetchOutput(const ChannelEntry& out, CycleStamp stamp, float** audio, MIDIEventBuffer* midi,
                         float** magnitude, float** frequency)
{
    if (!isActive())
    {
        handOverFirstOutputs(audio, magnitude, frequency);
        return;
    }
    // Ran for the stamp and free: nothing to claim, nothing to wait for.
    if (pull.lastStamp.load(std::memory_order_acquire) != stamp ||
        pull.holder.load(std::memory_order_acquire) || pull.parallel.load(std::memory_order_acquire))
    {
        if (claim(stamp))
            runFromOutside(stamp);
        // Held by nobody and run by no worker: the outputs are there, as
        // waitForOutputs would find first.
        if (pull.holder.load(std::memory_order_seq_cst) || pull.parallel.load(std::memory_order_acquire))
            waitForOutputs(stamp);
    }
    if (out.kind == ChannelKindAudio)
    {
        if (audio && out.index >= 0 && out.index < builtCounts[ChannelKindAudio].outputs)
            *audio = getSampleOut(out.index);
        return;
    }
    handOver(out, audio, midi, magnitude, frequency);
}

void Trunel::pullGraphChanged()
{
    channelLayoutChanged();
}

bool Trunel::shareMIDIList(const PullLink& link, CycleStamp stamp)
{
    // The gathering appends the one cable's events to the emptied list,
    // which takes kMIDIInputRoom at the least, and sorts them stably by
    // frame: a list that fits and is sorted reads the same where it lies.
    const MIDIEventBuffer* list = link.sourceList;
    if (!list || link.summed || size_t(link.inputIndex) >= TrunelPullState::kSharedMIDIInputs)
        return false;
    if (!link.source->isReadyFor(stamp))
        return false;
    if (list->size() > kMIDIInputRoom || !sortedForReaders(link, stamp))
        return false;
    pull.sharedMIDIIn[link.inputIndex] = list;
    pull.midiInShared = true;
    return true;
}

bool Trunel::sortedForReaders(const PullLink& link, CycleStamp stamp)
{
    // The list is the source's for the stamp, done: every reader of the
    // stamp finds the same, so the first one's answer serves the others.
    const uint64_t key = uint64_t(stamp) << 1;
    std::atomic<uint64_t>& order = *link.sourceListOrder;
    const uint64_t seen = order.load(std::memory_order_relaxed);
    if ((seen | 1u) == (key | 1u))
        return (seen & 1u) != 0;
    const MIDIEventBuffer& list = *link.sourceList;
    const MIDIEvent* events = list.data();
    bool sorted = true;
    for (size_t i = 1; i < list.size() && sorted; ++i)
        sorted = events[i].frame >= events[i - 1].frame;
    order.store(key | uint64_t(sorted), std::memory_order_relaxed);
    return sorted;
}

void Trunel::unshareMIDIInputs()
{
    for (const MIDIEventBuffer*& shared : pull.sharedMIDIIn)
        shared = nullptr;
    pull.midiInShared = false;
}

// Apart from the gathering from done sources, so that its inlined copies stay
// small.
[[gnu::noinline]] bool Trunel::gatherSummedFromDoneSources(CycleStamp stamp)
{
    // Each source is checked as its link comes up. A sum left half made by
    // a source found not ready is made again from its first cable: every
    // gathering that follows a failed one resets the inputs that sum.
    for (ChannelEntry& entry : inputEntries)
        if (entry.links > 1)
            entry.hasData = 0;
    const uint32_t count = pull.dspInfo->blockSize;
    // The blocks added kPrefetchAhead links later are asked for meanwhile,
    // the sources checked twice as far ahead.
    const bool longBlocks = count * sizeof(float) > 4 * 64;
    const PullLink* const end = pull.links.data() + pull.links.size();
    for (const PullLink* at = pull.links.data(); at < end;)
    {
        const PullLink& link = *at;
        if (end - at > ptrdiff_t(2 * kPrefetchAhead))
            __builtin_prefetch(&at[2 * kPrefetchAhead].source->pull.holder);
        if (!link.source->isReadyFor(stamp))
            return false;
        if (!link.summed)
        {
            pull.sampleInPointers[link.inputIndex] = link.sourceBuffer;
            ++at;
            continue;
        }
        // The next links into the same input, added together.
        const float* blocks[kSummedAtOnce];
        size_t n = 0;
        for (; n < kSummedAtOnce && at < end && at->summed && at->inputIndex == link.inputIndex; ++n, ++at)
        {
            if (n > 0 && !at->source->isReadyFor(stamp))
                return false;
            blocks[n] = at->sourceBuffer;
            if (end - at > ptrdiff_t(kPrefetchAhead))
            {
                // Four lines, eight for longer blocks (a line past a short
                // block costs a wasted fetch, nothing more).
                const char* ahead = reinterpret_cast<const char*>(at[kPrefetchAhead].sourceBuffer);
                for (size_t line = 0; line < 4; ++line)
                    __builtin_prefetch(ahead + line * 64);
                if (longBlocks)
                    for (size_t line = 4; line < 8; ++line)
                        __builtin_prefetch(ahead + line * 64);
            }
        }
        ChannelEntry& input = inputEntries[link.inputPosition];
        float* own = sampleInBuffers.get() + size_t(link.inputIndex) * pull.audioStride;
        pull.sampleInPointers[link.inputIndex] = own;
        addSampleBlocks(own, blocks, n, !input.hasData, count);
        input.hasData = 1;
    }
    pull.deferred.store(false, std::memory_order_relaxed);
    return true;
}

[[gnu::noinline]] bool Trunel::runLeafSources(CycleStamp stamp)
{
    // A recording notes the modules it runs through the gathering.
    if (currentPullThread.recording)
        return false;
    for (int8_t i = 0; i < pull.directSourceCount; ++i)
    {
        Trunel* source = pull.directSources[i];
        if (source->isReadyFor(stamp))
            continue;
        // What the gathering would claim and run at once: an active module
        // without links that hands over through the pull, on no worker.
        if (!source->pull.links.empty() || source->pull.ownFetch || !source->isActive() ||
            source->isParallelProcessing() || source->pull.deferred.load(std::memory_order_relaxed) ||
            !source->claim(stamp))
            return false;
        if (!source->runWithSourcesDone(stamp))
            source->runForStamp(stamp);
        if (!source->isReadyFor(stamp))
            return false;
    }
    return true;
}

void Trunel::fetchParallelOutput(const ChannelEntry& out, CycleStamp stamp, float** audio,
                                 MIDIEventBuffer* midi, float** magnitude, float** frequency)
{
    if (!isActive())
    {
        handOverFirstOutputs(audio, magnitude, frequency);
        return;
    }
    waitForOutputs(stamp);
    handOver(out, audio, midi, magnitude, frequency);
}

void Trunel::runForStamp(CycleStamp stamp)
{
    // The MIDI lists are written next, each in a place of its own: their
    // lines asked for at once rather than one after the other.
    if (pull.hasMIDIOutputs)
        __builtin_prefetch(midiOut.data(), 1);
    if (pull.hasMIDIInputs)
        for (const MIDIEventBuffer& list : midiIn)
            prefetchEventLines(list);
    resetGatheredInputs();
    if (pull.hasMIDIOutputs)
        for (const MIDIEventBuffer& list : midiOut)
            prefetchEventLines(list);
    gatherLinks(stamp);
    finishRun(stamp);
}

void Trunel::gatherInputs(CycleStamp stamp, bool reset)
{
    if (!isActive())
        return;
    // What a tick mostly finds: no other thread can reach the module, its
    // single audio cables come from at most two sources that ran for the
    // stamp and are free, its inputs point at them since an earlier block,
    // and it has no MIDI and no meters. Then the gathering only checks, and
    // nothing runs between a claim and its release: the claim is left out.
    if (pull.directInputsSet && pull.directAudioLinks && !pull.anyDeferred && !pull.hasMIDIInputs &&
        !pull.hasMIDIOutputs && !isMonitoring() && pull.linksLayout == currentChannelLayout() &&
        pull.lastStamp.load(std::memory_order_relaxed) != stamp &&
        pull.holder.load(std::memory_order_relaxed) == nullptr && claimsAlone(stamp) &&
        !currentPullThread.recording && directSourcesReady(stamp))
    {
        pull.currentStamp.store(stamp, std::memory_order_relaxed);
        pull.deferred.store(false, std::memory_order_relaxed);
        pull.lastStamp.store(stamp, std::memory_order_release);
        if (pull.outputWaiters.load(std::memory_order_relaxed) > 0)
            notifyOutputWaiters();
        return;
    }
    gatherClaimed(stamp, reset);
}

// Apart from gatherInputs, so that its short way stays short.
[[gnu::noinline]] void Trunel::gatherClaimed(CycleStamp stamp, bool reset)
{
    if (!claim(stamp))
    {
        waitForOutputs(stamp);
        return;
    }
    // The links array is a line of its own, read first by the gathering.
    if (pull.directSourceCount < 0 || !pull.directInputsSet)
        __builtin_prefetch(pull.links.data());
    // A tick's or a connector's gathering pulls from outside as fetchOutput
    // does: its sources in the order recorded by the last one.
    pullFromOutside(stamp, true, reset);
}

void Trunel::gatherLinks(CycleStamp stamp)
{
    // A gathering nested in the process of a module that a recording pull
    // runs is no part of the recorded order.
    PullThread& thread = currentPullThread;
    RunRecording* const outer = thread.recording;
    RunRecording* recording = outer;
    if (outer && outer->root != this)
    {
        outer->irregular = true;
        recording = nullptr;
        thread.recording = nullptr;
    }
    // The modules whose gathering is under way form a list through
    // pullWaiter, this module at its end; the head is the one that goes on.
    beginGathering();
    pull.waiter = nullptr;
    Trunel* current = this;
    while (true)
    {
        if (Trunel* source = current->continueGathering(stamp))
        {
            // Outside a recording, a source whose own sources are up to
            // date runs at once.
            if (!recording && source->runWithSourcesDone(stamp))
                continue;
            source->pull.waiter = current;
            source->resetGatheredInputs();
            source->beginGathering();
            current = source;
            continue;
        }
        if (current == this)
        {
            thread.recording = outer;
            return;
        }
        Trunel* waiting = current->pull.waiter;
        // On the way back the modules run in the reverse order of the way
        // down, long after their memory was last read: ask for the lines of
        // the next one and the arrays of the one after it ahead of time.
        if (waiting != this)
        {
            if (const Trunel* after = waiting->pull.waiter)
                prefetchPullLines(after);
            __builtin_prefetch(waiting->pull.links.data());
            __builtin_prefetch(waiting->pull.sampleInPointers);
            __builtin_prefetch(waiting->pull.sampleOut, 1);
        }
        current->pull.waiter = nullptr;
        current->finishRun(stamp);
        if (recording)
        {
            // Every module the recording runs carries its tag; only those
            // that ran sources of their own, and those without links or
            // MIDI outputs (a constant, right before its first consumer),
            // join the order: a module whose sources were up to date runs
            // best right where its consumer gathers it, as a fan-in of many
            // such modules does, and a list its consumer gathers stays a copy.
            current->pull.orderOwner.store(recording->root, std::memory_order_relaxed);
            current->pull.orderTag.store(recording->tag, std::memory_order_relaxed);
            if (current->pull.ranSource || (current->pull.links.empty() && !current->pull.hasMIDIOutputs))
            {
                current->pull.nextInOrder.store(nullptr, std::memory_order_relaxed);
                if (recording->last)
                    recording->last->pull.nextInOrder.store(current, std::memory_order_relaxed);
                else
                    recording->first = current;
                recording->last = current;
            }
        }
        current = waiting;
    }
}

[[gnu::always_inline]] inline void Trunel::beginGathering()
{
    if (pull.linksLayout != currentChannelLayout())
        resolvePullLinks();
    // The gathering may point the inputs elsewhere (an inactive source).
    pull.directInputsSet = false;
    if (pull.anyDeferred)
        pull.deferredLinks.clear();
    pull.cursor = 0;
    pull.deferredPhase = false;
    pull.resume = false;
    pull.anyDeferred = false;
    pull.ranSource = false;
}

[[gnu::always_inline]] inline bool Trunel::claimSourceToRun(const PullLink& link, CycleStamp stamp)
{
    Trunel* source = link.source;
    if (source->pull.ownFetch || source->pull.lastStamp.load(std::memory_order_acquire) == stamp)
        return false;
    // fetchOutput hands over without running an inactive module, and a
    // link that joins no channels fetches nothing.
    if (link.kind < 0 || !source->isActive())
        return false;
    return source->claim(stamp);
}

Trunel* Trunel::continueGathering(CycleStamp stamp)
{
    // The memory a source's run reads, asked for ahead in two steps: first
    // the lines of the module (the virtual table pointer, the settings, the
    // claim, the channels and the first fields of its class), then, once
    // those are in, the arrays they point to.
    auto prefetchModule = [](const Trunel* module)
    {
        if (module)
            prefetchPullLines(module);
    };
    auto prefetchArrays = [](const Trunel* module)
    {
        if (!module)
            return;
        __builtin_prefetch(module->pull.links.data());
        __builtin_prefetch(module->pull.sampleInPointers);
        __builtin_prefetch(module->pull.sampleOut);
    };
    if (!pull.deferredPhase)
    {
        const size_t count = pull.links.size();
        for (; pull.cursor < count; ++pull.cursor)
        {
            const PullLink& link = pull.links[pull.cursor];
            if (pull.cursor + 2 * kPrefetchAhead < count)
                prefetchModule(pull.links[pull.cursor + 2 * kPrefetchAhead].source);
            if (pull.cursor + kPrefetchAhead < count)
                prefetchArrays(pull.links[pull.cursor + kPrefetchAhead].source);
            Trunel* source = link.source;
            if (!source)
                continue;
            if (pull.resume)
            {
                pull.resume = false;
                gatherLink(link, stamp, false);
                continue;
            }
            if (source->isParallelProcessing() || source->pull.deferred.load(std::memory_order_relaxed))
            {
                // Gathered after the other links, as every pull does: a
                // module on a worker is no part of the order, one that waits
                // for such a module takes its place in it when it runs.
                pull.anyDeferred = true;
                pull.deferredLinks.push_back(&link);
                continue;
            }
            if (claimSourceToRun(link, stamp))
            {
                pull.resume = true;
                pull.ranSource = true;
                return source;
            }
            // A source this recording did not run: up to date through
            // another pull, held, inactive or handing over by itself. An
            // active one without links, which another pull ran or runs, closes
            // no loop: it stays out of the order, and its consumers in the
            // order check it as they run.
            if (RunRecording* recording = currentPullThread.recording)
                if (link.kind >= 0 &&
                    (source->pull.orderOwner.load(std::memory_order_relaxed) != recording->root ||
                     source->pull.orderTag.load(std::memory_order_relaxed) != recording->tag) &&
                    (!source->pull.links.empty() || source->pull.ownFetch || !source->isActive()))
                    recording->irregular = true;
            gatherLink(link, stamp, false);
        }
        pull.deferred.store(pull.anyDeferred, std::memory_order_relaxed);
        pull.deferredPhase = true;
        pull.cursor = 0;
    }
    if (!pull.anyDeferred)
        return nullptr;
    for (; pull.cursor < pull.deferredLinks.size(); ++pull.cursor)
    {
        // A worker runs a module of its own list that it needs before its turn.
        const PullLink& link = *pull.deferredLinks[pull.cursor];
        const Trunel* source = link.source;
        const ParallelRunner* runner = source->getParallelRunner();
        const bool ownWorker = runner && runner->getThread() == &currentPullThread;
        const bool parallelSource = source->isParallelProcessing() && !ownWorker;
        if (pull.resume)
        {
            pull.resume = false;
            gatherLink(link, stamp, parallelSource);
            continue;
        }
        if (!parallelSource && claimSourceToRun(link, stamp))
        {
            pull.resume = true;
            pull.ranSource = true;
            return link.source;
        }
        gatherLink(link, stamp, parallelSource);
    }
    return nullptr;
}

bool Trunel::linkedChannels(const PullLink& link, ChannelEntry*& input, const ChannelEntry*& output)
{
    // The positions were checked when the links were resolved.
    if (link.kind < 0)
        return false;
    input = &inputEntries[link.inputPosition];
    output = &link.source->outputEntries[link.sourceOutputPosition];
    return true;
}

void Trunel::gatherLink(const PullLink& link, CycleStamp stamp, bool parallelSource)
{
    // The positions were checked when the links were resolved.
    if (link.kind < 0)
        return;
    Trunel* source = link.source;
    auto fetch = [&](float** audio, MIDIEventBuffer* midi, float** magnitude, float** frequency)
    {
        const ChannelEntry& e = source->outputEntries[link.sourceOutputPosition];
        if (parallelSource)
            source->fetchParallelOutput(e, stamp, audio, midi, magnitude, frequency);
        else
            source->fetchOutput(e, stamp, audio, midi, magnitude, frequency);
    };
    // A source that ran for the stamp and is free: what fetchOutput would
    // hand over, without asking it.
    auto fetchAudio = [&](float** audio)
    {
        if (!parallelSource && link.sourceBuffer && source->isDoneFor(stamp))
            *audio = link.sourceBuffer;
        else
            fetch(audio, nullptr, nullptr, nullptr);
    };
    const DSPInfo& dsp = *pull.dspInfo;

    if (link.kind == ChannelKindAudio)
    {
        if (!link.summed)
        {
            fetchAudio(&pull.sampleInPointers[link.inputIndex]);
            return;
        }
        ChannelEntry& d = inputEntries[link.inputPosition];
        float* own = sampleInBuffers.get() + size_t(link.inputIndex) * pull.audioStride;
        pull.sampleInPointers[link.inputIndex] = own;
        float* delivered = dsp.silentBlock;
        fetchAudio(&delivered);
        const uint32_t count = dsp.blockSize;
        if (!d.hasData)
        {
            std::memcpy(own, delivered, count * sizeof(float));
            d.hasData = 1;
        }
        else
        {
            addSamples(own, delivered, count);
        }
        return;
    }

    ChannelEntry& d = inputEntries[link.inputPosition];
    switch (d.kind)
    {
    case ChannelKindMIDI:
        fetch(nullptr, &midiIn[d.index], nullptr, nullptr);
        return;
    case ChannelKindMagnitude:
    case ChannelKindFrequency:
    {
        const bool magnitude = d.kind == ChannelKindMagnitude;
        float** pointers = (magnitude ? magnitudeInData() : frequencyInData()) + size_t(d.index) * frames;
        // A source built for other spectral settings hands over frames that
        // do not fit these: its cable is silent.
        const bool fits = source->frames == frames && source->binStride == binStride;
        if (d.links < 2)
        {
            if (fits)
                fetch(nullptr, nullptr, magnitude ? pointers : nullptr, magnitude ? nullptr : pointers);
            else
                std::fill_n(pointers, frames, dsp.silentBins);
            return;
        }
        float** delivered = magnitude ? pull.temporaryMagnitude.data() : pull.temporaryFrequency.data();
        if (fits)
            fetch(nullptr, nullptr, magnitude ? delivered : nullptr, magnitude ? nullptr : delivered);
        float* ownFrames = (magnitude ? magnitudeInFrames.get() : frequencyInFrames.get()) +
                           size_t(d.index) * frames * binStride;
        for (size_t f = 0; f < frames; ++f)
        {
            float* own = ownFrames + f * binStride;
            pointers[f] = own;
            const float* frame = delivered[f] ? delivered[f] : dsp.silentBins;
            if (!d.hasData)
            {
                std::memcpy(own, frame, dsp.bins * sizeof(float));
            }
            else
            {
                for (uint32_t b = 0; b < dsp.bins; ++b)
                    own[b] += frame[b];
            }
            delivered[f] = nullptr;
        }
        d.hasData = 1;
        return;
    }
    default:
        return;
    }
}

void Trunel::handOver(const ChannelEntry& out, float** audio, MIDIEventBuffer* midi, float** magnitude,
                      float** frequency)
{
    switch (out.kind)
    {
    case ChannelKindAudio:
        if (audio && out.index >= 0 && out.index < builtCounts[ChannelKindAudio].outputs)
            *audio = getSampleOut(out.index);
        return;
    case ChannelKindMIDI:
        if (midi && out.index >= 0 && out.index < builtCounts[ChannelKindMIDI].outputs &&
            !midiOut[out.index].empty())
            appendEvents(*midi, midiOut[out.index]);
        return;
    case ChannelKindMagnitude:
        if (magnitude && out.index >= 0 && out.index < builtCounts[ChannelKindMagnitude].outputs)
            for (size_t f = 0; f < frames; ++f)
                magnitude[f] = getMagnitudeOut(out.index, int32_t(f));
        return;
    case ChannelKindFrequency:
        if (frequency && out.index >= 0 && out.index < builtCounts[ChannelKindFrequency].outputs)
            for (size_t f = 0; f < frames; ++f)
                frequency[f] = getFrequencyOut(out.index, int32_t(f));
        return;
    default:
        return;
    }
}

void Trunel::handOverFirstOutputs(float** audio, float** magnitude, float** frequency)
{
    if (audio && builtCounts[ChannelKindAudio].outputs > 0)
        *audio = getSampleOut(0);
    if (magnitude && builtCounts[ChannelKindMagnitude].outputs > 0)
        for (size_t f = 0; f < frames; ++f)
            magnitude[f] = getMagnitudeOut(0, int32_t(f));
    if (frequency && builtCounts[ChannelKindFrequency].outputs > 0)
        for (size_t f = 0; f < frames; ++f)
            frequency[f] = getFrequencyOut(0, int32_t(f));
}

void Trunel::clearMIDI(MIDILists& lists)
{
    for (MIDIEventBuffer& list : lists)
        list.clear();
}

void Trunel::sortMIDIInputs()
{
    for (size_t i = 0; i < midiIn.size(); ++i)
        if ((i >= TrunelPullState::kSharedMIDIInputs || !pull.sharedMIDIIn[i]) && !midiIn[i].empty())
            sortByFrame(midiIn[i]);
}

void Trunel::clearUnsharedMIDIInputs()
{
    for (size_t i = 0; i < midiIn.size(); ++i)
        if (i >= TrunelPullState::kSharedMIDIInputs || !pull.sharedMIDIIn[i])
            midiIn[i].clear();
}

void Trunel::updateMeters(bool inputs, bool outputs)
{
    const DSPInfo& dsp = *pull.dspInfo;
    if (inputs)
    {
        for (int32_t i = 0; i < builtCounts[ChannelKindAudio].inputs; ++i)
            inputMeters[i].update(pull.sampleInPointers[i], int(dsp.blockSize), dsp.sampleRate,
                                  dsp.blockSeconds);
        for (int32_t i = 0; i < builtCounts[ChannelKindMIDI].inputs; ++i)
        {
            const MIDIEventBuffer& events = readMIDIIn(i);
            markMidiChannelsUsed(midiInActivity[i], events.data(), events.size());
        }
    }
    if (outputs)
    {
        for (int32_t i = 0; i < builtCounts[ChannelKindAudio].outputs; ++i)
            outputMeters[i].update(getSampleOut(i), int(dsp.blockSize), dsp.sampleRate, dsp.blockSeconds);
        for (int32_t i = 0; i < builtCounts[ChannelKindMIDI].outputs; ++i)
            markMidiChannelsUsed(midiOutActivity[i], midiOut[i].data(), midiOut[i].size());
    }
}

void Trunel::resetGatheredInputs()
{
    if (pull.summedInputs != 0 || pull.linksLayout != currentChannelLayout())
        for (ChannelEntry& entry : inputEntries)
            if (entry.links > 1)
                entry.hasData = 0;
    if (pull.hasMIDIInputs)
        clearMIDI(midiIn);
}

} // namespace zentor
