// The clipboard commands over a group drawn on a scene: pasting a selection
// document of n modules and 2n links, undoing that paste, and cutting the
// same selection. The large run (500 modules, 1000 links) should undo its
// paste in under 50 ms; the run of 10 modules beside each in the same
// program is the yardstick. Pasting grows faster than the count, since each
// new cable looks its pins up across the scene, as linking a bundle does.

#ifdef TRUNEL_BENCH_SKINS_BASE

#include "BenchScene.h"
#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/Skin.h"
#include "canvas/commands/Clipboard.h"
#include "canvas/commands/CutSelectionCommand.h"
#include "canvas/commands/PasteSelectionCommand.h"
#include "engine/CommandHistory.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "serialization/ParserLibrary.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace zentor;

// The module's constructor and its row in clipRows both use this identifier, so the type id a box
// carries is the one the factory's table lists.
constexpr char kClipType[] = "com.zentor.bench.ClipBox";

class ClipBoxModule : public Trunel
{
public:
    ClipBoxModule()
    {
        setTypeId(kClipType);
        setTypeName("ClipBox");
        addAudioInputs(2);
        addAudioOutputs(2);
    }
    void process() override {}
};

// clang-format off
constexpr BuiltinModuleRow clipRows[] = {
    {"Bench\t", kClipType, "ClipBox", "Gate", arguments()},
};
// clang-format on

class ClipEnvironment : public FactoryEnvironment
{
public:
    bool isReWireMode() override { return false; }
    // The key given to bind repeats the fourth field of the clipRows row, which ties the row to
    // ClipBoxModule; change one and the other has to follow. The rows have static storage, so they
    // outlive the factory built over them.
    std::unique_ptr<BasicTrunelsFactory> makeBuiltinFactory() override
    {
        BuiltinModuleBinder binder;
        binder.bind<ClipBoxModule>("Gate");
        return std::make_unique<BasicTrunelsFactory>(BuiltinModuleRows(clipRows, std::size(clipRows)),
                                                     std::move(binder));
    }
    // With no plug-in or group factory, the one-row built-in table is the only source of module
    // types here.
    std::unique_ptr<TrunelFactory> makeVSTFactory() override { return nullptr; }
    std::unique_ptr<TrunelFactory> makeVST3Factory() override { return nullptr; }
    TrunelFactory* getGroupFactory() override { return nullptr; }
    void destroyGroupFactory() override {}
};

using bench::SceneCanvas;

// n boxes in a ring, each one's two outputs into the next one's inputs,
// drawn with their cables; the document of all of them on the clipboard.
struct ClipPatch
{
    // The order matters: the environment is set before the factory is first asked for, and the
    // instance is initialised before its DSP info goes to the group and the boxes. The clipboard
    // has to be in place before the closing Copy, which fills it for paste().
    explicit ClipPatch(int count)
    {
        setFactoryEnvironment(&environment);
        Factory::instance();
        instance.init(44100, 256, "", false);
        bench::loadBenchSkin();

        createRootGroup(root);
        root.get()->init(&instance, instance.getDSPInfo());
        scene = std::make_unique<canvas::Scene>(root.get());
        canvasSeam = std::make_unique<SceneCanvas>(scene.get());
        instance.setPatchbay(canvasSeam.get());
        canvas::setClipboard(&clipboard);

        std::vector<Trunel*> modules;
        for (int i = 0; i < count; ++i)
        {
            // The box is handed to the root group and is not deleted here; the local vector keeps
            // plain pointers for the wiring below.
            auto* module = new ClipBoxModule;
            module->init(&instance, instance.getDSPInfo());
            root.get()->addTrunel(module);
            modules.push_back(module);
            // The grid has 40 columns, 150 apart, with rows going down by 80: box 85 is in column
            // 5 of row 2, at (750, -160). The module's geometry gets the same position as its
            // body, so model and drawing agree.
            const Vec3f at(static_cast<float>((i % 40) * 150), static_cast<float>(-(i / 40) * 80), 0.0f);
            module->setGeometry(Geometry{at.x, at.y, 0.0f, 0.0f}, 0);
            bodies.push_back(canvas::createTrunelBodies(scene.get(), module, 100.0, 20.0, at));
        }
        for (int i = 0; i < count; ++i)
            for (uint32_t channel = 0; channel < 2; ++channel)
            {
                // The modulo closes the ring: with 10 boxes, box 9 feeds box 0. Two channels per
                // box make 20 links for 10 boxes and 1000 for 500.
                const TrunelLink link{modules[size_t(i)]->getUID(), channel,
                                      modules[size_t((i + 1) % count)]->getUID(), channel};
                // A cable is drawn only for a link the group accepted, so the scene shows no cable
                // that the model lacks.
                if (root.get()->linkTrunels(link, false))
                    new canvas::Cable(scene.get(), link);
            }
        // The cables are found among the scene's children, since no list of them is kept when they
        // are made. Bodies and cables together form the copied selection.
        canvas::ObjectList all(bodies.begin(), bodies.end());
        for (canvas::GLObject* child : scene->getChildren())
            if (dynamic_cast<canvas::Cable*>(child))
                all.push_back(child);
        history.submit(std::make_unique<canvas::CutSelectionCommand>(
                           *root.get(), all, instance, canvas::CutSelectionCommand::Copy, "Copy"),
                       false);
    }
    ~ClipPatch()
    {
        // The commands refer to the group and the instance, so the history is emptied while both
        // still exist. The clipboard and the scene adapter are then unregistered before they go
        // away, and the scene is dropped before the group it was built on. The factory is
        // destroyed while its environment is still set.
        history.clear();
        canvas::setClipboard(nullptr);
        instance.setPatchbay(nullptr);
        scene.reset();
        root.reset();
        Skin::destroy();
        Factory::destroy();
        setFactoryEnvironment(nullptr);
    }
    bool paste()
    {
        // The command is given no document, only the target group and the instance; what it pastes
        // is the clipboard filled by the constructor.
        return history.submit(std::make_unique<canvas::PasteSelectionCommand>(*root.get(), instance), true);
    }

