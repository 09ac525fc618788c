/*
 * Checks the scene's objects without a window or GL context. A test gives the scene a group, then
 * either adds just the group pins or calls populate, which also makes boxes and cables from the
 * group's modules and links. The helpers cables, pins and bodiesOf then look up what was made. Pan
 * and hover belong to the scene while the zoom is stored in the group, which is why reset and
 * zoomBy are checked against both.
 */
#include "CanvasFixture.h"

#include "canvas/SceneLayout.h"

#include <algorithm>

namespace zentor::test
{
namespace
{

using SceneObjects = CanvasFixture;

// Looks at direct children only and keeps their order. The pointers are borrowed from the scene
// and dangle once it drops its objects.
std::vector<canvas::Cable*> cables(const canvas::Scene& scene)
{
    std::vector<canvas::Cable*> found;
    for (canvas::GLObject* child : scene.getChildren())
        if (auto* cable = dynamic_cast<canvas::Cable*>(child))
            found.push_back(cable);
    return found;
}

TEST_F(SceneObjects, GroupPinsStartAlongTheEdgesOneSpacingApart)
{
    // The three pins of the top row have direction 1 and the two of the bottom row direction 0:
    // seen from inside, a group's input is a source and its output a destination.
    TrunelGroup& shown = group("Shown", 3, 2);
    scene->setGroup(&shown);
    scene->addGroupPins();
    const std::vector<canvas::Connector*> made = pins(*scene);
    // Must stop the test on a mismatch, because the loop below indexes `expected` by the number of
    // pins made.
    ASSERT_EQ(made.size(), 5u);
    // The fixture's skin: out spacing 5 (the top row), in spacing 8 (the bottom row).
    struct Expected
    {
        int32_t direction, index;
        float x, y, size;
    };
    // Pins start at -50 and advance by twice the spacing, which is also the pin's width. Top pin 2
    // is at 4 * 5 - 50 = -30, bottom pin 1 at 2 * 8 - 50 = -34.
    const Expected expected[] = {{1, 0, -50, 200, 5},
                                 {1, 1, 2 * 5 - 50, 200, 5},
                                 {1, 2, 4 * 5 - 50, 200, 5},
                                 {0, 0, -50, -200, 8},
                                 {0, 1, 2 * 8 - 50, -200, 8}};
    for (size_t i = 0; i < made.size(); ++i)
    {
        const canvas::Connector& pin = *made[i];
        EXPECT_EQ(pin.getDirection(), expected[i].direction) << i;
        EXPECT_EQ(pin.getIndex(), expected[i].index) << i;
        EXPECT_EQ(pin.getPosition().x, expected[i].x) << i;
        EXPECT_EQ(pin.getPosition().y, expected[i].y) << i;
        EXPECT_EQ(pin.getWidth(), expected[i].size) << i;
        EXPECT_TRUE(pin.isSceneLevel()) << i;
        EXPECT_EQ(pin.getTrunel(), &shown) << i;
    }
}

TEST_F(SceneObjects, PopulatingBuildsBodiesAndCablesAndALinkWithoutPinsGetsNone)
{
    TrunelGroup& shown = group("Shown", 0, 1);
    Trunel& source = child(shown, "Source", "Source", 0, 0, 1, 0);
    Trunel& sink = child(shown, "Sink", "Sink", 1, 0, 0, 0);
    // Only the source gets a stored place; the sink has none and must still get a box.
    source.addGeometry(Geometry{-200.0f, 50.0f, 100.0f, 20.0f});
    ASSERT_TRUE(shown.linkTrunels(TrunelLink{source.getUID(), 0, sink.getUID(), 0}, false));
    // A module outside the group feeds its output: nothing on the scene stands for it.
    TrunelGroup& elsewhere = group("Elsewhere");
    Trunel& outside = child(elsewhere, "Outside", "Outside", 0, 0, 1, 0);
    ASSERT_TRUE(shown.linkTrunels(TrunelLink{outside.getUID(), 0, shown.getUID(), 0}, false));
    // Both links are in the group, so the single cable found below comes from populate passing
    // over one, not from a refused link.
    ASSERT_EQ(shown.getLinks().size(), 2u);

    scene->setGroup(&shown);
    scene->populate();
    ASSERT_EQ(bodiesOf(source).size(), 1u);
    ASSERT_EQ(bodiesOf(sink).size(), 1u);
    EXPECT_EQ(bodiesOf(source).front()->getPosition().x, -200.0f);
    EXPECT_TRUE(bodiesOf(outside).empty());
    const std::vector<canvas::Cable*> made = cables(*scene);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front()->getLink().sourceId, source.getUID());
    // Compares pointers: the cable has to hang on the very pin inside the source's box.
    EXPECT_EQ(made.front()->getSource(), pins(*bodiesOf(source).front()).front());
    // The one group pin is laid out along the (still empty) view.
    const std::vector<canvas::Connector*> groupPins = pins(*scene);
    ASSERT_EQ(groupPins.size(), 1u);
    // populate lays the pins out by the view, unlike addGroupPins alone, which leaves them in the
    // starting rows. The view is still 0 high here and the zoom is 1.
    const Vec3f laid = canvas::groupPinPosition(false, 0, 1, 1.0, 0);
    EXPECT_EQ(groupPins.front()->getPosition().x, laid.x);
    EXPECT_EQ(groupPins.front()->getPosition().y, laid.y);
}

TEST_F(SceneObjects, ResetKeepsPanAndZoomAndDropsObjectsAndHover)
{
    TrunelGroup& first = group("First", 1, 1);
    TrunelGroup& second = group("Second");
    child(first, "Box", "Box", 1, 0, 1, 0);
    scene->setGroup(&first);
    scene->populate();
    ASSERT_FALSE(scene->getChildren().empty());
    scene->setPan(Vec3f(12.0f, -7.0f, 0.0f));
    scene->zoomBy(0.5);
    // The hovered object is one that reset drops, so a pointer kept beyond it would dangle.
    scene->setHovered(scene->getChildren().front());

    scene->reset(&second);
    EXPECT_TRUE(scene->getChildren().empty());
    EXPECT_EQ(scene->getHovered(), nullptr);
    EXPECT_EQ(scene->getGroup(), &second);
    EXPECT_EQ(scene->getPan().x, 12.0f);
    EXPECT_EQ(scene->getPan().y, -7.0f);
    // The zoom belongs to the group shown.
    EXPECT_DOUBLE_EQ(first.getZoom(), 1.5);
    // Leaving the first group at 1.5 must not carry over: the scene reports the zoom of whichever
    // group it shows.
    EXPECT_DOUBLE_EQ(scene->getZoom(), second.getZoom());
}

TEST_F(SceneObjects, ZoomingOutStopsAtAQuarterAndMovesTheGroupPins)
{
    TrunelGroup& shown = group("Shown", 2, 0);
    scene->setGroup(&shown);
    scene->addGroupPins();
    // Would pass zero without the limit: 1.0 - 20 * 0.1 is -1.0.
    for (int i = 0; i < 20; ++i)
        scene->zoomBy(-0.1);
    EXPECT_DOUBLE_EQ(shown.getZoom(), 0.25);
    // The last of the two pins, index 1, has to stand where the layout puts it at the final zoom;
    // the view is 0 high because the scene was never resized.
    const Vec3f second = canvas::groupPinPosition(true, 1, 2, 0.25, 0);
    EXPECT_EQ(pins(*scene).back()->getPosition().x, second.x);
    scene->zoomBy(10.0);
    EXPECT_DOUBLE_EQ(shown.getZoom(), 10.25);
}

TEST_F(SceneObjects, BeforeSetUpResizeAndFramesDoNothing)
{
    TrunelGroup& shown = group("Shown", 1, 0);
    scene->setGroup(&shown);
    scene->addGroupPins();
    const Vec3f before = pins(*scene).front()->getPosition();
    ASSERT_TRUE(scene->isGLInitPending());
    // No GL context exists here: a GL call would not return quietly under the sanitizers' eyes.
    scene->resize(640, 480);
    scene->renderFrame();
    // The size given to resize is not stored while set-up is pending, so the pins keep their
    // starting row too.
    EXPECT_EQ(scene->getViewport().width, 0);
    EXPECT_EQ(scene->getViewport().height, 0);
    EXPECT_EQ(pins(*scene).front()->getPosition().y, before.y);
}

TEST_F(SceneObjects, ThePathLineNamesTheGroupAndEveryEnclosingGroup)
{
    // The last argument of group is the enclosing group, so the chain runs from inner through
    // outer to top.
    TrunelGroup& top = group("<top>");
    TrunelGroup& outer = group("Outer", 0, 0, &top);
    TrunelGroup& inner = group("Inner", 0, 0, &outer);
    struct Case
    {
        TrunelGroup* shown;
        const char* text;
    };
    // Starting further out shortens the text, and a scene without a group gives an empty one.
    for (const Case& c : {Case{&inner, "Inner / Outer / <top>"}, Case{&outer, "Outer / <top>"},
                          Case{&top, "<top>"}, Case{nullptr, ""}})
    {
        scene->setGroup(c.shown);
        EXPECT_EQ(scene->hudText(), c.text);
    }
}

TEST_F(SceneObjects, FontsThatFailToLoadOrSizeAreLoggedInOrder)
{
    // The fixture's fonts are paths under /fonts that do not exist.
    LogCapture log;
    scene->initFonts();
    const auto lines = log.lines();
    const auto messages = log.messages();
    // The severity is read from `lines` and the text from `messages`, so both must have the same
    // entries at the same index.
    ASSERT_EQ(lines.size(), messages.size());
    std::vector<std::string> errors;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("E:", 0) == 0)
            errors.push_back(messages[i]);
    const Skin& skin = Skin::instance();
    // Loading does not stop at the first failure: eight load errors come first, then eight size
    // errors for the same fonts. The hud size text occurs twice, once for each hud font, and the
    // exact comparison needs both.
    const std::vector<std::string> expected = {
        "Unable to load font: " + skin.getBodyFontPath(),
        "Unable to load hud font: " + skin.getHUDFontPath(),
        "Unable to load italic font: " + skin.getGroupFontPath(),
        "Unable to load state font: " + skin.getStateFontPath(),
        "Unable to load font2x: " + skin.getBodyFontPath(),
        "Unable to load italic font2x: " + skin.getGroupFontPath(),
        "Unable to load state font2x: " + skin.getStateFontPath(),
        "Unable to load hud font2x: " + skin.getHUDFontPath(),
        "Unable to set italic font size",
        "Unable to set font size",
        "Unable to set hud font size",
        "Unable to set state font size",
        "Unable to set font2x size",
        "Unable to set italic font2x size",
        "Unable to set state font2x size",
        "Unable to set hud font size",
    };
    EXPECT_EQ(errors, expected);
    const std::vector<std::string> steps = {"Scene initFonts in", "Loading Fonts...",
                                            "Setting Fonts sizes...", "Scene initFonts out"};
    std::vector<std::string> seen;
    // Keeps just the four step messages, in logged order, so a step that is missing, repeated or
    // out of place makes the lists differ.
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(seen),
                 [&](const std::string& m)
                 { return std::find(steps.begin(), steps.end(), m) != steps.end(); });
    EXPECT_EQ(seen, steps);
    // A font that failed draws nothing.
    EXPECT_EQ(scene->getFonts().hudLarge, nullptr);
    EXPECT_EQ(scene->getFonts().normal, nullptr);
}

TEST(ScenePreload, TheGlyphStringHoldsEveryCharacterFromSpaceToThorn)
{
    const std::string glyphs = canvas::preloadGlyphs();
    // 96 one-byte characters (U+0020..U+007F), 127 two-byte ones (U+0080..U+00FE).
    EXPECT_EQ(glyphs.size(), 96u + 2u * 127u);
    EXPECT_EQ(glyphs.front(), ' ');
    // Index 95 is the last one-byte character, 0x20 + 95 = 0x7F, and U+0080 follows as the two
    // UTF-8 bytes C2 80.
    EXPECT_EQ(glyphs.substr(95, 3), "\x7f\xc2\x80");
    // U+00FE, thorn, is C3 BE in UTF-8.
    EXPECT_EQ(glyphs.substr(glyphs.size() - 2), "\xc3\xbe");
}

} // namespace
} // namespace zentor::test
