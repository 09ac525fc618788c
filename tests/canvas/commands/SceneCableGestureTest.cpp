/*
 * Drives the scene with presses, drags and releases and checks the group's links, the drawn cables
 * and the number of undo steps. Pin and cable positions are taken from the scene and turned into
 * window points, so a gesture aims at what is drawn at that moment. The first fixture adds helpers
 * for modules, links and pins, and the second builds on it with an Alt drag that carries a
 * module's output pin onto a cable. The link helper goes straight to the group, so the undo counts
 * cover gestures alone.
 */
#include "ReplaceModules.h"
#include "SceneGestureFixture.h"

#include <gtest/gtest.h>

namespace zentor::test
{

namespace
{

using canvas::Scene;

class SceneCableGestures : public SceneGestureTest
{
protected:
    // The geometry and the drawn bodies get the same position, so the module's stored place agrees
    // with where the gestures will find it.
    template <class Module> Module& module(const std::string& name, float x, float y)
    {
        auto* made = new Module();
        made->setName(name);
        made->setGeometry(Geometry{x, y, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(made->init(&instance, root->getDSPInfo()));
        EXPECT_TRUE(root->addTrunel(made));
        canvas::createTrunelBodies(scene.get(), made, 100.0, 20.0, Vec3f(x, y, 0.0f));
        return *made;
    }
    // Links in the group and draws the cable, as loading a patch does.
    void link(const Trunel& from, uint32_t out, const Trunel& to, uint32_t in)
    {
        const TrunelLink made{from.getUID(), out, to.getUID(), in};
        // A failed assertion in a helper returns from the helper only; the test itself would go
        // on, without the cable.
        ASSERT_TRUE(root->linkTrunels(made, true));
        new canvas::Cable(scene.get(), made);
    }
    // Gives null when no cable is drawn for the link, which the tests use to check that one has
    // gone.
    canvas::Cable* cable(const Trunel& from, uint32_t out, const Trunel& to, uint32_t in) const
    {
        return scene->findCableForLink({from.getUID(), out, to.getUID(), in});
    }
    // Inside the pin, at the edge away from where its cables attach.
    WindowPoint out(const Trunel& m, int32_t index) const
    {
        const canvas::Connector& pin = pinOf(m, ChannelDirectionOutput, index);
        // Scene heights grow upwards. For an output pin at height 10 that is 8 tall this gives 17,
        // just below its top, while cables leave from its bottom edge.
        return windowOf(pin.getPosition().x + static_cast<float>(pin.getWidth() / 2),
                        pin.getPosition().y + static_cast<float>(pin.getHeight()) - 1.0f);
    }
    WindowPoint in(const Trunel& m, int32_t index) const
    {
        const canvas::Connector& pin = pinOf(m, ChannelDirectionInput, index);
        return windowOf(pin.getPosition().x + static_cast<float>(pin.getWidth() / 2),
                        pin.getPosition().y + 1.0f);
    }
    // Halfway between the two end points, which lies on the cable when it is drawn as a single
    // straight segment. Ends at (0, 100) and (40, -100) give (20, 0).
    WindowPoint cableMiddle(const canvas::Cable& c) const
    {
        std::array<Vec3f, 4> p;
        EXPECT_TRUE(c.controlPoints(p));
        return windowOf((p[0].x + p[3].x) / 2, (p[0].y + p[3].y) / 2);
    }
};

// The cases run in order on the same two modules, so the link count is a running total: the fourth
// case makes the first link, the fifth finds it already there and the sixth brings the count to 2.
TEST_F(SceneCableGestures, RubberLineDropsLinkOnlyAnOutputToAnInputOfAnotherModule)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& b = box("B", 0, -200);
    struct Case
    {
        const char* name;
        // Functions instead of fixed points, so each position is worked out when its case runs,
        // after the cases before it have drawn their cables.
        std::function<WindowPoint()> from;
        std::function<WindowPoint()> to;
        size_t links;
        bool undoStep;
    };
    const Case cases[] = {
        {"on the body", [&] { return out(a, 0); }, [&] { return centreOf(bodyOf(b)); }, 0, false},
        {"same module", [&] { return out(a, 0); }, [&] { return in(a, 1); }, 0, false},
        {"same direction", [&] { return out(a, 0); }, [&] { return out(b, 1); }, 0, false},
        {"input to output", [&] { return in(b, 1); }, [&] { return out(a, 0); }, 1, true},
        {"already linked", [&] { return out(a, 0); }, [&] { return in(b, 1); }, 1, false},
        {"output to input", [&] { return out(a, 1); }, [&] { return in(b, 0); }, 2, true},
    };
    for (const Case& c : cases)
    {
        const size_t undoSteps = processor().size();
        press(c.from());
        EXPECT_EQ(state(), Scene::Linking) << c.name;
        drag(c.to());
        release(c.to());
        EXPECT_EQ(state(), Scene::Idle) << c.name;
        EXPECT_TRUE(scene->getAnchors().empty()) << c.name;
        EXPECT_EQ(root->getLinks().size(), c.links) << c.name;
        // Only a drop that made a link leaves an undo step.
        EXPECT_EQ(processor().size() - undoSteps, c.undoStep ? 1u : 0u) << c.name;
    }
    EXPECT_TRUE(linked(a, 0, b, 1));
    EXPECT_TRUE(linked(a, 1, b, 0));
    EXPECT_EQ(cableCount(), 2u);
}

TEST_F(SceneCableGestures, CtrlDropLinksTheFollowingChannelsKindByKind)
{
    // Outputs sample, sample, MIDI; inputs of the first target sample,
    // sample, MIDI, of the second sample, MIDI, MIDI.
    auto& source = module<MidiAudioModule>("S", 0, 0);
    auto& same = module<MidiAudioModule>("T", -200, -200);
    auto& mixed = module<AudioMidiModule>("U", 200, -200);

    press(out(source, 0));
    // The first modifier is Ctrl. One drop links the pair under the cursor and then the channels
    // after it.
    release(in(same, 0), {true});
    EXPECT_TRUE(linked(source, 0, same, 0));
    EXPECT_TRUE(linked(source, 1, same, 1));
    EXPECT_TRUE(linked(source, 2, same, 2));

    // No second sample input: sample 1 is skipped; MIDI goes to the first
    // MIDI input.
    press(out(source, 0));
    release(in(mixed, 0), {true});
    EXPECT_TRUE(linked(source, 0, mixed, 0));
    EXPECT_TRUE(linked(source, 2, mixed, 1));
    // Three links from the first drop and two from the second. Each drop is a single undo step,
    // however many links it makes, hence the 2 below.
    EXPECT_EQ(root->getLinks().size(), 5u);
    EXPECT_EQ(processor().size(), 2u);

    // From output 1 on: sample 1 -> the sample input at or after 0.
    ASSERT_TRUE(processor().undo());
    // The undo has freed both inputs of U. Starting one output later, sample 1 now takes the input
    // that sample 0 had before.
    press(out(source, 1));
    release(in(mixed, 0), {true});
    EXPECT_TRUE(linked(source, 1, mixed, 0));
    EXPECT_TRUE(linked(source, 2, mixed, 1));
    EXPECT_FALSE(linked(source, 0, mixed, 0));
}

TEST_F(SceneCableGestures, PressingAPinOfASelectedCableAndDraggingPullsItOffFromTheFarEnd)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& b = box("B", 0, -200);
    BoxModule& c = box("C", 250, -200);
    link(a, 0, b, 0);
    // Taken before the selected cable lights (and grows) the pin.
    const WindowPoint grip = in(b, 0);
    cable(a, 0, b, 0)->setSelected(true);

