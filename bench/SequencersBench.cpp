// The sequencer family's stepping against a plain loop counting down the same
// steps in the same run.
//
// thousandArpeggiators: 1000 arpeggiators ("Duration" 1/32: at 120 bpm and
// 48000 Hz a note of 2700 frames and a gap of 300) each holding a 4-note
// chord, pulled through their MIDI output in blocks of 64 and 256 frames.
// thousandEchoes: 1000 MIDI echoes ("Duration" 1/16: 6000 frames) fed a note
// of 1024 frames every 24576; each note echoes three times (velocities 89, 51
// and 13), 6000 frames apart. Each block is pulled as a device's cycle pulls
// it when no DSP worker runs. The plain loops count down the same step
// lengths over 1000 states and write one event a step to each state's list,
// at the frames the modules write theirs; the run stops with an error when
// the two do not write as many events. The same run pulls 1000 modules that
// do nothing, made in turn with the modules (as spread in memory) and cabled
// the same way: the pull path's own cost. Counters (medians):
// "ns_per_block" (per module), "loop_ns_per_block", "ratio_to_loop",
// "pull_only_ns_per_block", "pull_only_ratio_to_loop" and
// "own_ratio_to_loop" (the module's time less the idle module's, over the
// loop's, stretch by stretch); beside them
// "events_per_block", the events a module writes in a block on average.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "foundation/MIDIEvent.h"
#include "model/MIDIEventBuffer.h"
#include "model/ParallelRunner.h"
#include "model/Parameter.h"
#include "model/Trunel.h"
#include "modules/sequencers/TrunelArpeggiator.h"
#include "modules/sequencers/TrunelMIDIEcho.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 1000;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;
// A played note of 1024 frames every 24576: both start on a block of 64 or
// 256 frames.
constexpr uint64_t kNotePeriod = 24576;
constexpr uint64_t kNoteLength = 1024;

// The chord once at the start (arpeggiators), or the played note (echoes),
// on MIDI output 0.
class NoteSource : public Trunel
{
public:
    explicit NoteSource(bool chord) : chord(chord)
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1);
    }
    void process() override
    {
        const uint32_t frames = getDSPInfo()->blockSize;
        MIDIEventBuffer& out = getMIDIOut(0);
        if (chord)
        {
            if (frame == 0)
                for (uint8_t note : {60, 64, 67, 71})
                    out.push_back(makeMIDIEvent(0x90, note, 100, 0));
        }
        else
            for (uint32_t n = 0; n < frames; ++n)
            {
                const uint64_t at = (frame + n) % kNotePeriod;
                if (at == 0)
                    out.push_back(makeMIDIEvent(0x90, 60, 127, int32_t(n)));
                else if (at == kNoteLength)
                    out.push_back(makeMIDIEvent(0x80, 60, 0, int32_t(n)));
            }
        frame += frames;
    }

private:
    bool chord;
    uint64_t frame = 0;
};

// Does nothing with the events its MIDI input gathers; like the modules it
// stands beside, it reads a single cable's events in place.
class DoNothing : public Trunel
{
public:
    DoNothing()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindMIDI, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1);
        setReadsMIDIInPlace(true);
    }
    void process() override {}
};

// Countdowns over 1000 states: a step writes an event to the state's list
// and waits the next of `lengths` in turn.
class PlainStepLoop
{
public:
    PlainStepLoop(int blockSize, std::vector<double> lengths)
        : blockSize(blockSize), lengths(std::move(lengths))
    {
        states.resize(kModules);
        for (State& state : states)
            state.out.reserve(1024);
    }

    // Events written.
    size_t runBlock()
    {
        size_t events = 0;
        for (State& state : states)
        {
            state.out.clear();
            double remaining = blockSize;
            while (state.countdown < remaining)
            {
                state.out.push_back(makeMIDIEvent(0x90, uint8_t(60 + state.step), 100,
                                                  int32_t(blockSize - remaining + state.countdown)));
                remaining -= state.countdown;
                state.countdown = lengths[size_t(state.step)];
                state.step = (state.step + 1) % int(lengths.size());
            }
            state.countdown -= remaining;
            events += state.out.size();
            benchmark::DoNotOptimize(state.out.data());
        }
        return events;
    }

private:
    struct State
    {
        double countdown = 0.0;
        int step = 0;
        std::vector<MIDIEvent> out;
    };
    int blockSize;
    std::vector<double> lengths;
    std::vector<State> states;
};

