// One move step of the selection on the canvas: every body of the scene is
// selected (with its pins) and the pointer moves by one pixel, so the scene
// maps the step through its view, collects the selection and moves each
// body and pin while the cables follow their pins. The large scene (500
// bodies, 1000 cables) should take under 2 ms a step; the 10-body scene
// beside it in the same run is the yardstick: the ratio should stay near
// the ratio of the object counts, 50.

#ifdef TRUNEL_BENCH_SKINS_BASE

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/InputEvents.h"
#include "canvas/Scene.h"
#include "canvas/Skin.h"
#include "engine/DSPInfo.h"
#include "model/Trunel.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace zentor;

class BenchPinModule : public Trunel
{
public:
    BenchPinModule()
    {
        setTypeId("com.zentor.BenchPins");
        setTypeName("BenchPins");
        addAudioInputs(2);
        addAudioOutputs(2);
    }
    void process() override {}
};

class AnyFont : public FontLocator
{
public:
    std::string locate(const std::string& candidate, const std::string&) const override { return candidate; }
};

class NoTextures : public TextureUploader
{
public:
    unsigned int createTexture() override { return 0; }
    void upload(unsigned int, int, int, Format, const unsigned char*) override {}
};

struct BenchScene
{
    explicit BenchScene(int bodies) : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        SkinEnvironment environment;
        environment.baseFolder = TRUNEL_BENCH_SKINS_BASE;
        environment.showError = [](const std::string&) {};
        environment.terminate = [](int) {};
        environment.fonts = std::make_shared<AnyFont>();
        environment.textures = std::make_shared<NoTextures>();
        Skin::destroy();
        Skin::setEnvironment(environment);
        Skin::instance().load("default");
        canvas::Cable::setSegmentCount(30);

        scene = std::make_unique<canvas::Scene>();
        const int columns = bodies < 40 ? bodies : 40;
        for (int i = 0; i < bodies; ++i)
        {
            modules.push_back(std::make_unique<BenchPinModule>());
            modules.back()->init(&context, &dsp);
            const Vec3f at(static_cast<float>((i % columns) * 150), static_cast<float>(-(i / columns) * 80),
                           0.0f);
            canvas::createTrunelBodies(scene.get(), modules.back().get(), 100.0, 20.0, at)->layout();
        }
        // Each body feeds the one below it and the one below and to the right.
        for (int i = 0; i < bodies; ++i)
            for (uint32_t k = 0; k < 2; ++k)
            {
                const int to = (i + columns + static_cast<int>(k)) % bodies;
                new canvas::Cable(scene.get(), TrunelLink{modules[i]->getUID(), k,
                                                          modules[static_cast<size_t>(to)]->getUID(), k});
            }
    }
    ~BenchScene()
    {
        scene.reset();
        Skin::destroy();
    }

    DSPInfo dsp;
    test::NullContext context;
    std::vector<std::unique_ptr<Trunel>> modules;
    std::unique_ptr<canvas::Scene> scene;
};

void canvasMoveStep(benchmark::State& state)
{
    BenchScene bench(static_cast<int>(state.range(0)));
    canvas::Scene& scene = *bench.scene;
    scene.setInputView(800, 600);
    for (canvas::GLObject* child : scene.getChildren())
        if (dynamic_cast<canvas::Body*>(child))
            child->setSelected(true);
    // Press on the first body's middle, then drag one pixel back and forth.
    canvas::Body* first = nullptr;
    for (canvas::GLObject* child : scene.getChildren())
        if (!first)
            first = dynamic_cast<canvas::Body*>(child);
    const Vec3f middle = scene.projectPoint(first->getPosition() +
                                            Vec3f(static_cast<float>(first->getWidth() / 2), 10.0f, 0.0f));
    canvas::MouseEvent event;
    event.type = canvas::MouseEvent::LeftDown;
    event.x = middle.x;
    event.y = middle.y;
    event.left = true;
    scene.onMouse(event);
    event.type = canvas::MouseEvent::Motion;
    int direction = 1;
    for (auto _ : state)
    {
        event.x += direction;
        direction = -direction;
        benchmark::DoNotOptimize(scene.onDrag(event));
    }
    state.counters["selected"] = static_cast<double>(scene.countSelected());
    if (scene.getInteractionState() != canvas::Scene::Moving)
        state.SkipWithError("the selection did not move");
}
BENCHMARK(canvasMoveStep)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
