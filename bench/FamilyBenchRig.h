#pragma once
// What a family benchmark sets up before it makes its modules: their
// start-up reports kept off the terminal, one engine setting, a context and
// the factory with its descriptions read. Declared first, it outlives the
// modules it serves. Beside it, what the MIDI family benchmarks share: a
// source of the same events every block, the pull of idle modules and the
// counters per event; and idle audio modules shaped and cabled as a family's
// audio modules are.

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "model/sync/SyncSourceManager.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zentor::bench
{

// Keeps std::cout quiet while it lives.
class QuietReports
{
public:
    QuietReports() : report(std::cout.rdbuf(quiet.rdbuf())) {}
    ~QuietReports() { std::cout.rdbuf(report); }
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;

private:
    std::ostringstream quiet;
    std::streambuf* report;
};

// A context whose sync-source registry the cycle updates.
class SyncContext : public test::NullContext
{
public:
    explicit SyncContext(DSPInfo* dsp) : NullContext(dsp) {}
    SyncSourceManager* getSyncSourceManager() override { return &sources; }
    SyncSourceManager sources;
};

template <typename Context = test::NullContext> struct FamilyRig
{
    FamilyRig(int sampleRate, int blockSize) : dsp(sampleRate, blockSize, 512, 2, 0, false), context(&dsp)
    {
        factory.getDescriptions(descriptions);
    }

    // `count` modules of the type, made and set up by `configure` as the
    // patch reader would, each cabled from output 0 of the source to its
    // input 0.
    template <typename Configure>
    std::vector<std::unique_ptr<Trunel>> makeCabled(const char* type, int count, Trunel& source,
                                                    Configure configure)
    {
        std::vector<std::unique_ptr<Trunel>> modules;
        for (int m = 0; m < count; ++m)
        {
            std::unique_ptr<Trunel> module(factory.createTrunel(&context, type));
            module->init(&context, &dsp);
            configure(*module);
            link(source, 0, *module, 0);
            modules.push_back(std::move(module));
        }
        return modules;
    }
    std::vector<std::unique_ptr<Trunel>> makeCabled(const char* type, int count, Trunel& source)
    {
        return makeCabled(type, count, source, [](Trunel&) {});
    }

    QuietReports quiet;
    DSPInfo dsp;
    Context context;
    BasicTrunelsFactory factory;
    std::vector<TrunelDescription> descriptions;
};

// One MIDI output carrying the same events every block.
class MIDIEventSource : public Trunel
{
public:
    explicit MIDIEventSource(std::vector<MIDIEvent> list) : events(std::move(list))
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1);
    }
    void process() override
    {
        MIDIEventBuffer& out = getMIDIOut(0);
        out.insert(out.end(), events.begin(), events.end());
    }

private:
    std::vector<MIDIEvent> events;
};

// A MIDI module that does nothing: `outputs` outputs left empty and, unless
// told otherwise, one input. Pulled beside a family's modules, it shows what
// the pull path alone costs (gathering, clearing the outputs, the hand-over).
class IdleMIDIModule : public Trunel
{
public:
    explicit IdleMIDIModule(int outputs, bool withInput = true)
    {
        if (withInput)
            setChannelCount(ChannelDirectionInput, ChannelKindMIDI, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, outputs);
    }
    void process() override {}
};

// `count` idle modules, each cabled from output 0 of the source.
template <typename Context>
std::vector<std::unique_ptr<Trunel>> makeIdleModules(FamilyRig<Context>& rig, int count, int outputs,
                                                     Trunel& source)
{
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int m = 0; m < count; ++m)
    {
        auto module = std::make_unique<IdleMIDIModule>(outputs);
        module->init(&rig.context, &rig.dsp);
        link(source, 0, *module, 0);
        modules.push_back(std::move(module));
    }
    return modules;
}

// An audio module that does nothing: `inputs` audio inputs and `outputs`
// outputs left as the pull leaves them, beside `midiInputs` MIDI inputs.
// Pulled beside a family's audio modules, it shows what the pull path alone
// costs them (gathering, the outputs' blocks, the hand-over).
class IdleAudioModule : public Trunel
{
public:
    IdleAudioModule(int inputs, int outputs, int midiInputs = 0)
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, inputs);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, outputs);
        setChannelCount(ChannelDirectionInput, ChannelKindMIDI, midiInputs);
    }
    void process() override {}
};

