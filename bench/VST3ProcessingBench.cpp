// 100 VST 3 modules of the stereo biquad bundle, block 64, cabled from one
// source and pulled by one thread every cycle, as a device pulls them: each
// block goes through the pull and the modules' own process (transport,
// parameter slots, note gathering, the input copies into the bus buffers).
// Against calling the 100 plug-ins' process directly on the modules' own
// process data (the same bus buffers holding the same input, the same
// context and carriers), in the same run. Counters are medians:
// "us_per_block", "direct_us_per_block" and "ratio_to_direct"; beside them
// the modules' process called directly, without the pull, against the same
// direct calls: "process_ratio_to_direct" (what the module's own block
// adds; the rest of ratio_to_direct is the pull's).

#include "BenchModules.h"
#include "engine_records/DSPInfo.h"
#include "plugins/vst3/TrunelVST3.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 100;
constexpr int kBlock = 64;
constexpr int kBlocksPerRound = 200;
const char kClass[] = "{54524E4C-4D4F-4433-434F-4D5030303031}";

template <typename Work> double secondsOf(Work&& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void process100BiquadModules(benchmark::State& state)
{
    const std::string path = TRUNEL_VST3_BIQUAD_BUNDLE;
    DSPInfo dsp(48000, kBlock, 512, 2, 0, false);
    test::NullContext context(&dsp);
    bench::ControlSource source;
    source.init(&context, &dsp);
    std::vector<std::unique_ptr<Trunel>> modules;
    std::vector<TrunelVST3*> plugins;
    for (int i = 0; i < kModules; ++i)
    {
        auto module = std::make_unique<TrunelVST3>(kClass, "Biquad", "Test Vendor", path);
        module->setContext(&context);
        if (!module->init(&context, &dsp))
        {
            state.SkipWithError("the biquad bundle does not load");
            return;
        }
        module->start();
        bench::link(source, 0, *module, 0);
        bench::link(source, 1, *module, 1);
        plugins.push_back(module.get());
        modules.push_back(std::move(module));
    }
    // One pulled block first: the bus buffers hold the source's block, as
    // the direct calls read them.
    CycleStamp stamp = 0;
    bench::pullBlocks(modules, 1, kBlock, stamp);
    std::vector<vst3::ProcessData> direct;
    for (TrunelVST3* plugin : plugins)
        direct.push_back(plugin->getProcessData());
    std::vector<double> moduleTimes, directTimes, ratios, processRatios;
    for (auto _ : state)
    {
        const double moduleTime =
            secondsOf([&] { bench::pullBlocks(modules, kBlocksPerRound, kBlock, stamp); });
        const double directTime = secondsOf(
            [&]
            {
                for (int b = 0; b < kBlocksPerRound; ++b)
                    for (int i = 0; i < kModules; ++i)
                        benchmark::DoNotOptimize(
                            plugins[size_t(i)]->getAudioProcessor()->process(direct[size_t(i)]));
            });
        const double processTime = secondsOf(
            [&]
            {
                for (int b = 0; b < kBlocksPerRound; ++b)
                    for (TrunelVST3* plugin : plugins)
                        plugin->process();
            });
        processRatios.push_back(processTime / directTime);
        moduleTimes.push_back(moduleTime / kBlocksPerRound);
        directTimes.push_back(directTime / kBlocksPerRound);
        ratios.push_back(moduleTime / directTime);
    }
    state.counters["us_per_block"] = bench::median(moduleTimes) * 1e6;
    state.counters["direct_us_per_block"] = bench::median(directTimes) * 1e6;
    state.counters["ratio_to_direct"] = bench::median(ratios);
    state.counters["process_ratio_to_direct"] = bench::median(processRatios);
    for (TrunelVST3* plugin : plugins)
        plugin->stop();
}

} // namespace

// Target: ratio_to_direct at most 1.2.
BENCHMARK(process100BiquadModules)->Unit(benchmark::kMillisecond)->Iterations(11)->UseRealTime();
