// The patch window's mouse input under the harness's X server: toolkit
// mouse events sent to the window reach the scene as the window's rules say.

#include "WindowFixture.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"

#include <gtest/gtest.h>

namespace zentor::test
{

namespace
{

// Puts three boxes in one group, links the first to the second, and sends wxMouseEvents built from
// window points, reading the outcome back from the scene. Each test shows the group and waits for
// a frame before it sends input, because bodyOf and middleOf go through the window's scene.
// ProcessEvent handles an event before it returns, so expectations can follow a send directly.
class PatchWindowInput : public WindowFixture
{
protected:
    PatchWindowInput()
    {
        Trunel** slots[] = {&first, &second, &third};
        for (int n = 0; n < 3; ++n)
        {
            Trunel& module = child(top, "Box" + std::to_string(n), "Box", 1, 0, 1, 0);
            // Left edges fall at -250, -50 and 150 with a width of 100, so gaps of 100 keep a
            // click in one box's middle clear of its neighbours.
            module.addGeometry(Geometry{-250.0f + 200.0f * n, 0.0f, 100.0f, 20.0f});
            *slots[n] = &module;
        }
        EXPECT_TRUE(top.linkTrunels(TrunelLink{first->getUID(), 0, second->getUID(), 0}, false));
    }

    canvas::Body& bodyOf(Trunel& module)
    {
        std::vector<canvas::Body*> found;
        window->getScene()->collectBodiesOf(&module, found);
        return *found.at(0);
    }
    // Window pixels of a body's middle (no pan, zoom 1).
    wxPoint middleOf(Trunel& module)
    {
        canvas::Body& body = bodyOf(module);
        // Toolkit mouse y grows downwards while scene y grows upwards, hence the subtraction from
        // the window height.
        return {screenX(body.getPosition().x + body.getWidth() / 2),
                kHeight - screenY(body.getPosition().y + body.getHeight() / 2)};
    }
    void send(wxEventType type, wxPoint at, int rotation = 0, bool left = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_leftDown = left;
        event.m_wheelRotation = rotation;
        // With a delta of 120, a rotation of 120 makes one event exactly one wheel notch.
        event.m_wheelDelta = 120;
        window->GetEventHandler()->ProcessEvent(event);
    }

    TrunelGroup& top = group("Top");
    Trunel* first = nullptr;
    Trunel* second = nullptr;
    Trunel* third = nullptr;
};

TEST_F(PatchWindowInput, EveryThirdWheelNotchZooms)
{
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    // Notches one and two leave the zoom alone, the third adds 0.1, and the sixth adds the next
    // 0.1.
    const double expected[] = {1.0, 1.0, 1.1, 1.1, 1.1, 1.2};
    for (size_t n = 0; n < std::size(expected); ++n)
    {
        send(wxEVT_MOUSEWHEEL, {320, 240}, 120);
        EXPECT_NEAR(window->getScene()->getZoom(), expected[n], 1e-6) << "notch " << n + 1;
    }
}

TEST_F(PatchWindowInput, RightPressSelectsAnUnselectedBoxAloneAndKeepsASelectedOnesSet)
{
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    bodyOf(*first).setSelected(true);
    bodyOf(*second).setSelected(true);
    send(wxEVT_RIGHT_DOWN, middleOf(*second));
    EXPECT_TRUE(bodyOf(*first).isSelected());
    EXPECT_TRUE(bodyOf(*second).isSelected());
    send(wxEVT_RIGHT_DOWN, middleOf(*third));
    EXPECT_TRUE(bodyOf(*third).isSelected());
    EXPECT_FALSE(bodyOf(*first).isSelected());
    EXPECT_FALSE(bodyOf(*second).isSelected());
}

TEST_F(PatchWindowInput, SelectAllTakesCablesAndMotionIsIgnoredUnderAModalDialog)
{
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    window->selectAll();
    canvas::Scene& scene = *window->getScene();
    EXPECT_EQ(scene.countSelectedBodies(), 3);
    EXPECT_TRUE(scene.findCableForLink({first->getUID(), 0, second->getUID(), 0})->isSelected());
    scene.unselectAll();

    // Hover waits for its clock; under the dialog flag nothing reaches the
    // scene however long the wait.
    window->setModalDialog(true);
    for (int n = 0; n < 20 && !scene.getHovered(); ++n)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        send(wxEVT_MOTION, middleOf(*third));
    }
    EXPECT_EQ(scene.getHovered(), nullptr);
    window->setModalDialog(false);
    // The same point and the same limit of 20 tries now give a hover, which shows that the null
    // above came from the dialog flag and not from too short a wait.
    for (int n = 0; n < 20 && !scene.getHovered(); ++n)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        send(wxEVT_MOTION, middleOf(*third));
    }
    EXPECT_EQ(scene.getHovered(), &bodyOf(*third));
}

} // namespace

} // namespace zentor::test
