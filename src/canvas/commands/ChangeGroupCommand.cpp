/*
 * Switches the canvas to another group, forwards and back, through the single method show. The
 * command keeps only the two ids, and show finds the target from its id on each call.
 */
#include "canvas/commands/ChangeGroupCommand.h"

#include "engine/TrunelInstance.h"
#include "model/groups/TrunelGroup.h"
#include "model/sync/SyncSourceManager.h"

namespace zentor::canvas
{

namespace
{

// A null group gives false, so show can pass in whatever the canvas reports. A group without a
// parent never qualifies.
bool offersSyncSource(const TrunelGroup* group)
{
    return group && group->hasFlags(TrunelFlags::FollowsSync) && group->getParentGroup();
}

} // namespace

ChangeGroupCommand::ChangeGroupCommand(TrunelGroup* fromGroup, TrunelGroup& toGroup, TrunelInstance& instance)
    : CommandBase("Change active group", instance),
      fromGroupId(fromGroup ? fromGroup->getUID() : std::string()), toGroupId(toGroup.getUID())
{
}

bool ChangeGroupCommand::doStep()
{
    CommandBase::doStep();
    return show(toGroupId);
}

bool ChangeGroupCommand::undoStep()
{
    CommandBase::undoStep();
    return show(fromGroupId);
}

bool ChangeGroupCommand::show(const std::string& targetId)
{
    PatchCanvas* canvas = getCanvas();
    TrunelGroup* target = findGroup(targetId);
    // Tested before any source is touched, so a failed step leaves the sources and the canvas as
    // they were.
    if (!canvas || !target)
        return false;
    TrunelGroup* shown = canvas->currentGroup();
    SyncSourceManager* sources = getInstance().getSyncSourceManager();
    // Taken off before the target's is put on: if the target is already shown, the reverse order
    // would end with its source inactive.
    if (sources && offersSyncSource(shown))
        sources->deactivateSource(shown);
    if (sources && offersSyncSource(target))
        sources->activateSource(target);
    canvas->setGroup(target);
    canvas->requestRefresh();
    return true;
}

std::unique_ptr<UndoableCommand> makeChangeGroupCommand(TrunelGroup* shown, TrunelGroup* target,
                                                        TrunelInstance& instance)
{
    if (!target)
        return nullptr;
    return std::make_unique<ChangeGroupCommand>(shown, *target, instance);
}

} // namespace zentor::canvas
