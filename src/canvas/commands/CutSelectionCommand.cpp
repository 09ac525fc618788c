/*
 * Copies, cuts or deletes a selection. The constructor writes the selection as a document, doStep
 * removes the modules, and undoStep builds them again from that document. Copy only touches the
 * clipboard, Delete leaves it alone, and any other mode both sets it and removes.
 */
#include "canvas/commands/CutSelectionCommand.h"

#include "canvas/commands/Clipboard.h"
#include "engine/TrunelInstance.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

namespace zentor::canvas
{

CutSelectionCommand::CutSelectionCommand(TrunelGroup& group, const ObjectList& selection,
                                         TrunelInstance& instance, int32_t mode, const std::string& name,
                                         const SelectionWriter& writer)
    : CommandBase(name, instance), groupId(group.getUID()), mode(mode)
{
    SelectionContents contents = collectSelection(group, selection, mode != Copy);
    moduleIds = std::move(contents.moduleIds);
    links = std::move(contents.links);
    // Written while the modules still exist, since undoStep has nothing else to rebuild them from.
    document = writer(moduleIds, links);
}

bool CutSelectionCommand::doStep()
{
    // Without a document the removal could not be undone, so the step stops before it changes
    // anything.
    if (mode != Copy && document.empty())
        return false;
    if (mode != Delete)
        getClipboard()->setText(document);
    if (mode == Copy)
        return true;

    TrunelGroup* group = findGroup(groupId);
    if (!group)
        return false;
    for (const std::string& id : moduleIds)
    {
        if (!group->findTrunel(id))
            continue;
        // Adds links the module has now but the list lacks, so that they are passed on for removal
        // too; the test keeps a link between two listed modules from being added twice.
        TrunelGroup::LinkList current;
        group->getLinksOf(id, current);
        for (const TrunelLink& link : current)
            if (!containsLink(links, link))
                links.push_back(link);
    }
    removeFromGroup(getCanvas(), *group, moduleIds, links);
    requestRefresh();
    return true;
}

bool CutSelectionCommand::undoStep()
{
    if (mode != Delete)
        getClipboard()->clear();
    if (mode == Copy)
    {
        requestRefresh();
        return true;
    }

    TrunelGroup* group = findGroup(groupId);
    if (!group)
        return false;
    BuiltSelection built;
    if (!buildSelectionDocument(document, *group, getInstance(), built))
        return false;
    // The rebuilt modules and links replace the old lists, so that a redo removes these and not
    // the ones already gone. A failed build returns earlier and leaves the lists unchanged.
    moduleIds = built.newIds;
    links = built.newLinks;
    for (const std::string& id : moduleIds)
        if (Trunel* module = group->findTrunel(id))
            registerParameters(*module);
    showOnScene(getScene(), *group, moduleIds, links, 30.0, false);
    getInstance().openTrunelUIs(built.editors);
    requestRefresh();
    return true;
}

} // namespace zentor::canvas
