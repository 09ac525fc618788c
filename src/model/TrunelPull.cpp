// The pull path that runs a module once per cycle.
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
// circle like any other. A waiter spins briefly, then sleeps on the module's
// output sequence, which every end of a run bumps.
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
// loop, no source on a worker, no source that another pull ran or held, no
// module handing over by itself and no pull nested in a process: then the
// modules form no loop, and every order that runs sources first gives the
// same outputs. A module the list finds changed ends the replay and the
// gathering brings up to date what is left. A recording that met one of
// those is tried again only every kIrregularPullsBetweenRecordings + 1
// pulls of the same graph; the pulls in between gather without recording. The replay asks for the memory
// of the module kOrderLookAhead places ahead, and for the arrays of the one
// half as far ahead.
//
// The flat order. A regular recording is also written as an array of steps
// in a region of the room of the module's group (TrunelPullSchedule.h): the
// modules of the order, and for a module whose cables are all single audio
// cables from modules of the order, where each input's pointer goes and the
// block it takes. While the graph and the room are those it was written
// for, the next pulls walk the array instead of the modules' links: a module
// found up to date is passed over, one held by another thread makes every
// later module check its sources, and the others set their inputs from the
// steps and run. When the room has no region left the order is followed
// through the modules as above.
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

#include "model/ChannelLayout.h"
#include "model/Trunel.h"
#include "model/TrunelGroup.h"
#include "model/TrunelStorage.h"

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
#include "platform/threads/WordWait.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace zentor
{

namespace
{

// The run order that a pull from outside records: the modules it ran for
// its module (the root), in the order they ran. Irregular once anything
// made the order depend on more than the graph: a loop, a source that
// another pull ran or holds, a source on a worker, a module that hands over
// by itself, a pull nested in a module's process.
struct RunRecording
{
    const Trunel* root = nullptr;
    uint32_t tag = 0;
    Trunel* first = nullptr;
    Trunel* last = nullptr;
    bool irregular = false;
};

// A pulling thread as other pulling threads see it, and its recording.
struct PullThread
{
    std::atomic<const Trunel*> waitingFor{nullptr};
    RunRecording* recording = nullptr;
    // The stamp for which no other thread pulls (see setOnlyPullerFor).
    CycleStamp aloneFor = ParallelRunner::kNoPass;
};

std::atomic<uint32_t> recordingTags{0};

thread_local PullThread currentPullThread;

// More holders than threads can exist only while the chain changes under us.
constexpr int kLongestWaitChain = 64;

// A module claimed by a thread that has not yet written itself as holder.
const PullThread kHolderNotYetKnown;

// How many links ahead a gathering asks for the memory of the next sources.
constexpr uint32_t kPrefetchAhead = 4;

// How long a waiter spins before it sleeps, and how long one sleep lasts at
// most before it looks again. A consumer waiting for a worker's module mostly
// waits for the rest of the worker's share of the cycle: the spin covers
// uneven shares, so that a sleep and its wake stay off the cycle.
constexpr int64_t kSpinNanoseconds = 200000;
constexpr uint32_t kSleepSliceMicroseconds = 1000;

// Whether a release of a claim that other threads may wait on takes no
// fence: the sleeping waiter pays for the ordering with a process barrier.
// Known before any thread pulls.
const bool lightReleases = platform::processBarrierAvailable();

// The fan-in sum, in cable order: each input adds its block in turn.
void addSamples(float* __restrict own, const float* __restrict delivered, uint32_t count)
{
    for (uint32_t j = 0; j < count; ++j)
        own[j] += delivered[j];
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

// How many events of a list the pull asks the memory for ahead of writing.
constexpr size_t kPrefetchedEvents = 32;

// The lines the list's events of the last block took (its first line when it
// had none), for writing: a block's lists mostly take as many as the last.
[[gnu::always_inline]] inline void prefetchEventLines(const MIDIEventBuffer& list)
{
    const char* first = reinterpret_cast<const char*>(list.data());
    const size_t bytes = std::max<size_t>(std::min(list.size(), kPrefetchedEvents), 1) * sizeof(MIDIEvent);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(first + offset, 1);
}

void appendEvents(MIDIEventBuffer& target, const MIDIEventBuffer& source)
{
    target.appendEvents(source.data(), source.data() + source.size());
}

uint8_t scaledVelocity(uint8_t velocity, double gain)
{
    return static_cast<uint8_t>(static_cast<double>(velocity & 0x7F) * gain);
}

// Frames of the current fade inside this block.
uint32_t fadeFrames(uint32_t position, uint32_t blockSize, uint32_t fadeLength)
{
    if (position >= fadeLength)
        return 0;
    if (uint64_t(position) + blockSize >= fadeLength)
        return fadeLength - position - 1;
    return blockSize;
}

// The block gain of MIDI and spectral fades.
double blockGain(const DSPInfo& dsp, uint32_t position, bool fadeOut)
{
    const double rising = position < dsp.fadeLength ? dsp.fadeCurve[position] : 1.0;
    return fadeOut ? 1.0 - rising : rising;
}

} // namespace

void Trunel::setParallelProcessing(bool on)
{
    countParallel(pull.parallel.exchange(on, std::memory_order_acq_rel), on);
    pullGraphChanged();
}

void ParallelRunner::attachCurrentThread()
{
    thread.store(&currentPullThread, std::memory_order_release);
}

// --- Claiming a stamp ---

// The small steps of the pull are inlined into the loop that visits the
// modules.

void Trunel::setOnlyPullerFor(CycleStamp stamp)
{
    currentPullThread.aloneFor = stamp;
}

bool Trunel::isOnlyPullerFor(CycleStamp stamp)
{
    return currentPullThread.aloneFor == stamp;
}

[[gnu::always_inline]] inline bool Trunel::claimsAlone(CycleStamp stamp) const
{
    // No other thread pulls for the stamp, or none can reach the module: one
    // without outputs is only gathered by its own tick or inside the run of
    // the module that holds it (a group's output connector), unless a worker
    // holds it.
    return currentPullThread.aloneFor == stamp ||
           (!pull.hasOutputs && !pull.parallel.load(std::memory_order_acquire));
}

[[gnu::always_inline]] inline bool Trunel::claim(CycleStamp stamp)
{
    if (pull.lastStamp.load(std::memory_order_acquire) == stamp)
        return false;
    PullThread& self = currentPullThread;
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
    if (lightReleases)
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

void Trunel::notifyOutputWaiters()
{
    pull.outputSequence.fetch_add(1, std::memory_order_seq_cst);
    if (pull.outputWaiters.load(std::memory_order_seq_cst) > 0)
        platform::wakeWordWaiters(pull.outputSequence);
}

const void* Trunel::pendingHolder(CycleStamp stamp) const
{
    if (const void* claimedBy = pull.holder.load(std::memory_order_seq_cst))
        return claimedBy;
    if (!pull.parallel.load(std::memory_order_acquire) ||
        pull.lastStamp.load(std::memory_order_acquire) == stamp)
        return nullptr;
    const ParallelRunner* runner = pull.parallelRunner.load(std::memory_order_acquire);
    if (!runner || !runner->isPassPending(stamp))
        return nullptr;
    const void* thread = runner->getThread();
    return thread ? thread : &kHolderNotYetKnown;
}

bool Trunel::findWaitCircle(const void* self, CycleStamp stamp, const void*& breaker) const
{
    // Follow holder -> module it waits for -> holder ...; reaching this
    // thread again closes a circle in which nobody would ever go on.
    const Trunel* module = this;
    const void* lowest = self;
    for (int step = 0; step < kLongestWaitChain && module; ++step)
    {
        const void* pending = module->pendingHolder(stamp);
        if (!pending || pending == &kHolderNotYetKnown)
            return false;
        if (pending == self)
        {
            breaker = lowest;
            return true;
        }
        lowest = std::min(lowest, pending, std::less<const void*>());
        module = static_cast<const PullThread*>(pending)->waitingFor.load(std::memory_order_seq_cst);
    }
    return false;
}

void Trunel::waitForOutputs(CycleStamp stamp)
{
    PullThread* self = &currentPullThread;
    const void* pending = pendingHolder(stamp);
    if (!pending || pending == self)
        return; // ready, or a loop back to a module this thread is running
    self->waitingFor.store(this, std::memory_order_seq_cst);
    // In a circle exactly one thread goes on with the outputs as they stand,
    // the one of lowest address; the others wait for real outputs, so no
    // thread reads a buffer that another is writing. A thread that sees the
    // circle first wakes the one that is to go on.
    auto mustWait = [&]
    {
        const void* current = pendingHolder(stamp);
        if (!current || current == self)
            return false;
        const void* breaker = nullptr;
        if (!findWaitCircle(self, stamp, breaker))
            return true;
        if (breaker == self)
            return false;
        if (const Trunel* awaited = static_cast<const PullThread*>(breaker)->waitingFor.load())
            const_cast<Trunel*>(awaited)->notifyOutputWaiters();
        return true;
    };

    bool waiting = true;
    const int64_t spinEnd = platform::performanceCounter() + kSpinNanoseconds;
    while (waiting)
    {
        waiting = mustWait();
        if (!waiting || platform::performanceCounter() > spinEnd)
            break;
        cpuRelax();
    }
    while (waiting)
    {
        pull.outputWaiters.fetch_add(1, std::memory_order_seq_cst);
        const uint32_t seen = pull.outputSequence.load(std::memory_order_seq_cst);
        // Every thread's store and load of a release now lie on one side
        // of this: a release not yet seen here sees this waiter counted.
        if (lightReleases)
            platform::processBarrier();
        waiting = mustWait();
        if (waiting)
            platform::waitWhileWordEquals(pull.outputSequence, seen, kSleepSliceMicroseconds);
        pull.outputWaiters.fetch_sub(1, std::memory_order_seq_cst);
    }
    self->waitingFor.store(nullptr, std::memory_order_seq_cst);
}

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

void Trunel::linkLookAhead(Trunel* first)
{
    Trunel* lead = first;
    for (uint32_t i = 0; i < kOrderLookAhead && lead; ++i)
        lead = lead->pull.nextInOrder.load(std::memory_order_relaxed);
    for (Trunel* module = first; module; module = module->pull.nextInOrder.load(std::memory_order_relaxed))
    {
        module->pull.aheadInOrder.store(lead, std::memory_order_relaxed);
        if (lead)
            lead = lead->pull.nextInOrder.load(std::memory_order_relaxed);
    }
}

void Trunel::runFromOutside(CycleStamp stamp)
{
    // A pull from outside is processing wherever it comes from: a driver's
    // cycle opens a section of its own, a test's pull gets this one.
    RealtimeSection section;
    PullThread& thread = currentPullThread;
    if (RunRecording* outer = thread.recording)
    {
        // Pulled from inside a module's process during a recording.
        outer->irregular = true;
        thread.recording = nullptr;
        runForStamp(stamp);
        thread.recording = outer;
        return;
    }
    // Sources that are all up to date leave nothing to record.
    if (runWithSourcesDone(stamp))
        return;
    const uint32_t layout = currentChannelLayout();
    if (hasValidSchedule(layout))
    {
        replaySchedule(stamp);
        if (!runWithSourcesDone(stamp))
            runForStamp(stamp);
        return;
    }
    if (pull.recordedOrderValid && pull.recordedLayout == layout)
    {
        // The sources in the recorded order find their own sources up to
        // date, so none waits for another to run; in a graph without loops
        // every order that runs sources first gives the same outputs.
        if (!replayRunOrder(stamp))
            pull.recordedOrderValid = false;
        runForStamp(stamp);
        return;
    }
    if (pull.recordedLayout == layout && pull.recordingsToSkip > 0)
    {
        // The last recording of this graph was irregular (a source on a
        // worker, a loop, another pull): the gathering runs without one,
        // and sources whose own sources are up to date run at once.
        --pull.recordingsToSkip;
        runForStamp(stamp);
        return;
    }
    RunRecording recording;
    recording.root = this;
    recording.tag = recordingTags.fetch_add(1, std::memory_order_relaxed) + 1;
    thread.recording = &recording;
    runForStamp(stamp);
    thread.recording = nullptr;
    pull.firstInOrder = recording.first;
    linkLookAhead(recording.first);
    pull.recordedTag = recording.tag;
    pull.recordedLayout = layout;
    pull.recordedOrderValid = !recording.irregular;
    pull.recordingsToSkip = recording.irregular ? TrunelPullState::kIrregularPullsBetweenRecordings : 0;
    pull.scheduleCount = 0;
    if (!recording.irregular && recording.first)
        storeSchedule(recording.first, layout);
}

PullScheduleArena& Trunel::pullScheduleArena() const
{
    return parentGroup ? parentGroup->getPullSchedule() : PullScheduleArena::ungrouped();
}

bool Trunel::hasValidSchedule(uint32_t layout) const
{
    return pull.scheduleCount != 0 && pull.scheduleLayout == layout &&
           pull.scheduleArena == &pullScheduleArena() && pull.scheduleEpoch == pull.scheduleArena->epoch();
}

bool Trunel::setsInputsInSchedule(uint32_t layout) const
{
    // Every cable a single audio cable from a module of the order, which
    // ran before this one.
    if (!pull.directAudioLinks || pull.anyDeferred || pull.linksLayout != layout)
        return false;
    const Trunel* root = pull.orderOwner.load(std::memory_order_relaxed);
    const uint32_t tag = pull.orderTag.load(std::memory_order_relaxed);
    return std::all_of(pull.links.begin(), pull.links.end(),
                       [&](const PullLink& link)
                       {
                           const Trunel* source = link.source;
                           return source->pull.ranSource &&
                                  source->pull.orderOwner.load(std::memory_order_relaxed) == root &&
                                  source->pull.orderTag.load(std::memory_order_relaxed) == tag;
                       });
}

size_t Trunel::scheduleSpan(uint32_t layout) const
{
    return setsInputsInSchedule(layout) ? std::max<size_t>(1, pull.links.size()) : 1;
}

void Trunel::storeSchedule(Trunel* first, uint32_t layout)
{
    // The order as recorded (through nextInOrder): the modules that ran
    // sources of their own; the others run where their consumers gather.
    auto next = [](const Trunel* module) { return module->pull.nextInOrder.load(std::memory_order_relaxed); };
    size_t count = 0;
    for (const Trunel* module = first; module; module = next(module))
        count += module->scheduleSpan(layout);
    PullScheduleArena& arena = pullScheduleArena();
    const uint32_t epoch = arena.epoch();
    PullScheduleStep* region = pull.scheduleSteps;
    // The region of the last order is this module's while it holds the claim.
    if (pull.scheduleArena != &arena || pull.scheduleEpoch != epoch || pull.scheduleRoom < count)
    {
        region = arena.take(count);
        if (!region)
            return;
        pull.scheduleSteps = region;
        pull.scheduleRoom = uint32_t(count);
        pull.scheduleArena = &arena;
        pull.scheduleEpoch = epoch;
    }
    PullScheduleStep* step = region;
    for (Trunel* module = first; module; module = next(module))
    {
        const bool direct = module->setsInputsInSchedule(layout);
        if (!direct || module->pull.links.empty())
        {
            *step++ = PullScheduleStep{module, nullptr, nullptr, 1, direct ? 1u : 0u};
            continue;
        }
        const auto span = uint32_t(module->pull.links.size());
        for (const PullLink& link : module->pull.links)
            *step++ = PullScheduleStep{module, &module->pull.sampleInPointers[link.inputIndex],
                                       link.sourceBuffer, span, 1};
    }
    pull.scheduleCount = uint32_t(count);
    pull.scheduleLayout = layout;
}

[[gnu::always_inline]] inline void Trunel::prefetchScheduleLines(const Trunel* module)
{
    __builtin_prefetch(module);
    __builtin_prefetch(&module->pull.holder, 1);
    __builtin_prefetch(&module->pull.sampleInPointers, 1);
}

void Trunel::replaySchedule(CycleStamp stamp)
{
    // The lines of the module kScheduleAhead steps ahead are asked for, and
    // the output buffer of the one half as far, whose lines came in
    // meanwhile.
    constexpr ptrdiff_t kScheduleAhead = 8;
    const PullScheduleStep* step = pull.scheduleSteps;
    const PullScheduleStep* const end = step + pull.scheduleCount;
    // Every module so far ran on this thread or was found up to date.
    bool clean = true;
    while (step < end)
    {
        Trunel* module = step->module;
        const PullScheduleStep* next = step + step->span;
        const ptrdiff_t left = end - step;
        if (left > kScheduleAhead)
            prefetchScheduleLines(step[kScheduleAhead].module);
        if (left > kScheduleAhead / 2)
            if (const char* out =
                    reinterpret_cast<const char*>(step[kScheduleAhead / 2].module->pull.sampleOut))
                for (int line = 0; line < 4; ++line)
                    __builtin_prefetch(out + line * 64, 1);
        if (module->pull.lastStamp.load(std::memory_order_acquire) == stamp)
        {
            clean = clean && module->pull.holder.load(std::memory_order_acquire) == nullptr;
        }
        else if (!module->claim(stamp))
        {
            // Held by another thread: what follows checks its sources.
            clean = false;
        }
        else if (clean && step->direct)
        {
            // The pointers mostly hold from the last block: a line left
            // clean is not written back.
            for (const PullScheduleStep* input = step; input < next; ++input)
                if (input->input && *input->input != input->block)
                    *input->input = input->block;
            if (module->pull.hasMIDIInputs)
                module->clearMIDI(module->midiIn);
            module->finishRun(stamp);
        }
        else if (!module->runWithSourcesDone(stamp))
        {
            module->runForStamp(stamp);
        }
        step = next;
    }
}

bool Trunel::replayRunOrder(CycleStamp stamp)
{
    // Each module of the order names the one kOrderLookAhead places later:
    // its lines are asked for that far ahead, and the arrays of the module
    // half as far ahead, whose lines came in meanwhile.
    const Trunel* arraysDue[kOrderLookAhead / 2] = {};
    uint32_t slot = 0;
    Trunel* module = pull.firstInOrder;
    while (module)
    {
        if (module->pull.orderOwner.load(std::memory_order_relaxed) != this ||
            module->pull.orderTag.load(std::memory_order_relaxed) != pull.recordedTag)
            return false;
        Trunel* next = module->pull.nextInOrder.load(std::memory_order_relaxed);
        const Trunel* ahead = module->pull.aheadInOrder.load(std::memory_order_relaxed);
        if (ahead)
            prefetchPullLines(ahead);
        else if (next)
            prefetchPullLines(next);
        if (const Trunel* due = arraysDue[slot])
            prefetchPullArrays(due);
        arraysDue[slot] = ahead;
        slot = (slot + 1) % (kOrderLookAhead / 2);
        // Every module of the order was active when it was recorded, and a
        // change of activity makes the order stale.
        if (module->pull.lastStamp.load(std::memory_order_acquire) != stamp && module->claim(stamp))
        {
            if (!module->runWithSourcesDone(stamp))
                module->runForStamp(stamp);
        }
        module = next;
    }
    return true;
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

[[gnu::always_inline]] inline bool Trunel::directSourcesReady(CycleStamp stamp) const
{
    for (int8_t i = 0; i < pull.directSourceCount; ++i)
        if (!pull.directSources[i]->isReadyFor(stamp))
            return false;
    return true;
}

// Apart from the gathering from done sources, so that its inlined copies stay
// small.
[[gnu::noinline]] bool Trunel::gatherSummedFromDoneSources(CycleStamp stamp)
{
    // Every source checked first: a sum is begun only when it can be ended.
    for (const PullLink& link : pull.links)
        if (!link.source->isReadyFor(stamp))
            return false;
    for (ChannelEntry& entry : inputEntries)
        if (entry.links > 1)
            entry.hasData = 0;
    const uint32_t count = pull.dspInfo->blockSize;
    // The blocks added kPrefetchAhead links later are asked for meanwhile.
    const size_t lines = std::min<size_t>(8, (count * sizeof(float) + 63) / 64);
    const PullLink* const end = pull.links.data() + pull.links.size();
    for (const PullLink* at = pull.links.data(); at < end; ++at)
    {
        const PullLink& link = *at;
        if (end - at > ptrdiff_t(kPrefetchAhead))
            for (size_t line = 0; line < lines; ++line)
                __builtin_prefetch(reinterpret_cast<const char*>(at[kPrefetchAhead].sourceBuffer) +
                                   line * 64);
        if (!link.summed)
        {
            pull.sampleInPointers[link.inputIndex] = link.sourceBuffer;
            continue;
        }
        ChannelEntry& input = inputEntries[link.inputPosition];
        float* own = sampleInBuffers.get() + size_t(link.inputIndex) * pull.audioStride;
        pull.sampleInPointers[link.inputIndex] = own;
        if (!input.hasData)
        {
            std::memcpy(own, link.sourceBuffer, count * sizeof(float));
            input.hasData = 1;
        }
        else
        {
            addSamples(own, link.sourceBuffer, count);
        }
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
            prefetchEventLines(list);
    }
    else if (pull.hasMIDIInputs)
    {
        clearMIDI(midiIn);
    }
    finishRun(stamp);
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
    if (currentPullThread.recording || !gatherFromDoneSources(stamp, false))
    {
        if (reset)
            resetGatheredInputs();
        gatherLinks(stamp);
    }
    else if (reset && pull.hasMIDIInputs)
    {
        // No input sums and no link carries events: only the lists to empty.
        clearMIDI(midiIn);
    }
    if (isMonitoring())
        updateMeters(true, false);
    if (pull.hasMIDIOutputs)
        clearMIDI(midiOut);
    if (pull.hasMIDIInputs)
        sortMIDIInputs();
    pull.lastStamp.store(stamp, std::memory_order_release);
    releaseClaim();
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
            // that ran sources of their own join the order: a module whose
            // sources were up to date runs best right where its consumer
            // gathers it, as a fan-in of many such modules does.
            current->pull.orderOwner.store(recording->root, std::memory_order_relaxed);
            current->pull.orderTag.store(recording->tag, std::memory_order_relaxed);
            if (current->pull.ranSource)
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
                if (RunRecording* recording = currentPullThread.recording)
                    recording->irregular = true;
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
            // another pull, held, inactive or handing over by itself.
            if (RunRecording* recording = currentPullThread.recording)
                if (link.kind >= 0 &&
                    (source->pull.orderOwner.load(std::memory_order_relaxed) != recording->root ||
                     source->pull.orderTag.load(std::memory_order_relaxed) != recording->tag))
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

// --- Processing modes ---

void Trunel::runBlockForMode()
{
    const int32_t mode = pull.requestedMode.load(std::memory_order_relaxed);
    pull.appliedMode.store(mode, std::memory_order_relaxed);
    int32_t from = pull.fadeFromMode.load(std::memory_order_relaxed);
    if (mode == ProcessingModeProcess && from == ProcessingModeProcess)
    {
        // No fade to run or to end: nothing to write after the block.
        process();
        return;
    }
    const int32_t fromAtStart = from;
    const uint32_t positionAtStart = pull.fadePosition.load(std::memory_order_relaxed);
    const bool fades = getUseFades();

    // The mode a running fade ends in, -1 when this block does not fade.
    int32_t fadeTarget = -1;
    switch (mode)
    {
    case ProcessingModeProcess:
        if (from == ProcessingModeProcess)
        {
            process();
        }
        else if (fades && from == ProcessingModeMute)
        {
            process();
            fadeOutputs(ChannelKindAll, false);
            fadeTarget = ProcessingModeProcess;
        }
        else if (fades && from == ProcessingModeBypass)
        {
            process();
            fadeOutputs(ChannelKindAll, false);
            addFadedPassThrough(ChannelKindAll, true);
            fadeTarget = ProcessingModeProcess;
        }
        else
        {
            process();
            from = ProcessingModeProcess;
        }
        break;
    case ProcessingModeMute:
        if (from == ProcessingModeMute)
        {
            // Pooled outputs hold another module's block since.
            if (pull.muteClearPending || hasPooledOutputs())
            {
                clearBuffers(ChannelDirectionOutput, ChannelKindAll);
                pull.muteClearPending = false;
            }
        }
        else if (fades && from == ProcessingModeProcess)
        {
            process();
            fadeOutputs(ChannelKindAll, true);
            fadeTarget = ProcessingModeMute;
        }
        else if (fades && from == ProcessingModeBypass)
        {
            passThrough(ChannelKindAll);
            fadeOutputs(ChannelKindAll, true);
            fadeTarget = ProcessingModeMute;
        }
        else
        {
            from = ProcessingModeMute;
            clearBuffers(ChannelDirectionOutput, ChannelKindAll);
        }
        break;
    case ProcessingModeBypass:
        if (from == ProcessingModeBypass)
        {
            passThrough(ChannelKindAll);
        }
        else if (fades && from == ProcessingModeMute)
        {
            passThrough(ChannelKindAll);
            fadeOutputs(ChannelKindAll, false);
            fadeTarget = ProcessingModeBypass;
        }
        else if (fades && from == ProcessingModeProcess)
        {
            process();
            fadeOutputs(ChannelKindAll, true);
            addFadedPassThrough(ChannelKindAll, false);
            fadeTarget = ProcessingModeBypass;
        }
        else
        {
            from = ProcessingModeBypass;
            passThrough(ChannelKindAll);
        }
        break;
    default:
        clearBuffers(ChannelDirectionOutput, ChannelKindAll);
        break;
    }

    uint32_t position = positionAtStart;
    if (fadeTarget >= 0)
    {
        position += pull.dspInfo->blockSize;
        if (position >= pull.dspInfo->fadeLength)
        {
            position = 0;
            from = fadeTarget;
            if (fadeTarget == ProcessingModeMute)
                pull.muteClearPending = true;
        }
    }
    // A setMode that came in meanwhile wins over this block's bookkeeping;
    // nothing to write when the block changed nothing.
    if (from != fromAtStart)
    {
        int32_t expectedFrom = fromAtStart;
        pull.fadeFromMode.compare_exchange_strong(expectedFrom, from, std::memory_order_relaxed);
    }
    if (position != positionAtStart)
    {
        uint32_t expectedPosition = positionAtStart;
        pull.fadePosition.compare_exchange_strong(expectedPosition, position, std::memory_order_relaxed);
    }
}

// --- Buffer operations ---

void Trunel::clearBuffers(int32_t direction, int32_t kind)
{
    const bool output = direction == ChannelDirectionOutput;
    auto clearKind = [&](int32_t k)
    {
        switch (k)
        {
        case ChannelKindAudio:
        {
            const int32_t count = output ? builtCounts[k].outputs : builtCounts[k].inputs;
            float* block = output ? pull.sampleOut : sampleInBuffers.get();
            if (block)
                clearFloats(block, size_t(count) * pull.audioStride);
            break;
        }
        case ChannelKindMIDI:
            clearMIDI(output ? midiOut : midiIn);
            break;
        case ChannelKindMagnitude:
        case ChannelKindFrequency:
        {
            const int32_t count = output ? builtCounts[k].outputs : builtCounts[k].inputs;
            float* block = k == ChannelKindMagnitude
                               ? (output ? magnitudeOutFrames.get() : magnitudeInFrames.get())
                               : (output ? frequencyOutFrames.get() : frequencyInFrames.get());
            if (block)
                clearFloats(block, size_t(count) * frames * binStride);
            break;
        }
        default:
            break;
        }
    };
    if (kind == ChannelKindAll)
    {
        clearKind(ChannelKindAudio);
        clearKind(ChannelKindMIDI);
        clearKind(ChannelKindFrequency);
        clearKind(ChannelKindMagnitude);
    }
    else
    {
        clearKind(kind);
    }
}

void Trunel::passThrough(int32_t kind)
{
    if (kind == ChannelKindAll)
    {
        for (int32_t k : {ChannelKindAudio, ChannelKindMIDI, ChannelKindMagnitude, ChannelKindFrequency})
            passThrough(k);
        return;
    }
    clearBuffers(ChannelDirectionOutput, kind);
    const int32_t pairs = getPassThroughPairs(kind);
    switch (kind)
    {
    case ChannelKindAudio:
        for (int32_t i = 0; i < pairs; ++i)
            std::memcpy(getSampleOut(i), pull.sampleInPointers[i], pull.dspInfo->blockSize * sizeof(float));
        break;
    case ChannelKindMIDI:
        for (int32_t i = 0; i < pairs; ++i)
            appendEvents(midiOut[i], readMIDIIn(i));
        break;
    case ChannelKindMagnitude:
    case ChannelKindFrequency:
    {
        const bool magnitude = kind == ChannelKindMagnitude;
        for (int32_t i = 0; i < pairs; ++i)
            for (size_t f = 0; f < frames; ++f)
            {
                const float* in = (magnitude ? getMagnitudeIn(i) : getFrequencyIn(i))[f];
                float* out = magnitude ? getMagnitudeOut(i, int32_t(f)) : getFrequencyOut(i, int32_t(f));
                std::memcpy(out, in, pull.dspInfo->bins * sizeof(float));
            }
        break;
    }
    default:
        break;
    }
}

void Trunel::fadeOutputs(int32_t kind, bool fadeOut)
{
    if (kind == ChannelKindAll)
    {
        for (int32_t k : {ChannelKindAudio, ChannelKindMIDI, ChannelKindMagnitude, ChannelKindFrequency})
            fadeOutputs(k, fadeOut);
        return;
    }
    const DSPInfo& dsp = *pull.dspInfo;
    const uint32_t position = pull.fadePosition.load(std::memory_order_relaxed);
    switch (kind)
    {
    case ChannelKindAudio:
    {
        const uint32_t n = fadeFrames(position, dsp.blockSize, dsp.fadeLength);
        for (int32_t i = 0; i < builtCounts[ChannelKindAudio].outputs; ++i)
        {
            float* samples = getSampleOut(i);
            for (uint32_t j = 0; j < n; ++j)
            {
                const double rising = dsp.fadeCurve[position + j];
                samples[j] = static_cast<float>(samples[j] * (fadeOut ? 1.0 - rising : rising));
            }
            if (fadeOut)
                for (uint32_t j = n; j < dsp.blockSize; ++j)
                    samples[j] = 0.0f;
        }
        break;
    }
    case ChannelKindMIDI:
    {
        const double gain = blockGain(dsp, position, fadeOut);
        for (MIDIEventBuffer& list : midiOut)
            for (MIDIEvent& event : list)
                if (hasNoteOnStatus(event))
                    event.data2 = scaledVelocity(event.data2, gain);
        break;
    }
    case ChannelKindMagnitude:
    case ChannelKindFrequency:
    {
        const float gain = static_cast<float>(blockGain(dsp, position, fadeOut));
        float* block = kind == ChannelKindMagnitude ? magnitudeOutFrames.get() : frequencyOutFrames.get();
        const size_t count = size_t(builtCounts[kind].outputs) * frames * binStride;
        for (size_t b = 0; block && b < count; ++b)
            block[b] *= gain;
        break;
    }
    default:
        break;
    }
}

void Trunel::addFadedPassThrough(int32_t kind, bool fadeOut)
{
    if (kind == ChannelKindAll)
    {
        for (int32_t k : {ChannelKindAudio, ChannelKindMIDI, ChannelKindMagnitude, ChannelKindFrequency})
            addFadedPassThrough(k, fadeOut);
        return;
    }
    const DSPInfo& dsp = *pull.dspInfo;
    const uint32_t position = pull.fadePosition.load(std::memory_order_relaxed);
    const int32_t pairs = getPassThroughPairs(kind);
    switch (kind)
    {
    case ChannelKindAudio:
    {
        const uint32_t n = fadeFrames(position, dsp.blockSize, dsp.fadeLength);
        for (int32_t i = 0; i < pairs; ++i)
        {
            const float* in = pull.sampleInPointers[i];
            float* out = getSampleOut(i);
            for (uint32_t j = 0; j < n; ++j)
            {
                const double rising = dsp.fadeCurve[position + j];
                out[j] += static_cast<float>((fadeOut ? 1.0 - rising : rising) * in[j]);
            }
            if (!fadeOut)
                for (uint32_t j = n; j < dsp.blockSize; ++j)
                    out[j] += in[j];
        }
        break;
    }
    case ChannelKindMIDI:
    {
        const double gain = blockGain(dsp, position, fadeOut);
        for (int32_t i = 0; i < pairs; ++i)
            for (MIDIEvent event : readMIDIIn(i))
            {
                if (hasNoteOnStatus(event))
                    event.data2 = scaledVelocity(event.data2, gain);
                midiOut[i].push_back(event);
            }
        break;
    }
    case ChannelKindMagnitude:
    case ChannelKindFrequency:
    {
        const bool magnitude = kind == ChannelKindMagnitude;
        const float gain = static_cast<float>(blockGain(dsp, position, fadeOut));
        for (int32_t i = 0; i < pairs; ++i)
            for (size_t f = 0; f < frames; ++f)
            {
                const float* in = (magnitude ? getMagnitudeIn(i) : getFrequencyIn(i))[f];
                float* out = magnitude ? getMagnitudeOut(i, int32_t(f)) : getFrequencyOut(i, int32_t(f));
                for (uint32_t b = 0; b < dsp.bins; ++b)
                    out[b] += gain * in[b];
            }
        break;
    }
    default:
        break;
    }
}

// --- The one-sample pull ---

void Trunel::pullValue(const ChannelEntry& out, CycleStamp stamp, float* value, MIDIEventBuffer* midi)
{
    if (!isActive())
    {
        if (value && builtCounts[ChannelKindAudio].outputs > 0)
            *value = 0.0f;
        return;
    }
    if (claim(stamp))
        runValueForStamp(stamp);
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
        if (Trunel* source = current->continueValueGathering(stamp))
        {
            source->pull.waiter = current;
            source->beginValueGathering();
            current = source;
            continue;
        }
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
    pull.lastStamp.store(stamp, std::memory_order_release);
    releaseClaim();
}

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
    const CycleStamp last = first + (pull.dspInfo ? pull.dspInfo->blockSize : 1) - 1;
    pull.lastStamp.store(last, std::memory_order_release);
    releaseClaim();
    return last;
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

void Trunel::resetGatheredValues()
{
    for (const ChannelEntry& entry : inputEntries)
        if (entry.kind == ChannelKindAudio && entry.links > 1)
            channelValues[size_t(entry.index)] = 0.0f;
    clearMIDI(midiIn);
}

} // namespace zentor
