// 1000 "Channel Filter"s at 48000 Hz through the pull path, in blocks of 64
// and 256 frames, 16 events a block from one source ("Channel 2" off, so one
// event of the 16 is rejected), each filter's "Filtered Output" handed to a
// consumer list; against a plain loop doing the same appends and table
// lookups over 1000 records of plain fields in the same run: the events
// gathered into an input list, routed by a 16-entry table into two lists,
// the first handed to the consumer. Counters (medians over stretches of
// blocks): "ns_per_event" per filter and event, "loop_ns_per_event" and
// "ratio_to_loop"; "idle_ns_per_event" and "idle_ratio_to_loop" for as many
// modules with one input and two outputs that do nothing, pulled the same
// way: the pull path's share; "idle_pull_ns_per_event",
// "above_idle_ns_per_event", "kernel_ns_per_event" and
// "above_idle_ratio_to_kernel": the filters' time less the idle ones' over
// the loop without its copy into an input list (the filter's own work). The
// idle modules copy the events into their input, where the filters read the
// source's list: the difference may fall below zero.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "factory/BasicTrunelsFactory.h"
#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/ParallelRunner.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kFilters = 1000;
constexpr int kEventsPerBlock = 16;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;

// The block's events: a control change on each channel, spread over the block.
std::vector<MIDIEvent> blockEvents(int blockSize)
{
    std::vector<MIDIEvent> events;
    for (int k = 0; k < kEventsPerBlock; ++k)
        events.push_back(makeMIDIEvent(uint8_t(0xB0 | k), uint8_t(k), 64, k * blockSize / kEventsPerBlock));
    return events;
}

class PlainChannelFilterLoop
{
public:
    explicit PlainChannelFilterLoop(int blockSize) : events(blockEvents(blockSize)), filters(kFilters)
    {
        for (Filter& filter : filters)
        {
            for (int k = 0; k < 16; ++k)
                filter.table[k] = k == 1 ? 0 : 1;
            filter.input.reserve(32);
            filter.filtered.reserve(32);
            filter.rejected.reserve(32);
        }
        consumer.reserve(32);
    }

    // Without `gather`, the filter's own work alone: the events read where
    // they are, as the filter reads its source's list.
    void runBlock(bool gather = true)
    {
        for (Filter& filter : filters)
        {
            if (gather)
            {
                filter.input.clear();
                filter.input.insert(filter.input.end(), events.begin(), events.end());
            }
            filter.filtered.clear();
            filter.rejected.clear();
            for (const MIDIEvent& event : gather ? filter.input : events)
                (filter.table[event.status & 0x0F] ? filter.filtered : filter.rejected).push_back(event);
            consumer.clear();
            consumer.insert(consumer.end(), filter.filtered.begin(), filter.filtered.end());
            benchmark::DoNotOptimize(consumer.data());
        }
        benchmark::ClobberMemory();
    }
    // What the last filter handed on.
    uint64_t lastHanded() const { return bench::eventSum(consumer.data(), consumer.size()); }

private:
    struct Filter
    {
        uint8_t table[16];
        std::vector<MIDIEvent> input, filtered, rejected;
    };
    std::vector<MIDIEvent> events;
    std::vector<Filter> filters;
    std::vector<MIDIEvent> consumer;
};

void thousandChannelFilters(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    bench::MIDIEventSource source(blockEvents(blockSize));
    source.init(&rig.context, &rig.dsp);
    std::vector<std::unique_ptr<Trunel>> filters =
        rig.makeCabled("com.zentor.MidiChannelFilter", kFilters, source,
                       [](Trunel& filter)
                       {
                           Parameter* secondChannel = filter.getParameter(1);
                           filter.setParameterBool(secondChannel, false);
                           filter.fireParameterUpdate(secondChannel, true);
                       });
    std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleModules(rig, kFilters, 2, source);
    PlainChannelFilterLoop loop(blockSize);
    MIDIEventBuffer consumer;
    consumer.reserve(32);
    CycleStamp stamp = 0;
    auto pull = [&](const std::vector<std::unique_ptr<Trunel>>& modules)
    {
        bench::pullMIDIBlocks(modules, kBlocksPerStretch, blockSize, stamp, consumer);
        Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
        benchmark::ClobberMemory();
    };
    auto plain = [&](bool gather)
    {
        for (int block = 0; block < kBlocksPerStretch; ++block)
            loop.runBlock(gather);
    };
    bench::StretchTimes times, idleTimes;
    bench::AboveIdleTimes aboveIdle;
    for (auto _ : state)
    {
        aboveIdle.measure([&] { pull(filters); }, [&] { pull(idle); }, [&] { plain(false); });
        idleTimes.measure([&] { pull(idle); }, [&] { plain(true); });
        times.measure([&] { pull(filters); }, [&] { plain(true); });
    }
    if (consumer.size() != kEventsPerBlock - 1)
        state.SkipWithError("the filters did not pass 15 of the 16 events");
    if (bench::eventSum(consumer.data(), consumer.size()) != loop.lastHanded())
        state.SkipWithError("the loop handed on other events than the filters");
    const double events = double(kBlocksPerStretch) * kFilters * kEventsPerBlock;
    aboveIdle.report(state, events, "event");
    bench::reportIdlePerUnit(idleTimes, state, events, "event");
    bench::reportPerEvent(times, state, events);
    filters.clear();
    idle.clear();
}

BENCHMARK(thousandChannelFilters)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
