#pragma once
// A scene for the canvas benchmarks: bodies with two pins in and out on a
// grid of up to 40 columns, each feeding the one below it and the one below
// and to the right through curved cables of 30 segments, drawn with the
// shipped skin and no fonts or textures.

#ifdef TRUNEL_BENCH_SKINS_BASE

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/Skin.h"
#include "engine/InstanceServices.h"
#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "support/NullContext.h"

#include <memory>
#include <vector>

namespace zentor::bench
{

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

// The shipped skin without fonts or textures; cables of 30 segments.
inline void loadBenchSkin()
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
}

// The instance's canvas over a bare scene.
class SceneCanvas : public PatchCanvas
{
public:
    explicit SceneCanvas(canvas::Scene* scene) : scene(scene) {}
    TrunelGroup* currentGroup() override { return scene->getGroup(); }
    void rebuildTrunelConnections(Trunel*) override {}
    void setGroup(TrunelGroup* group) override { scene->setGroup(group); }
    void requestRefresh() override {}
    canvas::Scene* getScene() const override { return scene; }

    canvas::Scene* scene;
};

struct BenchScene
{
    explicit BenchScene(int bodies) : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        loadBenchSkin();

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

} // namespace zentor::bench

#endif
