/*
 * Sends scripted double-clicks and key presses to the fixture's scene, then checks what they did
 * to the selection, the shown group, the view and the model. Gestures go through the scene's input
 * handlers, and their edits land in the instance's undo history, whose size tells the tests
 * whether a gesture made a step. Scene, root and history are shared by all gestures of one test,
 * so many checks depend on what the gestures before them left behind.
 */
#include "SceneGestureFixture.h"

#include "canvas/commands/CutSelectionCommand.h"
#include "canvas/commands/DSPAdaptCommands.h"
#include "model/parameters/Parameter.h"
#include "model/polyphony/DSPAdapter.h"

#include <gtest/gtest.h>

namespace zentor::test
{

namespace
{

using canvas::Scene;

// False means that the parameter is missing, that it can't be read as a bool, or that it holds
// false; only the missing one records its own failure. EXPECT is used because ASSERT can't stand
// in a function that returns a value.
bool boolParameter(const Trunel& module, int32_t id)
{
    bool value = false;
    Parameter* parameter = module.getParameter(id);
    EXPECT_NE(parameter, nullptr);
    return parameter && parameter->getValue(value) && value;
}

class SceneClicksAndKeys : public SceneGestureTest
{
protected:
    // Double-clicks on the body of a module of the shown group.
    void doubleClickOn(const Trunel& module, bool ctrl)
    {
        // The point is worked out once, so all three events hit the same spot even if the first
        // press changes the scene. Press and release come first because the toolkit reports the
        // first click in full before the double-click event.
        const WindowPoint at = centreOf(bodyOf(module));
        press(at, {ctrl});
        release(at, {ctrl});
        doubleClick(at, {ctrl});
    }
    // A group in the root with its body on the scene.
    TrunelGroup& shownGroupBox(const std::string& name, float x)
    {
        TrunelGroup& made = group(name);
        // The same x goes to the group's geometry and to its body, so model and scene agree on the
        // place; centreOf reads the body.
        made.setGeometry(Geometry{x, 0.0f, 0.0f, 0.0f}, 0);
        canvas::createTrunelBodies(scene.get(), &made, 100.0, 20.0, Vec3f(x, 0.0f, 0.0f));
        return made;
    }
};

TEST_F(SceneClicksAndKeys, DoubleClickOpensTheEditorAndCtrlDoubleClickEntersAGroupUnlessReadOnly)
{
    BoxModule& a = box("A", -300, 0);
    doubleClickOn(a, false);
    EXPECT_TRUE(boolParameter(a, BuiltinParameter::OpenUI));
    // A press alone selects a box, as the delete test below relies on, so this checks that nothing
    // of it is left after the whole double-click.
    EXPECT_EQ(scene->countSelected(), 0);
    EXPECT_EQ(processor().size(), 0u);

    TrunelGroup& locked = shownGroupBox("Locked", 0);
    Parameter* readOnly = locked.getParameter(GroupParameter::ReadOnly);
    ASSERT_NE(readOnly, nullptr);
    // Set straight on the group and not through the processor, so the history is still empty for
    // the count of 0 below.
    locked.setParameterBool(readOnly, true);
    doubleClickOn(locked, true);
    EXPECT_EQ(canvas.shown, root);
    EXPECT_EQ(processor().size(), 0u);
    // Without Ctrl a group opens its editor rather than being entered.
    doubleClickOn(locked, false);
    EXPECT_EQ(canvas.shown, root);

    TrunelGroup& inner = shownGroupBox("Inner", 300);
    doubleClickOn(inner, true);
    EXPECT_EQ(canvas.shown, &inner);
    EXPECT_EQ(scene->getGroup(), &inner);
    // Entering a group is a step in the history: 1 here, 2 after going back up, and still 2 after
    // the second Backspace at the root.
    EXPECT_EQ(processor().size(), 1u);

    // Backspace goes back up; at the root it is handled and does nothing.
    EXPECT_TRUE(key(WXK_BACK));
    EXPECT_EQ(canvas.shown, root);
    EXPECT_EQ(processor().size(), 2u);
    EXPECT_TRUE(key(WXK_BACK));
    EXPECT_EQ(processor().size(), 2u);
}

TEST_F(SceneClicksAndKeys, DoubleClickOnAGroupPinRenamesItsChannelThroughTheDialog)
{
    root->setChannels(2, 1, 0, 0, 0, 0, 0, 0);
    scene->addGroupPins();
    // The pins need their places before centreOf can aim at them.
    scene->layoutGroupPins();
    std::vector<std::string> asked;
    std::string answer = "Left in";
    bool accept = true;
    // The prompt holds answer and accept by reference, so changing them further down changes what
    // the same prompt replies to the second double-click.
    scene->setRenamePrompt(
        [&](const std::string& current, std::string& entered)
        {
            asked.push_back(current);
            entered = answer;
            return accept;
        });
    // The output pins along the top stand for the group's inputs.
    canvas::Connector* second = nullptr;
    canvas::Connector* bottom = nullptr;
    for (canvas::GLObject* child : scene->getChildren())
        if (auto* pin = dynamic_cast<canvas::Connector*>(child))
        {
            // Pin directions are the reverse of the channel lists: output pin 1 renames entry 1 of
            // the input list, and input pin 0 belongs to entry 0 of the output list.
            if (pin->getDirection() == ChannelDirectionOutput && pin->getIndex() == 1)
                second = pin;
            if (pin->getDirection() == ChannelDirectionInput && pin->getIndex() == 0)
                bottom = pin;
        }
    ASSERT_NE(second, nullptr);
    ASSERT_NE(bottom, nullptr);
    // A copy, since the rename changes the entry it is read from.
    const std::string before = root->getChannelList(ChannelDirectionInput)[1].name;
    doubleClick(centreOf(*second));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], before);
    EXPECT_EQ(root->getChannelList(ChannelDirectionInput)[1].name, "Left in");

