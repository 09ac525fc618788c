// 100 stereo biquad module plug-ins (the test plug-in's Biquad, a 1 kHz low
// pass) at 48000 Hz in blocks of 64 frames through the pull path, against
// calling the plug-ins' process routines directly on the same buffers in the
// same run. Each iteration times a stretch of blocks of both, one after the
// other; the counters take the medians: "ns_per_sample" (per module and
// frame), "loop_ns_per_sample" and "ratio_to_loop", the host's time over the
// direct calls'. The target is a ratio of at most 1.2.

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "plugins/module/TrunelPlug.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 100;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 200;

// The process routines called as the host calls them, without the host.
class DirectCalls
{
public:
    explicit DirectCalls(const std::vector<std::unique_ptr<Trunel>>& modules)
    {
        for (const auto& module : modules)
        {
            auto& plug = static_cast<TrunelPlug&>(*module);
            Call call;
            call.instance = plug.getPluginInstance();
            call.inputs[0] = const_cast<float*>(plug.getSampleIn(0));
            call.inputs[1] = const_cast<float*>(plug.getSampleIn(1));
            call.outputs[0] = plug.getSampleOut(0);
            call.outputs[1] = plug.getSampleOut(1);
            calls.push_back(call);
        }
    }
    void runBlock()
    {
        for (Call& call : calls)
        {
            call.instance->process(call.instance, call.inputs, call.outputs, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, &transport);
            benchmark::DoNotOptimize(call.outputs[0]);
        }
    }

private:
    struct Call
    {
        TrunelPluginInstance* instance = nullptr;
        float* inputs[2] = {};
        float* outputs[2] = {};
    };
    std::vector<Call> calls;
    TrunelTime transport = {};
};

void hundredModulePluginBiquads(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    bench::ControlSource source;
    source.init(&rig.context, &rig.dsp);
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int m = 0; m < kModules; ++m)
    {
        auto plug =
            std::make_unique<TrunelPlug>("com.test.module.Biquad", "Biquad", TRUNEL_BENCH_BIQUAD_PLUGIN);
        if (!plug->init(&rig.context, &rig.dsp))
        {
            state.SkipWithError("the biquad plug-in did not load");
            return;
        }
        plug->start();
        bench::link(source, 0, *plug, 0);
        bench::link(source, 1, *plug, 1);
        modules.push_back(std::move(plug));
    }
    // One pull first, so that the inputs are gathered where the direct calls read them.
    CycleStamp stamp = 0;
    bench::pullBlocks(modules, 1, blockSize, stamp);
    DirectCalls direct(modules);
    bench::StretchTimes times;
    for (auto _ : state)
        times.measure([&] { bench::pullBlocks(modules, kBlocksPerStretch, blockSize, stamp); },
                      [&]
                      {
                          for (int block = 0; block < kBlocksPerStretch; ++block)
                              direct.runBlock();
                      });
    times.report(state, double(kBlocksPerStretch) * kModules * blockSize);
    modules.clear();
}

BENCHMARK(hundredModulePluginBiquads)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace
