// Frames of the patch window read back with glReadPixels: a group of two
// linked modules in the shipped default skin, its overview box, another
// group's pins, and how the window follows the factory.
//
//   [Source] ---cable---> [Sink]        (scene units, y up)
//   at (-250, 100)        at (60, -150)

#include "WindowFixture.h"

#include "canvas/GLContextRelease.h"

#include "factory/Factory.h"
#include "support/LogCapture.h"

#include <GL/glx.h>

namespace zentor::test
{
namespace
{

// Holds the model that the tests start from. The constructor builds only groups, modules and the
// link; a test calls show() to get a window and its scene, and must do so before onlyBody, which
// reads that scene.
class PatchWindowFrames : public WindowFixture
{
protected:
    PatchWindowFrames()
    {
        Trunel& source = child(top, "Source", "Source", 0, 0, 1, 0);
        Trunel& sink = child(top, "Sink", "Sink", 1, 0, 0, 0);
        // A geometry is the lower left corner in scene units, then the width and the height.
        source.addGeometry(Geometry{-250.0f, 100.0f, 100.0f, 20.0f});
        sink.addGeometry(Geometry{60.0f, -150.0f, 100.0f, 20.0f});
        EXPECT_TRUE(top.linkTrunels(TrunelLink{source.getUID(), 0, sink.getUID(), 0}, false));
        sourceModule = &source;
        sinkModule = &sink;
    }

    // Finds the module's single box in the scene. A wrong count is recorded as a failure but does
    // not stop the test, so callers check for null before using the result.
    canvas::Body* onlyBody(Trunel& module)
    {
        std::vector<canvas::Body*> found;
        window->getScene()->collectBodiesOf(&module, found);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found.front();
    }

