// 1000 "MIDI Delay"s (10 ms) and 1000 "MIDI Quantizer"s (grid 1/4, note
// starts quantized) at 48000 Hz through the pull path, in blocks of 64 and
// 256 frames, each fed 4 notes a block (two note-ons at the block start, their
// note-offs at its middle) from one source and its output handed to a
// consumer list; against a plain loop doing the same queue and schedule work
// over plain records in the same run: the events gathered into an input
// list, each entered in a time-sorted array (the quantizer through its
// note-start table and the grid), the due ones moved from the front to an
// output and the output handed to the consumer. Counters (medians over
// stretches of blocks): "ns_per_block" per module and block,
// "loop_ns_per_block", "ratio_to_loop" and, for scale,
// "idle_pull_ns_per_block": the pull of 1000 modules that do nothing, cabled
// from the same source; "above_idle_ns_per_block", "kernel_ns_per_block"
// and "above_idle_ratio_to_kernel": the modules' time less the idle ones'
// over the loop without its copy into an input list (the idle modules copy
// the events into theirs too). The cycle's thread pulls alone, as a
// device's does without DSP workers.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;
constexpr int64_t kDelayFrames = 480; // 10 ms
constexpr size_t kRoom = 8192;

std::vector<MIDIEvent> blockEvents(int blockSize)
{
    return {makeMIDIEvent(0x90, 60, 100, 0), makeMIDIEvent(0x90, 64, 100, 0),
            makeMIDIEvent(0x80, 60, 0, blockSize / 2), makeMIDIEvent(0x80, 64, 0, blockSize / 2)};
}

template <class Time> struct PlainEntry
{
    Time time;
    MIDIEvent event;
};

template <class Time>
void insertSorted(std::vector<PlainEntry<Time>>& list, Time time, const MIDIEvent& event)
{
    if (list.size() >= list.capacity())
        return;
    auto at = std::upper_bound(list.begin(), list.end(), time,
                               [](Time t, const PlainEntry<Time>& e) { return t < e.time; });
    list.insert(at, PlainEntry<Time>{time, event});
}

class PlainDelayLoop
{
public:
    PlainDelayLoop(int blockSize) : events(blockEvents(blockSize)), frames(blockSize), delays(kModules)
    {
        for (Delay& delay : delays)
        {
            delay.input.reserve(32);
            delay.output.reserve(1024);
            delay.queue.reserve(kRoom);
        }
        consumer.reserve(1024);
    }
    // Without `gather`, the module's own work alone: the events read where
    // they are, not copied into an input list first.
    void runBlock(bool gather = true)
    {
        for (Delay& delay : delays)
        {
            if (gather)
            {
                delay.input.clear();
                delay.input.insert(delay.input.end(), events.begin(), events.end());
            }
            delay.output.clear();
            for (const MIDIEvent& event : gather ? delay.input : events)
                insertSorted<int64_t>(delay.queue, delay.start + event.frame + kDelayFrames, event);
            const int64_t next = delay.start + frames;
            size_t due = 0;
            for (; due < delay.queue.size() && delay.queue[due].time < next; ++due)
            {
                MIDIEvent event = delay.queue[due].event;
                event.frame = int32_t(delay.queue[due].time - delay.start);
                delay.output.push_back(event);
            }
            delay.queue.erase(delay.queue.begin(), delay.queue.begin() + std::ptrdiff_t(due));
            delay.start = next;
            consumer.clear();
            consumer.insert(consumer.end(), delay.output.begin(), delay.output.end());
            benchmark::DoNotOptimize(consumer.data());
        }
        benchmark::ClobberMemory();
    }
    // What the last module of the last block handed on.
    uint64_t lastHanded() const { return bench::eventSum(consumer.data(), consumer.size()); }

private:
    struct Delay
    {
        std::vector<MIDIEvent> input, output;
        std::vector<PlainEntry<int64_t>> queue;
        int64_t start = 0;
    };
    std::vector<MIDIEvent> events;
    int64_t frames;
    std::vector<Delay> delays;
    std::vector<MIDIEvent> consumer;
};

