// 100 VST 3 modules of the stereo biquad bundle (VST3ProcessingBench.cmake
// builds it), block 64, each with an editor window's change marks attached,
// while a thread plays the views: every millisecond a performEdit of "Gain"
// through each module's component handler and a mark of its "Mode" into the
// window's recorder (as the module's setters mark a changed built-in
// parameter), the marks drained every 10 ms as the window's idle pass
// drains them. Against calling the 100 plug-ins' process directly on the
// modules' own process data (the same bus buffers and context; the module
// empties its parameter changes after each block), in the same run, the
// edits still running. The module's share is its copies, its context and
// the edits' queue points. Counters are medians over 21 stretches:
// "us_per_block", "direct_us_per_block", "ratio_to_direct", and the edits
// each module got a second, "edits_per_module_second".

#include "engine_records/DSPInfo.h"
#include "model/parameters/ParameterChangeMarks.h"
#include "plugins/vst3/TrunelVST3.h"
#include "plugins/vst3/VST3EditorWindow.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kEditedModules = 100;
constexpr int kEditedBlock = 64;
constexpr int kEditedBlocksPerRound = 200;
const char kEditedClass[] = "{54524E4C-4D4F-4433-434F-4D5030303031}";

// What the module reaches of an open window: its recorder of marks.
class MarkRecorder : public VST3EditorWindow
{
public:
    void markParameter(int32_t parameterId) override { marks.mark(parameterId); }
    void show(bool) override {}
    bool shownRect(Geometry&) override { return false; }
    void closeAndDestroy() override {}
    void retitle(const std::string&) override {}
    void enablePresets() override {}
    void addPreset(const std::string&, int32_t, bool) override {}
    void rebuildPresetMenu() override {}

    ParameterChangeMarks marks{-16, 64};
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work> double secondsTaken(Work&& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void process100EditedModules(benchmark::State& state)
{
    const std::string path = TRUNEL_VST3_BIQUAD_BUNDLE;
    DSPInfo dsp(48000, kEditedBlock, 512, 2, 0, false);
    test::NullContext context(&dsp);
    std::vector<std::unique_ptr<TrunelVST3>> modules;
    std::vector<std::unique_ptr<MarkRecorder>> windows;
    for (int i = 0; i < kEditedModules; ++i)
    {
        modules.push_back(std::make_unique<TrunelVST3>(kEditedClass, "Biquad", "Test Vendor", path));
        modules.back()->setContext(&context);
        if (!modules.back()->init(&context, &dsp))
        {
            state.SkipWithError("the biquad bundle does not load");
            return;
        }
        modules.back()->start();
        windows.push_back(std::make_unique<MarkRecorder>());
        modules.back()->attachEditor(windows.back().get());
    }
    std::vector<vst3::IComponentHandler*> handlers;
    for (const auto& module : modules)
        handlers.push_back(module->componentHandler());

    std::atomic<bool> editing{true};
    std::atomic<int64_t> rounds{0};
    std::thread views(
        [&]
        {
            std::vector<int32_t> drained;
            drained.reserve(128);
            auto next = std::chrono::steady_clock::now();
            for (int64_t tick = 0; editing.load(std::memory_order_relaxed); ++tick)
            {
                const double value = double(tick % 100) / 100.0;
                for (size_t i = 0; i < handlers.size(); ++i)
                {
                    handlers[i]->beginEdit(1);
                    handlers[i]->performEdit(1, value);
                    handlers[i]->endEdit(1);
                    if (VST3EditorWindow* window = modules[i]->getEditorWindow())
                        window->markParameter(BuiltinParameter::Mode);
                }
                if (tick % 10 == 9)
                    for (const auto& window : windows)
                    {
                        window->marks.drain(drained);
                        drained.clear();
                    }
                rounds.fetch_add(1, std::memory_order_relaxed);
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        });

    std::vector<vst3::ProcessData> direct;
    for (const auto& module : modules)
        direct.push_back(module->getProcessData());
    std::vector<double> moduleTimes, directTimes, ratios, rates;
    for (auto _ : state)
    {
        const int64_t roundsBefore = rounds.load();
        double moduleTime = 0.0, directTime = 0.0;
        const double whole = secondsTaken(
            [&]
            {
                moduleTime = secondsTaken(
                    [&]
                    {
                        for (int b = 0; b < kEditedBlocksPerRound; ++b)
                            for (const auto& module : modules)
                                module->process();
                    });
                directTime = secondsTaken(
                    [&]
                    {
                        for (int b = 0; b < kEditedBlocksPerRound; ++b)
                            for (int i = 0; i < kEditedModules; ++i)
                                benchmark::DoNotOptimize(
                                    modules[size_t(i)]->getAudioProcessor()->process(direct[size_t(i)]));
                    });
            });
        moduleTimes.push_back(moduleTime / kEditedBlocksPerRound);
        directTimes.push_back(directTime / kEditedBlocksPerRound);
        ratios.push_back(moduleTime / directTime);
        rates.push_back(double(rounds.load() - roundsBefore) / whole);
    }
    editing.store(false);
    views.join();
    state.counters["us_per_block"] = medianOf(moduleTimes) * 1e6;
    state.counters["direct_us_per_block"] = medianOf(directTimes) * 1e6;
    state.counters["ratio_to_direct"] = medianOf(ratios);
    state.counters["edits_per_module_second"] = medianOf(rates);
    for (const auto& module : modules)
    {
        module->attachEditor(nullptr);
        module->stop();
    }
}

} // namespace

// Target: ratio_to_direct at most 1.25.
BENCHMARK(process100EditedModules)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();