// An idle audio module for each of a family's modules, with its audio
// inputs and outputs and its MIDI inputs, each input cabled from the outputs
// the module's is cabled from.
inline std::vector<std::unique_ptr<Trunel>>
makeIdleAudioLike(const std::vector<std::unique_ptr<Trunel>>& family, TrunelContext* context, DSPInfo* dsp)
{
    std::vector<std::unique_ptr<Trunel>> modules;
    for (const auto& model : family)
    {
        auto idle = std::make_unique<IdleAudioModule>(
            model->getChannelCount(ChannelDirectionInput, ChannelKindAudio),
            model->getChannelCount(ChannelDirectionOutput, ChannelKindAudio),
            model->getChannelCount(ChannelDirectionInput, ChannelKindMIDI));
        idle->init(context, dsp);
        for (const auto& input : model->getInputLinks())
            link(*input->source, input->sourceOutputPosition, *idle, input->inputPosition);
        modules.push_back(std::move(idle));
    }
    return modules;
}

// "idle_ns_per_<unit>" and "idle_ratio_to_loop": idle modules against the
// same plain loop.
inline void reportIdlePerUnit(const StretchTimes& times, benchmark::State& state, double unitsPerStretch,
                              const std::string& unit)
{
    benchmark::UserCounters counters;
    std::swap(counters, state.counters);
    times.report(state, unitsPerStretch);
    std::swap(counters, state.counters);
    state.counters["idle_ns_per_" + unit] = counters["ns_per_sample"];
    state.counters["idle_ratio_to_loop"] = counters["ratio_to_loop"];
}

// Pulls MIDI output 0 of every module for `blocks` blocks into consumer, as
// a device's driving thread does (the only thread that pulls the stamp);
// the stamp moves on by the blocks.
inline void pullMIDIBlocks(const std::vector<std::unique_ptr<Trunel>>& modules, int blocks, int blockSize,
                           CycleStamp& stamp, MIDIEventBuffer& consumer)
{
    for (int block = 0; block < blocks; ++block, stamp += CycleStamp(blockSize))
    {
        Trunel::setOnlyPullerFor(stamp);
        for (const auto& module : modules)
        {
            consumer.clear();
            module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, nullptr, &consumer,
                                nullptr, nullptr);
            benchmark::DoNotOptimize(consumer.data());
        }
    }
}

// `count` idle modules pulled as a family's modules are, each cabled from
// output 0 of source when there is one, timed stretch by stretch in the same
// run: "idle_pull_ns_per_<unit>" (median).
class IdlePullFloor
{
public:
    IdlePullFloor(TrunelContext* context, DSPInfo* dsp, int count, Trunel* source = nullptr)
    {
        for (int m = 0; m < count; ++m)
        {
            modules.push_back(std::make_unique<IdleMIDIModule>(1, source != nullptr));
            modules.back()->init(context, dsp);
            if (source)
                link(*source, 0, *modules.back(), 0);
        }
        consumer.reserve(256);
    }

    void timeStretch(int blocks, int blockSize)
    {
        const auto begin = std::chrono::steady_clock::now();
        pullMIDIBlocks(modules, blocks, blockSize, stamp, consumer);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }

    // The last stretch's time, in seconds.
    double last() const { return times.back(); }

    void report(benchmark::State& state, double unitsPerStretch, const std::string& unit)
    {
        if (times.empty())
            return;
        std::sort(times.begin(), times.end());
        state.counters["idle_pull_ns_per_" + unit] = times[times.size() / 2] * 1e9 / unitsPerStretch;
    }

private:
    std::vector<std::unique_ptr<Trunel>> modules;
    MIDIEventBuffer consumer;
    // Stamps of their own, apart from those of the family's pull.
    CycleStamp stamp = CycleStamp(1) << 40;
    std::vector<double> times;
};

