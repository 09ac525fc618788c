// End to end: a patch file (data/TwoBoxes.trunel) read by the patch reader
// into a running instance, shown by the patch window set as the instance's
// canvas, with the instance's GUI-idle passes fired as the main window fires
// them on its idle events; screenshots of the
// harness's screen show the boxes, their names and the cable in the skin's
// colours, and the inner group's pins once it is shown.
//
//   Top:   [Osc] ----> [Out]        Inner: 2 inputs, 1 output, empty
//          [Inner]

#include "WindowFixture.h"

#include "engine/InstanceFakes.h"
#include "factory/BasicTrunelsFactory.h"
#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "foundation/Prefs.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/TempSettings.h"
#include "support/gui/GuiHarness.h"

#include <wx/uiaction.h>

namespace zentor::test
{
namespace
{

class SourceModule : public PinModule
{
public:
    SourceModule() : PinModule("Source", 0, 0, 1, 0) {}
};

class SinkModule : public PinModule
{
public:
    SinkModule() : PinModule("Sink", 1, 0, 0, 0) {}
};

// clang-format off
constexpr BuiltinModuleRow patchRows[] = {
    {"Test\t", "com.zentor.test.Sink", "Sink", "GateClock", arguments()},
    {"Test\t", "com.zentor.test.Source", "Source", "Gate", arguments()},
};
// clang-format on

// The test's rows and classes alone.
class PatchEnvironment : public BuiltinOnlyEnvironment
{
public:
    PatchEnvironment()
        : BuiltinOnlyEnvironment(patchRows, std::size(patchRows),
                                 [](BuiltinModuleBinder& binder)
                                 {
                                     binder.bind<SourceModule>("Gate");
                                     binder.bind<SinkModule>("GateClock");
                                 })
    {
    }
};

class PatchEndToEnd : public WindowFixture
{
protected:
    PatchEndToEnd()
    {
        Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
        // The front of an earlier test may hold another environment.
        Factory::destroy();
        setFactoryEnvironment(&environment);
        Factory::instance();
        instance = std::make_unique<TrunelInstance>();
        instance->init(44100, 256, "", false);
    }
    ~PatchEndToEnd() override
    {
        if (window)
        {
            window->Destroy();
            window = nullptr;
        }
        if (services.document)
            services.document->root.reset();
        instance.reset();
        Factory::destroy();
        setFactoryEnvironment(nullptr);
    }

    TrunelGroup* open(const std::string& path)
    {
        XMLSerializer serializer;
        serializer.setWholeDocument(true);
        std::unique_ptr<GroupHandle> handle = serializer.load(path, instance.get(), nullptr);
        if (!handle || !handle->get())
            return nullptr;
        TrunelGroup* root = handle->get();
        handle->assign(nullptr, false);
        services.document->root.reset(root);
        return root;
    }

    Trunel* named(TrunelGroup& group, const std::string& name)
    {
        for (const auto& [id, module] : group.getChildren())
            if (module->getName() == name)
                return module;
        return nullptr;
    }

    // The screen's pixel at a window pixel (y from the bottom).
    RGB onScreen(const wxImage& shot, int x, int y) const
    {
        const wxPoint origin = window->GetScreenPosition();
        const int sx = origin.x + x;
        const int sy = origin.y + (kHeight - 1 - y);
        return {shot.GetRed(sx, sy), shot.GetGreen(sx, sy), shot.GetBlue(sx, sy)};
    }
    bool onScreenNear(const wxImage& shot, int x, int y, const SkinColour& colour, int radius = 1) const
    {
        for (int dx = -radius; dx <= radius; ++dx)
            for (int dy = -radius; dy <= radius; ++dy)
                if (near(onScreen(shot, x + dx, y + dy), rgbOf(colour)))
                    return true;
        return false;
    }
    // Pumps the toolkit, firing the instance's GUI-idle pass as the main
    // window does on its idle events, until done() holds.
    bool idleUntil(const std::function<bool()>& done)
    {
        return pumpUntil(
            [&]
            {
                instance->fireGuiIdle();
                return done();
            });
    }
    // A screenshot once the window has drawn more frames than before.
    wxImage shotAfterFrame(int before)
    {
        EXPECT_TRUE(idleUntil([&] { return window->getFramesDrawn() > before; }));
        pumpEvents(100);
        settle();
        return screenshot();
    }