    press(grip);
    // The press alone changes nothing in the group. The link is cut by the first drag, so a plain
    // click on the pin leaves the cable in place.
    EXPECT_EQ(state(), Scene::PullPending);
    EXPECT_TRUE(linked(a, 0, b, 0));
    drag(windowOf(100, -100));
    EXPECT_EQ(state(), Scene::Linking);
    EXPECT_FALSE(linked(a, 0, b, 0));
    EXPECT_EQ(cable(a, 0, b, 0), nullptr);
    ASSERT_EQ(scene->getAnchors().size(), 1u);
    EXPECT_EQ(scene->getAnchors()[0], &pinOf(a, ChannelDirectionOutput, 0));
    // The rubber line starts at the bottom middle of the far output pin.
    const canvas::Connector& far = pinOf(a, ChannelDirectionOutput, 0);
    const WindowPoint start =
        windowOf(far.getPosition().x + static_cast<float>(far.getWidth() / 2), far.getPosition().y);
    // The press point is moved to the far pin, because the rubber line is drawn from there and not
    // from where the mouse went down.
    EXPECT_NEAR(scene->getPressX(), start.x, 1.0);
    EXPECT_NEAR(scene->getPressY(), start.y, 1.0);

    drag(in(c, 1));
    release(in(c, 1));
    EXPECT_TRUE(linked(a, 0, c, 1));
    // Pulling off and linking anew are separate steps, so it takes two undos to get back to the
    // link from A to B.
    EXPECT_EQ(processor().size(), 2u);
    ASSERT_TRUE(processor().undo());
    ASSERT_TRUE(processor().undo());
    EXPECT_TRUE(linked(a, 0, b, 0));
    EXPECT_FALSE(linked(a, 0, c, 1));
}

TEST_F(SceneCableGestures, ShowingAnotherGroupWhilePullIsPendingLeavesNothingToPull)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& b = box("B", 0, -200);
    link(a, 0, b, 0);
    const WindowPoint grip = in(b, 0);
    cable(a, 0, b, 0)->setSelected(true);
    press(grip);
    ASSERT_EQ(state(), Scene::PullPending);
    release(grip);
    // Releasing without a drag does not end the pending pull, so the state is still set when the
    // scene is rebuilt below.
    EXPECT_EQ(state(), Scene::PullPending);

