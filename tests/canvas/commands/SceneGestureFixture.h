#pragma once
// Scripted mouse and key gestures on a real scene of the command fixture,
// without a GL context: the scene is sized for input on the view maths, its
// edits go to the running instance's own command processor, and the
// pointer is placed at the window points of objects through the scene's
// projection.

#include "CommandFixture.h"

#include "canvas/Connector.h"
#include "canvas/InputEvents.h"

#include <wx/defs.h>

namespace zentor::test
{

struct WindowPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct Keys
{
    bool ctrl = false;
    bool alt = false;
};

class SceneGestureTest : public CommandTest
{
protected:
    using Event = canvas::MouseEvent;

    SceneGestureTest()
    {
        scene->setInstance(&instance);
        scene->setInputView(800, 600);
    }

    UndoHistory& processor() { return *instance.getCommandProcessor(); }

    WindowPoint windowOf(float sceneX, float sceneY) const
    {
        const Vec3f pan = scene->getPan();
        const Vec3f at = scene->projectPoint(Vec3f(sceneX + pan.x, sceneY + pan.y, 0.0f));
        return {at.x / scene->getPixelScale(), at.y / scene->getPixelScale()};
    }
    WindowPoint centreOf(const canvas::Body& body) const
    {
        return windowOf(body.getPosition().x + static_cast<float>(body.getWidth() / 2),
                        body.getPosition().y + static_cast<float>(body.getHeight() / 2));
    }
    WindowPoint centreOf(const canvas::Connector& pin) const
    {
        return windowOf(pin.getPosition().x + static_cast<float>(pin.getWidth() / 2),
                        pin.getPosition().y + static_cast<float>(pin.getHeight() / 2));
    }
    canvas::Body& bodyOf(const Trunel& module) const { return *bodiesOf(module).at(0); }
    canvas::Connector& pinOf(const Trunel& module, int32_t direction, int32_t index) const
    {
        canvas::Connector* pin = scene->findConnector(module.getUID(), direction, index);
        EXPECT_NE(pin, nullptr);
        return *pin;
    }

    static Event event(Event::Type type, WindowPoint at, Keys keys = {}, bool left = false)
    {
        Event made;
        made.type = type;
        made.x = at.x;
        made.y = at.y;
        made.left = left || type == Event::LeftDown;
        made.ctrl = keys.ctrl;
        made.alt = keys.alt;
        return made;
    }
    void press(WindowPoint at, Keys keys = {}) { scene->onMouse(event(Event::LeftDown, at, keys)); }
    void release(WindowPoint at, Keys keys = {}) { scene->onMouse(event(Event::LeftUp, at, keys)); }
    bool drag(WindowPoint at, Keys keys = {}) { return scene->onDrag(event(Event::Motion, at, keys, true)); }
    void doubleClick(WindowPoint at, Keys keys = {}) { scene->onMouse(event(Event::LeftDouble, at, keys)); }
    bool key(int code, bool ctrl = false) { return scene->onKey(canvas::KeyEvent{code, ctrl}); }
    // Press, one drag step on the way and one at the end, release.
    void dragFromTo(WindowPoint from, WindowPoint to, Keys keys = {})
    {
        press(from, keys);
        drag({(from.x + to.x) / 2, (from.y + to.y) / 2}, keys);
        drag(to, keys);
        release(to, keys);
    }
    int32_t state() const { return scene->getInteractionState(); }
    bool selected(const Trunel& module) const { return bodyOf(module).isSelected(); }
    bool linked(const Trunel& from, uint32_t out, const Trunel& to, uint32_t in) const
    {
        return root->hasLink({from.getUID(), out, to.getUID(), in});
    }
};

} // namespace zentor::test
