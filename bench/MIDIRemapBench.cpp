// 1000 channel remappers ("Remap To" 5) at 48000 Hz in blocks of 64 and 256
// frames, each cabled from one source of 16 events a block and pulled as a
// device pulls them: the first remapper's gathering runs the source, each
// remapper reads the source's events (in the source's list, which ran),
// process rewrites each status and appends it to the output, and the
// hand-over appends the output to the puller's list. Beside them in the same
// run, stretch by stretch, a plain loop does the same per remapper on lists
// of its own: copy the block's events into its input list, rewrite and
// append them to its output list, append that to the puller's list. Counters (medians of
// the stretches): "ns_per_event" (per remapper and event),
// "loop_ns_per_event" and "ratio_to_loop", the first over the second;
// "idle_ns_per_event" and "idle_ratio_to_loop" for as many modules that do
// nothing, pulled the same way: the pull path's share;
// "above_idle_ns_per_event", "kernel_ns_per_event" and
// "above_idle_ratio_to_kernel": the remappers' time less the idle ones'
// over the loop without its copy into an input list (the remapper's own
// work). The idle modules copy the events into their input, where the
// remappers read the source's list: the difference may fall below zero.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/ParallelRunner.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kRemappers = 1000;
constexpr int kEventsPerBlock = 16;
constexpr int kSampleRate = 48000;
constexpr uint8_t kChannel = 5;

// 16 messages of several kinds and channels spread over the block.
std::vector<MIDIEvent> blockEvents(int blockSize)
{
    static const uint8_t statuses[] = {0x90, 0x81, 0xB2, 0xE3, 0x94, 0xA5, 0xC6, 0xD7};
    std::vector<MIDIEvent> events;
    for (int k = 0; k < kEventsPerBlock; ++k)
        events.push_back(
            makeMIDIEvent(statuses[k % 8], uint8_t(k * 7), uint8_t(100 - k), k * blockSize / 16));
    return events;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The thread time of the work, so that time the shared machine gives to
// others does not count.
template <typename Work> double secondsOf(Work&& work)
{
    const double begin = threadSeconds();
    work();
    return threadSeconds() - begin;
}

void channelRemappers(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    const int blocks = std::max(1, kSampleRate / 20 / blockSize);
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    const std::vector<MIDIEvent> events = blockEvents(blockSize);
    bench::MIDIEventSource source(events);
    source.init(&rig.context, &rig.dsp);
    source.getMIDIOut(0).reserve(64);
    std::vector<std::unique_ptr<Trunel>> remappers =
        rig.makeCabled("com.zentor.MidiChannelRemapper", kRemappers, source,
                       [](Trunel& remapper)
                       {
                           Parameter* remapTo = remapper.getParameter(0);
                           remapper.setParameterInt(remapTo, kChannel);
                           remapper.fireParameterUpdate(remapTo, true);
                       });
    std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleModules(rig, kRemappers, 1, source);
    MIDIEventBuffer pulled;
    pulled.reserve(256);

    // The plain loop's lists: an input and an output per remapper, as the
    // modules have them, and the puller's.
    std::vector<std::vector<MIDIEvent>> inputs(kRemappers), outputs(kRemappers);
    for (int r = 0; r < kRemappers; ++r)
    {
        inputs[size_t(r)].reserve(64);
        outputs[size_t(r)].reserve(64);
    }
    std::vector<MIDIEvent> handed;
    handed.reserve(256);

    CycleStamp stamp = 0;
    std::vector<double> engineTimes, loopTimes, ratios, idleTimes, idleRatios;
    bench::AboveIdleTimes aboveIdle;
    for (auto _ : state)
    {
        auto pull = [&](const std::vector<std::unique_ptr<Trunel>>& modules)
        {
            bench::pullMIDIBlocks(modules, blocks, blockSize, stamp, pulled);
            Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
        };
        aboveIdle.measure([&] { pull(remappers); }, [&] { pull(idle); },
                          [&]
                          {
                              // The remapper's own work alone, on the events
                              // the pull gathered.
                              for (int b = 0; b < blocks; ++b)
                                  for (int r = 0; r < kRemappers; ++r)
                                  {
                                      std::vector<MIDIEvent>& output = outputs[size_t(r)];
                                      output.clear();
                                      for (const MIDIEvent& event : events)
                                      {
                                          output.push_back(event);
                                          output.back().status = uint8_t((event.status & 0xF0) | kChannel);
                                      }
                                      handed.clear();
                                      handed.insert(handed.end(), output.begin(), output.end());
                                      benchmark::DoNotOptimize(handed.data());
                                      benchmark::ClobberMemory();
                                  }
                          });
        const double idleTime = secondsOf([&] { pull(idle); });
        const double engine = secondsOf([&] { pull(remappers); });
        const double loop = secondsOf(
            [&]
            {
                for (int b = 0; b < blocks; ++b)
                    for (int r = 0; r < kRemappers; ++r)
                    {
                        std::vector<MIDIEvent>& input = inputs[size_t(r)];
                        std::vector<MIDIEvent>& output = outputs[size_t(r)];
                        input.clear();
                        input.insert(input.end(), events.begin(), events.end());
                        benchmark::DoNotOptimize(input.data());
                        output.clear();
                        for (const MIDIEvent& event : input)
                        {
                            output.push_back(event);
                            output.back().status = uint8_t((event.status & 0xF0) | kChannel);
                        }
                        handed.clear();
                        handed.insert(handed.end(), output.begin(), output.end());
                        benchmark::DoNotOptimize(handed.data());
                        benchmark::ClobberMemory();
                    }
            });
        idleTimes.push_back(idleTime);
        idleRatios.push_back(idleTime / loop);
        engineTimes.push_back(engine);
        loopTimes.push_back(loop);
        ratios.push_back(engine / loop);
    }
    if (pulled.size() != events.size() || pulled[0].status != (0x90 | kChannel))
        state.SkipWithError("the remappers sent something else");
    const double eventsPerStretch = double(blocks) * kRemappers * kEventsPerBlock;
    aboveIdle.report(state, eventsPerStretch, "event");
    state.counters["ns_per_event"] = bench::median(engineTimes) * 1e9 / eventsPerStretch;
    state.counters["loop_ns_per_event"] = bench::median(loopTimes) * 1e9 / eventsPerStretch;
    state.counters["ratio_to_loop"] = bench::median(ratios);
    state.counters["idle_ns_per_event"] = bench::median(idleTimes) * 1e9 / eventsPerStretch;
    state.counters["idle_ratio_to_loop"] = bench::median(idleRatios);
    remappers.clear();
    idle.clear();
}

BENCHMARK(channelRemappers)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
