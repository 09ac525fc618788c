// 100 VST 3 modules of the stereo biquad bundle, block 64, each block run
// through the modules' own process (transport, parameter slots, note
// gathering, the copies into and out of the bus buffers) against calling
// the 100 plug-ins' process directly on the same bus buffers with the same
// data, in the same run. Counters are medians: "us_per_block",
// "direct_us_per_block" and "ratio_to_direct".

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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
    std::vector<std::unique_ptr<TrunelVST3>> modules;
    for (int i = 0; i < kModules; ++i)
    {
        modules.push_back(std::make_unique<TrunelVST3>(kClass, "Biquad", "Test Vendor", path));
        modules.back()->setContext(&context);
        if (!modules.back()->init(&context, &dsp))
        {
            state.SkipWithError("the biquad bundle does not load");
            return;
        }
        modules.back()->start();
    }
    std::vector<vst3::ProcessData> direct;
    for (const auto& module : modules)
        direct.push_back(module->getProcessData());
    std::vector<double> moduleTimes, directTimes, ratios;
    for (auto _ : state)
    {
        const double moduleTime = secondsOf(
            [&]
            {
                for (int b = 0; b < kBlocksPerRound; ++b)
                    for (const auto& module : modules)
                        module->process();
            });
        const double directTime = secondsOf(
            [&]
            {
                for (int b = 0; b < kBlocksPerRound; ++b)
                    for (int i = 0; i < kModules; ++i)
                        benchmark::DoNotOptimize(
                            modules[size_t(i)]->getAudioProcessor()->process(direct[size_t(i)]));
            });
        moduleTimes.push_back(moduleTime / kBlocksPerRound);
        directTimes.push_back(directTime / kBlocksPerRound);
        ratios.push_back(moduleTime / directTime);
    }
    state.counters["us_per_block"] = median(moduleTimes) * 1e6;
    state.counters["direct_us_per_block"] = median(directTimes) * 1e6;
    state.counters["ratio_to_direct"] = median(ratios);
    for (const auto& module : modules)
        module->stop();
}

} // namespace

// Target: ratio_to_direct at most 1.2.
BENCHMARK(process100BiquadModules)->Unit(benchmark::kMillisecond)->Iterations(11)->UseRealTime();
