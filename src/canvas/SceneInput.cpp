// The scene's editing input: a state machine over plain mouse and key
// records. Pointer positions become device points (window pixels times the
// pixel scale) and reach scene units only through unprojectPoint, so the
// same code runs on a GL context or on the view maths alone. Changes to the
// patch go out as undoable commands; selection, hover, pan, zoom and object
// positions change here directly. GUI thread only.

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Connector.h"
#include "canvas/Scene.h"
#include "canvas/Skin.h"
#include "canvas/commands/ChangeGroupCommand.h"
#include "canvas/commands/CutSelectionCommand.h"
#include "canvas/commands/LinkCommands.h"
#include "engine/TrunelInstance.h"
#include "foundation/Log.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/polyphony/DSPAdapter.h"

#include <GL/glu.h>
#include <wx/defs.h>

#include <algorithm>
#include <cmath>

namespace zentor::canvas
{

namespace
{

// Added to the pan, which is scaled afterwards, so the step on screen grows with the zoom: 10
// device pixels at zoom 2.
constexpr double kKeyPanStep = 5.0;
constexpr double kKeyZoomStep = 0.1;
// Output pins are keyed apart from input pins of the same index.
constexpr int32_t kOutputKey = 1024;

// A pin without a module of its own belongs to the group on show and takes that group's id; with
// no group either, the id is empty.
std::string pinModuleId(const Connector* pin, const TrunelGroup* shown)
{
    if (pin->getTrunel())
        return pin->getTrunel()->getUID();
    return shown ? shown->getUID() : std::string();
}

// Returns false and leaves value alone when the module has no such parameter, so a caller sets its
// default beforehand.
bool builtinBool(const Trunel& module, int32_t id, bool& value)
{
    Parameter* parameter = module.getParameter(id);
    return parameter && parameter->getValue(value);
}

// A scene-level pin takes the selection as any object does, without its
// own rules; every other object by its own.
void selectObject(GLObject* object, bool selected)
{
    // The qualified call runs GLObject's own setSelected, whatever Connector does in its version.
    if (auto* pin = dynamic_cast<Connector*>(object); pin && pin->isSceneLevel())
        pin->GLObject::setSelected(selected);
    else
        object->setSelected(selected);
}

} // namespace

// Gives the view maths a size to work with when no frame has been drawn; the origin is set to 0,
// 0.
void Scene::setInputView(int width, int height)
{
    viewport = {0, 0, width, height};
    inputView = true;
}

void Scene::updateViewMatrices()
{
    // An empty view counts as one pixel, which keeps the divisions in the projection finite.
    const double w = viewport.width > 0 ? viewport.width : 1.0;
    const double h = viewport.height > 0 ? viewport.height : 1.0;
    const double z = getZoom();
    // As the frame sets them: an ortho view centred on the origin, scaled
    // by the zoom.
    modelview = {z, 0, 0, 0, 0, z, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
    // Example: at width 800 and zoom 2, x = 100 is scaled to 200, projected to 0.5 and lands at
    // window x 600, which is 200 right of the centre.
    projection = {2.0 / w, 0, 0, 0, 0, 2.0 / h, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
}

// Takes device pixels with y growing downwards and flips y for GL. The result still contains the
// pan: callers subtract it to get the coordinates objects are stored in.
Vec3f Scene::unprojectPoint(double x, double y) const
{
    // The matrices are rebuilt on each call, so a zoom change made since the last frame already
    // counts. The cast means that this const method writes to the scene.
    const_cast<Scene*>(this)->updateViewMatrices();
    return unproject(x, viewport.height - y);
}

// The inverse of unprojectPoint: the point must already include the pan, and the returned y grows
// downwards again.
Vec3f Scene::projectPoint(const Vec3f& point) const
{
    const_cast<Scene*>(this)->updateViewMatrices();
    const GLint view[4] = {viewport.x, viewport.y, viewport.width, viewport.height};
    GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
    gluProject(point.x, point.y, point.z, modelview.data(), projection.data(), view, &wx, &wy, &wz);
    return {static_cast<float>(wx), static_cast<float>(viewport.height - wy), static_cast<float>(wz)};
}

// Fractions are cut off: x = 101 at a pixel scale of 1.5 gives 151.
void Scene::devicePoint(const MouseEvent& event, int& x, int& y) const
{
    x = static_cast<int>(event.x * pixelScale);
    y = static_cast<int>(event.y * pixelScale);
}

// Takes ownership of the command. Without an instance or a command processor the command is
// destroyed unused and the result is false.
bool Scene::submit(std::unique_ptr<UndoableCommand> command)
{
    if (!instance || !instance->getCommandProcessor())
        return false;
    return instance->getCommandProcessor()->submit(std::move(command), true);
}

// The patchbay's current group comes before the scene's own pointer, which is the fallback. The
// result may be null, so callers test it.
TrunelGroup* Scene::shownGroup() const
{
    if (instance && instance->getPatchbay() && instance->getPatchbay()->currentGroup())
        return instance->getPatchbay()->currentGroup();
    return group;
}

void Scene::unselectAll()
{
    // The selected objects are gathered in a list first, so changing their state does not disturb
    // the walk over them.
    ObjectList selection;
    collectSelected(selection);
    for (GLObject* object : selection)
        selectObject(object, false);
}

void Scene::selectAllObjects()
{
    for (GLObject* child : children)
        selectObject(child, true);
}

int Scene::countSelected()
{
    ObjectList selection;
    collectSelected(selection);
    return static_cast<int>(selection.size());
}

int Scene::countSelectedBodies()
{
    ObjectList selection;
    collectSelected(selection);
    return static_cast<int>(std::count_if(selection.begin(), selection.end(),
                                          [](GLObject* o) { return dynamic_cast<Body*>(o); }));
}

Body* Scene::findHoveredBody() const
{
    for (GLObject* child : children)
        if (auto* body = dynamic_cast<Body*>(child); body && body->isHovered())
            return body;
    return nullptr;
}

void Scene::selectMatching(const std::string& text)
{
    unselectAll();
    for (GLObject* child : children)
    {
        auto* body = dynamic_cast<Body*>(child);
        if (!body || !body->getTrunel())
            continue;
        Trunel* module = body->getTrunel();
        auto* asGroup = dynamic_cast<TrunelGroup*>(module);
        // The match is case-sensitive and finds text anywhere in the name; a group also matches
        // through its contents. An empty text is found in any name, so it selects each body that
        // has a module.
        if (module->getName().find(text) != std::string::npos || (asGroup && asGroup->containsText(text)))
            body->setSelected(true);
    }
    if (instance && instance->getPatchbay())
        instance->getPatchbay()->requestRefresh();
}

void Scene::colourRubberLine(const Connector* pin)
{
    // Indexed by the pin's kind, so the order has to follow the numbering of the kinds. A kind
    // outside 0 to 3 is logged and leaves the former colour in place.
    static constexpr int colours[] = {Skin::CableSample, Skin::CableMIDI, Skin::CableMagnitude,
                                      Skin::CableFrequency};
    if (pin->getKind() < 0 || pin->getKind() > 3)
    {
        logError("All Channel Type is invalid");
        return;
    }
    rubberColour = Skin::instance().getColour(colours[pin->getKind()]);
}

// Handles presses, releases and double clicks; the drags between them go through onDrag, which
// turns Idle into BoxSelecting and Selected into Moving. A release ends those states here, and
// most paths then go on to the hit test below.
void Scene::onMouse(const MouseEvent& event)
{
    if (inputPending())
        return;
    int x = 0, y = 0;
    devicePoint(event, x, y);
    // onDrag and moveSelection measure their steps from this point, so it is stored before any
    // state is handled.
    lastX = x;
    lastY = y;
    const bool leftUp = event.type == MouseEvent::LeftUp;
    // The press has already done the selecting, so releasing a plain click changes nothing.
    if (leftUp && interactionState == Selected)
        return;
    if (leftUp && interactionState == Moving)
    {
        interactionState = Selected;
        dragX = dragY = 0;
        pressX = x;
        pressY = y;
        // moveSelection sets insertCandidate during the drag; Alt must still be held at the
        // release for the insertion to go ahead.
        if (event.alt && insertCandidate)
            insertIntoCables();
    }
    else if (leftUp && interactionState == BoxSelecting)
    {
        const int xmin = std::min(pressX, x), xmax = std::max(pressX, x);
        const int ymin = std::min(pressY, y), ymax = std::max(pressY, y);
        dragX = dragY = 0;
        pressX = x;
        pressY = y;
        // Window y grows downwards and scene y upwards, so the larger window y gives the lower
        // scene corner.
        const Vec3f low = unprojectPoint(xmin, ymax);
        const Vec3f high = unprojectPoint(xmax, ymin);
        ObjectList hits;
        hitBox(low.x - pan.x, low.y - pan.y, high.x - pan.x, high.y - pan.y, hits);
        if (!hits.empty())
        {
            // The state changes after pick, because pick selects the hits of a rubber box only
            // while it is BoxSelecting.
            pick(hits, event);
            interactionState = Selected;
        }
        else if (!event.ctrl)
        {
            unselectAll();
            interactionState = Idle;
        }
        return;
    }
    else if (leftUp && interactionState == Linking)
    {
        // A passing state that does not outlast this call: the hit test below either drops the
        // link on what it finds or gives the link up, and both lead to Idle.
        interactionState = LinkDropping;
        dragX = dragY = 0;
        pressX = x;
        pressY = y;
    }

    const Vec3f s = unprojectPoint(x, y);
    // A radar box without area means that no radar is on show.
    const bool radarDrawn = radarBox.x1 > radarBox.x0 && radarBox.y1 > radarBox.y0;
    auto inside = [&](const SceneRect& r)
    { return r.x0 <= s.x && s.x <= r.x1 && r.y0 <= s.y && s.y <= r.y1; };
    // The radar is tested before the objects, so a press on it does not reach what lies beneath.
    // It is compared with s itself, without subtracting the pan, as it does not move with the
    // scene.
    if (event.type == MouseEvent::LeftDown && radarDrawn && (inside(radarBox) || inside(radarContentRect)))
    {
        const int iw = static_cast<int>(radarBox.x1 - radarBox.x0);
        const int ih = static_cast<int>(radarBox.y1 - radarBox.y0);
        const double z = getZoom();
        // A box narrower than one unit is cut to 0 here and would be divided by below.
        if (iw > 0 && ih > 0)
        {
            // Brings the pressed place towards the view's centre. With a view 800 wide, a radar
            // 100 wide and zoom 1, a press 10 right of the radar's middle changes pan.x by 8 * -10
            // = -80.
            pan.x += static_cast<float>(static_cast<double>(viewport.width) / iw *
                                        std::trunc(std::trunc(iw / 2 + radarBox.x0) - s.x) / z);
            pan.y += static_cast<float>(static_cast<double>(viewport.height) / ih *
                                        std::trunc(std::trunc(ih / 2 + radarBox.y0) - s.y) / z);
        }
        return;
    }

    ObjectList hits;
    hit(std::trunc(s.x - pan.x), std::trunc(s.y - pan.y), hits);
    if (hits.empty())
    {
        // A press on empty ground may begin a rubber box, so its start is kept. Ctrl keeps the
        // selection, except when a link is dropped on nothing, which always discards the anchors.
        pressX = x;
        pressY = y;
        if (!event.ctrl || interactionState == LinkDropping)
        {
            anchors.clear();
            unselectAll();
            interactionState = Idle;
        }
    }
    else if (interactionState == Idle || interactionState == Selected)
    {
        // Set before pick, as pick may replace it with Linking or PullPending when the press is on
        // a pin.
        interactionState = Selected;
        if (event.ctrl)
            pick(hits, event);
        else
            pick(ObjectList{hits.back()}, event);
    }
    else if (interactionState == LinkDropping)
    {
        pick(hits, event);
        interactionState = Idle;
    }

    if (event.type == MouseEvent::MiddleDouble)
    {
        pan = Vec3f();
        setZoom(1.0f);
        layoutGroupPins();
    }
}

// What happens to a hit depends first on the event: presses and double clicks have their own
// branches. Other events go by the state: drop a link, add to a box selection, or else just move
// the hover.
void Scene::pick(const ObjectList& hits, const MouseEvent& event)
{
    for (GLObject* h : hits)
    {
        if (!h || h == this)
            continue;
        if (event.type == MouseEvent::LeftDown)
        {
            if (auto* pin = dynamic_cast<Connector*>(h))
            {
                std::vector<Cable*> cables;
                pin->collectCables(cables);
                // A press on a pin with a selected cable may be the start of pulling that cable
                // off. Nothing changes yet: onDrag does the unlinking once the pointer moves.
                if (std::any_of(cables.begin(), cables.end(), [](Cable* c) { return c->isSelected(); }))
                {
                    pressedPin = pin;
                    interactionState = PullPending;
                    return;
                }
                interactionState = Linking;
                // The anchor is the fixed end of the new link; dropLink joins it to the pin found
                // at the release.
                anchors.push_back(pin);
                colourRubberLine(pin);
                pressX = lastX;
                pressY = lastY;
                continue;
            }
            // Pressing an object that is already selected keeps the whole selection, so that
            // several objects can be dragged together.
            if (interactionState == Selected && !h->isSelected() && !event.ctrl)
                unselectAll();
            if (interactionState == Moving)
                unselectAll();
            // Read before the loop, which selects h as well. With a single hit, Ctrl therefore
            // turns a selected object off and an unselected one on.
            const bool was = h->isSelected();
            for (GLObject* o : hits)
                if (o && o != this)
                    o->setSelected(true);
            if (event.ctrl)
                h->setSelected(!was);
            continue;
        }
        if (event.type == MouseEvent::LeftDouble)
        {
            bool done = false;
            doubleClick(h, event, done);
            // Once the double click has been taken, the objects further down the list must not act
            // on it too.
            if (done)
                return;
            continue;
        }
        if (interactionState == LinkDropping)
        {
            dropLink(dynamic_cast<Connector*>(h), event);
            continue;
        }
        if (interactionState == BoxSelecting)
        {
            h->setSelected(true);
            // Selecting a cable by box also lights the pins at its ends; either end may be
            // missing.
            if (auto* cable = dynamic_cast<Cable*>(h))
                for (Connector* end : {cable->getSource(), cable->getDestination()})
                    if (end)
                        end->setHoverFromCable(true);
            continue;
        }
        if (h == hoveredObject)
            continue;
        // Each hit takes the hover from the one before, so with several hits the last one keeps
        // it.
        if (hoveredObject)
            hoveredObject->setHover(false);
        h->setHover(true);
        hoveredObject = h;
    }
}

void Scene::doubleClick(GLObject* h, const MouseEvent& event, bool& done)
{
    if (auto* body = dynamic_cast<Body*>(h))
    {
        unselectAll();
        Trunel* module = body->getTrunel();
        // Set before the module is tested: a body uses up the double click even when it has no
        // module.
        done = true;
        if (!module)
            return;
        auto* target = dynamic_cast<TrunelGroup*>(module);
        // A resampling adapter stands in for the group it wraps, so Ctrl with a double click
        // enters that group.
        if (!target)
            if (auto* adapter = dynamic_cast<DSPAdapter*>(module); adapter && adapter->isResampling())
                target = adapter->getWrappedGroup();
        if (target && event.ctrl)
        {
            // Stays false when the group has no such parameter, so the group can then be entered.
            bool readOnly = false;
            builtinBool(*target, GroupParameter::ReadOnly, readOnly);
            if (!readOnly && instance)
            {
                TrunelGroup* shown = shownGroup();
                submit(std::make_unique<ChangeGroupCommand>(shown, *target, *instance));
                group = target;
            }
            // Ctrl ends here even for a read-only group, so that its window is not opened instead.
            return;
        }
        // Without Ctrl, or for a module that is no group, the double click switches on the
        // module's OpenUI parameter, if it has one.
        if (Parameter* open = module->getParameter(BuiltinParameter::OpenUI))
        {
            module->setParameterBool(open, true);
            module->fireParameterUpdate(open, true);
        }
        return;
    }
    auto* pin = dynamic_cast<Connector*>(h);
    if (!pin || !pin->isSceneLevel() || !group || !renamePrompt)
        return;
    // An output pin stands for one of the group's inputs.
    const int32_t direction =
        pin->getDirection() == ChannelDirectionOutput ? ChannelDirectionInput : ChannelDirectionOutput;
    std::string entered;
    // A prompt that returns false leaves the name as it is.
    if (renamePrompt(channelName(*pin), entered))
        group->setChannelName(direction, pin->getIndex(), entered);
}

// Joins the pin under the pointer with each anchor. There can be several anchors after cables were
// pulled off a pin, and their links go out in one command.
void Scene::dropLink(Connector* target, const MouseEvent& event)
{
    TrunelGroup* shown = shownGroup();
    std::vector<TrunelLink> links;
    for (Connector* anchor : anchors)
    {
        // A link needs two different pins of the same kind and of opposite directions; an anchor
        // that does not fit is passed over and the others are still tried.
        if (!target || anchor == target || anchor->getKind() != target->getKind() ||
            anchor->getDirection() == target->getDirection())
            continue;
        // Two pins of one body are not linked, and this ends the loop. Pins on the scene level
        // share the scene as parent without belonging to one body, so they are exempt.
        if (anchor->getParent() == target->getParent() && anchor->getParent() != this)
            break;
        // The user may drag from either end; the link itself is stored from output to input.
        const Connector* out = anchor->getDirection() == ChannelDirectionOutput ? anchor : target;
        const Connector* in = out == anchor ? target : anchor;
        const TrunelLink link{pinModuleId(out, shown), static_cast<uint32_t>(out->getIndex()),
                              pinModuleId(in, shown), static_cast<uint32_t>(in->getIndex())};
        // With Ctrl, linkAllChannels submits its own command, starting from this pair of pins, and
        // nothing is added to the list here.
        if (event.ctrl)
            linkAllChannels(out->getIndex(), in->getIndex(), link.sourceId, link.destinationId);
        else if (!shown || !shown->hasLink(link))
            links.push_back(link);
    }
    if (group && instance)
        submit(std::make_unique<LinkTrunelsBundleCommand>(*group, links, *instance));
    anchors.clear();
    interactionState = Idle;
}

// The result tells the caller whether to redraw: false when the pointer is over nothing and
// nothing was lit, or when input is pending.
bool Scene::hoverPick(const MouseEvent& event)
{
    if (inputPending())
        return false;
    int x = 0, y = 0;
    devicePoint(event, x, y);
    const Vec3f s = unprojectPoint(x, y);
    ObjectList hits;
    hit(std::trunc(s.x - pan.x), std::trunc(s.y - pan.y), hits);
    if (hits.empty())
    {
        if (!hoveredObject)
            return false;
        // The pointer has left the last object, so its light goes out and the pointer to it is
        // dropped.
        hoveredObject->setHover(false);
        hoveredObject = nullptr;
        return true;
    }
    pick(hits, event);
    return true;
}

bool Scene::onHover(const MouseEvent& event)
{
    if (inputPending())
        return false;
    devicePoint(event, lastX, lastY);
    return hoverPick(event);
}

bool Scene::onDrag(const MouseEvent& event)
{
    if (inputPending())
        return false;
    int x = 0, y = 0;
    devicePoint(event, x, y);
    if ((interactionState == Idle || interactionState == Selected) && (event.ctrl || event.middle))
    {
        pan.x += static_cast<float>(x - lastX);
        // Subtracted because window y grows downwards while the pan's y grows upwards.
        pan.y -= static_cast<float>(y - lastY);
        lastX = x;
        lastY = y;
        return true;
    }
    // First movement after a press on a pin with selected cables: these cables are unlinked and
    // their far ends become anchors, so the drag goes on as if the links were being drawn from
    // there.
    if (interactionState == PullPending)
    {
        if (!pressedPin)
            return false;
        std::vector<Cable*> cables;
        pressedPin->collectCables(cables);
        std::vector<TrunelLink> unlinks;
        Connector* end = nullptr;
        for (Cable* cable : cables)
        {
            if (!cable->isSelected())
                continue;
            Connector* other =
                cable->getSource() == pressedPin ? cable->getDestination() : cable->getSource();
            if (!other)
                continue;
            anchors.push_back(other);
            // The links are gathered before the command is submitted, so the cables are no longer
            // needed once it has run.
            unlinks.push_back(cable->getLink());
            end = other;
        }
        if (!unlinks.empty() && group && instance)
            submit(std::make_unique<UnlinkTrunelsBundleCommand>(*group, unlinks, *instance));
        // One rubber line is shown for all the pulled cables, starting from the last far end
        // found.
        if (end)
        {
            colourRubberLine(end);
            const Vec3f& at = end->getPosition();
            // The line leaves an input pin at its upper edge and an output pin at its lower one.
            const float edge = end->getDirection() == ChannelDirectionInput
                                   ? at.y + static_cast<float>(end->getHeight())
                                   : at.y;
            // projectPoint expects the pan to be included, and a pin's position does not contain
            // it.
            const Vec3f window = projectPoint(
                Vec3f(at.x + static_cast<float>(end->getWidth() / 2.0) + pan.x, edge + pan.y, 0.0f));
            pressX = static_cast<int>(window.x);
            pressY = static_cast<int>(window.y);
        }
        // Cleared along with the change to Linking, so the next drag event cannot unlink a second
        // time.
        pressedPin = nullptr;
        lastX = x;
        lastY = y;
        interactionState = Linking;
        return true;
    }
    // Has to come before Idle becomes BoxSelecting: in that state pick would select what lies
    // under the pointer instead of lighting it.
    const bool redraw = (interactionState == Idle || interactionState == Linking) && hoverPick(event);
    if (interactionState == Idle)
        interactionState = BoxSelecting;
    else if (interactionState == Selected)
        interactionState = Moving;
    if (interactionState == Linking || interactionState == BoxSelecting)
    {
        // Measured from the press, not from the last event, because the rubber line or box spans
        // the whole drag.
        dragX = x - pressX;
        dragY = y - pressY;
        lastX = x;
        lastY = y;
        return true;
    }
    if (interactionState == Moving)
    {
        moveSelection(event, x, y);
        return true;
    }
    return redraw;
}

// Runs for each step of a drag. With Alt held it also looks for cables to insert the module into,
// or pulls the module out of its cables if it is connected.
void Scene::moveSelection(const MouseEvent& event, int x, int y)
{
    dragX = x - lastX;
    dragY = y - lastY;
    ObjectList selection;
    collectSelected(selection);
    insertCandidate = false;
    if (event.alt)
    {
        insertCandidate = true;
        pullOutCandidate = false;
        // The module is taken from the first selected object if that is a pin; its connections
        // decide between inserting and pulling out.
        auto* first = selection.empty() ? nullptr : dynamic_cast<Connector*>(selection.front());
        if (first && first->getTrunel())
        {
            const Trunel& module = *first->getTrunel();
            const auto& ins = module.getChannelList(ChannelDirectionInput);
            const auto& outs = module.getChannelList(ChannelDirectionOutput);
            auto connected = [&](int32_t direction, size_t count)
            {
                for (size_t k = 0; k < count; ++k)
                    if (module.isChannelConnected(direction, static_cast<int32_t>(k)))
                        return true;
                return false;
            };
            // A module can sit within a cable only if it has both an input and an output.
            if (ins.empty() || outs.empty())
                insertCandidate = false;
            else if (connected(ChannelDirectionInput, ins.size()) ||
                     connected(ChannelDirectionOutput, outs.size()))
            {
                // A connected module is pulled out first. Once its channels are free, a later step
                // of the same drag can find it a candidate for insertion.
                insertCandidate = false;
                pullOutCandidate = true;
            }
        }
    }
    // Cables are not moved, and a pull-out may delete them: only pins and
    // bodies are kept from here on.
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [](GLObject* o) { return dynamic_cast<Cable*>(o) != nullptr; }),
                    selection.end());
    // Both points are converted so that objects keep up with the pointer at any zoom: 10 pixels at
    // zoom 2 move them by 5 scene units.
    const Vec3f from = unprojectPoint(lastX, lastY);
    const Vec3f to = unprojectPoint(x, y);
    bool probed = false;
    for (GLObject* object : selection)
    {
        auto* pin = dynamic_cast<Connector*>(object);
        if (insertCandidate)
        {
            if (pin && pin->getDirection() == ChannelDirectionOutput)
            {
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                pin->getRect(&x0, &y0, &x1, &y1);
                // The probe stands before the || so that it runs for each output pin, even when an
                // earlier pin has found a cable.
                probed = probeCableUnderPin(x0, y0, x1, y1, pin) || probed;
            }
        }
        else if (pullOutCandidate)
        {
            pullOutSelectedTrunel();
            // One call handles the whole selection, so the flag is cleared at the first object.
            pullOutCandidate = false;
        }
    }
    if (!selection.empty() && instance)
        instance->pushEvent(InstanceEventPatchModified, nullptr);
    for (GLObject* object : selection)
        object->moveBy(to.x - from.x, to.y - from.y, to.z - from.z);
    lastX = x;
    lastY = y;
    // The pins have left all cables, so the ones lit as targets go dark and the release will
    // insert nothing.
    if (!probed)
    {
        for (Cable* cable : insertionCables)
            cable->setHover(false);
        insertionCables.clear();
        insertionMap.clear();
    }
}

// Looks for a cable under the pin's rectangle and notes the pair in insertionMap, by cable id, for
// planInsertIntoCable to use at the release. True when a fitting cable is lit.
bool Scene::probeCableUnderPin(int x0, int y0, int x1, int y1, Connector* pin)
{
    if (inputPending() || !pin)
        return false;
    ObjectList hits;
    hitBox(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1),
           hits);
    for (GLObject* h : hits)
    {
        auto* cable = dynamic_cast<Cable*>(h);
        if (!cable)
            continue;
        const std::string own = pinModuleId(pin, group);
        // A cable of the pin's own module cannot take that same module in, so the search ends
        // here.
        if (cable->getLink().sourceId == own || cable->getLink().destinationId == own)
            return false;
        // One cable per pin index: the first one met keeps its place until moveSelection clears
        // the map.
        const bool indexMapped =
            std::any_of(insertionMap.begin(), insertionMap.end(),
                        [&](const auto& entry) { return entry.second->getIndex() == pin->getIndex(); });
        if (!indexMapped)
            insertionMap[cable->getId()] = pin;
        return highlightInsertCables(hits);
    }
    return false;
}