    // Members are destroyed in reverse order, so the parser library, declared first, outlives the
    // clipboard, the history and everything else in the patch.
    ParserLibrary library;
    ClipEnvironment environment;
    TrunelInstance instance;
    GroupHandle root;
    std::unique_ptr<canvas::Scene> scene;
    std::unique_ptr<SceneCanvas> canvasSeam;
    std::vector<canvas::Body*> bodies;
    canvas::MemoryClipboard clipboard;
    CommandHistory history;
};

void clipboardPaste(benchmark::State& state)
{
    ClipPatch patch(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        if (!patch.paste())
            state.SkipWithError("paste failed");
        // Without this untimed undo the group would grow by one selection per iteration and later
        // pastes would search an ever larger scene. Clearing afterwards drops the undone command,
        // so the history does not grow either.
        state.PauseTiming();
        patch.history.undo();
        patch.history.clear();
        state.ResumeTiming();
    }
}
// The argument counts modules, not links: 10 stands for 20 links and 500 for 1000.
BENCHMARK(clipboardPaste)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);

void clipboardPasteUndo(benchmark::State& state)
{
    ClipPatch patch(static_cast<int>(state.range(0)));
    // This one paste is the command that the whole loop undoes and redoes.
    if (!patch.paste())
        state.SkipWithError("paste failed");
    for (auto _ : state)
    {
        patch.history.undo();
        state.PauseTiming();
        // The redo puts the paste back for the next timed undo. The history must not be cleared
        // here, as that would discard the command being measured.
        patch.history.redo();
        state.ResumeTiming();
    }
}
BENCHMARK(clipboardPasteUndo)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);

void clipboardCut(benchmark::State& state)
{
    ClipPatch patch(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // The undo puts the boxes back under new body pointers.
        state.PauseTiming();
        // The selection is collected afresh each time because patch.bodies still holds the
        // pointers from before the first cut. Unlike the Copy in the constructor, it lists bodies
        // only, without the cables.
        canvas::ObjectList selection;
        for (canvas::GLObject* child : patch.scene->getChildren())
            if (dynamic_cast<canvas::Body*>(child))
                selection.push_back(child);
        state.ResumeTiming();
        // Both building the command and carrying it out are timed; gathering the selection above
        // is not.
        patch.history.submit(
            std::make_unique<canvas::CutSelectionCommand>(*patch.root.get(), selection, patch.instance,
                                                          canvas::CutSelectionCommand::Cut, "Cut"),
            true);
        state.PauseTiming();
        // Putting the boxes back gives the next iteration a full group to cut.
        patch.history.undo();
        patch.history.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(clipboardCut)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

#endif
