// One frame of the patch canvas at 1280 x 1024 on Mesa's software renderer,
// glFinish included: a group of 1000 modules (two pins in and out, named)
// and 2000 curved cables (30 segments), the overview box and the path line.
// The frame should stay under 16 ms. The yardstick in the same run is the
// frame of an empty group (clear, overview box, path line); each iteration
// times one of each, and the counters take the medians: "frame_ms",
// "empty_frame_ms" and "ratio_to_empty". The context is an off-screen
// pbuffer of EGL's surfaceless platform, so no display is needed.

#if defined(TRUNEL_BENCH_SKINS_BASE) && defined(TRUNEL_BENCH_EGL)

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/Skin.h"
#include "engine_records/DSPInfo.h"
#include "model/Trunel.h"
#include "model/TrunelGroup.h"
#include "support/NullContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

// A current legacy GL context over a pbuffer of the frame's size; ok() is
// false when the platform offers none.
class OffscreenContext
{
public:
    OffscreenContext()
    {
        // Before the first context of the process.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return;
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return;
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_BIT,
                                           EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint found = 0;
        if (!eglChooseConfig(display, configAttributes, &config, 1, &found) || found < 1)
            return;
        const EGLint surfaceAttributes[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
        if (surface == EGL_NO_SURFACE || !eglBindAPI(EGL_OPENGL_API))
            return;
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        if (context == EGL_NO_CONTEXT)
            return;
        current = eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
    }
    ~OffscreenContext()
    {
        if (display == EGL_NO_DISPLAY)
            return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        eglTerminate(display);
    }
    bool ok() const { return current; }

private:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    bool current = false;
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

    void frame()
    {
        scene->renderFrame();
        glFinish();
    }

    DSPInfo dsp;
    test::NullContext context;
    TrunelGroup shown;
    std::vector<std::unique_ptr<Trunel>> modules;
    std::unique_ptr<canvas::Scene> scene;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work> double millisecondsOf(Work&& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void canvasFrame(benchmark::State& state)
{
    std::ostringstream quiet;
    std::streambuf* report = std::cout.rdbuf(quiet.rdbuf());
    {
        OffscreenContext gl;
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
            std::vector<double> frames, emptyFrames, ratios;
            for (auto _ : state)
            {
                const double fullMs = millisecondsOf([&] { full.frame(); });
                const double emptyMs = millisecondsOf([&] { empty.frame(); });
                frames.push_back(fullMs);
                emptyFrames.push_back(emptyMs);
                ratios.push_back(fullMs / emptyMs);
            }
            state.counters["frame_ms"] = median(frames);
            state.counters["empty_frame_ms"] = median(emptyFrames);
            state.counters["ratio_to_empty"] = median(ratios);
            state.counters["objects"] = static_cast<double>(full.scene->getChildren().size());
        }
        Skin::destroy();
    }
    std::cout.rdbuf(report);
}
BENCHMARK(canvasFrame)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace

#endif