bool Scene::highlightInsertCables(const ObjectList& hits)
{
    bool found = false;
    for (GLObject* h : hits)
    {
        auto* cable = dynamic_cast<Cable*>(h);
        if (!cable || h == this)
            continue;
        const auto entry = insertionMap.find(cable->getId());
        // The cable has to carry the same kind of channel as the pin that was mapped to it.
        if (entry == insertionMap.end() || !cable->getDestination() ||
            cable->getDestination()->getKind() != entry->second->getKind())
            continue;
        // The cable may be listed already from an earlier step of the drag. It still counts as
        // found, or else moveSelection would clear it.
        if (std::find(insertionCables.begin(), insertionCables.end(), cable) == insertionCables.end())
        {
            cable->setHover(true);
            insertionCables.push_back(cable);
        }
        found = true;
    }
    return found;
}

void Scene::insertIntoCables()
{
    std::vector<TrunelLink> unlinks;
    std::vector<TrunelLink> links;
    for (Cable* cable : insertionCables)
    {
        cable->setHover(false);
        planInsertIntoCable(cable, unlinks, links);
    }
    // Cleared before the commands run, so no pointer to a cable they remove is left behind in the
    // list.
    insertionCables.clear();
    insertionMap.clear();
    insertCandidate = false;
    submitRelinks(unlinks, links);
}

