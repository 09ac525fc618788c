/*
 * Applies edited group properties and rewires the group when its channel counts change. The
 * constructor saves the old values, links and channel lists; doStep removes the old links, changes
 * the counts, and makes the links whose channels still exist. undoStep removes exactly those
 * carried links, restores the counts and makes the saved links again, including any that were
 * dropped. Both steps unlink before the counts change, because links refer to channels by
 * position.
 */
#include "canvas/commands/EditGroupCommand.h"

#include "engine/TrunelInstance.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelEntry.h"

namespace zentor::canvas
{

namespace
{

// For each old channel, the position of the new one of the same kind and
// ordinal, or -1.
std::vector<int32_t> positionMap(const Trunel::ChannelList& oldChannels,
                                 const Trunel::ChannelList& newChannels)
{
    // Old channels sample 0, sample 1, MIDI 0 and new channels sample 0, MIDI 0 at positions 0 and
    // 1 give {0, -1, 1}: the second sample channel is gone and MIDI has moved down.
    std::vector<int32_t> map;
    map.reserve(oldChannels.size());
    for (const ChannelEntry& old : oldChannels)
    {
        int32_t found = -1;
        for (const ChannelEntry& channel : newChannels)
            if (channel.kind == old.kind && channel.index == old.index)
            {
                found = channel.position;
                break;
            }
        map.push_back(found);
    }
    return map;
}

int32_t mapped(const std::vector<int32_t>& map, uint32_t position)
{
    // A position past the old list counts as a channel without a successor, so its link is
    // dropped.
    return position < map.size() ? map[position] : -1;
}

LinkBundle linksWith(const TrunelGroup& group, const std::string& id)
{
    TrunelGroup::LinkList found;
    group.getLinksOf(id, found);
    return LinkBundle(found.begin(), found.end());
}

// Names of the old channels on the new channels of the same kind and ordinal.
void keepNames(TrunelGroup& group, int32_t direction, const Trunel::ChannelList& oldChannels)
{
    // A copy, so that the loop does not depend on the list inside the group while names are being
    // set.
    const Trunel::ChannelList current = group.getChannelList(direction);
    for (const ChannelEntry& channel : current)
        for (const ChannelEntry& old : oldChannels)
            if (old.kind == channel.kind && old.index == channel.index)
            {
                group.setChannelName(direction, channel.position, old.name);
                break;
            }
}

} // namespace

EditGroupCommand::EditGroupCommand(TrunelGroup& group, TrunelInstance& instance)
    : CommandBase("Edit group properties", instance), groupId(group.getUID()),
      topLevel(group.getParentGroup() == nullptr), oldValues(currentProperties(group))
{
    // A top-level group has no parent to hold outer links, and its channels are not edited, so
    // nothing more needs saving.
    if (topLevel)
        return;
    outerLinks = linksWith(*group.getParentGroup(), groupId);
    innerLinks = linksWith(group, groupId);
    oldInputs = group.getChannelList(ChannelDirectionInput);
    oldOutputs = group.getChannelList(ChannelDirectionOutput);
}

LinkBundle EditGroupCommand::remapOuterLinks(const std::string& groupId, const LinkBundle& outer,
                                             const Trunel::ChannelList& oldChannels,
                                             const Trunel::ChannelList& newChannels, bool inputs)
{
    const std::vector<int32_t> map = positionMap(oldChannels, newChannels);
    LinkBundle carried;
    for (TrunelLink link : outer)
    {
        const bool fromGroup = link.sourceId == groupId;
        // Each pass takes one side: with inputs true, links leaving the group are skipped, and
        // with inputs false, links not leaving it are skipped. The two passes therefore share no
        // link.
        if (inputs == fromGroup)
            continue;
        const int32_t position = mapped(map, inputs ? link.destinationChannel : link.sourceChannel);
        if (position < 0)
            continue;
        (inputs ? link.destinationChannel : link.sourceChannel) = static_cast<uint32_t>(position);
        carried.push_back(link);
    }
    return carried;
}

LinkBundle EditGroupCommand::remapInnerLinks(const std::string& groupId, const LinkBundle& inner,
                                             const Trunel::ChannelList& oldInputs,
                                             const Trunel::ChannelList& newInputs,
                                             const Trunel::ChannelList& oldOutputs,
                                             const Trunel::ChannelList& newOutputs)
{
    const std::vector<int32_t> inputMap = positionMap(oldInputs, newInputs);
    const std::vector<int32_t> outputMap = positionMap(oldOutputs, newOutputs);
    LinkBundle carried;
    for (TrunelLink link : inner)
    {
        // Seen from inside, the group's inputs are sources and its outputs are destinations, so
        // the source end uses the input map.
        if (link.sourceId == groupId)
        {
            const int32_t position = mapped(inputMap, link.sourceChannel);
            if (position < 0)
                continue;
            link.sourceChannel = static_cast<uint32_t>(position);
        }
        // Tested separately from the source, because a link may run straight from an input
        // connector to an output connector. It is kept only if both channels still exist.
        if (link.destinationId == groupId)
        {
            const int32_t position = mapped(outputMap, link.destinationChannel);
            if (position < 0)
                continue;
            link.destinationChannel = static_cast<uint32_t>(position);
        }
        // Ends on modules inside the group pass through with their channels unchanged.
        carried.push_back(link);
    }
    return carried;
}

void EditGroupCommand::applyCounts(TrunelGroup& group, const GroupProperties& values)
{
    const auto& counts = values.channelCounts;
    // The order of the eight counts is the one countSlot defines.
    group.setChannels(counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7]);
    // The saved lists are used for undo as well, so a channel that had been removed gets its old
    // name back when it returns.
    keepNames(group, ChannelDirectionInput, oldInputs);
    keepNames(group, ChannelDirectionOutput, oldOutputs);
}

