/*
 * Keeps a pin's selection, hover and size in step with its parent, its children and the cables
 * attached to it, and hands its rectangle to a batch for drawing. Hover arrives from the scene
 * through setHover or from a cable through setHoverFromCable; both end in setHover, which resizes
 * the pin through grow and writes the status line. Two flags steer that path: hoverHeldByCable
 * freezes the size and quiet keeps the pin's text off the status line. The cable map holds plain
 * pointers, so a cable must be removed before it dies.
 */
#include "canvas/Connector.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/SceneBatch.h"
#include "canvas/Skin.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"

#include <GL/gl.h>

#include <cmath>

namespace zentor::canvas
{

Connector::Connector(Scene* scene, TrunelGroup* group, double width, double height, int32_t direction,
                     int32_t kind, int32_t index, int32_t kindIndex, const Vec3f& position)
    : BoxObject(scene, position, width, height), direction(direction), kind(kind), index(index),
      kindIndex(kindIndex), module(group)
{
    if (group)
        setContext(group->getContext());
    applySkin();
}

Connector::Connector(GLObject* parent, double width, double height, int32_t direction, int32_t kind,
                     int32_t index, int32_t kindIndex, const Vec3f& position)
    : BoxObject(parent, position, width, height), direction(direction), kind(kind), index(index),
      kindIndex(kindIndex), module(nullptr)
{
    // A parent that is neither a body nor a scene leaves the module null; channelName then gives
    // an empty name.
    if (Body* body = dynamic_cast<Body*>(parent))
        module = body->getTrunel();
    else if (Scene* scene = dynamic_cast<Scene*>(parent))
        module = scene->getGroup();
    if (module)
        setContext(module->getContext());
    applySkin();
}

Connector::~Connector()
{
    std::map<int32_t, Cable*> attached;
    // The loop runs over a local map, so a removeCable call that comes back to this pin while it
    // runs cannot invalidate the iterator.
    attached.swap(cables);
    for (auto& entry : attached)
        entry.second->pinDestroyed(this);
}

void Connector::setSelected(bool isSelected)
{
    if (sceneLevel)
        return;
    selected = isSelected;
    // Telling the parent only when its state differs ends the recursion when the parent passes the
    // selection back to its children.
    if (parent && parent->isSelected() != isSelected)
        parent->setSelected(isSelected);
    for (GLObject* child : children)
        child->setSelected(isSelected);
}

// Moves the corner by delta and the size by twice delta, so the centre stays put: with delta 2, x
// 10 and width 8 become 8 and 12, both centred on 14.
void Connector::grow(bool on)
{
    const float delta = static_cast<float>(static_cast<uint16_t>(Skin::instance().getHoverDelta()));
    const float sign = on ? 1.0f : -1.0f;
    position.x -= sign * delta;
    position.y -= sign * delta;
    width += sign * 2.0 * delta;
    height += sign * 2.0 * delta;
    grown = on;
}

void Connector::setHover(bool isHovered)
{
    // Comparing with grown keeps repeated calls with the same state from adding up.
    if (!hoverHeldByCable && isHovered != grown)
        grow(isHovered);
    hovered = isHovered;
    changed = true;
    Scene* scene = getScene();
    if (!scene || !scene->hasStatusLine())
        return;
    // Leaving clears the status line even while quiet is set; quiet holds back only the pin's own
    // text.
    if (!isHovered)
        scene->setStatusText("");
    else if (!quiet)
        scene->setStatusText(channelText());
}

std::string channelName(const Connector& pin)
{
    const Trunel* module = pin.getTrunel();
    if (!module)
        return {};
    // A group pin has the opposite direction to the channel it stands for: an output pin (1)
    // inside the group reads list 1 - 1 = 0, the group's inputs.
    const int32_t listDirection = pin.isSceneLevel() ? 1 - pin.getDirection() : pin.getDirection();
    const auto& channels = module->getChannelList(listDirection);
    if (pin.getIndex() < 0 || static_cast<size_t>(pin.getIndex()) >= channels.size())
        return {};
    return channels[pin.getIndex()].name;
}

std::string Connector::channelText() const
{
    std::string text = channelName(*this);
    if (!text.empty())
        return text;
    static const char* const kindWords[] = {"Sample ", "MIDI ", "Magnitude ", "Frequency "};
    // A kind outside 0 to 3 adds no word, leaving just "input" or "output"; kind 1 with direction
    // 0 gives the words for "MIDI input".
    if (kind >= 0 && kind < 4)
        text = zentor::translate(kindWords[kind]);
    return text + zentor::translate(direction == 0 ? "input" : "output");
}

void Connector::applySkin()
{
    GLObject::applySkin();
    // Skin indices of the normal, hover and selected colours by kind.
    static const int colourIndices[4][3] = {
        {Skin::ConnectorSample, Skin::ConnectorSampleHover, Skin::ConnectorSampleSelected},
        {Skin::ConnectorMIDI, Skin::ConnectorMIDIHover, Skin::ConnectorMIDISelected},
        {Skin::ConnectorMagnitude, Skin::ConnectorMagnitudeHover, Skin::ConnectorMagnitudeSelected},
        {Skin::ConnectorFrequency, Skin::ConnectorFrequencyHover, Skin::ConnectorFrequencySelected}};
    if (kind < 0 || kind > 3)
        return;
    const Skin& skin = Skin::instance();
    normalColour = skin.getColour(colourIndices[kind][0]);
    hoverColour = skin.getColour(colourIndices[kind][1]);
    selectedColour = skin.getColour(colourIndices[kind][2]);
}

void Connector::render(unsigned int mode)
{
    GLObject::render(mode);
    SceneBatch own;
    gather(own);
    own.flush();
}

void Connector::gather(SceneBatch& batch)
{
    const float x0 = position.x;
    const float y0 = position.y;
    const float x1 = x0 + static_cast<float>(width);
    const float y1 = y0 + static_cast<float>(height);
    // Selection wins over hover when both are set.
    const SkinColour& fill = selected ? selectedColour : hovered ? hoverColour : normalColour;
    batch.addPin({x0, y0, x1, y1}, fill, outlineColour, static_cast<float>(lineWidthScale * 0.4));
}

void Connector::renderScaled(unsigned int mode, double)
{
    render(mode);
}

// The far edges add the size to the already truncated corner: x 10.7 with width 8.5 gives 10 and
// 18, not 19.
void Connector::getRect(int* x0, int* y0, int* x1, int* y1) const
{
    *x0 = static_cast<int>(position.x);
    *y0 = static_cast<int>(position.y);
    *x1 = static_cast<int>(*x0 + width);
    *y1 = static_cast<int>(*y0 + height);
}

void Connector::addCable(Cable* cable)
{
    cables[cable->getId()] = cable;
}

void Connector::removeCable(int32_t cableId)
{
    cables.erase(cableId);
    if (sceneLevel)
        return;
    quiet = true;
    // The hold must go first, or setHover would skip the shrinking and leave the pin enlarged.
    hoverHeldByCable = false;
    setHover(false);
    quiet = false;
}

void Connector::collectCables(std::vector<Cable*>& list) const
{
    for (const auto& entry : cables)
        list.push_back(entry.second);
}

void Connector::setHoverFromCable(bool isHovered)
{
    if (sceneLevel)
        return;
    if (!isHovered)
        hoverHeldByCable = false;
    quiet = true;
    setHover(isHovered);
    quiet = false;
    // Set after setHover, because a hold already in place would have blocked the growth; for the
    // same reason a release clears it before the call.
    hoverHeldByCable = isHovered;
}

} // namespace zentor::canvas