// Goes out as two commands, the old links being removed before the new ones are made; an empty
// list submits none.
void Scene::submitRelinks(const std::vector<TrunelLink>& unlinks, const std::vector<TrunelLink>& links)
{
    if (!group || !instance)
        return;
    if (!unlinks.empty())
        submit(std::make_unique<UnlinkTrunelsBundleCommand>(*group, unlinks, *instance));
    if (!links.empty())
        submit(std::make_unique<LinkTrunelsBundleCommand>(*group, links, *instance));
}

// Replaces one cable by two through the selected module. If A:0 to B:1 takes in M with input 2 and
// output 3, the links become A:0 to M:2 and M:3 to B:1.
void Scene::planInsertIntoCable(Cable* cable, std::vector<TrunelLink>& unlinks,
                                std::vector<TrunelLink>& links)
{
    const auto entry = insertionMap.find(cable->getId());
    Connector* source = cable->getSource();
    Connector* destination = cable->getDestination();
    if (entry == insertionMap.end() || !source || !destination)
        return;
    const Connector* probe = entry->second;
    ObjectList selection;
    collectSelected(selection);
    int bodies = 0;
    Trunel* module = nullptr;
    const Connector* outPin = nullptr;
    const Connector* inPin = nullptr;
    for (GLObject* object : selection)
    {
        if (auto* body = dynamic_cast<Body*>(object))
        {
            ++bodies;
            module = body->getTrunel();
        }
        else if (auto* pin = dynamic_cast<Connector*>(object);
                 pin && pin->getKind() == probe->getKind() && pin->getKindIndex() == probe->getKindIndex())
            (pin->getDirection() == ChannelDirectionOutput ? outPin : inPin) = pin;
    }
    // Exactly one body may be selected, along with both of its matching pins; otherwise the cable
    // stays as it is.
    if (bodies != 1 || !module || !outPin || !inPin || outPin->getKind() != inPin->getKind())
        return;
    TrunelGroup* shown = shownGroup();
    unlinks.push_back(cable->getLink());
    const TrunelLink into{pinModuleId(source, shown), static_cast<uint32_t>(source->getIndex()),
                          module->getUID(), static_cast<uint32_t>(inPin->getIndex())};
    const TrunelLink outOf{module->getUID(), static_cast<uint32_t>(outPin->getIndex()),
                           pinModuleId(destination, shown), static_cast<uint32_t>(destination->getIndex())};
    // A link that the group already has is not added again.
    for (const TrunelLink& link : {into, outOf})
        if (!shown || !shown->hasLink(link))
            links.push_back(link);
}

