// One frame of the patch canvas at 1280 x 1024 on Mesa's software renderer,
// glFinish included: a group of 1000 modules (two pins in and out, named)
// and 2000 curved cables (30 segments), the overview box and the path line.
// The frame should stay under 16 ms. The yardstick in the same run is the
// frame of an empty group (clear, overview box, path line); each iteration
// times one of each, and the counters take the medians: "frame_ms",
// "empty_frame_ms" and "ratio_to_empty". The context is an off-screen
// pbuffer of EGL's surfaceless platform, so no display is needed.

#if defined(TRUNEL_BENCH_SKINS_BASE) && defined(TRUNEL_BENCH_EGL)

#include "BenchModules.h"
#include "OffscreenGL.h"
#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/Skin.h"
#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "support/NullContext.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

class FramePinModule : public Trunel
{
public:
    FramePinModule()
    {
        setTypeId("com.zentor.FramePins");
        setTypeName("FramePins");
        addAudioInputs(2);
        addAudioOutputs(2);
    }
    void process() override {}
};

class NoTextures : public TextureUploader
{
public:
    unsigned int createTexture() override { return 0; }
    void upload(unsigned int, int, int, Format, const unsigned char*) override {}
};

// A scene set up and sized for the frame, with bodies on a grid of 40
// columns, each feeding the body below it and the one below and to the right.
struct FrameScene
{
    explicit FrameScene(int bodies) : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        shown.setName("Frame");
        scene = std::make_unique<canvas::Scene>(&shown);
        scene->initGL();
        const int columns = 40;
        for (int i = 0; i < bodies; ++i)
        {
            modules.push_back(std::make_unique<FramePinModule>());
            modules.back()->setName("Module " + std::to_string(i));
            modules.back()->init(&context, &dsp);
            // The grid is centred on the view and spills over its edges, as a big patch does.
            const Vec3f at(static_cast<float>((i % columns) * 150 - 3000),
                           static_cast<float>(1000 - (i / columns) * 80), 0.0f);
            canvas::createTrunelBodies(scene.get(), modules.back().get(), 100.0, 20.0, at)->layout();
        }
        for (int i = 0; i < bodies; ++i)
            for (uint32_t k = 0; k < 2; ++k)
            {
                const int to = (i + columns + static_cast<int>(k)) % bodies;
                new canvas::Cable(scene.get(), TrunelLink{modules[i]->getUID(), k,
                                                          modules[static_cast<size_t>(to)]->getUID(), k});
            }
        scene->resize(kWidth, kHeight);
    }
    ~FrameScene() { scene.reset(); }

    void frame() { scene->renderFrame(); }

    DSPInfo dsp;
    test::NullContext context;
    TrunelGroup shown;
    std::vector<std::unique_ptr<Trunel>> modules;
    std::unique_ptr<canvas::Scene> scene;
};

void canvasFrame(benchmark::State& state)
{
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        bench::OffscreenGL gl(kWidth, kHeight);
        if (!gl.ok())
        {
            std::cout.rdbuf(report);
            state.SkipWithError("no off-screen OpenGL context");
            return;
        }
        SkinEnvironment environment;
        environment.baseFolder = TRUNEL_BENCH_SKINS_BASE;
        environment.showError = [](const std::string&) {};
        environment.terminate = [](int) {};
        environment.textures = std::make_shared<NoTextures>();
        Skin::destroy();
        Skin::setEnvironment(environment);
        Skin::instance().load("default");
        canvas::Cable::setSegmentCount(30);
        {
            FrameScene full(static_cast<int>(state.range(0)));
            FrameScene empty(0);
            // The first frames build the glyph textures they draw.
            full.frame();
            empty.frame();
            glFinish();
            std::vector<double> frames, emptyFrames, ratios;
            for (auto _ : state)
            {
                const double fullMs = bench::drawingMilliseconds([&] { full.frame(); });
                const double emptyMs = bench::drawingMilliseconds([&] { empty.frame(); });
                frames.push_back(fullMs);
                emptyFrames.push_back(emptyMs);
                ratios.push_back(fullMs / emptyMs);
            }
            state.counters["frame_ms"] = bench::median(frames);
            state.counters["empty_frame_ms"] = bench::median(emptyFrames);
            state.counters["ratio_to_empty"] = bench::median(ratios);
            state.counters["objects"] = static_cast<double>(full.scene->getChildren().size());
        }
        Skin::destroy();
    }
    std::cout.rdbuf(report);
}
BENCHMARK(canvasFrame)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace

#endif
