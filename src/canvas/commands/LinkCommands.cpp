/*
 * Makes and removes lists of links in a group found by its id, in the model and, where there is an
 * editable scene, as cables too. The command runs one of two opposite free functions on the same
 * stored list, so undo is the other function. It keeps the group's id rather than a pointer and
 * looks the group up on every run.
 */
#include "canvas/commands/LinkCommands.h"

#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "model/groups/TrunelGroup.h"

#include <deque>
#include <unordered_map>

namespace zentor::canvas
{

namespace
{

// Source "a" channel 1 to destination "b" channel 0 gives "a", "1", "b" and "0" on four lines.
// Without the separators, source "a1" channel 2 and source "a" channel 12 would both begin with
// "a12".
std::string cableKey(const TrunelLink& link)
{
    return link.sourceId + '\n' + std::to_string(link.sourceChannel) + '\n' + link.destinationId + '\n' +
           std::to_string(link.destinationChannel);
}

// The scene's cables by their links, in scene order, found in one pass so
// that a large bundle does not search the scene once per link.
class CableIndex
{
public:
    explicit CableIndex(const Scene& scene)
    {
        for (GLObject* child : scene.getChildren())
            if (auto* cable = dynamic_cast<Cable*>(child))
                cables[cableKey(cable->getLink())].push_back(cable);
    }
    // The first cable of the link, taken out of the index; null when none.
    Cable* take(const TrunelLink& link)
    {
        auto found = cables.find(cableKey(link));
        if (found == cables.end() || found->second.empty())
            return nullptr;
        // The cable leaves the queue as it is handed out, so a link listed twice gets two
        // different cables and none is deleted twice.
        Cable* cable = found->second.front();
        found->second.pop_front();
        return cable;
    }

private:
    std::unordered_map<std::string, std::deque<Cable*>> cables;
};

} // namespace

bool linkBundle(PatchCanvas* canvas, const std::string& groupId, const LinkBundle& links)
{
    TrunelGroup* group = CommandBase::findGroup(groupId);
    if (!group || links.empty())
        return false;
    Scene* scene = CommandBase::editableScene(canvas);
    bool made = false;
    for (const TrunelLink& link : links)
    {
        // A refused link gets no cable and does not stop the rest; one accepted link is enough for
        // success.
        if (!group->linkTrunels(link, true))
            continue;
        // A cable that turns out invalid is taken off the scene and deleted, but its link stays in
        // the model and still counts as made.
        if (scene)
            if (auto* cable = new Cable(scene, link); !cable->isValid())
                delete scene->removeChild(cable);
        made = true;
    }
    if (made && canvas)
        canvas->requestRefresh();
    return made;
}

bool unlinkBundle(PatchCanvas* canvas, const std::string& groupId, const LinkBundle& links)
{
    TrunelGroup* group = CommandBase::findGroup(groupId);
    if (!group)
        return false;
    // Nothing to remove counts as done here, whereas linkBundle fails on an empty list.
    if (links.empty())
        return true;
    Scene* scene = CommandBase::editableScene(canvas);
    if (!scene)
    {
        for (const TrunelLink& link : links)
            group->unlinkTrunels(link, true);
        return true;
    }
    // Built once, before the first cable goes; its raw pointers stay usable because take gives
    // each one up before the loop deletes it.
    CableIndex index(*scene);
    bool removed = false;
    for (const TrunelLink& link : links)
    {
        group->unlinkTrunels(link, true);
        if (Cable* cable = index.take(link))
        {
            scene->removeChild(cable);
            delete cable;
            removed = true;
        }
    }
    if (removed && canvas)
        canvas->requestRefresh();
    return true;
}

BundleLinkCommand::BundleLinkCommand(const std::string& name, TrunelGroup& group, const LinkBundle& links,
                                     TrunelInstance& instance, bool linking)
    : CommandBase(name, instance), groupId(group.getUID()), links(links), linking(linking)
{
}

bool BundleLinkCommand::doStep()
{
    CommandBase::doStep();
    return step(linking);
}

bool BundleLinkCommand::undoStep()
{
    CommandBase::undoStep();
    return step(!linking);
}

bool BundleLinkCommand::step(bool link)
{
    return link ? linkBundle(getCanvas(), groupId, links) : unlinkBundle(getCanvas(), groupId, links);
}

} // namespace zentor::canvas