// Takes the selected module out of its cables and joins its upstream and downstream neighbours
// directly, channel pair by channel pair.
void Scene::pullOutSelectedTrunel()
{
    ObjectList selection;
    collectSelected(selection);
    std::map<int32_t, Connector*> pins;
    int bodies = 0;
    Trunel* module = nullptr;
    for (GLObject* object : selection)
    {
        if (auto* body = dynamic_cast<Body*>(object))
        {
            ++bodies;
            module = body->getTrunel();
        }
        else if (auto* pin = dynamic_cast<Connector*>(object))
            pins[pin->getIndex() + (pin->getDirection() == ChannelDirectionOutput ? kOutputKey : 0)] = pin;
    }
    if (bodies != 1 || !module)
        return;
    TrunelGroup* shown = shownGroup();
    std::vector<TrunelLink> unlinks;
    std::vector<TrunelLink> links;
    for (int32_t kind = ChannelKindAudio; kind <= ChannelKindFrequency; ++kind)
    {
        Trunel::ChannelList ins, outs;
        module->getChannelsOfKind(ChannelDirectionInput, kind, ins);
        module->getChannelsOfKind(ChannelDirectionOutput, kind, outs);
        // The first input of a kind is paired with its first output, and so on; channels without a
        // partner are left alone.
        const size_t pairs = std::min(ins.size(), outs.size());
        for (size_t k = 0; k < pairs; ++k)
        {
            const int32_t out = outs[k].position;
            const int32_t in = ins[k].position;
            // Both sides have to be connected and both pins selected, as the pins lead to the
            // cables. The count tests also keep pins[] below from adding null entries.
            if (!module->isChannelConnected(ChannelDirectionOutput, out) ||
                !module->isChannelConnected(ChannelDirectionInput, in) || !pins.count(out + kOutputKey) ||
                !pins.count(in))
                continue;
            std::vector<Cable*> outCables, inCables;
            pins[out + kOutputKey]->collectCables(outCables);
            pins[in]->collectCables(inCables);
            if (!outCables.empty() && !inCables.empty())
            {
                // The first cable on each side gives the bypass: its outer ends are joined in
                // place of the two links removed.
                Connector* downstream = outCables[0]->getDestination();
                Connector* upstream = inCables[0]->getSource();
                unlinks.push_back(outCables[0]->getLink());
                unlinks.push_back(inCables[0]->getLink());
                if (downstream && upstream)
                    links.push_back(
                        {pinModuleId(upstream, shown), static_cast<uint32_t>(upstream->getIndex()),
                         pinModuleId(downstream, shown), static_cast<uint32_t>(downstream->getIndex())});
            }
            const long surplus = static_cast<long>(outCables.size()) - static_cast<long>(inCables.size());
            const std::vector<Cable*>& busier = surplus < 0 ? inCables : outCables;
            for (long n = 1; n <= std::labs(surplus) && n < static_cast<long>(busier.size()); ++n)
                unlinks.push_back(busier[n]->getLink());
        }
    }
    submitRelinks(unlinks, links);
}

