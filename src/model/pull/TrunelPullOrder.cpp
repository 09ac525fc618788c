// The run order of a pull from outside: recorded by a gathering, replayed
// through the modules or as a flat array of steps (TrunelPull.cpp).

#include "model/pull/TrunelPullSteps.h"

#include <type_traits>

namespace zentor
{

using namespace pullpath;

namespace
{

std::atomic<uint32_t> recordingTags{0};

} // namespace

// --- The recorded order ---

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
    pullFromOutside(stamp, false, false);
}

[[gnu::always_inline]] inline void Trunel::endGathering(CycleStamp stamp)
{
    if (isMonitoring())
        updateMeters(true, false);
    if (pull.hasMIDIOutputs)
        clearMIDI(midiOut);
    if (pull.hasMIDIInputs)
        sortMIDIInputs();
    pull.lastStamp.store(stamp, std::memory_order_release);
    releaseClaim();
}

[[gnu::always_inline]] inline bool Trunel::completeWithSourcesDone(CycleStamp stamp, bool gatherOnly,
                                                                   bool reset)
{
    if (!gatherOnly)
        return runWithSourcesDone(stamp);
    // The gathering of runWithSourcesDone; sums begun afresh only when the
    // gathering resets its inputs.
    if (reset && !pull.directAudioLinks && pull.summedAudioLinks && !pull.anyDeferred &&
        pull.linksLayout == currentChannelLayout())
    {
        if (!gatherSummedFromDoneSources(stamp))
            return false;
    }
    else if (!gatherFromDoneSources(stamp, false))
    {
        return false;
    }
    // No link carries events: only the lists to empty.
    if (reset && pull.hasMIDIInputs)
        clearMIDI(midiIn);
    endGathering(stamp);
    return true;
}

[[gnu::always_inline]] inline void Trunel::complete(CycleStamp stamp, bool gatherOnly, bool reset)
{
    if (!gatherOnly)
    {
        runForStamp(stamp);
        return;
    }
    if (reset)
        resetGatheredInputs();
    gatherLinks(stamp);
    endGathering(stamp);
}