void EditGroupCommand::reshow()
{
    // Setting the same group again makes the canvas take up the changed channels and links.
    // Without a canvas there is nothing to show.
    if (PatchCanvas* canvas = getCanvas())
        canvas->setGroup(canvas->currentGroup());
}

// The first run asks for the values and later runs reuse newValues, so a redo shows no dialog.
bool EditGroupCommand::doStep()
{
    TrunelGroup* group = findGroup(groupId);
    if (!group)
        return false;
    if (!dialogDone)
    {
        GroupProperties entered = currentProperties(*group);
        // Declining returns before anything in the group has changed.
        if (!getGroupPropertiesPort()->ask(*group, entered))
            return false;
        newValues = entered;
        // Instance events ran inside the dialog's loop.
        group = findGroup(groupId);
        if (!group)
            return false;
    }

    TrunelGroup* parent = group->getParentGroup();
    if (!topLevel && parent)
    {
        // The group stays inactive while its links and channels are out of step, and is activated
        // again once both are complete.
        group->setActive(false);
        for (const TrunelLink& link : innerLinks)
            group->unlinkTrunels(link, true);
        for (const TrunelLink& link : outerLinks)
            parent->unlinkTrunels(link, true);
        applyCounts(*group, newValues);
        // Read after applyCounts, since the maps need the new channel positions.
        const Trunel::ChannelList& inputs = group->getChannelList(ChannelDirectionInput);
        const Trunel::ChannelList& outputs = group->getChannelList(ChannelDirectionOutput);
        // The input links come first and the output links are appended. Together they form the
        // list undo has to unlink.
        newOuterLinks = remapOuterLinks(groupId, outerLinks, oldInputs, inputs, true);
        for (const TrunelLink& link : remapOuterLinks(groupId, outerLinks, oldOutputs, outputs, false))
            newOuterLinks.push_back(link);
        for (const TrunelLink& link : newOuterLinks)
            parent->linkTrunels(link, true);
        newInnerLinks = remapInnerLinks(groupId, innerLinks, oldInputs, inputs, oldOutputs, outputs);
        for (const TrunelLink& link : newInnerLinks)
            group->linkTrunels(link, true);
        group->setActive(true);
        reshow();
    }

    group->setAuthor(newValues.author);
    group->setVersion(newValues.versionMajor, newValues.versionMinor);
    // Name and display path are set only when they differ from the old ones, here and in undo.
    if (newValues.name != oldValues.name)
        group->setName(newValues.name);
    if (newValues.displayPath != oldValues.displayPath)
        group->setDisplayPath(newValues.displayPath);
    requestRefresh();
    // Set last, so a run that ended early, for instance because the group vanished during the
    // dialog, asks again.
    dialogDone = true;
    return true;
}

bool EditGroupCommand::undoStep()
{
    TrunelGroup* group = findGroup(groupId);
    if (!group)
        return false;
    group->setAuthor(oldValues.author);
    group->setVersion(oldValues.versionMajor, oldValues.versionMinor);
    if (oldValues.name != newValues.name)
        group->setName(oldValues.name);
    if (oldValues.displayPath != newValues.displayPath)
        group->setDisplayPath(oldValues.displayPath);

    TrunelGroup* parent = group->getParentGroup();
    if (!topLevel && parent)
    {
        group->setActive(false);
        // The carried links are what is connected now; innerLinks and outerLinks may hold more, or
        // other channel numbers.
        for (const TrunelLink& link : newInnerLinks)
            group->unlinkTrunels(link, true);
        for (const TrunelLink& link : newOuterLinks)
            parent->unlinkTrunels(link, true);
        applyCounts(*group, oldValues);
        // The old positions are valid again after applyCounts, so the saved links go back without
        // mapping.
        for (const TrunelLink& link : innerLinks)
            group->linkTrunels(link, true);
        for (const TrunelLink& link : outerLinks)
            parent->linkTrunels(link, true);
        // doStep computes both lists afresh on redo, from the saved links.
        newInnerLinks.clear();
        newOuterLinks.clear();
        group->setActive(true);
        reshow();
    }
    requestRefresh();
    return true;
}

} // namespace zentor::canvas