    // Initialised before the constructor body runs, which already adds modules to it.
    TrunelGroup& top = group("Top");
    Trunel* sourceModule = nullptr;
    Trunel* sinkModule = nullptr;
};

TEST_F(PatchWindowFrames, BoxesCableAndOverviewBoxAreDrawnInTheSkinColours)
{
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    canvas::Scene& scene = *window->getScene();
    EXPECT_EQ(scene.getViewport().width, kWidth);
    EXPECT_EQ(scene.getViewport().height, kHeight);

    // Empty space.
    for (const auto& at : {std::array<int, 2>{600, 400}, {100, 300}, {320, 20}})
        EXPECT_TRUE(near(pixel(at[0], at[1]), rgbOf(skinColour(Skin::Background)), 0))
            << at[0] << "," << at[1];

    // Both boxes: the gradient's ends one pixel inside the outline, half way across.
    for (Trunel* module : {sourceModule, sinkModule})
    {
        canvas::Body* box = onlyBody(*module);
        ASSERT_NE(box, nullptr);
        const int middle = screenX(box->getPosition().x + box->getWidth() / 2.0);
        const int bottom = screenY(box->getPosition().y);
        // Rows count upwards. A box 20 rows high fills bottom to bottom + 19, so bottom + 20 - 2
        // is row 18, just inside the outline on row 19.
        const int topRow = screenY(box->getPosition().y + box->getHeight()) - 2;
        EXPECT_TRUE(near(pixel(middle, topRow), rgbOf(skinColour(Skin::BodyTop)))) << module->getName();
        EXPECT_TRUE(near(pixel(middle, bottom + 1), rgbOf(skinColour(Skin::BodyBottom))))
            << module->getName();
    }

    // The cable at the middle of its curve.
    std::vector<canvas::GLObject*> children = scene.getChildren();
    // The group has a single link, so the one cable found is the cable of that link.
    canvas::Cable* cable = nullptr;
    for (canvas::GLObject* object : children)
        if (auto* found = dynamic_cast<canvas::Cable*>(object))
            cable = found;
    ASSERT_NE(cable, nullptr);
    std::array<Vec3f, 4> points;
    ASSERT_TRUE(cable->controlPoints(points));
    // A cubic Bezier curve at its half-way parameter weighs its four control points 1, 3, 3 and 1,
    // divided by 8. For x values 0, 0, 80 and 80 that gives (0 + 0 + 240 + 80) / 8 = 40.
    const double midX = (points[0].x + 3.0 * points[1].x + 3.0 * points[2].x + points[3].x) / 8.0;
    const double midY = (points[0].y + 3.0 * points[1].y + 3.0 * points[2].y + points[3].y) / 8.0;
    EXPECT_TRUE(seen(screenX(midX), screenY(midY), skinColour(Skin::CableSample)));
    // The colour must be gone 20 pixels to the side, which shows that a thin line was hit and not
    // a filled area.
    EXPECT_FALSE(seen(screenX(midX) + 20, screenY(midY), skinColour(Skin::CableSample)));

    // The overview box: a 40 px square 10 px from the right and bottom edges.
    const SkinColour& box = skinColour(Skin::RadarBox);
    // The square spans kWidth - 50 to kWidth - 10 across and 10 to 50 up, so these four points are
    // the middles of its sides.
    for (const auto& edge :
         {std::array<int, 2>{kWidth - 30, 10}, {kWidth - 30, 50}, {kWidth - 10, 30}, {kWidth - 50, 30}})
        EXPECT_TRUE(seen(edge[0], edge[1], box)) << edge[0] << "," << edge[1];
    // Five pixels from the window's edge lies in the margin outside the square, where nothing may
    // be drawn.
    EXPECT_TRUE(near(pixel(kWidth - 5, 30), rgbOf(skinColour(Skin::Background)), 0));
    EXPECT_TRUE(near(pixel(kWidth - 30, 5), rgbOf(skinColour(Skin::Background)), 0));
    // Its content, where the frame placed it.
    const canvas::SceneRect& content = scene.getRadarContent();
    // The next check looks at the exact centre pixel, so the content has to be large enough to
    // cover it.
    ASSERT_GT(content.x1 - content.x0, 2.0);
    ASSERT_GT(content.y1 - content.y0, 2.0);
    EXPECT_TRUE(seen(screenX((content.x0 + content.x1) / 2.0), screenY((content.y0 + content.y1) / 2.0),
                     skinColour(Skin::RadarContent), 0));
}

TEST_F(PatchWindowFrames, ABoxDrawnAfterADashedCableHasASolidOutline)
{
    // Keys has one output of the second kind and Synth one input of that kind; their cable is the
    // dashed one, unlike the cable from Source to Sink.
    Trunel& keys = child(top, "Keys", "Keys", 0, 0, 0, 1);
    Trunel& synth = child(top, "Synth", "Synth", 0, 1, 0, 0);
    keys.addGeometry(Geometry{-250.0f, -50.0f, 100.0f, 20.0f});
    synth.addGeometry(Geometry{-250.0f, -200.0f, 100.0f, 20.0f});
    ASSERT_TRUE(top.linkTrunels(TrunelLink{keys.getUID(), 0, synth.getUID(), 0}, false));
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    // Made after the cables, so drawn after them.
    Trunel& late = child(top, "Late", "Late", 0, 0, 0, 0);
    late.addGeometry(Geometry{100.0f, 150.0f, 100.0f, 20.0f});
    canvas::Body* box = canvas::createTrunelBodies(window->getScene(), &late, 100.0, 20.0, Vec3f());
    // Being last in the list puts the box after the dashed cable in drawing order. GL keeps
    // drawing state until it is changed, so a dash pattern left on by the cable would show up as
    // gaps in this outline.
    ASSERT_EQ(window->getScene()->getChildren().back(), box);
    // The first frame lays the box out for its name.
    pixel(0, 0);
    // The edges are read only after that frame, since laying out the name can change the box's
    // size.
    const int row = screenY(box->getPosition().y);
    int gaps = 0;
    const int left = screenX(box->getPosition().x);
    const int right = screenX(box->getPosition().x + box->getWidth());
    ASSERT_GT(right - left, 20);
    // Two pixels are left out at each end to keep the corners out of the count.
    for (int x = left + 2; x < right - 2; ++x)
    {
        std::vector<unsigned char> column;
        // Three rows around the bottom edge are read, so the outline may fall one row off. The
        // column holds 9 bytes, and the pixels start at 0, 3 and 6.
        ASSERT_TRUE(window->readPixels(x, row - 1, 1, 3, column));
        bool outlined = false;
        for (size_t i = 0; i < column.size(); i += 3)
            outlined = outlined ||
                       near({column[i], column[i + 1], column[i + 2]}, rgbOf(skinColour(Skin::Outline)), 8);
        gaps += outlined ? 0 : 1;
    }
    EXPECT_EQ(gaps, 0);
}

// Feeds made-up mouse events straight to the scene and reads frames in the middle of each gesture,
// since the rubber line and the dashed box exist only while the button is held.
TEST_F(PatchWindowFrames, TheRubberLineOfALinkAndTheDashedBoxOfASelectionAreDrawnWhileDragged)
{
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    canvas::Scene& scene = *window->getScene();
    // Scene units to the window point the pointer reports (y down).
    auto pointer = [](canvas::MouseEvent::Type type, double x, double y)
    {
        // Scene units start at the window's centre with y up. The scene point (150, 150) becomes
        // kWidth / 2 + 150 and kHeight / 2 - 150.
        canvas::MouseEvent made;
        made.type = type;
        made.x = kWidth / 2.0 + x;
        made.y = kHeight / 2.0 - y;
        // The button counts as held during motion too, and as released only for LeftUp.
        made.left = type != canvas::MouseEvent::LeftUp;
        return made;
    };
    canvas::Connector* pin = scene.findConnector(sourceModule->getUID(), ChannelDirectionOutput, 0);
    ASSERT_NE(pin, nullptr);
    const double pinX = pin->getPosition().x + pin->getWidth() / 2.0;
    const double pinY = pin->getPosition().y + pin->getHeight() / 2.0;
    // From the pin down and to the left, away from the cable to Sink.
    const double midX = (pinX - 300.0) / 2.0, midY = (pinY - 100.0) / 2.0;
    const SkinColour& rubber = skinColour(Skin::CableSample);
    // The line runs straight from the pin to the pointer, so its middle is the average of both
    // ends. The colour must be absent before the drag, or finding it later would prove nothing.
    EXPECT_FALSE(seen(screenX(midX), screenY(midY), rubber));
    scene.onMouse(pointer(canvas::MouseEvent::LeftDown, pinX, pinY));
    ASSERT_EQ(scene.getInteractionState(), canvas::Scene::Linking);
    scene.onDrag(pointer(canvas::MouseEvent::Motion, -300.0, -100.0));
    EXPECT_TRUE(seen(screenX(midX), screenY(midY), rubber));
    EXPECT_FALSE(seen(screenX(midX) + 15, screenY(midY), rubber, 2));
    // The release is over empty space, so no link is made, the state returns to Idle and the line
    // disappears.
    scene.onMouse(pointer(canvas::MouseEvent::LeftUp, -300.0, -100.0));
    EXPECT_EQ(scene.getInteractionState(), canvas::Scene::Idle);
    EXPECT_FALSE(seen(screenX(midX), screenY(midY), rubber));

    // A box dragged over empty space from (150, 150) to (250, 50): its top
    // edge is dashed, and the dashes swap with the blink phase.
    scene.onMouse(pointer(canvas::MouseEvent::LeftDown, 150.0, 150.0));
    scene.onDrag(pointer(canvas::MouseEvent::Motion, 200.0, 100.0));
    scene.onDrag(pointer(canvas::MouseEvent::Motion, 250.0, 50.0));
    ASSERT_EQ(scene.getInteractionState(), canvas::Scene::BoxSelecting);
    const RGB white = rgbOf(skinColour(Skin::SelectionBox));
    // Collects the columns where the top edge shows the box's colour in the given blink phase. It
    // stays 5 units away from both corners, so the vertical edges are not counted as dashes.
    auto litAlongTheTop = [&](int phase)
    {
        scene.setBlinkPhase(phase);
        std::vector<int> lit;
        for (int x = screenX(155.0); x < screenX(245.0); ++x)
        {
            bool found = false;
            // Looks one pixel around, as the line may fall on a neighbouring row; this also makes
            // each dash seem slightly wider.
            for (const RGB& seenThere : around(x, screenY(150.0), 1))
                found = found || near(seenThere, white, 40);
            if (found)
                lit.push_back(x);
        }
        return lit;
    };
    const std::vector<int> even = litAlongTheTop(0);
    const std::vector<int> odd = litAlongTheTop(1);
    // At one pixel per unit the span is 90, so each phase must light more than 22 and fewer than
    // 77 columns: neither an almost empty edge nor a solid one passes.
    const int span = screenX(245.0) - screenX(155.0);
    for (const auto* dashes : {&even, &odd})
    {
        EXPECT_GT(static_cast<int>(dashes->size()), span / 4);
        EXPECT_LT(static_cast<int>(dashes->size()), span * 3 / 4 + 10);
    }
    // Equal lists would mean that the blink phase has no effect on the dashes.
    EXPECT_NE(even, odd);
    // The left edge too, half way down; none inside the box.
    EXPECT_TRUE(seen(screenX(150.0), screenY(100.0), skinColour(Skin::SelectionBox), 5));
    EXPECT_TRUE(near(pixel(screenX(200.0), screenY(100.0)), rgbOf(skinColour(Skin::Background)), 0));
    scene.onMouse(pointer(canvas::MouseEvent::LeftUp, 250.0, 50.0));
    // The last phase set was 1, so a column lit in that phase is one where a remaining box would
    // still show. The empty test comes first because front() needs an element.
    EXPECT_TRUE(odd.empty() || !near(pixel(odd.front(), screenY(150.0)), white, 40));
}

TEST_F(PatchWindowFrames, AnInnerGroupShowsItsGroupPinsAlongTheEdges)
{
    TrunelGroup& inner = group("Inner", 2, 1, &top);
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    // Taken before the switch, so waiting for one more frame means that the pixels read below show
    // the inner group.
    const int before = window->getFramesDrawn();
    PatchCanvas& canvas = *window;
    canvas.setGroup(&inner);
    EXPECT_EQ(canvas.currentGroup(), &inner);
    ASSERT_TRUE(waitForFrames(before + 1));
    // The link still exists in the outer group, but its cable must have left the scene with that
    // group's boxes.
    EXPECT_TRUE(window->getScene()->findCableForLink(top.getLinks().front()) == nullptr);

    const Skin& skin = Skin::instance();
    // A group's input acts as a source for the modules inside it, so its pin has the size of an
    // output pin, and the group's output has that of an input pin.
    const int out = static_cast<int>(skin.getOutSpacing());
    const int in = static_cast<int>(skin.getInSpacing());
    // Group inputs 20 px below the top edge, 20 units apart; the output 20 px above the bottom.
    struct Pin
    {
        Vec3f at;
        int size;
    };
    for (const Pin& pin : {Pin{canvas::groupPinPosition(true, 0, 2, 1.0, kHeight), out},
                           Pin{canvas::groupPinPosition(true, 1, 2, 1.0, kHeight), out},
                           Pin{canvas::groupPinPosition(false, 0, 1, 1.0, kHeight), in}})
    {
        // groupPinPosition gives the pin's lower left corner, so half its size is added to reach
        // the centre.
        const int x = screenX(pin.at.x + pin.size / 2.0);
        const int y = screenY(pin.at.y + pin.size / 2.0);
        EXPECT_TRUE(near(pixel(x, y), rgbOf(skinColour(Skin::ConnectorSample)))) << x << "," << y;
    }
    // Five pixels below the top edge is above the row of pins and must stay background.
    EXPECT_TRUE(near(pixel(screenX(0.0), kHeight - 5), rgbOf(skinColour(Skin::Background)), 0));
}

// What runs before a plug-in closes leaves no GL context current; the
// window makes its own current again for its next frame.
TEST_F(PatchWindowFrames, AReleasedContextIsMadeCurrentAgainForTheNextFrame)
{
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    // Made current explicitly, so that the first release has a context to let go of.
    ASSERT_TRUE(window->makeCurrent());
    ASSERT_NE(glXGetCurrentContext(), nullptr);
    // The second round releases when no context is current any more, which must do no harm.
    for (int round = 0; round < 2; ++round)
    {
        canvas::releaseCurrentGLContext();
        EXPECT_EQ(glXGetCurrentContext(), nullptr) << round;
    }
    const int before = window->getFramesDrawn();
    window->requestRefresh();
    ASSERT_TRUE(waitForFrames(before + 1));
    EXPECT_NE(glXGetCurrentContext(), nullptr);
    EXPECT_TRUE(near(pixel(600, 400), rgbOf(skinColour(Skin::Background)), 0));
}

TEST_F(PatchWindowFrames, AFactoryTypeChangeIsAppliedOnTheNextIdlePassWithNoMenuOpen)
{
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    TrunelDescription added;
    added.identifier = "com.zentor.test.Added";
    added.displayName = "Added";
    // Adding an entry only marks the window as changed; the menu is rebuilt later, in an idle
    // pass.
    Factory::instance().addTrunelEntry(nullptr, added);
    EXPECT_TRUE(window->hasTypesChanged());
    EXPECT_EQ(window->getMenuRebuilds(), 0);
    window->setPopupOpen(true);
    // With a popup open the pass leaves the change pending. The first pass after it closes does
    // the one rebuild and clears the mark.
    window->onGuiIdle(50.0);
    EXPECT_EQ(window->getMenuRebuilds(), 0);
    window->setPopupOpen(false);
    window->onGuiIdle(50.0);
    EXPECT_EQ(window->getMenuRebuilds(), 1);
    EXPECT_FALSE(window->hasTypesChanged());
    Factory::instance().removeTrunelEntry(added);
    // Removing an entry marks the window just as adding one does.
    EXPECT_TRUE(window->hasTypesChanged());
    // One module reported alone changes nothing.
    window->onGuiIdle(50.0);
    window->trunelCreated(added.identifier);
    EXPECT_FALSE(window->hasTypesChanged());
}

TEST_F(PatchWindowFrames, RebuildingAModulesConnectionsRemakesItsBoxAndItsCables)
{
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    sinkModule->setMode(1, false);
    PatchCanvas& canvas = *window;
    canvas.rebuildTrunelConnections(sinkModule);
    // onlyBody also expects exactly one box, so it would notice the old one left beside the new.
    canvas::Body* box = onlyBody(*sinkModule);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getPosition().x, 60.0f);
    EXPECT_EQ(box->getPosition().y, -150.0f);
    // The rebuild replaces what is drawn, while the link in the model stays.
    ASSERT_EQ(top.getLinks().size(), 1u);
    canvas::Cable* cable = window->getScene()->findCableForLink(top.getLinks().front());
    ASSERT_NE(cable, nullptr);
    ASSERT_NE(cable->getDestination(), nullptr);
    // The cable must end at a pin of the new box; one still attached to the removed box would
    // point to a pin that is gone.
    EXPECT_EQ(cable->getDestination()->getParent(), box);
    EXPECT_EQ(sinkModule->getProcessingMode(), 0);
    EXPECT_TRUE(window->isRedrawFlagSet());
}

TEST_F(PatchWindowFrames, TheSoftwareRequestIsStrippedAndTheSetUpLogsItsLinesInOrder)
{
    // Starts before show(), because the first expected lines are logged while the window is being
    // made.
    LogCapture log;
    show(&top, nullptr, canvas::requestedGLAttributes(0));
    EXPECT_TRUE(window->getAttributeChoice().softwareRequested);
    const std::vector<int>& given = window->getAttributeChoice().attributes;
    // The request and its closing 0 can leave an empty list, so that is tested before front() is
    // used.
    EXPECT_TRUE(given.empty() || given.front() != canvas::softwareRendererRequest);
    ASSERT_TRUE(waitForFrames(1));
    const char* order[] = {"wxGLCanvas requested software renderer",
                           "Patchbay::Patchbay in",
                           "Patchbay::Patchbay in 4",
                           "Entering OpenGL scene init",
                           "Free Memory:",
                           "OpenGL Renderer: ",
                           "Not using OpenGL Antialiased Lines",
                           "Loading Fonts...",
                           "Setting Fonts sizes...",
                           "Loading Textures...",
                           "Exiting OpenGL scene init"};
    // Walks the log once and moves on only when a message contains the next expected text. Other
    // messages may come in between, but a missing or misplaced one stops the walk. Each message
    // counts for one entry at most, so "Patchbay::Patchbay in 4" cannot satisfy both entries that
    // it contains.
    size_t at = 0;
    for (const std::string& message : log.messages())
        if (at < std::size(order) && message.find(order[at]) != std::string::npos)
            ++at;
    EXPECT_EQ(at, std::size(order)) << "stopped before " << (at < std::size(order) ? order[at] : "");
    // The shipped fonts load.
    EXPECT_EQ(log.text().find("Unable to"), std::string::npos);
}

} // namespace
} // namespace zentor::test