    // The prompt still fills in a text but returns false, so an unchanged name shows that the
    // return value decides, not the text.
    accept = false;
    answer = "Ignored";
    const std::string output = root->getChannelList(ChannelDirectionOutput)[0].name;
    doubleClick(centreOf(*bottom));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(root->getChannelList(ChannelDirectionOutput)[0].name, output);
}

TEST_F(SceneClicksAndKeys, KeysPanZoomSelectAndDeleteByTheirToolkitNames)
{
    BoxModule& a = box("A", -300, 0);
    BoxModule& b = box("B", 0, 0);
    ASSERT_TRUE(root->linkTrunels({a.getUID(), 0, b.getUID(), 0}, true));
    // The cable gets the same four values as the link; findCableForLink looks it up by them later.
    new canvas::Cable(scene.get(), {a.getUID(), 0, b.getUID(), 0});
    struct Case
    {
        int code;
        bool ctrl;
        bool handled;
        float panX, panY, zoom;
    };
    // Each row starts from pan (0, 0) and zoom 1.
    const Case cases[] = {
        {WXK_LEFT, false, true, 5, 0, 1.0f},   {WXK_RIGHT, false, true, -5, 0, 1.0f},
        {WXK_UP, false, true, 0, -5, 1.0f},    {WXK_DOWN, false, true, 0, 5, 1.0f},
        {WXK_LEFT, true, false, 0, 0, 1.0f},   {WXK_RIGHT, true, false, 0, 0, 1.0f},
        {WXK_UP, true, true, 0, 0, 1.1f},      {WXK_DOWN, true, true, 0, 0, 0.9f},
        {WXK_PAGEUP, false, true, 0, 0, 1.1f}, {WXK_PAGEDOWN, false, true, 0, 0, 0.9f},
        {'a', false, false, 0, 0, 1.0f},       {WXK_F5, false, false, 0, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Without this reset the rows would add up: Left then Right would end at pan 5 - 5 = 0
        // instead of the -5 expected for Right.
        scene->setPan(Vec3f());
        scene->setZoom(1.0f);
        EXPECT_EQ(key(c.code, c.ctrl), c.handled) << c.code;
        EXPECT_FLOAT_EQ(scene->getPan().x, c.panX) << c.code;
        EXPECT_FLOAT_EQ(scene->getPan().y, c.panY) << c.code;
        EXPECT_NEAR(scene->getZoom(), c.zoom, 1e-6) << c.code;
    }
    // Home resets; zoom never goes below a quarter.
    for (int n = 0; n < 20; ++n)
        key(WXK_PAGEDOWN);
    // The last row left zoom at 1. Even at a factor of 0.9 a press, twenty presses would reach
    // about 0.12, so the value seen here is the lower limit.
    EXPECT_NEAR(scene->getZoom(), 0.25, 1e-6);
    scene->setPan(Vec3f(40.0f, -3.0f, 0.0f));
    EXPECT_TRUE(key(WXK_HOME));
    EXPECT_FLOAT_EQ(scene->getPan().x, 0.0f);
    EXPECT_FLOAT_EQ(scene->getZoom(), 1.0f);

    // Ctrl+A (either letter) selects bodies, pins and the cable; Escape
    // clears it all.
    for (int letter : {'A', 'a'})
    {
        EXPECT_TRUE(key(letter, true));
        EXPECT_EQ(scene->countSelectedBodies(), 2);
        EXPECT_TRUE(scene->findCableForLink({a.getUID(), 0, b.getUID(), 0})->isSelected());
        EXPECT_TRUE(key(WXK_ESCAPE));
        // Clearing inside the loop also keeps the pass for 'a' from succeeding on what 'A' had
        // selected.
        EXPECT_EQ(scene->countSelected(), 0);
    }

    // Delete with nothing selected still submits a delete of nothing.
    EXPECT_TRUE(key(WXK_DELETE));
    std::vector<std::string> ids;
    root->getTrunelIds(ids);
    EXPECT_EQ(ids.size(), 2u);
    // Counted after the empty delete, which has its own submit, so that the difference below
    // belongs to the real delete alone.
    const size_t steps = processor().size();
    // The press selects the box and is not released, so Delete arrives in the middle of a gesture;
    // the scene must drop back to Idle and forget the hovered object.
    press(centreOf(bodyOf(a)));
    const std::string deleted = a.getUID();
    EXPECT_TRUE(key(WXK_DELETE));
    EXPECT_EQ(state(), Scene::Idle);
    EXPECT_EQ(scene->getHovered(), nullptr);
    EXPECT_EQ(root->findTrunel(deleted), nullptr);
    EXPECT_TRUE(root->getLinks().empty());
    // The box and its link go in one step, so a single undo brings the link back.
    EXPECT_EQ(processor().size(), steps + 1);
    ASSERT_TRUE(processor().undo());
    EXPECT_EQ(root->getLinks().size(), 1u);
}

TEST_F(SceneClicksAndKeys, SelectMatchingTakesSubstringsAndGroupsHoldingTheText)
{
    box("Bass synth", -300, 0);
    box("Lead", 0, 0);
    TrunelGroup& drums = shownGroupBox("Drums", 300);
    BoxModule& inside = box("Snare synth", 0, 0, &drums);
    (void)inside;
    struct Case
    {
        const char* text;
        int bodies;
    };
    // "synth" gives 2: the bass box by its own name and the Drums group through the snare inside
    // it. "Lead" then gives 1, so each call replaces the earlier selection, and "lead" gives 0
    // because case counts.
    const Case cases[] = {{"synth", 2}, {"Lead", 1}, {"lead", 0}, {"Snare", 1}, {"", 3}};
    for (const Case& c : cases)
    {
        scene->selectMatching(c.text);
        EXPECT_EQ(scene->countSelectedBodies(), c.bodies) << c.text;
    }
    scene->selectMatching("Drums");
    EXPECT_TRUE(bodiesOf(drums).at(0)->isSelected());
}

TEST_F(SceneClicksAndKeys, CtrlAAlsoSelectsTheGroupPinsAndEscapeClearsThem)
{
    box("A", -300, 0);
    root->setChannels(1, 2, 0, 0, 0, 0, 0, 0);
    scene->addGroupPins();
    scene->layoutGroupPins();
    std::vector<canvas::Connector*> groupPins;
    // Only direct children of the scene are looked at. The box's own four pins don't turn up among
    // them, which is why 1 + 2 channels give exactly three.
    for (canvas::GLObject* child : scene->getChildren())
        if (auto* pin = dynamic_cast<canvas::Connector*>(child))
            groupPins.push_back(pin);
    ASSERT_EQ(groupPins.size(), 3u);
    EXPECT_TRUE(key('A', true));
    for (canvas::Connector* pin : groupPins)
        EXPECT_TRUE(pin->isSelected()) << pin->getDirection() << " " << pin->getIndex();
    // The box, its four pins and the three group pins.
    EXPECT_EQ(scene->countSelected(), 8);
    EXPECT_TRUE(key(WXK_ESCAPE));
    EXPECT_EQ(scene->countSelected(), 0);
    for (canvas::Connector* pin : groupPins)
        EXPECT_FALSE(pin->isSelected());
}

TEST_F(SceneClicksAndKeys, CtrlDoubleClickEntersTheInnerGroupOfAResamplingAdapterOnly)
{
    struct Case
    {
        bool resampling;
        bool entered;
    };
    for (const Case c : {Case{true, true}, Case{false, false}})
    {
        TrunelGroup& wrapped = group(c.resampling ? "Resampled" : "OneSample");
        wrapped.setChannels(1, 1, 0, 0, 0, 0, 0, 0);
        wrapped.setGeometry(Geometry{0.0f, 0.0f, 0.0f, 0.0f}, 0);
        canvas::createTrunelBodies(scene.get(), &wrapped, 100.0, 20.0, Vec3f());
        auto command = std::make_unique<canvas::DSPAdaptCommand>(*root, wrapped, instance, c.resampling, 2.0);
        // The command is moved into the processor on the next line, so this raw pointer is good
        // only while the processor keeps the command; it is used just once, to get the adapter's
        // id.
        canvas::DSPAdaptCommand* kept = command.get();
        ASSERT_TRUE(processor().submit(std::move(command), true));
        auto* adapter = dynamic_cast<DSPAdapter*>(root->findTrunel(kept->getAdapterId()));
        ASSERT_NE(adapter, nullptr);
        // The adapter wraps the very same group object, so entering it must show &wrapped and not
        // a copy.
        ASSERT_EQ(adapter->getWrappedGroup(), &wrapped);
        doubleClickOn(*adapter, true);
        EXPECT_EQ(canvas.shown, c.entered ? &wrapped : root) << c.resampling;
        if (c.entered)
        {
            EXPECT_TRUE(key(WXK_BACK));
        }
        // Both rows must end at the root, because the next adapter is made there.
        EXPECT_EQ(canvas.shown, root);
        // Out of the way of the next row's box.
        for (canvas::Body* body : bodiesOf(*adapter))
            body->moveBy(0.0f, 200.0f, 0.0f);
    }
}

} // namespace

} // namespace zentor::test
