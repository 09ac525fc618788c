#pragma once
// The small steps of the pull (TrunelPull*.cpp), inlined into the loops that
// visit the modules: the claim of a stamp, bringing a module whose sources
// are up to date to its run, and the end of a run. Included by the pull's
// files only.

#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelLayout.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelStorage.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/MidiActivityFlags.h"
#include "foundation/PeakMeterState.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Translation.h"
#include "platform/clock/PlatformClock.h"
#include "platform/threads/CpuRelax.h"
#include "platform/threads/ProcessBarrier.h"
#include "platform/threads/SpinLength.h"
#include "platform/threads/WordWait.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace zentor
{

namespace pullpath
{

// The run order that a pull from outside records: the modules it ran for
// its module (the root), in the order they ran. Irregular once anything
// made the order depend on more than the graph: a loop, a source that
// another pull ran or holds, a module that hands over by itself, a pull
// nested in a module's process.
struct RunRecording
{
    const Trunel* root = nullptr;
    uint32_t tag = 0;
    Trunel* first = nullptr;
    Trunel* last = nullptr;
    bool irregular = false;
};

// How long a waiter spins at most before it sleeps. A consumer waiting for a
// worker's module mostly waits for the rest of the worker's share of the
// cycle: the spin covers uneven shares, so that a sleep and its wake stay off
// the cycle.
inline constexpr int64_t kWaitSpinNanoseconds = 200000;

// A pulling thread as other pulling threads see it, and its recording.
// Constant-initialised for a new thread (mostly zero), so that reading it from
// any of the pull's files takes no initialisation check.
struct PullThread
{
    std::atomic<const Trunel*> waitingFor;
    RunRecording* recording;
    // The stamp for which no other thread pulls (see setOnlyPullerFor),
    // inverted: zero reads ParallelRunner::kNoPass.
    CycleStamp aloneForInverted;
    // Set while the threads woken for the cycle are more than the cores
    // they may run on (see setCoreToSpare): a wait sleeps at once.
    bool noCoreToSpare;
    // The spin of a wait for a module that another thread holds, as long as
    // the last such waits needed.
    SpinLength waitSpin{kWaitSpinNanoseconds, true};

    CycleStamp aloneFor() const { return ~aloneForInverted; }
};

extern __thread PullThread currentPullThread;

// Whether a release of a claim that other threads may wait on takes no
// fence: the sleeping waiter pays for the ordering with a process barrier.
// Known before any thread pulls.
extern const bool lightReleases;

// How many events of a list the pull asks the memory for ahead of writing.
inline constexpr size_t kPrefetchedEvents = 32;

// The lines the list's events of the last block took (its first line when it
// had none), for writing: a block's lists mostly take as many as the last.
[[gnu::always_inline]] inline void prefetchEventLines(const MIDIEventBuffer& list)
{
    const char* first = reinterpret_cast<const char*>(list.data());
    const size_t bytes = std::max<size_t>(std::min(list.size(), kPrefetchedEvents), 1) * sizeof(MIDIEvent);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(first + offset, 1);
}

inline void appendEvents(MIDIEventBuffer& target, const MIDIEventBuffer& source)
{
    target.appendEvents(source.data(), source.data() + source.size());
}

} // namespace pullpath

[[gnu::always_inline]] inline bool Trunel::claimsAlone(CycleStamp stamp) const
{
    // No other thread pulls for the stamp, or none can reach the module: one
    // without outputs is only gathered by its own tick or inside the run of
    // the module that holds it (a group's output connector), unless a worker
    // holds it.
    return pullpath::currentPullThread.aloneFor() == stamp ||
           (!pull.hasOutputs && !pull.parallel.load(std::memory_order_acquire));
}

[[gnu::always_inline]] inline bool Trunel::claim(CycleStamp stamp)
{
    if (pull.lastStamp.load(std::memory_order_acquire) == stamp)
        return false;
    pullpath::PullThread& self = pullpath::currentPullThread;
    if (claimsAlone(stamp))
    {
        // Nobody to race with.
        if (pull.holder.load(std::memory_order_relaxed) != nullptr)
            return false;
        pull.holder.store(&self, std::memory_order_relaxed);
        pull.currentStamp.store(stamp, std::memory_order_relaxed);
        return true;
    }
    const void* idle = nullptr;
    if (!pull.holder.compare_exchange_strong(idle, &self, std::memory_order_seq_cst))
        return false;
    if (pull.lastStamp.load(std::memory_order_acquire) == stamp)
    {
        pull.holder.store(nullptr, std::memory_order_seq_cst);
        return false;
    }
    pull.currentStamp.store(stamp, std::memory_order_relaxed);
    return true;
}

[[gnu::always_inline]] inline void Trunel::releaseClaim()
{
    if (claimsAlone(pull.currentStamp.load(std::memory_order_relaxed)))
    {
        // Claimed alone: no waiter on another thread to order against.
        pull.holder.store(nullptr, std::memory_order_release);
        if (pull.outputWaiters.load(std::memory_order_relaxed) > 0)
            notifyOutputWaiters();
        return;
    }
    // A waiter counts itself before it looks at the holder, so either it
    // sees the module free or this sees the waiter and wakes it. With light
    // releases the waiter's process barrier stands for the fence between
    // this store and this load (see waitForOutputs).
    bool waited = false;
    if (pullpath::lightReleases)
    {
        pull.holder.store(nullptr, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        waited = pull.outputWaiters.load(std::memory_order_relaxed) > 0;
    }
    else
    {
        pull.holder.store(nullptr, std::memory_order_seq_cst);
        waited = pull.outputWaiters.load(std::memory_order_seq_cst) > 0;
    }
    if (waited)
    {
        pull.outputSequence.fetch_add(1, std::memory_order_seq_cst);
        platform::wakeWordWaiters(pull.outputSequence);
    }
}

[[gnu::always_inline]] inline void Trunel::prefetchPullLines(const Trunel* module)
{
    __builtin_prefetch(module);
    __builtin_prefetch(&module->pull.holder, 1);
    __builtin_prefetch(&module->pull.orderOwner);
    __builtin_prefetch(&module->pull.sampleInPointers);
    // The first fields of its class.
    __builtin_prefetch(reinterpret_cast<const char*>(module) + sizeof(Trunel));
}

[[gnu::always_inline]] inline void Trunel::prefetchPullArrays(const Trunel* module)
{
    if (module->pull.directSourceCount < 0)
        __builtin_prefetch(module->pull.links.data());
    if (module->pull.sampleInCount > TrunelPullState::kInlineInputs)
        __builtin_prefetch(module->pull.sampleInPointers, 1);
    if (const char* out = reinterpret_cast<const char*>(module->pull.sampleOut))
        for (int line = 0; line < 4; ++line)
            __builtin_prefetch(out + line * 64, 1);
}

[[gnu::always_inline]] inline bool Trunel::directSourcesReady(CycleStamp stamp) const
{
    for (int8_t i = 0; i < pull.directSourceCount; ++i)
        if (!pull.directSources[i]->isReadyFor(stamp))
            return false;
    return true;
}

[[gnu::always_inline]] inline bool Trunel::gatherFromDoneSources(CycleStamp stamp, bool shareMIDI)
{
    // What the gathering does when every link is a single audio or spectral
    // cable from a source that ran for the stamp and is free: point each
    // input at its source's buffer (each frame of a spectral input at the
    // source's frame); with shareMIDI, single MIDI cables from such sources
    // too (shareMIDIList). A link that finds otherwise leaves the rest to
    // the gathering, which sets the same pointers again and reads every
    // MIDI input from its own list.
    if (pull.anyDeferred || pull.linksLayout != currentChannelLayout())
        return false;
    if (!pull.directAudioLinks)
    {
        // Apart from the audio case, so that its inlined copies stay small.
        auto withSpectral = [this](CycleStamp now, bool share) __attribute__((noinline))
        {
            // The frame pointers are written once the links are read: both
            // asked for at once.
            __builtin_prefetch(magnitudeInData(), 1);
            __builtin_prefetch(frequencyInData(), 1);
            for (const PullLink& link : pull.links)
            {
                if (link.kind == ChannelKindMIDI)
                {
                    if (!share || !shareMIDIList(link, now))
                        return false;
                    continue;
                }
                const bool audio = link.kind == ChannelKindAudio && link.sourceBuffer;
                if (link.summed ||
                    (!audio && link.kind != ChannelKindMagnitude && link.kind != ChannelKindFrequency))
                    return false;
                const Trunel* source = link.source;
                if (!source->isReadyFor(now))
                    return false;
                if (audio)
                {
                    pull.sampleInPointers[link.inputIndex] = link.sourceBuffer;
                    continue;
                }
                // What handOver gives for the source's output.
                const int32_t output = source->outputEntries[link.sourceOutputPosition].index;
                if (output < 0 || output >= source->builtCounts[link.kind].outputs ||
                    source->frames != frames || source->binStride != binStride)
                    return false;
                const bool magnitude = link.kind == ChannelKindMagnitude;
                float** pointers =
                    (magnitude ? magnitudeInData() : frequencyInData()) + size_t(link.inputIndex) * frames;
                float* frame =
                    magnitude ? source->getMagnitudeOut(output, 0) : source->getFrequencyOut(output, 0);
                // The pointers mostly hold from the last block: a line left
                // clean is not written back.
                for (size_t f = 0; f < frames; ++f, frame += source->binStride)
                    if (pointers[f] != frame)
                        pointers[f] = frame;
            }
            pull.deferred.store(false, std::memory_order_relaxed);
            return true;
        };
        if (withSpectral(stamp, shareMIDI))
            return true;
        if (pull.midiInShared)
            unshareMIDIInputs();
        return false;
    }
    if (pull.directSourceCount >= 0)
    {
        // Few sources: what they need sits in this module's lines, and the
        // pointers mostly hold from the last block.
        if (!directSourcesReady(stamp) && !runLeafSources(stamp))
            return false;
        if (!pull.directInputsSet)
        {
            for (const PullLink& link : pull.links)
                pull.sampleInPointers[link.inputIndex] = link.sourceBuffer;
            pull.directInputsSet = true;
        }
        pull.deferred.store(false, std::memory_order_relaxed);
        return true;
    }
    float** inputs = pull.sampleInPointers;
    for (const PullLink& link : pull.links)
    {
        if (!link.source->isReadyFor(stamp))
            return false;
        inputs[link.inputIndex] = link.sourceBuffer;
    }
    pull.deferred.store(false, std::memory_order_relaxed);
    return true;
}

[[gnu::always_inline]] inline bool Trunel::runWithSourcesDone(CycleStamp stamp)
{
    // A module that reads its inputs in place asks first for the lines of
    // its output lists, each in a place of its own, and for the first
    // fields of its class (where the class keeps its settings, which the
    // lines around the end of the base hold).
    if (pull.readsMIDIInPlace)
    {
        for (const MIDIEventBuffer& list : midiOut)
            __builtin_prefetch(list.data(), 1);
        const char* settings = reinterpret_cast<const char*>(this) + sizeof(Trunel);
        __builtin_prefetch(settings - 64);
        __builtin_prefetch(settings);
    }
    if (!pull.directAudioLinks && pull.summedAudioLinks && !pull.anyDeferred &&
        pull.linksLayout == currentChannelLayout())
    {
        if (!gatherSummedFromDoneSources(stamp))
            return false;
    }
    else if (!gatherFromDoneSources(stamp, pull.readsMIDIInPlace))
    {
        return false;
    }
    if (pull.midiInShared)
    {
        // An input that reads its source's list leaves its own list as it
        // was, unread, until a gathering of another kind empties it. The
        // rest of the output lines once their page is known.
        clearUnsharedMIDIInputs();
        for (const MIDIEventBuffer& list : midiOut)
            pullpath::prefetchEventLines(list);
    }
    else if (pull.hasMIDIInputs)
    {
        clearMIDI(midiIn);
    }
    finishRun(stamp);
    return true;
}

[[gnu::always_inline]] inline void Trunel::finishRun(CycleStamp stamp)
{
    if (pull.hasMIDIOutputs)
        clearMIDI(midiOut);
    if (pull.hasMIDIInputs)
        sortMIDIInputs();
    if (pull.requestedMode.load(std::memory_order_relaxed) == ProcessingModeProcess &&
        pull.fadeFromMode.load(std::memory_order_relaxed) == ProcessingModeProcess)
    {
        pull.appliedMode.store(ProcessingModeProcess, std::memory_order_relaxed);
        process();
    }
    else
    {
        runBlockForMode();
    }
    if (isMonitoring())
        updateMeters(true, true);
    if (pull.midiInShared)
        unshareMIDIInputs();
    pull.lastStamp.store(stamp, std::memory_order_release);
    releaseClaim();
}

} // namespace zentor
