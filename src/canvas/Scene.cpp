#include "canvas/Scene.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Connector.h"
#include "model/Trunel.h"
#include "model/TrunelGroup.h"

#include <FTGL/ftgl.h>

namespace zentor::canvas
{

Scene::Scene(TrunelGroup* group) : GLObject(nullptr, Vec3f()), group(group) {}

Connector* Scene::findConnector(const std::string& moduleId, int32_t direction, int32_t index) const
{
    for (GLObject* child : children)
    {
        if (auto* pin = dynamic_cast<Connector*>(child))
        {
            if (pin->getTrunel() && pin->getTrunel()->getUID() == moduleId &&
                pin->getDirection() == direction && pin->getIndex() == index)
                return pin;
            continue;
        }
        auto* body = dynamic_cast<Body*>(child);
        if (!body || !body->getTrunel() || body->getTrunel()->getUID() != moduleId)
            continue;
        for (GLObject* grandchild : body->getChildren())
        {
            auto* pin = dynamic_cast<Connector*>(grandchild);
            if (pin && pin->getDirection() == direction && pin->getIndex() == index)
                return pin;
        }
    }
    return nullptr;
}

Cable* Scene::findCableForLink(const TrunelLink& link) const
{
    for (GLObject* child : children)
        if (auto* cable = dynamic_cast<Cable*>(child); cable && cable->getLink() == link)
            return cable;
    return nullptr;
}

void Scene::collectBodiesOf(const Trunel* module, std::vector<Body*>& bodies) const
{
    for (GLObject* child : children)
        if (auto* body = dynamic_cast<Body*>(child); body && body->getTrunel() == module)
            bodies.push_back(body);
}

float Scene::measureText(const std::string& text) const
{
    if (textMeasure)
        return textMeasure(text);
    return fonts.normal ? fonts.normal->Advance(text.c_str()) : 0.0f;
}

void Scene::setStatusText(const std::string& text) const
{
    if (statusLine)
        statusLine(text);
}

} // namespace zentor::canvas
