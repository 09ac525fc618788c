#include "canvas/commands/LinkCommands.h"

#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "model/TrunelGroup.h"

namespace zentor::canvas
{

bool linkBundle(PatchCanvas* canvas, const std::string& groupId, const LinkBundle& links)
{
    TrunelGroup* group = CommandBase::findGroup(groupId);
    if (!group || links.empty())
        return false;
    Scene* scene = canvas ? canvas->getScene() : nullptr;
    bool made = false;
    for (const TrunelLink& link : links)
    {
        if (!group->linkTrunels(link, true))
            continue;
        if (scene)
            new Cable(scene, link);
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
    Scene* scene = canvas ? canvas->getScene() : nullptr;
    bool removed = false;
    for (const TrunelLink& link : links)
    {
        group->unlinkTrunels(link, true);
        if (!scene)
            continue;
        if (Cable* cable = scene->findCableForLink(link))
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

LinkTrunelsBundleCommand::LinkTrunelsBundleCommand(TrunelGroup& group, const LinkBundle& links,
                                                   TrunelInstance& instance)
    : CommandBase("Multi-Link trunels", instance), groupId(group.getUID()), links(links)
{
}

bool LinkTrunelsBundleCommand::doStep()
{
    CommandBase::doStep();
    return linkBundle(getCanvas(), groupId, links);
}

bool LinkTrunelsBundleCommand::undoStep()
{
    CommandBase::undoStep();
    return unlinkBundle(getCanvas(), groupId, links);
}

UnlinkTrunelsBundleCommand::UnlinkTrunelsBundleCommand(TrunelGroup& group, const LinkBundle& links,
                                                       TrunelInstance& instance)
    : CommandBase("Multi-Unlink trunels", instance), groupId(group.getUID()), links(links)
{
}

bool UnlinkTrunelsBundleCommand::doStep()
{
    CommandBase::doStep();
    return unlinkBundle(getCanvas(), groupId, links);
}

bool UnlinkTrunelsBundleCommand::undoStep()
{
    CommandBase::undoStep();
    return linkBundle(getCanvas(), groupId, links);
}

} // namespace zentor::canvas
