// 100 modules of a stereo biquad VST 2 plug-in (the test plug-in of the
// module tests) at 48000 Hz in blocks of 64, pulled by one thread every
// cycle, against calling the same 100 plug-ins' processReplacing directly on
// the same buffers (each module's input buffers, which it copies its inputs
// into, and its outputs) in the same run. Each iteration times a stretch of
// blocks of both; the counters are medians: "ns_per_module_block",
// "direct_ns_per_module_block" and "ratio_to_direct". Beside them the same
// calls reading the source's outputs, which every plug-in shares:
// "shared_input_ns_per_module_block".
//
// The same with the biquad automating its one parameter every block into an
// editor window's change marks and its learn callback (both as the
// program's windows take them off the GUI thread: one mark, one atomic
// store), the direct calls making the same automation calls:
// "automating_ratio_to_direct".

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "model/parameters/ParameterChangeMarks.h"
#include "model/parameters/ParameterUpdateCallback.h"
#include "plugins/vst2/TrunelVST.h"

#include <dlfcn.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kModules = 100;
constexpr int kBlockSize = 64;
constexpr int kBlocksPerStretch = 200;

// Every plug-in's processReplacing on the buffers its module hands it (or,
// with sharedInputs, on the source's outputs), the module's outputs out.
class DirectCalls
{
public:
    DirectCalls(const std::vector<std::unique_ptr<Trunel>>& modules, Trunel& source, bool sharedInputs)
    {
        for (const auto& module : modules)
        {
            const TrunelVST& host = static_cast<TrunelVST&>(*module);
            Plugin plugin;
            plugin.effect = host.getEffect();
            for (int32_t input = 0; input < 2; ++input)
                plugin.inputs[input] = sharedInputs ? source.getSampleOut(input) : host.getInputBuffer(input);
            plugin.outputs[0] = module->getSampleOut(0);
            plugin.outputs[1] = module->getSampleOut(1);
            plugins.push_back(plugin);
        }
    }

    void runBlock()
    {
        for (Plugin& plugin : plugins)
        {
            plugin.effect->processReplacing(plugin.effect, plugin.inputs, plugin.outputs, kBlockSize);
            benchmark::DoNotOptimize(plugin.outputs[0]);
        }
    }

private:
    struct Plugin
    {
        AEffect* effect = nullptr;
        float* inputs[2] = {};
        float* outputs[2] = {};
    };
    std::vector<Plugin> plugins;
};

// An editor window as the module's automation reaches it: the marks of
// changed parameters and the touched parameter, recorded lock-free.
class MarkingWindow : public VSTEditorWindow, public ParameterUpdateCallback
{
public:
    void show() override {}
    void hide() override {}
    bool isShown() const override { return true; }
    void close(bool) override {}
    Geometry getRect() const override { return Geometry(); }
    void retitle(const std::string&) override {}
    void resize(int32_t, int32_t, int32_t, int32_t) override {}
    void markParameter(int32_t index) override { marks.mark(index); }
    void parameterTouched(Parameter* parameter) override
    {
        pending.store(parameter, std::memory_order_release);
    }

    ParameterChangeMarks marks{-16, 64};
    std::atomic<Parameter*> pending{nullptr};
};

class MarkingWindows : public VSTEditorWindows
{
public:
    VSTEditorWindow* open(TrunelVST& module) override
    {
        auto* window = new MarkingWindow();
        module.setParameterCallback(window);
        return window;
    }
};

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

void runModules(benchmark::State& state, bool automating)
{
    auto configure = reinterpret_cast<void (*)(const char*, int32_t)>(
        dlsym(dlopen(TRUNEL_VST_BENCH_PLUGIN, RTLD_NOW | RTLD_NODELETE), "trunelTestConfigure"));
    if (!configure)
    {
        state.SkipWithError("the biquad plug-in does not load");
        return;
    }
    configure("biquadAutomates", automating ? 1 : 0);
    MarkingWindows windows;
    if (automating)
        setVSTEditorWindows(&windows);
    bench::FamilyRig<> rig(48000, kBlockSize);
    bench::ControlSource controls;
    controls.init(&rig.context, &rig.dsp);
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int m = 0; m < kModules; ++m)
    {
        auto module = std::make_unique<TrunelVST>("1416852545", "Biquad", "Zentor", TRUNEL_VST_BENCH_PLUGIN);
        if (!module->init(&rig.context, &rig.dsp) || !module->getEffect())
        {
            state.SkipWithError("the biquad plug-in does not load");
            return;
        }
        module->start();
        if (automating)
        {
            module->showGUI(nullptr);
            if (!module->getEditorWindow())
            {
                state.SkipWithError("no window for the automating biquad");
                setVSTEditorWindows(nullptr);
                return;
            }
        }
        bench::link(controls, 0, *module, 0);
        bench::link(controls, 1, *module, 1);
        modules.push_back(std::move(module));
    }
    // The source's outputs hold their block before the direct calls read them.
    CycleStamp first = 0;
    bench::pullBlocks(modules, 1, kBlockSize, first);
    // Each module's input buffers hold the source's block, as the modules'
    // plug-ins read them.
    DirectCalls direct(modules, controls, false), shared(modules, controls, true);
    auto directBlocks = [](DirectCalls& calls)
    {
        return secondsOf(
            [&]
            {
                for (int block = 0; block < kBlocksPerStretch; ++block)
                    calls.runBlock();
            });
    };

    CycleStamp stamp = first;
    std::vector<double> moduleTimes, directTimes, sharedTimes, ratios;
    for (auto _ : state)
    {
        const double moduleTime =
            secondsOf([&] { bench::pullBlocks(modules, kBlocksPerStretch, kBlockSize, stamp); });
        const double directTime = directBlocks(direct);
        sharedTimes.push_back(directBlocks(shared));
        moduleTimes.push_back(moduleTime);
        directTimes.push_back(directTime);
        ratios.push_back(moduleTime / directTime);
    }
    const double moduleBlocks = double(kBlocksPerStretch) * kModules;
    state.counters["ns_per_module_block"] = median(moduleTimes) * 1e9 / moduleBlocks;
    state.counters["direct_ns_per_module_block"] = median(directTimes) * 1e9 / moduleBlocks;
    state.counters["shared_input_ns_per_module_block"] = median(sharedTimes) * 1e9 / moduleBlocks;
    state.counters[automating ? "automating_ratio_to_direct" : "ratio_to_direct"] = median(ratios);
    for (const auto& module : modules)
    {
        module->closeGUI();
        module->stop();
    }
    modules.clear();
    setVSTEditorWindows(nullptr);
    configure("biquadAutomates", 0);
}

void hundredPluginModules(benchmark::State& state)
{
    runModules(state, false);
}

void hundredAutomatingPluginModules(benchmark::State& state)
{
    runModules(state, true);
}

} // namespace

// Target: ratio_to_direct at most 1.2.
BENCHMARK(hundredPluginModules)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();
// Target: automating_ratio_to_direct at most 1.25.
BENCHMARK(hundredAutomatingPluginModules)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();
