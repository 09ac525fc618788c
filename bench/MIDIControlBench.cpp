// 1000 "CC To Params (Passthrough)" at 48000 Hz through the pull path, in
// blocks of 64 and 256 frames, each fed the same 16 control changes a block
// on controllers nothing is linked to, against a plain loop doing the same
// per module in the same run: the events copied into an input list (as the
// gathering does), decoded into a table of 2048 floats and copied to an
// output list. Counters (medians over stretches of blocks): "ns_per_event"
// per module and event, "loop_ns_per_event" and "ratio_to_loop" (target at
// most 1.5); "idle_ns_per_event" and "idle_ratio_to_loop" for as many
// modules that do nothing, pulled the same way: the pull path's share;
// "above_idle_ns_per_event", "kernel_ns_per_event" and
// "above_idle_ratio_to_kernel": the modules' time less the idle ones' over
// a kernel doing only the module's own work (the decoding and the pass to
// the output, without the copy into an input list that the pull makes).

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kEventsPerBlock = 16;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 20;

// Controllers 20..35, one channel each, spread over the block.
std::vector<MIDIEvent> blockEvents(int blockSize)
{
    std::vector<MIDIEvent> events;
    for (int i = 0; i < kEventsPerBlock; ++i)
        events.push_back(makeMIDIEvent(uint8_t(0xB0 | i), uint8_t(20 + i), uint8_t(i * 8),
                                       int32_t(i * blockSize / kEventsPerBlock)));
    return events;
}

class PlainDecodeLoop
{
public:
    explicit PlainDecodeLoop(int blockSize) : source(blockEvents(blockSize)), tables(kModules)
    {
        for (Table& table : tables)
        {
            table.input.reserve(64);
            table.output.reserve(64);
        }
    }

    void runBlock()
    {
        for (Table& table : tables)
        {
            table.input.assign(source.begin(), source.end());
            benchmark::DoNotOptimize(table.input.data());
            table.output.clear();
            for (const MIDIEvent& event : table.input)
            {
                if ((event.status & 0xF0) != 0xB0)
                    continue;
                const int row = (event.status & 0x0F) * 128 + (event.data1 & 0x7F);
                table.values[size_t(row)] = float(event.data2 & 0x7F) * (1.0f / 127.0f);
            }
            table.output.insert(table.output.end(), table.input.begin(), table.input.end());
            benchmark::DoNotOptimize(table.values.data());
            benchmark::DoNotOptimize(table.output.data());
        }
        benchmark::ClobberMemory();
    }

    // The module's own work alone: the same decoding and pass to the
    // output, from the events the pull gathered.
    void runKernelBlock()
    {
        for (Table& table : tables)
        {
            table.output.clear();
            for (const MIDIEvent& event : source)
            {
                if ((event.status & 0xF0) != 0xB0)
                    continue;
                const int row = (event.status & 0x0F) * 128 + (event.data1 & 0x7F);
                table.values[size_t(row)] = float(event.data2 & 0x7F) * (1.0f / 127.0f);
            }
            table.output.insert(table.output.end(), source.begin(), source.end());
            benchmark::DoNotOptimize(table.values.data());
            benchmark::DoNotOptimize(table.output.data());
        }
        benchmark::ClobberMemory();
    }

private:
    struct Table
    {
        std::vector<float> values = std::vector<float>(2048, 0.0f);
        std::vector<MIDIEvent> input, output;
    };
    std::vector<MIDIEvent> source;
    std::vector<Table> tables;
};

void thousandPassthroughCCToParams(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    bench::MIDIEventSource source(blockEvents(blockSize));
    source.init(&rig.context, &rig.dsp);
    source.getMIDIOut(0).reserve(64);
    std::vector<std::unique_ptr<Trunel>> modules =
        rig.makeCabled("com.zentor.MIDICCToParams1", kModules, source);
    std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleModules(rig, kModules, 1, source);
    PlainDecodeLoop loop(blockSize);

    CycleStamp stamp = 0;
    auto pull = [&](const std::vector<std::unique_ptr<Trunel>>& pulled)
    {
        for (int block = 0; block < kBlocksPerStretch; ++block, stamp += CycleStamp(blockSize))
            for (const auto& module : pulled)
                module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr,
                                    nullptr, nullptr, nullptr);
    };
    auto plain = [&]
    {
        for (int block = 0; block < kBlocksPerStretch; ++block)
            loop.runBlock();
    };
    bench::StretchTimes times, idleTimes;
    bench::AboveIdleTimes aboveIdle;
    for (auto _ : state)
    {
        idleTimes.measure([&] { pull(idle); }, plain);
        times.measure([&] { pull(modules); }, plain);
        aboveIdle.measure([&] { pull(modules); }, [&] { pull(idle); },
                          [&]
                          {
                              for (int block = 0; block < kBlocksPerStretch; ++block)
                                  loop.runKernelBlock();
                          });
    }
    aboveIdle.report(state, double(kBlocksPerStretch) * kModules * kEventsPerBlock, "event");
    bench::reportIdlePerUnit(idleTimes, state, double(kBlocksPerStretch) * kModules * kEventsPerBlock,
                             "event");
    bench::reportPerEvent(times, state, double(kBlocksPerStretch) * kModules * kEventsPerBlock);
    modules.clear();
    idle.clear();
}

BENCHMARK(thousandPassthroughCCToParams)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(101)
    ->UseRealTime();

} // namespace