void setNumber(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

// Pulls MIDI output 0 of every module, block by block, as the only puller
// of each block's stamp; the events handed over.
size_t pullMIDI(const std::vector<std::unique_ptr<Trunel>>& modules, MIDIEventBuffer& sink, int blocks,
                int blockSize, CycleStamp& stamp)
{
    size_t events = 0;
    for (int block = 0; block < blocks; ++block, stamp += CycleStamp(blockSize))
    {
        Trunel::setOnlyPullerFor(stamp);
        for (const auto& module : modules)
        {
            sink.clear();
            module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr, &sink,
                                nullptr, nullptr);
            events += sink.size();
            benchmark::DoNotOptimize(sink.data());
        }
    }
    Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
    return events;
}

double secondsOf(const std::function<void()>& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void timeFamily(benchmark::State& state, const char* type, bool chord, int32_t durationParameter,
                double durationChoice, std::vector<double> lengths)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    auto& [quiet, dsp, context, factory, descriptions] = rig;
    // Each set its own source, so that each sees every block of its events.
    NoteSource source(chord), idleSource(chord);
    source.init(&context, &dsp);
    idleSource.init(&context, &dsp);
    std::vector<std::unique_ptr<Trunel>> modules, idle;
    for (int m = 0; m < kModules; ++m)
    {
        std::unique_ptr<Trunel> module(factory.createTrunel(&context, type));
        module->init(&context, &dsp);
        module->start();
        setNumber(*module, durationParameter, durationChoice);
        bench::link(source, 0, *module, 0);
        modules.push_back(std::move(module));

        auto nothing = std::make_unique<DoNothing>();
        nothing->init(&context, &dsp);
        bench::link(idleSource, 0, *nothing, 0);
        idle.push_back(std::move(nothing));
    }
    MIDIEventBuffer sink;
    sink.reserve(1024);
    PlainStepLoop loop(blockSize, std::move(lengths));
    CycleStamp stamp = 0;
    CycleStamp idleStamp = 0;
    size_t moduleEvents = 0;
    size_t loopEvents = 0;
    std::vector<double> moduleTimes, idleTimes, loopTimes, ratios, idleRatios, ownRatios;
    for (auto _ : state)
    {
        const double moduleTime =
            secondsOf([&] { moduleEvents += pullMIDI(modules, sink, kBlocksPerStretch, blockSize, stamp); });
        const double idleTime =
            secondsOf([&] { pullMIDI(idle, sink, kBlocksPerStretch, blockSize, idleStamp); });
        const double loopTime = secondsOf(
            [&]
            {
                for (int block = 0; block < kBlocksPerStretch; ++block)
                    loopEvents += loop.runBlock();
            });
        moduleTimes.push_back(moduleTime);
        idleTimes.push_back(idleTime);
        loopTimes.push_back(loopTime);
        ratios.push_back(moduleTime / loopTime);
        idleRatios.push_back(idleTime / loopTime);
        ownRatios.push_back((moduleTime - idleTime) / loopTime);
    }
    if (moduleEvents != loopEvents || moduleEvents == 0)
        state.SkipWithError("the plain loop does not write the modules' events");
    // Per module and block.
    const double perStretch = 1e9 / (double(kBlocksPerStretch) * kModules);
    state.counters["ns_per_block"] = bench::median(moduleTimes) * perStretch;
    state.counters["loop_ns_per_block"] = bench::median(loopTimes) * perStretch;
    state.counters["ratio_to_loop"] = bench::median(ratios);
    state.counters["pull_only_ns_per_block"] = bench::median(idleTimes) * perStretch;
    state.counters["pull_only_ratio_to_loop"] = bench::median(idleRatios);
    state.counters["own_ratio_to_loop"] = bench::median(ownRatios);
    state.counters["events_per_block"] =
        double(moduleEvents) / (double(state.iterations()) * kBlocksPerStretch * kModules);
    modules.clear();
    idle.clear();
}

void thousandArpeggiators(benchmark::State& state)
{
    // "1/32": a note of 2700 frames, a gap of 300.
    timeFamily(state, "com.zentor.Arpeggiator", true, TrunelArpeggiator::ParameterDuration, 3.0,
               {2700.0, 300.0});
}

void thousandEchoes(benchmark::State& state)
{
    // "1/16": played for 1024 frames, then three echoes as long, 6000 frames
    // apart, and the next played note.
    timeFamily(state, "com.zentor.MIDIEcho", false, TrunelMIDIEcho::ParameterDuration, 6.0,
               {1024.0, 4976.0, 1024.0, 4976.0, 1024.0, 4976.0, 1024.0, 5552.0});
}

BENCHMARK(thousandArpeggiators)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();
BENCHMARK(thousandEchoes)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace
