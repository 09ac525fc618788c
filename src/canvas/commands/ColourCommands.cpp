/*
 * Sets or clears a custom colour on modules found by id, and carries the change to their bodies in
 * the scene. Both commands collect the ids at construction and look the modules up again in each
 * step, skipping those that are gone. ChangeColourCommand remembers no earlier colour, while
 * ResetColourCommand fills savedColours in doStep for undoStep to read.
 */
#include "canvas/commands/ColourCommands.h"

#include "canvas/Body.h"
#include "canvas/Scene.h"

namespace zentor::canvas
{

namespace
{

// Without a scene the list is empty, so the two functions below still change the module and just
// have no body to update.
std::vector<Body*> bodiesOf(Scene* scene, const Trunel* module)
{
    std::vector<Body*> bodies;
    if (scene)
        scene->collectBodiesOf(module, bodies);
    return bodies;
}

// The colour is stored in the module and also handed to its bodies; both writes are needed to keep
// the model and the picture alike.
void showCustomColour(Scene* scene, Trunel& module, const Trunel::Colour& colour)
{
    module.setCustomColour(colour.r, colour.g, colour.b, colour.a);
    for (Body* body : bodiesOf(scene, &module))
        body->applyCustomColour(SkinColour{colour.r, colour.g, colour.b, colour.a});
}

void showSkinColour(Scene* scene, Trunel& module)
{
    module.clearCustomColour();
    for (Body* body : bodiesOf(scene, &module))
        body->useSkinColour();
}

} // namespace

std::vector<std::string> bodyModuleIds(const ObjectList& selection)
{
    std::vector<std::string> ids;
    for (GLObject* object : selection)
        if (auto* body = dynamic_cast<Body*>(object); body && body->getTrunel())
            ids.push_back(body->getTrunel()->getUID());
    return ids;
}

ChangeColourCommand::ChangeColourCommand(const ObjectList& selection, TrunelInstance& instance,
                                         ByteColour colour)
    : CommandBase("Change trunels colour", instance, false), trunelIds(bodyModuleIds(selection)),
      colour(colour)
{
}

bool ChangeColourCommand::doStep()
{
    // Scales bytes to the range 0 to 1: 0 stays 0, 51 becomes about 0.2 and 255 about 1. The alpha
    // is fixed at 1 because ByteColour carries none.
    constexpr float kByteScale = 1.0f / 255.0f;
    const Trunel::Colour chosen{colour.red * kByteScale, colour.green * kByteScale, colour.blue * kByteScale,
                                1.0f};
    Scene* scene = getScene();
    for (const std::string& id : trunelIds)
        if (Trunel* module = Trunel::findTrunelById(id))
            showCustomColour(scene, *module, chosen);
    requestRefresh();
    return true;
}

bool ChangeColourCommand::undoStep()
{
    Scene* scene = getScene();
    for (const std::string& id : trunelIds)
        if (Trunel* module = Trunel::findTrunelById(id))
            showSkinColour(scene, *module);
    requestRefresh();
    return true;
}

ResetColourCommand::ResetColourCommand(const ObjectList& selection, TrunelInstance& instance)
    : CommandBase("Reset trunels colour", instance, false), trunelIds(bodyModuleIds(selection))
{
}

bool ResetColourCommand::doStep()
{
    Scene* scene = getScene();
    for (const std::string& id : trunelIds)
    {
        Trunel* module = Trunel::findTrunelById(id);
        if (!module)
            continue;
        // Must come before showSkinColour, which clears the colour. As emplace never overwrites, a
        // module listed twice, or reset again by a redo, keeps the colour saved first.
        if (module->hasCustomColour())
            savedColours.emplace(id, module->getCustomColour());
        showSkinColour(scene, *module);
    }
    requestRefresh();
    return true;
}

bool ResetColourCommand::undoStep()
{
    Scene* scene = getScene();
    for (const std::string& id : trunelIds)
    {
        Trunel* module = Trunel::findTrunelById(id);
        if (!module)
            continue;
        // A module without an entry had no custom colour when doStep reached it, so it is left as
        // it is.
        if (auto saved = savedColours.find(id); saved != savedColours.end())
            showCustomColour(scene, *module, saved->second);
    }
    requestRefresh();
    return true;
}

} // namespace zentor::canvas