// Links as many channels as possible between two modules, from the given positions on and kind by
// kind, in one command.
void Scene::linkAllChannels(int32_t sourceStart, int32_t destinationStart, const std::string& sourceId,
                            const std::string& destinationId)
{
    Trunel* source = Trunel::findTrunelById(sourceId);
    Trunel* destination = Trunel::findTrunelById(destinationId);
    TrunelGroup* shown = shownGroup();
    std::vector<TrunelLink> links;
    if (source && destination)
    {
        const bool same = sourceId == destinationId;
        // Seen from within, the group on show passes signals in through its own inputs, so its
        // input list serves as the source; the reverse holds for the destination below.
        const Trunel::ChannelList& sources =
            source->getChannelList(!same && source != shown ? ChannelDirectionOutput : ChannelDirectionInput);
        const bool destinationInputs = !same && destination != shown;
        // Counts per kind how many destination channels are taken. Source kinds 0, 1, 0 ask for
        // numbers 0, 0 and 1 of their kinds.
        int32_t counters[ChannelKindAll + 1] = {0, 0, 0, 0, 0};
        for (size_t position = std::max(sourceStart, 0); position < sources.size(); ++position)
        {
            const int32_t kind = sources[position].kind;
            // The kind indexes counters, so one outside its range has to be skipped.
            if (kind < 0 || kind > ChannelKindAll)
                continue;
            const int32_t found =
                destination->findChannelOfKind(kind, counters[kind], destinationInputs, destinationStart);
            // No channel of this kind is found, but later sources of other kinds may still have
            // partners.
            if (found < 0)
                continue;
            // Advanced even when the link turns out to exist, so the channels after it keep their
            // partners.
            ++counters[kind];
            const TrunelLink link{sourceId, static_cast<uint32_t>(position), destinationId,
                                  static_cast<uint32_t>(found)};
            if (!shown || !shown->hasLink(link))
                links.push_back(link);
        }
    }
    if (group && instance)
        submit(std::make_unique<LinkTrunelsBundleCommand>(*group, links, *instance));
}

