/*
 * Takes a module's links, cables and boxes off and puts another's on, in small steps that a
 * command strings together. A caller gets its scene from sceneShowing and passes it on; when that
 * is null, the model is still changed and the drawing is skipped. The place that removeBoxes
 * returns goes to makeBoxes, so the new module appears where the old one was.
 */
#include "canvas/commands/ModuleSwap.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "model/parameters/ParameterPool.h"

#include <cmath>
#include <vector>

namespace zentor::canvas
{

Scene* sceneShowing(Scene* scene, const TrunelGroup& group)
{
    // A scene still waiting to be populated counts as not showing the group, so callers draw
    // nothing on it by hand.
    return scene && !scene->isPopulatePending() && scene->getGroup() == &group ? scene : nullptr;
}

TrunelGroup::LinkList linksOf(const TrunelGroup& group, const std::string& id)
{
    TrunelGroup::LinkList links;
    group.getLinksOf(id, links);
    return links;
}

void removeCables(Scene* scene, const TrunelGroup::LinkList& links)
{
    if (!scene)
        return;
    for (const TrunelLink& link : links)
        if (Cable* cable = scene->findCableForLink(link))
        {
            scene->removeChild(cable);
            delete cable;
        }
}

void unlinkWithCables(TrunelGroup& group, const TrunelGroup::LinkList& links, Scene* scene)
{
    for (const TrunelLink& link : links)
        group.unlinkTrunels(link, true);
    removeCables(scene, links);
}

size_t linkWithCables(TrunelGroup& group, const TrunelGroup::LinkList& links, Scene* scene)
{
    size_t made = 0;
    for (const TrunelLink& link : links)
    {
        if (!group.linkTrunels(link, true))
            continue;
        ++made;
        // A cable whose pins are not on the scene cannot be drawn.
        if (scene)
            if (auto* cable = new Cable(scene, link); !cable->isValid())
                delete scene->removeChild(cable);
    }
    return made;
}

BoxPlace removeBoxes(Scene* scene, const Trunel& module)
{
    BoxPlace place;
    if (!scene)
        return place;
    std::vector<Body*> bodies;
    scene->collectBodiesOf(&module, bodies);
    // The bodies were collected into a list of their own, so deleting them does not disturb the
    // walk. Each pass overwrites place; with no body at all it keeps the default size of 100 by 20
    // and found stays false.
    for (Body* body : bodies)
    {
        place.position = body->getPosition();
        place.width = body->getWidth();
        place.height = body->getHeight();
        place.found = true;
        scene->removeChild(body);
        delete body;
    }
    return place;
}

void makeBoxes(Scene* scene, Trunel& module, const BoxPlace& place)
{
    if (!scene)
        return;
    // A stored size of 120.7 by 35.2 is made as 120 by 35.
    createTrunelBodies(scene, &module, std::trunc(place.width), std::trunc(place.height), place.position);
}

DSPInfo* settingsFor(TrunelGroup& group, TrunelInstance& instance)
{
    return group.getDSPInfo() ? group.getDSPInfo() : instance.getDSPInfo();
}

bool sameSettings(const DSPInfo& a, const DSPInfo& b)
{
    // Only these five fields decide; records that differ elsewhere still count as the same.
    return a.sampleRateInt == b.sampleRateInt && a.blockSize == b.blockSize && a.fftSize == b.fftSize &&
           a.overlap == b.overlap && a.higherPrecisionFFT == b.higherPrecisionFFT;
}

} // namespace zentor::canvas