    TempSettings settings;
    ParserLibrary library;
    PatchEnvironment environment;
    FakeServices services;
    std::unique_ptr<TrunelInstance> instance;
};

TEST_F(PatchEndToEnd, AnOpenedPatchShowsNamedBoxesAndACableThenTheInnerGroupsPins)
{
    TrunelGroup* root = open(std::string(TRUNEL_SOURCE_DIR) + "/tests/canvas/data/TwoBoxes.trunel");
    ASSERT_NE(root, nullptr);
    Trunel* osc = named(*root, "Osc");
    Trunel* out = named(*root, "Out");
    auto* inner = dynamic_cast<TrunelGroup*>(named(*root, "Inner"));
    ASSERT_TRUE(osc && out && inner);
    ASSERT_EQ(root->getLinks().size(), 1u);

    show(nullptr, instance.get());
    instance->setPatchbay(window);
    PatchCanvas& canvas = *instance->getPatchbay();
    canvas.setGroup(root);
    // The set-up frame, then the one the next idle pass asks for.
    ASSERT_TRUE(idleUntil([&] { return window->getFramesDrawn() >= 2; }));
    wxImage shot = shotAfterFrame(window->getFramesDrawn() - 1);
    ASSERT_TRUE(shot.IsOk());

    EXPECT_TRUE(near(onScreen(shot, 600, 400), rgbOf(skinColour(Skin::Background)), 0));
    for (Trunel* module : {osc, out})
    {
        std::vector<canvas::Body*> boxes;
        window->getScene()->collectBodiesOf(module, boxes);
        ASSERT_EQ(boxes.size(), 1u);
        const canvas::Body& box = *boxes.front();
        EXPECT_EQ(box.getPosition().x, module == osc ? -250.0f : 60.0f);
        const int left = screenX(box.getPosition().x);
        const int bottom = screenY(box.getPosition().y);
        const int right = screenX(box.getPosition().x + box.getWidth());
        const int top = screenY(box.getPosition().y + box.getHeight());
        EXPECT_TRUE(near(onScreen(shot, right - 6, top - 2), rgbOf(skinColour(Skin::BodyTop))))
            << module->getName();
        EXPECT_TRUE(near(onScreen(shot, right - 6, bottom + 1), rgbOf(skinColour(Skin::BodyBottom))))
            << module->getName();
        // The name: text pixels in the body font colour where it starts, none at the far end.
        int text = 0;
        int farEnd = 0;
        for (int x = left + 4; x < left + 30; ++x)
            for (int y = bottom + 3; y < top - 1; ++y)
            {
                text += near(onScreen(shot, x, y), rgbOf(skinColour(Skin::BodyFont)), 40) ? 1 : 0;
                farEnd += near(onScreen(shot, x + 60, y), rgbOf(skinColour(Skin::BodyFont)), 40) ? 1 : 0;
            }
        EXPECT_GT(text, 8) << module->getName();
        EXPECT_EQ(farEnd, 0) << module->getName();
    }
    canvas::Cable* cable = window->getScene()->findCableForLink(root->getLinks().front());
    ASSERT_NE(cable, nullptr);
    std::array<Vec3f, 4> points;
    ASSERT_TRUE(cable->controlPoints(points));
    const double midX = (points[0].x + 3.0 * points[1].x + 3.0 * points[2].x + points[3].x) / 8.0;
    const double midY = (points[0].y + 3.0 * points[1].y + 3.0 * points[2].y + points[3].y) / 8.0;
    EXPECT_TRUE(onScreenNear(shot, screenX(midX), screenY(midY), skinColour(Skin::CableSample)));

    // The inner group: its two inputs along the top, its output along the bottom.
    const int before = window->getFramesDrawn();
    canvas.setGroup(inner);
    shot = shotAfterFrame(before);
    const Skin& skin = Skin::instance();
    const double out0 = skin.getOutSpacing() / 2.0;
    const double in0 = skin.getInSpacing() / 2.0;
    for (int k = 0; k < 2; ++k)
    {
        const Vec3f at = canvas::groupPinPosition(true, k, 2, 1.0, kHeight);
        EXPECT_TRUE(near(onScreen(shot, screenX(at.x + out0), screenY(at.y + out0)),
                         rgbOf(skinColour(Skin::ConnectorSample))))
            << k;
    }
    const Vec3f output = canvas::groupPinPosition(false, 0, 1, 1.0, kHeight);
    EXPECT_TRUE(near(onScreen(shot, screenX(output.x + in0), screenY(output.y + in0)),
                     rgbOf(skinColour(Skin::ConnectorSample))));
    // The boxes of the top group are gone.
    EXPECT_TRUE(
        near(onScreen(shot, screenX(-200.0), screenY(110.0)), rgbOf(skinColour(Skin::Background)), 0));
}

TEST_F(PatchEndToEnd, ADragFromAnOutputPinToAnInputPinLinksThemAndUndoRemovesTheLink)
{
    TrunelGroup* root = open(std::string(TRUNEL_SOURCE_DIR) + "/tests/canvas/data/TwoBoxes.trunel");
    ASSERT_NE(root, nullptr);
    Trunel* osc = named(*root, "Osc");
    Trunel* out = named(*root, "Out");
    ASSERT_TRUE(osc && out);
    const TrunelLink link = root->getLinks().front();
    root->unlinkTrunels(link, true);
    ASSERT_FALSE(root->hasLink(link));

    show(nullptr, instance.get());
    instance->setPatchbay(window);
    instance->getPatchbay()->setGroup(root);
    ASSERT_TRUE(idleUntil([&] { return window->getFramesDrawn() >= 2; }));
    canvas::Scene& scene = *window->getScene();
    EXPECT_EQ(scene.findCableForLink(link), nullptr);

    // Window pixels (y down) of a point inside each pin.
    auto pinPoint = [&](Trunel* module, int32_t direction)
    {
        canvas::Connector* pin = scene.findConnector(module->getUID(), direction, 0);
        EXPECT_NE(pin, nullptr);
        const float x = pin->getPosition().x + static_cast<float>(pin->getWidth() / 2);
        const float y = pin->getPosition().y + static_cast<float>(pin->getHeight() / 2);
        return window->ClientToScreen(wxPoint(screenX(x), kHeight - screenY(y)));
    };
    const wxPoint from = pinPoint(osc, ChannelDirectionOutput);
    const wxPoint to = pinPoint(out, ChannelDirectionInput);
    wxUIActionSimulator mouse;
    mouse.MouseMove(from);
    pumpEvents(50);
    mouse.MouseDown();
    pumpEvents(50);
    for (int step = 1; step <= 4; ++step)
    {
        mouse.MouseMove(from + (to - from) * step / 4);
        pumpEvents(30);
    }
    mouse.MouseUp();
    ASSERT_TRUE(idleUntil([&] { return root->hasLink(link); }));
    canvas::Cable* cable = scene.findCableForLink(link);
    ASSERT_NE(cable, nullptr);

    std::array<Vec3f, 4> points;
    ASSERT_TRUE(cable->controlPoints(points));
    const double midX = (points[0].x + 3.0 * points[1].x + 3.0 * points[2].x + points[3].x) / 8.0;
    const double midY = (points[0].y + 3.0 * points[1].y + 3.0 * points[2].y + points[3].y) / 8.0;
    const int before = window->getFramesDrawn();
    window->requestRefresh();
    wxImage shot = shotAfterFrame(before);
    ASSERT_TRUE(shot.IsOk());
    // The cable is drawn selected or plain depending on the hover; either
    // way in a sample cable colour.
    EXPECT_TRUE(onScreenNear(shot, screenX(midX), screenY(midY), skinColour(Skin::CableSample), 2) ||
                onScreenNear(shot, screenX(midX), screenY(midY), skinColour(Skin::CableSampleHover), 2) ||
                onScreenNear(shot, screenX(midX), screenY(midY), skinColour(Skin::CableSampleSelected), 2));

    // What Edit > Undo runs.
    ASSERT_TRUE(instance->getCommandProcessor()->undo());
    EXPECT_FALSE(root->hasLink(link));
    EXPECT_EQ(scene.findCableForLink(link), nullptr);
}

TEST_F(PatchEndToEnd, AFactoryTypesChangeIsAppliedOnTheNextIdle)
{
    TrunelGroup* root = open(std::string(TRUNEL_SOURCE_DIR) + "/tests/canvas/data/TwoBoxes.trunel");
    ASSERT_NE(root, nullptr);
    show(root, instance.get());
    instance->setPatchbay(window);
    ASSERT_TRUE(pumpUntil([&] { return window->getFramesDrawn() >= 1; }));
    TrunelDescription added;
    added.identifier = "com.zentor.test.Added";
    added.displayName = "Added";
    Factory::instance().addTrunelEntry(nullptr, added);
    EXPECT_EQ(window->getMenuRebuilds(), 0);
    EXPECT_TRUE(idleUntil([&] { return window->getMenuRebuilds() == 1; }));
    EXPECT_FALSE(window->hasTypesChanged());
    Factory::instance().removeTrunelEntry(added);

    // A window that goes leaves the instance without a canvas.
    window->Destroy();
    window = nullptr;
    EXPECT_EQ(instance->getPatchbay(), nullptr);
}

} // namespace
} // namespace zentor::test