// True means that the key has been used; false leaves it to the caller.
bool Scene::onKey(const KeyEvent& event)
{
    TrunelGroup* shown = shownGroup();
    switch (event.keyCode)
    {
    case WXK_BACK:
        // In the outermost group there is no parent to go to; the key still counts as used.
        if (shown && shown->getParentGroup() && instance)
            submit(std::make_unique<ChangeGroupCommand>(shown, *shown->getParentGroup(), *instance));
        return true;
    case WXK_ESCAPE:
        unselectAll();
        return true;
    case 'A':
    case 'a':
        if (!event.ctrl)
            return false;
        selectAllObjects();
        return true;
    case WXK_DELETE:
    {
        ObjectList selection;
        collectSelected(selection);
        // The hovered object may be among those deleted, so the pointer to it is dropped before
        // the command runs.
        hoveredObject = nullptr;
        if (shown && instance)
            submit(std::make_unique<CutSelectionCommand>(*shown, selection, *instance,
                                                         CutSelectionCommand::Delete, "Delete Selection"));
        // A drag or link in progress could refer to deleted objects, so the state goes back to
        // Idle.
        interactionState = Idle;
        return true;
    }
    case WXK_HOME:
        pan = Vec3f();
        setZoom(1.0f);
        layoutGroupPins();
        return true;
    case WXK_LEFT:
    case WXK_RIGHT:
        if (event.ctrl)
            return false;
        // Left raises pan.x, which moves the contents to the right, as if the view itself moved
        // left.
        pan.x += static_cast<float>(event.keyCode == WXK_LEFT ? kKeyPanStep : -kKeyPanStep);
        // Called after each pan by key, as it is after the view is reset.
        layoutGroupPins();
        return true;
    case WXK_UP:
    case WXK_DOWN:
    {
        const bool up = event.keyCode == WXK_UP;
        if (event.ctrl)
            zoomBy(up ? kKeyZoomStep : -kKeyZoomStep);
        else
        {
            // Up lowers the contents, so the view appears to move up over them.
            pan.y += static_cast<float>(up ? -kKeyPanStep : kKeyPanStep);
            layoutGroupPins();
        }
        return true;
    }
    case WXK_PAGEUP:
        zoomBy(kKeyZoomStep);
        return true;
    case WXK_PAGEDOWN:
        zoomBy(-kKeyZoomStep);
        return true;
    default:
        return false;
    }
}

} // namespace zentor::canvas
