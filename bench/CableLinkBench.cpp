// Linking many cables in one command: a group of n/2 modules drawn on a
// scene, each module's two outputs into the next module's inputs, linked as
// one bundle of n links, for n = 10 and n = 1000 in the same run. Each new
// cable looks its two pins up on the scene, which holds the boxes and the
// cables made so far; the time per cable of 1000 should stay within 3 times
// the time per cable of 10 ("per_cable_ratio", the median over the
// iterations). The bundle's undo is not timed.

#ifdef TRUNEL_BENCH_SKINS_BASE

#include "BenchScene.h"
#include "canvas/Body.h"
#include "canvas/Scene.h"
#include "canvas/commands/LinkCommands.h"
#include "engine/CommandHistory.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr double kMostPerCableRatio = 3.0;

class LinkedPatch
{
public:
    explicit LinkedPatch(int cables) : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        createRootGroup(root);
        root.get()->init(&context, &dsp);
        scene = std::make_unique<canvas::Scene>(root.get());
        canvasSeam = std::make_unique<bench::SceneCanvas>(scene.get());
        instance.setPatchbay(canvasSeam.get());
        const int count = std::max(2, cables / 2);
        for (int i = 0; i < count; ++i)
        {
            auto* module = new bench::BenchPinModule;
            module->init(&context, &dsp);
            root.get()->addTrunel(module);
            modules.push_back(module);
            const Vec3f at(static_cast<float>((i % 40) * 150), static_cast<float>(-(i / 40) * 80), 0.0f);
            canvas::createTrunelBodies(scene.get(), module, 100.0, 20.0, at);
        }
        for (int n = 0; n < cables; ++n)
        {
            const size_t from = static_cast<size_t>(n / 2) % modules.size();
            const uint32_t channel = static_cast<uint32_t>(n % 2);
            links.push_back(
                {modules[from]->getUID(), channel, modules[(from + 1) % modules.size()]->getUID(), channel});
        }
    }
    ~LinkedPatch()
    {
        history.clear();
        instance.setPatchbay(nullptr);
        scene.reset();
        root.reset();
    }

    // One bundle linked, in milliseconds; then taken back, untimed.
    double linkOnce()
    {
        const auto begin = std::chrono::steady_clock::now();
        const bool done = history.submit(
            std::make_unique<canvas::LinkTrunelsBundleCommand>(*root.get(), links, instance), true);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(done);
        history.undo();
        history.clear();
        return std::chrono::duration<double, std::milli>(end - begin).count();
    }
    size_t cableCount() const { return links.size(); }

private:
    DSPInfo dsp;
    test::NullContext context;
    TrunelInstance instance;
    GroupHandle root;
    std::unique_ptr<canvas::Scene> scene;
    std::unique_ptr<bench::SceneCanvas> canvasSeam;
    std::vector<Trunel*> modules;
    canvas::LinkBundle links;
    CommandHistory history;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void canvasLinkManyCables(benchmark::State& state)
{
    bench::loadBenchSkin();
    {
        LinkedPatch few(10);
        LinkedPatch many(1000);
        // The small bundle is linked often enough per iteration to be timed.
        constexpr int fewRepeats = 50;
        few.linkOnce();
        many.linkOnce();
        std::vector<double> fewPerCable, manyPerCable, ratios;
        for (auto _ : state)
        {
            double fewMs = 0.0;
            for (int n = 0; n < fewRepeats; ++n)
                fewMs += few.linkOnce();
            const double fewEach = fewMs / fewRepeats / static_cast<double>(few.cableCount());
            const double manyEach = many.linkOnce() / static_cast<double>(many.cableCount());
            fewPerCable.push_back(fewEach * 1000.0);
            manyPerCable.push_back(manyEach * 1000.0);
            ratios.push_back(manyEach / fewEach);
        }
        const double ratio = median(ratios);
        state.counters["per_cable_us_10"] = median(fewPerCable);
        state.counters["per_cable_us_1000"] = median(manyPerCable);
        state.counters["per_cable_ratio"] = ratio;
        if (ratio > kMostPerCableRatio)
            state.SkipWithError("a cable of 1000 takes more than 3 times a cable of 10");
    }
    Skin::destroy();
}
BENCHMARK(canvasLinkManyCables)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

#endif
