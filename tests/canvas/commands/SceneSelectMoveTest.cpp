/*
 * Drives mouse gestures through a scene of three box modules and one cable, and checks the
 * interaction state, the selection and the positions that result. The fixture builds boxes, link
 * and cable anew for each test. The first test replays a table of events, while the others press,
 * drag and release by hand. Events carry window points, so places given in scene coordinates are
 * converted first. Within a test each event starts from the state the previous one left, so the
 * steps can't be reordered.
 */
#include "SceneGestureFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace zentor::test
{

namespace
{

using canvas::Scene;

class SceneSelectMove : public SceneGestureTest
{
protected:
    // A, B, C side by side; A and B linked out 0 -> in 0.
    SceneSelectMove() : a(box("A", -300, 0)), b(box("B", 0, 0)), c(box("C", 250, 0))
    {
        // The link enters the model first, then a cable is made for the same four values. Tests
        // later find the cable by those values, so both lines must name the same ends.
        EXPECT_TRUE(root->linkTrunels({a.getUID(), 0, b.getUID(), 0}, true));
        new canvas::Cable(scene.get(), {a.getUID(), 0, b.getUID(), 0});
    }

    // Returns a set, so a comparison doesn't depend on the order in which the modules were
    // clicked.
    std::set<std::string> selectedNames() const
    {
        std::set<std::string> names;
        for (const Trunel* module : {&a, &b, &c})
            if (selected(*module))
                names.insert(module->getName());
        return names;
    }

    BoxModule& a;
    BoxModule& b;
    BoxModule& c;
};

TEST_F(SceneSelectMove, ClickCtrlClickAndDragOfTheSelectionFollowTheScript)
{
    enum Target
    {
        OnA,
        OnB,
        OnC,
        Empty
    };
    struct Step
    {
        canvas::MouseEvent::Type type;
        Target target;
        bool ctrl;
        int32_t state;
        std::set<std::string> selection;
    };
    using E = canvas::MouseEvent;
    // Drags go 30 window pixels right of the target.
    const Step script[] = {
        {E::LeftDown, OnA, false, Scene::Selected, {"A"}},
        {E::LeftUp, OnA, false, Scene::Selected, {"A"}},
        {E::LeftDown, OnB, true, Scene::Selected, {"A", "B"}},
        {E::LeftUp, OnB, true, Scene::Selected, {"A", "B"}},
        // A plain click on one of the selected keeps the set for moving.
        {E::LeftDown, OnA, false, Scene::Selected, {"A", "B"}},
        {E::Motion, OnA, false, Scene::Moving, {"A", "B"}},
        {E::LeftUp, OnA, false, Scene::Selected, {"A", "B"}},
        // Ctrl-click toggles one.
        {E::LeftDown, OnB, true, Scene::Selected, {"A"}},
        {E::LeftUp, OnB, true, Scene::Selected, {"A"}},
        {E::LeftDown, OnC, false, Scene::Selected, {"C"}},
        {E::LeftUp, OnC, false, Scene::Selected, {"C"}},
        {E::LeftDown, Empty, false, Scene::Idle, {}},
    };
    // Where the targets were before the move, so that presses after it
    // still land on the moved bodies.
    std::map<Target, WindowPoint> points{{OnA, centreOf(bodyOf(a))},
                                         {OnB, centreOf(bodyOf(b))},
                                         {OnC, centreOf(bodyOf(c))},
                                         {Empty, {400, 40}}};
    const Vec3f aBefore = bodyOf(a).getPosition();
    const Vec3f bBefore = bodyOf(b).getPosition();
    // B's input pin 0 is the cable's far end, so it shows both that pins travel with their body
    // and where the cable should end.
    const Vec3f pinBefore = pinOf(b, ChannelDirectionInput, 0).getPosition();
    // Clears the flag after the set-up, so that a true value at the end comes from the move.
    instance.setModified(false);
    for (size_t n = 0; n < std::size(script); ++n)
    {
        const Step& step = script[n];
        // A copy: the 30 pixels added for a drag must not shift the stored point as well.
        WindowPoint at = points[step.target];
        if (step.type == E::Motion)
        {
            at.x += 30;
            EXPECT_TRUE(drag(at, {step.ctrl}));
            // A and B are both selected when the drag runs, so both stored points follow. C is
            // not, and its point stays valid.
            for (Target moved : {OnA, OnB})
                points[moved].x += 30;
        }
        else
            scene->onMouse(event(step.type, at, {step.ctrl}));
        EXPECT_EQ(state(), step.state) << "step " << n;
        EXPECT_EQ(selectedNames(), step.selection) << "step " << n;
    }
    // Both moved by the same scene step, pins with their bodies; the cable
    // ends follow the pins.
    const float step = bodyOf(a).getPosition().x - aBefore.x;
    EXPECT_NEAR(step, 30.0f, 0.5f);
    EXPECT_FLOAT_EQ(bodyOf(b).getPosition().x - bBefore.x, step);
    EXPECT_FLOAT_EQ(pinOf(b, ChannelDirectionInput, 0).getPosition().x - pinBefore.x, step);
    std::array<Vec3f, 4> ends;
    ASSERT_TRUE(scene->findCableForLink({a.getUID(), 0, b.getUID(), 0})->controlPoints(ends));
    // The cable end is compared loosely, within 20 units of the pin, as it need not lie exactly on
    // the pin's position.
    EXPECT_NEAR(ends[3].x, pinOf(b, ChannelDirectionInput, 0).getPosition().x, 20.0f);
    EXPECT_FLOAT_EQ(c.getGeometry(0).x, 250.0f);
    // B was created at x 0, so its new x is the distance moved.
    EXPECT_NEAR(b.getGeometry(0).x, step, 0.01f);
    // Moving marks the patch changed and edits nothing undoable.
    EXPECT_TRUE(instance.isModified());
    EXPECT_EQ(processor().size(), 0u);
}

TEST_F(SceneSelectMove, CtrlClickOnASelectedBodyDeselectsItAndItsPins)
{
    press(centreOf(bodyOf(a)));
    press(centreOf(bodyOf(b)), {true});
    ASSERT_TRUE(pinOf(b, ChannelDirectionOutput, 1).isSelected());
    press(centreOf(bodyOf(b)), {true});
    EXPECT_FALSE(selected(b));
    for (int32_t direction : {ChannelDirectionInput, ChannelDirectionOutput})
        for (int32_t index : {0, 1})
            EXPECT_FALSE(pinOf(b, direction, index).isSelected());
    EXPECT_TRUE(selected(a));
    EXPECT_EQ(scene->countSelectedBodies(), 1);
    // The body of A and its four pins, two directions with two indexes each, give 1 + 4 = 5.
    EXPECT_EQ(scene->countSelected(), 5);
}

TEST_F(SceneSelectMove, BoxSelectionLightsThePinsOfBoxedCablesAndAnEmptyCtrlBoxKeepsBoxing)
{
    // The box spans x from -400 to 130, which takes in A at -300 and B at 0 but leaves out C at
    // 250.
    const WindowPoint from = windowOf(-400, 100);
    const WindowPoint to = windowOf(130, -60);
    press(from);
    drag(to);
    EXPECT_EQ(state(), Scene::BoxSelecting);
    release(to);
    EXPECT_EQ(state(), Scene::Selected);
    EXPECT_EQ(selectedNames(), (std::set<std::string>{"A", "B"}));
    EXPECT_TRUE(scene->findCableForLink({a.getUID(), 0, b.getUID(), 0})->isSelected());
    EXPECT_TRUE(pinOf(a, ChannelDirectionOutput, 0).isHoverHeld());
    EXPECT_TRUE(pinOf(b, ChannelDirectionInput, 0).isHoverHeld());

    // A box over nothing: with Ctrl the state stays, without it all goes.
    press(windowOf(-400, 250));
    EXPECT_EQ(state(), Scene::Idle);
    drag(windowOf(-350, 200));
    release(windowOf(-350, 200), {true});
    EXPECT_EQ(state(), Scene::BoxSelecting);
    // No new press comes before this release: the box kept open by Ctrl is still active and ends
    // here.
    release(windowOf(-350, 200));
    EXPECT_EQ(state(), Scene::Idle);
    EXPECT_EQ(scene->countSelected(), 0);
}

TEST_F(SceneSelectMove, CtrlDragOnEmptySpaceAndMiddleDragPan)
{
    // With Ctrl held, a drag from empty space pans instead of opening a box. It runs from (-400,
    // 250) to (-380, 240), hence +20 and -10.
    press(windowOf(-400, 250), {true});
    drag(windowOf(-380, 240), {true});
    EXPECT_EQ(state(), Scene::Idle);
    EXPECT_FLOAT_EQ(scene->getPan().x, 20.0f);
    // Scene y grows upwards.
    EXPECT_FLOAT_EQ(scene->getPan().y, -10.0f);

    canvas::MouseEvent middle = event(canvas::MouseEvent::MiddleDown, {100, 100});
    scene->onMouse(middle);
    middle.type = canvas::MouseEvent::Motion;
    middle.middle = true;
    // Ten pixels left of the press at 100, so the pan goes from 20 to 10.
    middle.x = 90;
    EXPECT_TRUE(scene->onDrag(middle));
    EXPECT_FLOAT_EQ(scene->getPan().x, 10.0f);
    // A middle double-click resets the view, taking back the pan from both drags.
    middle.type = canvas::MouseEvent::MiddleDouble;
    scene->onMouse(middle);
    EXPECT_FLOAT_EQ(scene->getPan().x, 0.0f);
    EXPECT_FLOAT_EQ(scene->getZoom(), 1.0f);
}

} // namespace

} // namespace zentor::test
