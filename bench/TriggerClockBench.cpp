// 1000 active trigger clocks with a period input of 100 at 48000 Hz, blocks
// of 64 and 256 frames, pulled through the module's output as a device
// pulls it, the period fed by one source. The same run times a plain C++
// loop doing the same countdown over the same input, and 1000 modules that
// do nothing, pulled the same way: the pull path's own cost.
// Counters: "ns_per_sample" of the clocks, "ratio_vs_loop" (target at most
// 1.5) and "pull_only_ns_per_sample".

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{

using namespace zentor;

// Output 0: the period, 100 on every sample.
class PeriodSource : public Trunel
{
public:
    // The channel has to be declared before process can ask for its buffer.
    PeriodSource() { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }
    void process() override { std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, 100.0f); }
};

// Two inputs, one output, and nothing done.
class DoNothing : public Trunel
{
public:
    // One audio output lets it be pulled just as a clock is; its second input stays uncabled here.
    DoNothing()
    {
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, 2);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
    }
    void process() override {}
};

double secondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The stamp is taken by reference and left at the end of the run, so the next call carries on from
// there. Clocks and idle modules hang on the same source, and this way it is never pulled again at
// a stamp that has already gone by.
double pullAll(std::vector<std::unique_ptr<Trunel>>& modules, int blocks, int blockSize, CycleStamp& stamp)
{
    const auto begin = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b, stamp += CycleStamp(blockSize))
        for (const auto& module : modules)
        {
            float* result = nullptr;
            module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], stamp, &result, nullptr,
                                nullptr, nullptr);
            benchmark::DoNotOptimize(result);
        }
    return secondsSince(begin);
}

void thousandTriggerClocks(benchmark::State& state)
{
    constexpr int clocks = 1000;
    constexpr int sampleRate = 48000;
    const int blockSize = int(state.range(0));
    const int blocks = sampleRate / blockSize;
    // Samples per iteration over all clocks: 1000 * 750 * 64 is 48,000,000, and with 256 frames
    // 1000 * 187 * 256 is 47,872,000.
    const double samples = double(clocks) * blocks * blockSize;

    std::ostringstream quiet;
    // Standard output goes into a string while the modules live. The string stream is declared
    // outside the inner block, so it is still there when the modules are destroyed.
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        DSPInfo dsp(sampleRate, blockSize, 512, 2, 0, false);
        test::NullContext context(&dsp);
        BasicTrunelsFactory factory;
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        PeriodSource source;
        source.init(&context, &dsp);

        std::vector<std::unique_ptr<Trunel>> modules, idle;
        for (int m = 0; m < clocks; ++m)
        {
            std::unique_ptr<Trunel> clock(factory.createTrunel(&context, "com.zentor.TriggerClock"));
            clock->init(&context, &dsp);
            Parameter* activate = clock->getParameter(0);
            clock->setParameterBool(activate, true);
            // Storing the value and announcing it are separate steps; the clock is activated
            // through both before its first pull.
            clock->fireParameterUpdate(activate, true);
            bench::link(source, 0, *clock, 0);
            modules.push_back(std::move(clock));

            auto nothing = std::make_unique<DoNothing>();
            nothing->init(&context, &dsp);
            // Cabled to the same source as the clocks, so an idle pull includes fetching that
            // input.
            bench::link(source, 0, *nothing, 0);
            idle.push_back(std::move(nothing));
        }

        // The same countdown, one state and output row per clock.
        source.process();
        // Read straight from the source's output, which the call above has filled; later process
        // calls write the same 100 again.
        const float* period = source.getSampleOut(0);
        // All zeros, so the reset branch is never taken, but its test stays part of the loop.
        const std::vector<float> reset(size_t(blockSize), 0.0f);
        // Starting at 0 makes each clock fire on its very first sample.
        std::vector<int64_t> countdowns(clocks, 0);
        std::vector<float> out(size_t(clocks) * blockSize);

        CycleStamp stamp = 0;
        double pulled = 0.0, loop = 0.0, pullOnly = 0.0;
        for (auto _ : state)
        {
            // Both pulls advance the one stamp: in the first iteration at 64 frames the clocks run
            // from 0 to 48000 and the idle modules from there to 96000.
            pulled += pullAll(modules, blocks, blockSize, stamp);
            pullOnly += pullAll(idle, blocks, blockSize, stamp);

            const auto begin = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b)
                for (int m = 0; m < clocks; ++m)
                {
                    float* row = out.data() + size_t(m) * blockSize;
                    // Worked on in a local and stored back after the row, so a period may span
                    // blocks. With 64 frames the trigger at frame 100 falls on sample 36 of the
                    // second block.
                    int64_t countdown = countdowns[size_t(m)];
                    for (int i = 0; i < blockSize; ++i)
                    {
                        if (reset[size_t(i)] == 1.0f)
                            countdown = int64_t(std::fabs(period[i]));
                        row[i] = 0.0f;
                        // From 0 the first decrement gives -1, so sample 0 fires and reloads 100;
                        // the hundredth decrement after that reaches 0, so triggers are 100
                        // samples apart. A period below 1 truncates to 0 and fires on every
                        // sample.
                        if (--countdown <= 0)
                        {
                            countdown = int64_t(std::fabs(period[i]));
                            row[i] = 1.0f;
                        }
                    }
                    countdowns[size_t(m)] = countdown;
                    benchmark::DoNotOptimize(row);
                    benchmark::ClobberMemory();
                }
            loop += secondsSince(begin);
        }
        const double runs = double(state.iterations());
        state.counters["ns_per_sample"] = pulled * 1e9 / (samples * runs);
        // Both totals cover the same number of samples, so they divide without scaling.
        state.counters["ratio_vs_loop"] = pulled / loop;
        state.counters["pull_only_ns_per_sample"] = pullOnly * 1e9 / (samples * runs);
        // The modules go while the source they are cabled to and their context still exist.
        modules.clear();
        idle.clear();
    }
    // Has to happen before the string stream ends, or standard output would be left with a
    // destroyed buffer.
    std::cout.rdbuf(report);
}

// The arguments are the block sizes that state.range(0) reads. Each of the three iterations runs
// about a second of audio through the clocks, the idle modules and the loop.
BENCHMARK(thousandTriggerClocks)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