    // The objects go; the state stays, and the next drag pulls nothing.
    scene->reset(root);
    // The drag finds no cable to act on and reports that it did nothing. The group's link
    // survives, since only drawn objects were thrown away.
    EXPECT_FALSE(drag(windowOf(100, -100)));
    EXPECT_EQ(state(), Scene::PullPending);
    EXPECT_TRUE(linked(a, 0, b, 0));
    EXPECT_EQ(processor().size(), 0u);
}

class SceneInsertGestures : public SceneCableGestures
{
protected:
    // A straight cable, so that the probe's box meets it where drawn.
    SceneInsertGestures() { canvas::Cable::setSegmentCount(1); }
    // The segment count is shared by all cables, so it is put back for the tests that follow.
    ~SceneInsertGestures() override { canvas::Cable::setSegmentCount(previousSegments); }

    // Drags the module with Alt held until its output pin 0 lies at the
    // target, one step more to probe there; does not release.
    void altDragOutputTo(const Trunel& dragged, WindowPoint target)
    {
        const WindowPoint pin = out(dragged, 0);
        const WindowPoint body = centreOf(bodyOf(dragged));
        // The mouse holds the body's centre, not the pin, so the target is shifted by the distance
        // between them. With the body at (50, 50), the pin at (50, 42) and the target at (200,
        // 80), the mouse ends at (200, 88) and the pin on the target.
        const WindowPoint end{body.x + target.x - pin.x, body.y + target.y - pin.y};
        press(body, {false, true});
        drag({(body.x + end.x) / 2, (body.y + end.y) / 2}, {false, true});
        drag(end, {false, true});
        drag(end, {false, true});
        lastEnd = end;
    }
    // Initialised before the constructor's body runs, so it holds the count from before it was set
    // to 1.
    int previousSegments = canvas::Cable::getSegmentCount();
    WindowPoint lastEnd;
};

TEST_F(SceneInsertGestures, AltDropOnACableOfItsKindInsertsTheModuleInTwoUndoSteps)
{
    BoxModule& x = box("X", 0, 200);
    BoxModule& y = box("Y", 0, -200);
    auto& m = module<MonoModule>("M", 300, 0);
    link(x, 0, y, 0);

    altDragOutputTo(m, cableMiddle(*cable(x, 0, y, 0)));
    // Checked before the release, because the drop empties the list.
    ASSERT_EQ(scene->getInsertionCables().size(), 1u);
    EXPECT_EQ(scene->getInsertionCables()[0], cable(x, 0, y, 0));
    EXPECT_TRUE(cable(x, 0, y, 0)->isHovered());
    release(lastEnd, {false, true});

    EXPECT_FALSE(linked(x, 0, y, 0));
    EXPECT_TRUE(linked(x, 0, m, 0));
    EXPECT_TRUE(linked(m, 0, y, 0));
    // The old link is replaced by two new ones in two steps, and undoing both brings back the
    // single link from X to Y.
    EXPECT_EQ(processor().size(), 2u);
    EXPECT_TRUE(scene->getInsertionCables().empty());
    ASSERT_TRUE(processor().undo());
    ASSERT_TRUE(processor().undo());
    EXPECT_TRUE(linked(x, 0, y, 0));
    EXPECT_EQ(root->getLinks().size(), 1u);
}

TEST_F(SceneInsertGestures, OwnCablesAndCablesOfAnotherKindAreNeverHighlighted)
{
    auto& midiSource = module<MidiAudioModule>("P", 0, 200);
    auto& midiTarget = module<MidiAudioModule>("Q", 0, -200);
    BoxModule& y = box("Y", 400, -200);
    auto& m = module<MonoModule>("M", 300, 100);
    // Channel 2 is the MIDI one on both sides, after two audio channels, while the dragged module
    // has audio pins only.
    link(midiSource, 2, midiTarget, 2);
    // A cable leaving the dragged module itself.
    link(m, 0, y, 1);

    auto& loose = module<MonoModule>("L", 300, -50);
    altDragOutputTo(loose, cableMiddle(*cable(midiSource, 2, midiTarget, 2)));
    EXPECT_TRUE(scene->getInsertionCables().empty());
    EXPECT_FALSE(cable(midiSource, 2, midiTarget, 2)->isHovered());
    release(lastEnd, {false, true});
    EXPECT_EQ(processor().size(), 0u);

    // Probing with the module's own pin over its own cable finds nothing.
    std::array<Vec3f, 4> p;
    ASSERT_TRUE(cable(m, 0, y, 1)->controlPoints(p));
    // The probe takes scene coordinates, so the middle is computed here directly and not through
    // cableMiddle, which gives a window point. The box reaches 4 units to each side of it.
    const int cx = static_cast<int>((p[0].x + p[3].x) / 2);
    const int cy = static_cast<int>((p[0].y + p[3].y) / 2);
    EXPECT_FALSE(
        scene->probeCableUnderPin(cx - 4, cy - 4, cx + 4, cy + 4, &pinOf(m, ChannelDirectionOutput, 0)));
    EXPECT_TRUE(scene->getInsertionCables().empty());
    EXPECT_EQ(root->getLinks().size(), 2u);
}

TEST_F(SceneInsertGestures, AltDragOfAChainedModuleBridgesToTheFirstDestinationAndDropsTheSurplus)
{
    BoxModule& u = box("U", 0, 300);
    auto& m = module<MonoModule>("M", 0, 100);
    BoxModule& d1 = box("D1", -300, -200);
    BoxModule& d2 = box("D2", 0, -200);
    BoxModule& d3 = box("D3", 300, -200);
    link(u, 0, m, 0);
    link(m, 0, d1, 0);
    link(m, 0, d2, 0);
    link(m, 0, d3, 0);

    const WindowPoint body = centreOf(bodyOf(m));
    press(body, {false, true});
    drag({body.x + 150, body.y}, {false, true});
    // Both steps exist before the button is released: the module is taken out of its chain as soon
    // as the drag moves it.
    EXPECT_EQ(processor().size(), 2u);
    release({body.x + 150, body.y}, {false, true});

    // Four links become one. U is joined to D1, which was linked first, and the links to D2 and D3
    // go without a replacement.
    EXPECT_TRUE(linked(u, 0, d1, 0));
    EXPECT_EQ(root->getLinks().size(), 1u);
    ASSERT_TRUE(processor().undo());
    ASSERT_TRUE(processor().undo());
    EXPECT_EQ(root->getLinks().size(), 4u);
}

TEST_F(SceneInsertGestures, WithTwoBodiesSelectedAnAltDragChangesNoLink)
{
    BoxModule& u = box("U", 0, 300);
    auto& m = module<MonoModule>("M", 0, 100);
    BoxModule& d = box("D", 0, -200);
    auto& other = module<MonoModule>("L2", -300, 100);
    auto& loose = module<MonoModule>("L", 300, 100);
    BoxModule& x = box("X", 600, 300);
    BoxModule& y = box("Y", 600, -300);
    link(u, 0, m, 0);
    link(m, 0, d, 0);
    link(x, 0, y, 0);

    // The chained module pulls out nothing.
    press(centreOf(bodyOf(m)));
    // Ctrl adds the second body to the selection, and the Alt press that follows on a selected
    // body keeps both selected.
    press(centreOf(bodyOf(d)), {true});
    const WindowPoint from = centreOf(bodyOf(m));
    press(from, {false, true});
    drag({from.x + 40, from.y}, {false, true});
    release({from.x + 40, from.y}, {false, true});
    EXPECT_EQ(root->getLinks().size(), 3u);

    // The loose one over a cable together with another loose body: the
    // cable lights, the drop inserts nothing.
    press(centreOf(bodyOf(loose)));
    press(centreOf(bodyOf(other)), {true});
    altDragOutputTo(loose, cableMiddle(*cable(x, 0, y, 0)));
    // Highlighting depends on the dragged pin alone; the number of selected bodies matters only at
    // the drop.
    EXPECT_EQ(scene->getInsertionCables().size(), 1u);
    release(lastEnd, {false, true});
    EXPECT_EQ(root->getLinks().size(), 3u);
    EXPECT_TRUE(linked(x, 0, y, 0));
    EXPECT_EQ(processor().size(), 0u);
}

} // namespace

} // namespace zentor::test