class PlainQuantizerLoop
{
public:
    PlainQuantizerLoop(int blockSize)
        : events(blockEvents(blockSize)), frames(blockSize), quantizers(kModules)
    {
        for (Quantizer& q : quantizers)
        {
            q.input.reserve(32);
            q.output.reserve(1024);
            q.schedule.reserve(kRoom);
        }
        consumer.reserve(1024);
        blockLength = double(blockSize) / kSampleRate * 2.0;
    }
    void runBlock(bool gather = true)
    {
        for (Quantizer& q : quantizers)
        {
            if (gather)
            {
                q.input.clear();
                q.input.insert(q.input.end(), events.begin(), events.end());
            }
            q.output.clear();
            const double m = q.clock;
            const double perFrame = blockLength / double(frames);
            for (const MIDIEvent& event : gather ? q.input : events)
            {
                const double a = m + event.frame * perFrame;
                const uint8_t note = event.data1 & 0x7F;
                Start* found = std::find_if(q.starts, q.starts + q.count,
                                            [&](const Start& s) { return s.note == note; });
                if ((event.status & 0xF0) == 0x90 && event.data2 > 0)
                {
                    const double s = a + (1.0 - std::fmod(a, 1.0));
                    if (found == q.starts + q.count && q.count < 16)
                        q.starts[q.count++] = Start{note, a, s};
                    insertSorted<double>(q.schedule, s, event);
                }
                else
                {
                    double e = a;
                    if (found != q.starts + q.count)
                    {
                        e = e - found->arrival + found->scheduled;
                        *found = q.starts[--q.count];
                    }
                    insertSorted<double>(q.schedule, e, event);
                }
            }
            q.clock = m + blockLength;
            size_t due = 0;
            for (; due < q.schedule.size() && q.schedule[due].time < q.clock; ++due)
            {
                MIDIEvent event = q.schedule[due].event;
                event.frame = int32_t((q.schedule[due].time - m) / blockLength * double(frames - 1));
                q.output.push_back(event);
            }
            q.schedule.erase(q.schedule.begin(), q.schedule.begin() + std::ptrdiff_t(due));
            consumer.clear();
            consumer.insert(consumer.end(), q.output.begin(), q.output.end());
            benchmark::DoNotOptimize(consumer.data());
        }
        benchmark::ClobberMemory();
    }
    uint64_t lastHanded() const { return bench::eventSum(consumer.data(), consumer.size()); }

private:
    struct Start
    {
        uint8_t note;
        double arrival, scheduled;
    };
    struct Quantizer
    {
        std::vector<MIDIEvent> input, output;
        std::vector<PlainEntry<double>> schedule;
        Start starts[16];
        size_t count = 0;
        double clock = 0.0;
    };
    std::vector<MIDIEvent> events;
    int64_t frames;
    double blockLength = 0.0;
    std::vector<Quantizer> quantizers;
    std::vector<MIDIEvent> consumer;
};

template <class Loop>
void thousandModules(benchmark::State& state, const char* type, int32_t parameter, double value)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    bench::MIDIEventSource source(blockEvents(blockSize));
    source.init(&rig.context, &rig.dsp);
    std::vector<std::unique_ptr<Trunel>> modules = rig.makeCabled(type, kModules, source,
                                                                  [&](Trunel& module)
                                                                  {
                                                                      Parameter* own =
                                                                          module.getParameter(parameter);
                                                                      module.setParameterDouble(own, value);
                                                                      module.fireParameterUpdate(own, true);
                                                                  });
    Loop loop(blockSize);
    bench::IdlePullFloor idle(&rig.context, &rig.dsp, kModules, &source);
    MIDIEventBuffer consumer;
    consumer.reserve(1024);
    CycleStamp stamp = 0;
    uint64_t handed = 0;
    auto pull = [&]
    {
        for (int block = 0; block < kBlocksPerStretch; ++block, stamp += CycleStamp(blockSize))
        {
            Trunel::setOnlyPullerFor(stamp);
            for (const auto& module : modules)
            {
                consumer.clear();
                module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr,
                                    &consumer, nullptr, nullptr);
                handed += consumer.size();
                benchmark::DoNotOptimize(consumer.data());
            }
        }
        benchmark::ClobberMemory();
    };
    auto plain = [&](bool gather)
    {
        for (int block = 0; block < kBlocksPerStretch; ++block)
            loop.runBlock(gather);
    };
    bench::StretchTimes times;
    bench::AboveIdleTimes aboveIdle;
    for (auto _ : state)
    {
        idle.timeStretch(kBlocksPerStretch, blockSize);
        times.measure(pull, [&] { plain(true); });
        aboveIdle.measure(
            pull, [&] { idle.timeStretch(kBlocksPerStretch, blockSize); }, [&] { plain(false); });
    }
    if (handed == 0)
        state.SkipWithError("the modules sent nothing");
    // The modules and the loop ran as many blocks: in the steady state both
    // hand on the same events.
    if (bench::eventSum(consumer.data(), consumer.size()) != loop.lastHanded())
        state.SkipWithError("the loop handed on other events than the modules");
    const double blocks = double(kBlocksPerStretch) * kModules;
    aboveIdle.report(state, blocks, "block");
    idle.report(state, blocks, "block");
    bench::reportPerUnit(times, state, blocks, "block");
    modules.clear();
}

void thousandMIDIDelays(benchmark::State& state)
{
    thousandModules<PlainDelayLoop>(state, "com.zentor.MIDIDelay", 0, 10.0);
}

void thousandMIDIQuantizers(benchmark::State& state)
{
    thousandModules<PlainQuantizerLoop>(state, "com.zentor.MIDIQuantizer", 0, 3.0);
}

BENCHMARK(thousandMIDIDelays)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();
BENCHMARK(thousandMIDIQuantizers)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
