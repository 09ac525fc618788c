// One point hit test over a full scene: bodies with two pins in and out on a
// grid and two curved cables (30 segments) from each body. The large scene
// (1000 bodies, 2000 cables) should take under 1 ms; the small one (100, 200)
// beside it in the same run is the yardstick: the ratio should stay near the
// ratio of the object counts, 10.

#ifdef TRUNEL_BENCH_SKINS_BASE

#include "canvas/Body.h"
#include "canvas/Cable.h"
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
        const int columns = 40;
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

void canvasPointHit(benchmark::State& state)
{
    BenchScene bench(static_cast<int>(state.range(0)));
    // Between two rows, where the cables run.
    const float x = 20 * 150.0f + 40.0f;
    const float y = -static_cast<float>(state.range(0) / 80) * 80.0f - 30.0f;
    canvas::ObjectList hits;
    hits.reserve(64);
    for (auto _ : state)
    {
        hits.clear();
        bench.scene->hit(x, y, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["objects"] = static_cast<double>(bench.scene->getChildren().size());
}
BENCHMARK(canvasPointHit)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
