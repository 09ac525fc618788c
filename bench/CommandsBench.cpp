// The editing commands over a group of 500 modules drawn on a scene (two
// pins in and out each): doing, undoing and redoing a bundle of links, and
// aligning bodies. The large runs (1000 links, 500 bodies) should take under
// 50 ms and 20 ms each; the run of 10 beside each in the same program is the
// yardstick. Undoing links should stay near the ratio of the counts (100);
// doing them grows faster, since each new cable looks its pins up across the
// scene. Aligning passes over the scene's bodies once whatever the selection,
// so its ratio stays far below the count ratio (50).

#ifdef TRUNEL_BENCH_SKINS_BASE

#include "BenchScene.h"
#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/Skin.h"
#include "canvas/commands/AlignCommand.h"
#include "canvas/commands/LinkCommands.h"
#include "engine/CommandHistory.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace zentor;

// The group has this size in every run, so the small and large runs differ only in how much they
// edit. It also bounds the arguments: two outputs per module allow 1000 distinct links, and a
// selection can hold at most 500 bodies.
constexpr int kModules = 500;

// The two pins each way match the channels 0 and 1 that links() uses. Processing is empty because
// the benchmarks only edit the group.
class BenchBoxModule : public Trunel
{
public:
    BenchBoxModule()
    {
        setTypeId("com.zentor.BenchBox");
        setTypeName("BenchBox");
        addAudioInputs(2);
        addAudioOutputs(2);
    }
    void process() override {}
};

using bench::SceneCanvas;

// Each benchmark function builds a patch of its own, so no run starts from the links or positions
// another one left behind.
struct BenchPatch
{
    BenchPatch() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        bench::loadBenchSkin();

        createRootGroup(root);
        root.get()->init(&context, &dsp);
        scene = std::make_unique<canvas::Scene>(root.get());
        canvasSeam = std::make_unique<SceneCanvas>(scene.get());
        instance.setPatchbay(canvasSeam.get());
        for (int i = 0; i < kModules; ++i)
        {
            auto* module = new BenchBoxModule;
            module->init(&context, &dsp);
            root.get()->addTrunel(module);
            modules.push_back(module);
            // Module 499, the last, lies in column 19 of row 12, at (2850, -960). The same point
            // is stored in the module's geometry and given to its body.
            const Vec3f at(static_cast<float>((i % 40) * 150), static_cast<float>(-(i / 40) * 80), 0.0f);
            module->setGeometry(Geometry{at.x, at.y, 0.0f, 0.0f}, 0);
            bodies.push_back(canvas::createTrunelBodies(scene.get(), module, 100.0, 20.0, at));
        }
    }
    ~BenchPatch()
    {
        // The history goes first, while the group, instance and bodies its commands work on still
        // exist. The adapter holds a plain pointer to the scene, so the instance lets go of it
        // before the scene is destroyed; the group follows the scene that was built on it.
        history.clear();
        instance.setPatchbay(nullptr);
        scene.reset();
        root.reset();
        Skin::destroy();
    }

    // Each module's two outputs into the next module's inputs.
    canvas::LinkBundle links(int count) const
    {
        canvas::LinkBundle bundle;
        for (int n = 0; n < count; ++n)
        {
            // Two consecutive links share a source module: n = 5 gives module 2, channel 1, into
            // module 3, channel 1. Links 998 and 999 leave module 499 and wrap round to module 0.
            // From n = 1000 on, the bundle would repeat its first links.
            const int from = (n / 2) % kModules;
            const uint32_t channel = uint32_t(n % 2);
            bundle.push_back({modules[static_cast<size_t>(from)]->getUID(), channel,
                              modules[static_cast<size_t>((from + 1) % kModules)]->getUID(), channel});
        }
        return bundle;
    }
    canvas::ObjectList selection(int count) const
    {
        // Takes the first bodies in creation order, so 10 is part of the top row. The count must
        // not exceed kModules, or the end iterator would run past the vector.
        return canvas::ObjectList(bodies.begin(), bodies.begin() + count);
    }

    // The context is constructed with the address of dsp, so dsp stays declared before it.
    DSPInfo dsp;
    test::NullContext context;
    TrunelInstance instance;
    GroupHandle root;
    std::unique_ptr<canvas::Scene> scene;
    std::unique_ptr<SceneCanvas> canvasSeam;
    std::vector<Trunel*> modules;
    std::vector<canvas::Body*> bodies;
    CommandHistory history;
};

void commandLinkBundleDo(benchmark::State& state)
{
    BenchPatch patch;
    const canvas::LinkBundle links = patch.links(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // The bundle is prepared once outside the loop; building the command from it and linking
        // are both timed.
        patch.history.submit(
            std::make_unique<canvas::LinkTrunelsBundleCommand>(*patch.root.get(), links, patch.instance),
            true);
        state.PauseTiming();
        // The links have to be gone before the next submission, which asks for the very same ones.
        // Clearing then drops the undone command, so every iteration starts with an empty history.
        patch.history.undo();
        patch.history.clear();
        state.ResumeTiming();
    }
    state.counters["links"] = static_cast<double>(links.size());
}
// Here the argument counts links, not modules: 10 links touch only the first six modules, while
// 1000 use every output once.
BENCHMARK(commandLinkBundleDo)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void commandLinkBundleUndo(benchmark::State& state)
{
    BenchPatch patch;
    const canvas::LinkBundle links = patch.links(static_cast<int>(state.range(0)));
    // Done once, untimed, so that the first pass of the loop has a bundle to undo.
    patch.history.submit(
        std::make_unique<canvas::LinkTrunelsBundleCommand>(*patch.root.get(), links, patch.instance), true);
    for (auto _ : state)
    {
        patch.history.undo();
        state.PauseTiming();
        patch.history.redo();
        state.ResumeTiming();
    }
}
BENCHMARK(commandLinkBundleUndo)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void commandLinkBundleRedo(benchmark::State& state)
{
    BenchPatch patch;
    const canvas::LinkBundle links = patch.links(static_cast<int>(state.range(0)));
    patch.history.submit(
        std::make_unique<canvas::LinkTrunelsBundleCommand>(*patch.root.get(), links, patch.instance), true);
    for (auto _ : state)
    {
        // Each iteration begins and ends with the bundle linked, so the untimed undo comes first
        // and only the redo is measured.
        state.PauseTiming();
        patch.history.undo();
        state.ResumeTiming();
        patch.history.redo();
    }
}
BENCHMARK(commandLinkBundleRedo)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void commandAlignDo(benchmark::State& state)
{
    BenchPatch patch;
    // Unlike the bundle benchmark, the first execution stays outside the loop. What is timed as
    // doing is the redo of this one command, without the cost of building it.
    patch.history.submit(
        std::make_unique<canvas::AlignCommand>(patch.selection(static_cast<int>(state.range(0))),
                                               patch.instance, canvas::DistributeHorizontally),
        true);
    for (auto _ : state)
    {
        state.PauseTiming();
        patch.history.undo();
        state.ResumeTiming();
        patch.history.redo();
    }
}
BENCHMARK(commandAlignDo)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);

void commandAlignUndo(benchmark::State& state)
{
    BenchPatch patch;
    patch.history.submit(
        std::make_unique<canvas::AlignCommand>(patch.selection(static_cast<int>(state.range(0))),
                                               patch.instance, canvas::DistributeHorizontally),
        true);
    for (auto _ : state)
    {
        patch.history.undo();
        state.PauseTiming();
        // Distributes the bodies again, so that each timed undo has the same moves to take back.
        patch.history.redo();
        state.ResumeTiming();
    }
}
BENCHMARK(commandAlignUndo)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

#endif