void Trunel::pullFromOutside(CycleStamp stamp, bool gatherOnly, bool reset)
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
        complete(stamp, gatherOnly, reset);
        thread.recording = outer;
        return;
    }
    // Sources that are all up to date leave nothing to record.
    if (completeWithSourcesDone(stamp, gatherOnly, reset))
        return;
    const uint32_t layout = currentChannelLayout();
    if (hasValidSchedule(layout))
    {
        replaySchedule(stamp);
        if (!completeWithSourcesDone(stamp, gatherOnly, reset))
            complete(stamp, gatherOnly, reset);
        return;
    }
    if (pull.recordedOrderValid && pull.recordedLayout == layout)
    {
        // The sources in the recorded order find their own sources up to
        // date, so none waits for another to run; in a graph without loops
        // every order that runs sources first gives the same outputs.
        if (!replayRunOrder(stamp))
            pull.recordedOrderValid = false;
        complete(stamp, gatherOnly, reset);
        return;
    }
    if (pull.recordedLayout == layout && pull.recordingsToSkip > 0)
    {
        // The last recording of this graph was irregular (a loop, another
        // pull): the gathering runs without one,
        // and sources whose own sources are up to date run at once.
        --pull.recordingsToSkip;
        complete(stamp, gatherOnly, reset);
        return;
    }
    RunRecording recording;
    recording.root = this;
    recording.tag = recordingTags.fetch_add(1, std::memory_order_relaxed) + 1;
    thread.recording = &recording;
    complete(stamp, gatherOnly, reset);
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
                           // A module of the order (see gatherLinks).
                           return (source->pull.ranSource ||
                                   (source->pull.links.empty() && !source->pull.hasMIDIOutputs)) &&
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
        const uint32_t flags =
            (direct ? PullScheduleStep::kDirect : 0u) |
            (module->pull.hasMIDIInputs || module->pull.hasMIDIOutputs ? 0u : PullScheduleStep::kNoMIDI);
        const float* out = module->hasPooledOutputs() ? nullptr : module->pull.sampleOut;
        if (!direct || module->pull.links.empty())
        {
            *step++ = PullScheduleStep{module, nullptr, nullptr, out, 1, flags};
            continue;
        }
        const auto span = uint32_t(module->pull.links.size());
        for (const PullLink& link : module->pull.links)
            *step++ = PullScheduleStep{
                module, &module->pull.sampleInPointers[link.inputIndex], link.sourceBuffer, out, span, flags};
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
    // the output buffer of the one half as far; both from the steps alone,
    // so that no look ahead waits for a module's line.
    constexpr ptrdiff_t kScheduleAhead = 8;
    constexpr ptrdiff_t kOutputAhead = kScheduleAhead / 2;
    PullThread& self = currentPullThread;
    const PullScheduleStep* const first = pull.scheduleSteps;
    const PullScheduleStep* const end = first + pull.scheduleCount;
    // One walk for a thread that alone pulls for the stamp, one for the
    // others. A regular order nests no pull, so nothing it runs changes
    // which walk holds.
    auto walk = [&](auto threadAlone)
    {
        // Every module so far ran on this thread or was found up to date.
        bool clean = true;
        for (const PullScheduleStep* step = first; step < end;)
        {
            Trunel* module = step->module;
            TrunelPullState& state = module->pull;
            const PullScheduleStep* next = step + step->span;
            if (end - step > kScheduleAhead)
            {
                prefetchScheduleLines(step[kScheduleAhead].module);
                if (const char* out = reinterpret_cast<const char*>(step[kOutputAhead].out))
                    for (int line = 0; line < 4; ++line)
                        __builtin_prefetch(out + line * 64, 1);
            }
            if (state.lastStamp.load(std::memory_order_acquire) == stamp)
            {
                clean = clean && state.holder.load(std::memory_order_acquire) == nullptr;
                step = next;
                continue;
            }
            // The claim of claim() where nobody races with this thread,
            // taken here with the stamp already read.
            const bool alone = decltype(threadAlone)::value ||
                               (!state.hasOutputs && !state.parallel.load(std::memory_order_acquire));
            if (alone ? state.holder.load(std::memory_order_relaxed) != nullptr : !module->claim(stamp))
            {
                // Held by another thread: what follows checks its sources.
                clean = false;
                step = next;
                continue;
            }
            if (alone)
            {
                state.holder.store(&self, std::memory_order_relaxed);
                state.currentStamp.store(stamp, std::memory_order_relaxed);
            }
            if (!clean || !(step->flags & PullScheduleStep::kDirect))
            {
                if (!module->runWithSourcesDone(stamp))
                    module->runForStamp(stamp);
                step = next;
                continue;
            }
            // The pointers mostly hold from the last block: a line left
            // clean is not written back.
            // Only the step of a module without inputs has none.
            if (float** const to = step->input)
            {
                if (*to != step->block)
                    *to = step->block;
                for (const PullScheduleStep* input = step + 1; input < next; ++input)
                    if (*input->input != input->block)
                        *input->input = input->block;
            }
            if (alone && (step->flags & PullScheduleStep::kNoMIDI) &&
                state.requestedMode.load(std::memory_order_relaxed) == ProcessingModeProcess &&
                state.fadeFromMode.load(std::memory_order_relaxed) == ProcessingModeProcess &&
                !state.monitoring.load(std::memory_order_relaxed))
            {
                // What finishRun and releaseClaim do for such a run.
                state.appliedMode.store(ProcessingModeProcess, std::memory_order_relaxed);
                module->process();
                state.lastStamp.store(stamp, std::memory_order_release);
                state.holder.store(nullptr, std::memory_order_release);
                if (state.outputWaiters.load(std::memory_order_relaxed) > 0)
                    module->notifyOutputWaiters();
            }
            else
            {
                if (state.hasMIDIInputs)
                    module->clearMIDI(module->midiIn);
                module->finishRun(stamp);
            }
            step = next;
        }
    };
    if (self.aloneFor() == stamp)
        walk(std::true_type{});
    else
        walk(std::false_type{});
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

} // namespace zentor