// A family's modules, as many idle modules pulled the same way and a plain
// kernel doing the modules' own work, one stretch each in every iteration,
// one after the other. What a module costs above the pull path is its time
// less the idle modules' time; set against the kernel's, stretch by stretch,
// that is the figure to keep at most 1.5.
class AboveIdleTimes
{
public:
    template <typename Modules, typename Idle, typename Kernel>
    void measure(Modules&& modules, Idle&& idle, Kernel&& kernel)
    {
        const double moduleTime = secondsOf(modules);
        const double idleTime = secondsOf(idle);
        const double kernelTime = secondsOf(kernel);
        moduleTimes.push_back(moduleTime);
        idleTimes.push_back(idleTime);
        kernelTimes.push_back(kernelTime);
        aboveIdleTimes.push_back(moduleTime - idleTime);
        ratios.push_back((moduleTime - idleTime) / kernelTime);
    }

    // Medians per unit (a module's block, an event): "ns_per_<unit>",
    // "idle_pull_ns_per_<unit>", "kernel_ns_per_<unit>",
    // "above_idle_ns_per_<unit>" and "above_idle_ratio_to_kernel".
    void report(benchmark::State& state, double unitsPerStretch, const std::string& unit) const
    {
        if (moduleTimes.empty())
            return;
        const double scale = 1e9 / unitsPerStretch;
        state.counters["ns_per_" + unit] = median(moduleTimes) * scale;
        state.counters["idle_pull_ns_per_" + unit] = median(idleTimes) * scale;
        state.counters["kernel_ns_per_" + unit] = median(kernelTimes) * scale;
        state.counters["above_idle_ns_per_" + unit] = median(aboveIdleTimes) * scale;
        state.counters["above_idle_ratio_to_kernel"] = median(ratios);
    }

private:
    template <typename Work> static double secondsOf(Work& work)
    {
        const auto begin = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    std::vector<double> moduleTimes, idleTimes, kernelTimes, aboveIdleTimes, ratios;
};

// timeAgainstLoop with the idle modules pulled the same way against the
// same loop in every iteration, on stamps of their own: beside
// "ns_per_sample", "loop_ns_per_sample" and "ratio_to_loop",
// "idle_ns_per_block" (per idle module and block) and "idle_ratio_to_loop",
// above 1 where the loop costs less than the pull of an idle module.
template <typename Loop>
void timeAgainstLoopAndIdle(benchmark::State& state, const std::vector<std::unique_ptr<Trunel>>& modules,
                            const std::vector<std::unique_ptr<Trunel>>& idle, Loop& loop, int blocks,
                            int blockSize)
{
    CycleStamp stamp = 0, idleStamp = CycleStamp(1) << 40;
    StretchTimes times, idleTimes;
    auto plain = [&]
    {
        for (int block = 0; block < blocks; ++block)
            loop.runBlock();
    };
    for (auto _ : state)
    {
        times.measure([&] { pullBlocks(modules, blocks, blockSize, stamp); }, plain);
        idleTimes.measure([&] { pullBlocks(idle, blocks, blockSize, idleStamp); }, plain);
    }
    reportIdlePerUnit(idleTimes, state, double(blocks) * double(idle.size()), "block");
    times.report(state, double(blocks) * double(modules.size()) * blockSize);
}

// What a list of events hands on, as one number: equal lists give equal
// sums, so a kernel that writes other events than the modules shows.
inline uint64_t eventSum(const MIDIEvent* events, size_t count)
{
    uint64_t sum = 0;
    for (size_t k = 0; k < count; ++k)
    {
        const MIDIEvent& e = events[k];
        sum += (uint64_t(e.status) << 40 | uint64_t(e.data1) << 32 | uint64_t(e.data2) << 24 |
                uint64_t(uint32_t(e.frame))) *
               0x9E3779B97F4A7C15ull;
    }
    return sum;
}

// "ns_per_<unit>", "loop_ns_per_<unit>" and "ratio_to_loop" of the stretches
// timed, for units other than samples (events, blocks of a module).
inline void reportPerUnit(const StretchTimes& times, benchmark::State& state, double unitsPerStretch,
                          const std::string& unit)
{
    times.report(state, unitsPerStretch);
    state.counters["ns_per_" + unit] = state.counters["ns_per_sample"];
    state.counters["loop_ns_per_" + unit] = state.counters["loop_ns_per_sample"];
    state.counters.erase("ns_per_sample");
    state.counters.erase("loop_ns_per_sample");
}

inline void reportPerEvent(const StretchTimes& times, benchmark::State& state, double eventsPerStretch)
{
    reportPerUnit(times, state, eventsPerStretch, "event");
}

} // namespace zentor::bench
