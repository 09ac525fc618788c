/*
 * Moves the selected modules into a new group by way of their selection document. The constructor
 * writes the document; doStep asks for the properties once, tries the build aside, removes the
 * originals and builds them inside the group. undoStep removes the group and builds the same
 * document in the parent, so edits made inside the group in between are not carried back.
 */
#include "canvas/commands/GroupSelectionCommand.h"

#include "canvas/Body.h"
#include "canvas/Scene.h"
#include "canvas/commands/LoginName.h"
#include "engine/TrunelInstance.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"

#include <memory>

namespace zentor::canvas
{

namespace
{

std::unique_ptr<TrunelGroup> makeGroup(TrunelGroup& parent, TrunelInstance& instance)
{
    auto group = std::make_unique<TrunelGroup>(&parent);
    group->init(&instance, parent.getDSPInfo());
    return group;
}

} // namespace

GroupSelectionCommand::GroupSelectionCommand(TrunelGroup& parent, const ObjectList& selection,
                                             TrunelInstance& instance, const Geometry& geometry,
                                             const SelectionWriter& writer)
    : CommandBase("Group Selection", instance), parentId(parent.getUID()), geometry(geometry)
{
    SelectionContents contents = collectSelection(parent, selection, true);
    moduleIds = std::move(contents.moduleIds);
    links = std::move(contents.links);
    // Counts the modules that exist at this moment, which is the number a complete build has to
    // reach.
    for (const std::string& id : moduleIds)
        if (Trunel::findTrunelById(id))
            ++writtenModules;
    document = writer(moduleIds, links);
}

bool GroupSelectionCommand::buildComplete(TrunelGroup& target, BuiltSelection& built)
{
    // A partial build counts as a failure: two modules built out of three written gives false.
    return buildSelectionDocument(document, target, getInstance(), built) &&
           built.newIds.size() == writtenModules;
}

bool GroupSelectionCommand::doStep()
{
    TrunelGroup* parent = findGroup(parentId);
    if (!parent || document.empty())
        return false;

    std::unique_ptr<TrunelGroup> group = makeGroup(*parent, getInstance());
    group->setGeometry(geometry, 0);
    group->setAuthor(loginName());
    if (!dialogDone)
    {
        // The first group's id is kept and given to the group of each redo, so later commands that
        // refer to it still find it.
        newGroupId = group->getUID();
        GroupProperties entered = currentProperties(*group);
        if (!getGroupPropertiesPort()->ask(*group, entered))
            return false;
        values = entered;
        dialogDone = true;
        // Instance events ran inside the dialog's loop.
        parent = findGroup(parentId);
        if (!parent)
            return false;
    }

    // The contents are built once aside, while the originals still hold
    // their ids, so that nothing is removed unless all of them can be made.
    {
        // The trial group and its contents end with this block, before the real group is filled.
        std::unique_ptr<TrunelGroup> trial = makeGroup(*parent, getInstance());
        BuiltSelection built;
        if (!buildComplete(*trial, built))
            return false;
    }

    group->setAuthor(values.author);
    group->setDisplayPath(values.displayPath);
    const auto& counts = values.channelCounts;
    group->setChannels(counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6],
                       counts[7]);
    group->setName(values.name.empty() ? translate("Group") : values.name);
    group->setVersion(values.versionMajor, values.versionMinor);
    if (group->getUID() != newGroupId)
        group->setUID(newGroupId);
    // The plain pointer stays usable after release. Until the parent has accepted the group, the
    // unique_ptr owns it and frees it on failure.
    TrunelGroup* made = group.get();
    if (!parent->addTrunel(made))
        return false;
    group.release();
    registerParameters(*made);

    // The links are gathered again because they may have changed since construction. A link
    // between two selected modules turns up under both, hence the duplicate check.
    links.clear();
    for (const std::string& id : moduleIds)
    {
        if (!parent->findTrunel(id))
            continue;
        TrunelGroup::LinkList current;
        parent->getLinksOf(id, current);
        for (const TrunelLink& link : current)
            if (!containsLink(links, link))
                links.push_back(link);
    }
    // The originals go before the real build, so that their ids are free for the modules inside
    // the group.
    removeFromGroup(getCanvas(), *parent, moduleIds, links);

    BuiltSelection built;
    if (!buildComplete(*made, built))
    {
        // The originals are already gone here, so they are rebuilt from the document after the new
        // group is removed.
        removeFromGroup(getCanvas(), *parent, {newGroupId}, {});
        restoreInParent(*parent);
        return false;
    }
    // Repeated because the group was still empty at the first registration.
    registerParameters(*made);
    showOnScene(getScene(), *parent, {newGroupId}, {}, 30.0, false);
    getInstance().openTrunelUIs(built.editors);
    requestRefresh();
    return true;
}

bool GroupSelectionCommand::restoreInParent(TrunelGroup& parent)
{
    BuiltSelection built;
    if (!buildSelectionDocument(document, parent, getInstance(), built))
        return false;
    // The ids now in use replace the old ones, so a redo removes the modules that were just built.
    moduleIds = built.newIds;
    links = built.newLinks;
    for (const std::string& id : moduleIds)
        if (Trunel* module = parent.findTrunel(id))
            registerParameters(*module);
    showOnScene(getScene(), parent, moduleIds, links, 30.0, false);
    getInstance().openTrunelUIs(built.editors);
    requestRefresh();
    return true;
}

bool GroupSelectionCommand::undoStep()
{
    TrunelGroup* parent = findGroup(parentId);
    TrunelGroup* group = findGroup(newGroupId);
    // Undo needs the group still directly inside the same parent, and otherwise changes nothing.
    if (!parent || !group || group->getParentGroup() != parent)
        return false;
    // Takes in links drawn to the group after it was made, so none is left pointing at a removed
    // module.
    TrunelGroup::LinkList outer;
    parent->getLinksOf(newGroupId, outer);
    removeFromGroup(getCanvas(), *parent, {newGroupId}, LinkBundle(outer.begin(), outer.end()));
    return restoreInParent(*parent);
}

} // namespace zentor::canvas
