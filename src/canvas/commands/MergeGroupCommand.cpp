/*
 * Moves modules and their links between a layout the command owns and the target group, which is
 * looked up by id on every run. doStep notes the layout's ids and links, and undoStep works from
 * these notes. The module objects themselves change hands, so nothing is rebuilt on undo or redo.
 */
#include "canvas/commands/MergeGroupCommand.h"

#include "canvas/Body.h"
#include "canvas/Scene.h"
#include "engine/TrunelInstance.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/ParameterPool.h"

namespace zentor::canvas
{

MergeGroupCommand::MergeGroupCommand(std::unique_ptr<TrunelGroup> layout, TrunelInstance& instance)
    : CommandBase("Insert Layout", instance), layout(std::move(layout))
{
    PatchCanvas* canvas = getCanvas();
    if (TrunelGroup* shown = canvas ? canvas->currentGroup() : nullptr)
        targetId = shown->getUID();
}

MergeGroupCommand::~MergeGroupCommand() = default;

bool MergeGroupCommand::doStep()
{
    TrunelGroup* target = findGroup(targetId);
    if (!layout || !target)
        return false;
    moduleIds.clear();
    // Read while the layout still holds its modules; the loop below empties it.
    layout->getTrunelIds(moduleIds);
    links.assign(layout->getLinks().begin(), layout->getLinks().end());

    Scene* scene = getScene();
    const bool shown = scene && scene->getGroup() == target;
    for (const std::string& id : moduleIds)
    {
        Trunel* module = layout->removeTrunel(id, true, true);
        if (!module)
            continue;
        // A module that is itself a group has a parent pointer. It is set before the target takes
        // the module, and set back below when the target refuses it.
        if (dynamic_cast<TrunelGroup*>(module))
            module->setParent(target);
        if (!target->addTrunel(module))
        {
            // An id the target holds already: the module stays in the layout.
            if (dynamic_cast<TrunelGroup*>(module))
                module->setParent(layout.get());
            layout->addTrunel(module);
            continue;
        }
        registerParameters(*module);
    }
    // All boxes are made before the first cable, since a cable needs the pins at both its ends on
    // the scene. The links follow one by one, so that only those the target accepts are drawn.
    showOnScene(scene, *target, moduleIds, {}, 100.0, true);
    for (const TrunelLink& link : links)
        if (target->linkTrunels(link, true) && shown)
            showOnScene(scene, *target, {}, {link}, 100.0, true);
    requestRefresh();
    return true;
}

bool MergeGroupCommand::undoStep()
{
    TrunelGroup* target = findGroup(targetId);
    if (!layout || !target)
        return false;
    // The links and their cables go first, while the modules are still in the target.
    unlinkBundle(getCanvas(), targetId, links);
    Scene* scene = getScene();
    ParameterPool& pool = ParameterPool::instance();
    for (const std::string& id : moduleIds)
    {
        Trunel* module = target->findTrunel(id);
        if (!module)
            continue;
        module->hideGUI();
        pool.removeLinksOf(module);
        target->removeTrunel(id, true, true);
        // The boxes are found by the module's pointer, so the module must outlive this call; the
        // layout takes it over just below.
        if (scene)
            scene->deleteBodiesOf(module);
        if (dynamic_cast<TrunelGroup*>(module))
            module->setParent(layout.get());
        layout->addTrunel(module);
    }
    // Linked only after the loop has put the modules back, so that both ends of a link are there.
    for (const TrunelLink& link : links)
        layout->linkTrunels(link, true);
    requestRefresh();
    return true;
}

} // namespace zentor::canvas
