/*
 * Swaps a group for a polyphonic module built around it, and back, inside the same parent. Each
 * step notes the links of the outgoing module, takes it out of the parent, creates or unwraps the
 * other one, and then remakes boxes, cables and parameter links for it. The commands keep ids and
 * find their modules anew through findChildPlace on each run, since the polyphonic module is
 * deleted and created again. The group itself lives on as the first voice and must be taken out
 * before its wrapper is deleted.
 */
#include "canvas/commands/PolyphonyCommands.h"

#include "canvas/Scene.h"
#include "canvas/commands/ModuleSwap.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "foundation/Singleton.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/polyphony/PolyphonicTrunel.h"

namespace zentor::canvas
{

namespace
{

// A module of the kind inside its parent group, with the scene while it
// shows the parent; the child null when either is gone.
template <typename Child> struct ChildPlace
{
    TrunelGroup* parent = nullptr;
    Child* child = nullptr;
    Scene* scene = nullptr;
};

template <typename Child>
ChildPlace<Child> findChildPlace(Scene* shown, const std::string& parentId, const std::string& childId)
{
    ChildPlace<Child> place;
    place.parent = CommandBase::findGroup(parentId);
    // A module that has the id but is of another kind counts as missing, just like an id the
    // parent does not hold.
    place.child = place.parent ? dynamic_cast<Child*>(place.parent->findTrunel(childId)) : nullptr;
    if (place.child)
        place.scene = sceneShowing(shown, *place.parent);
    return place;
}

// The output of `to` with the kind and number of `from`'s output at the
// position; -1 when there is none.
int32_t matchingOutput(const Trunel::ChannelList& from, uint32_t position, const Trunel& to)
{
    if (position >= from.size())
        return -1;
    // The position counts through the whole output list, while index counts within one kind. In a
    // list with kinds A, A, B and numbers 0, 1, 0, position 2 asks `to` for output 0 of kind B,
    // which may stand at a different position there.
    const ChannelEntry& channel = from[position];
    return to.findChannelOfKind(channel.kind, channel.index, false, 0);
}

// The links with `fromId` moved onto `to`: inputs keep their channel,
// outputs follow kind and number (fromOutputs: the former module's output
// list), or are dropped.
TrunelGroup::LinkList moveLinks(const TrunelGroup::LinkList& links, const std::string& fromId,
                                const Trunel::ChannelList& fromOutputs, const Trunel& to)
{
    TrunelGroup::LinkList moved;
    // Each link is copied, so the caller's list keeps the former ids and channels and can be used
    // again to restore them.
    for (TrunelLink link : links)
    {
        if (link.sourceId == fromId)
        {
            const int32_t channel = matchingOutput(fromOutputs, link.sourceChannel, to);
            if (channel < 0)
                continue;
            link.sourceChannel = static_cast<uint32_t>(channel);
            link.sourceId = to.getUID();
        }
        // Tested apart from the source, so a link from the module to itself has both its ends
        // moved.
        if (link.destinationId == fromId)
            link.destinationId = to.getUID();
        moved.push_back(link);
    }
    return moved;
}

} // namespace

// Records hold ids and parameter numbers instead of pointers, so they remain usable after the
// module is deleted. A link with an end that has no parameter or no owning module is left out.
std::vector<ParameterLinkRecord> recordParameterLinks(Trunel& module)
{
    ParameterLinkList links;
    ParameterPool::instance().getLinksOfTrunel(&module, links);
    std::vector<ParameterLinkRecord> records;
    for (const ParameterLinkPair& pair : links)
        if (pair.producer && pair.listener && pair.producer->getSource() && pair.listener->getSource())
            records.push_back({pair.producer->getSource()->getUID(), pair.producer->getId(),
                               pair.listener->getSource()->getUID(), pair.listener->getId()});
    return records;
}

std::vector<ParameterLinkRecord> recordInnerParameterLinks(const TrunelGroup& group)
{
    std::vector<ParameterLinkRecord> records;
    for (const ParameterLinkPair& pair : ParameterPool::instance().getLinks())
    {
        if (!pair.producer || !pair.listener || !pair.producer->getSource() || !pair.listener->getSource())
            continue;
        const std::string& source = pair.producer->getSource()->getUID();
        const std::string& target = pair.listener->getSource()->getUID();
        // One end inside the group is enough, so links between an inner module and one outside are
        // recorded as well.
        if (group.containsTrunel(source, true) || group.containsTrunel(target, true))
            records.push_back({source, pair.producer->getId(), target, pair.listener->getId()});
    }
    return records;
}

void restoreParameterLinks(const std::vector<ParameterLinkRecord>& records, const std::string& formerId,
                           Trunel& replacement)
{
    // Ends that named the former module now lead to the replacement, and other ids are looked up
    // as they are. With formerId "g", a record from "g" parameter 3 to "m" parameter 1 links
    // parameter 3 of the replacement to parameter 1 of "m".
    auto resolve = [&](const std::string& id, int32_t parameter) -> Parameter*
    {
        Trunel* module = id == formerId ? &replacement : Trunel::findTrunelById(id);
        return module ? module->getParameter(parameter) : nullptr;
    };
    for (const ParameterLinkRecord& record : records)
    {
        Parameter* source = resolve(record.sourceId, record.sourceParameter);
        Parameter* target = resolve(record.targetId, record.targetParameter);
        // A record is skipped when either module is gone or lacks that parameter.
        if (source && target)
            ParameterPool::instance().relinkParameters(source, target);
    }
}

PolyphonizeCommand::PolyphonizeCommand(TrunelGroup& parent, TrunelGroup& group, TrunelInstance& instance,
                                       int32_t voices, int32_t noteProtection, int32_t stealingPriority,
                                       bool retrigger)
    : CommandBase("Polyphonize", instance), parentId(parent.getUID()), groupId(group.getUID()),
      voices(voices), stealingPriority(stealingPriority), noteProtection(noteProtection), retrigger(retrigger)
{
}

bool PolyphonizeCommand::doStep()
{
    const auto [parent, group, scene] = findChildPlace<TrunelGroup>(getScene(), parentId, groupId);
    if (!group)
        return false;
    TrunelInstance& instance = getInstance();
    // Read while the group is still in the parent. The list serves the failure branch and
    // undoStep, and moveLinks makes the new module's links from it.
    links = linksOf(*parent, groupId);
    const Trunel::ChannelList groupOutputs = group->getChannelList(ChannelDirectionOutput);
    // The module keeps the links of the group's own parameters; those of the
    // modules inside go with the group out of the pool and are made again.
    const std::vector<ParameterLinkRecord> innerLinks = recordInnerParameterLinks(*group);
    removeCables(scene, links);
    parent->removeTrunel(groupId, true, false);

    // A negative voice count becomes 0; cast directly, -1 would turn into the largest unsigned
    // value.
    auto* polyphonic = new PolyphonicTrunel(&instance, group, static_cast<unsigned>(voices < 0 ? 0 : voices));
    polyphonic->setVoiceAllocationMode(noteProtection);
    polyphonic->setVoiceStealingMode(stealingPriority);
    polyphonic->setRetrigger(retrigger);
    // The parent is offered the module only after init has succeeded.
    if (!polyphonic->init(&instance, settingsFor(*parent, instance)) || !parent->addTrunel(polyphonic))
    {
        // The group goes back as it was.
        polyphonic->takeFirstVoice();
        // takeFirstVoice has just detached the group, so it survives this and can go back into the
        // parent.
        delete polyphonic;
        parent->addTrunel(group);
        // The group's boxes have not been touched at this point, so links and cables are all that
        // must be made again.
        linkWithCables(*parent, links, scene);
        return false;
    }
    // Each run creates a new module, so undoStep needs the id of the latest one.
    polyphonicId = polyphonic->getUID();
    ParameterPool::instance().addTrunelParameters(polyphonic);
    restoreParameterLinks(innerLinks, groupId, *polyphonic);
    // removeBoxes runs first, as an argument, so the new boxes get the place the group's boxes
    // had. The group's pointer is still good, because the group now lives inside the polyphonic
    // module.
    makeBoxes(scene, *polyphonic, removeBoxes(scene, *group));
    linkWithCables(*parent, moveLinks(links, groupId, groupOutputs, *polyphonic), scene);
    // Swapping while the instance plays means the new module has to be started here.
    if (Singleton<DeviceManager>::instance().isPlaying(&instance, true))
        polyphonic->start();
    requestRefresh();
    return true;
}

bool PolyphonizeCommand::undoStep()
{
    const auto [parent, polyphonic, scene] =
        findChildPlace<PolyphonicTrunel>(getScene(), parentId, polyphonicId);
    if (!polyphonic)
        return false;
    // Parameter links are recorded before removeLinksOf drops them from the pool.
    const std::vector<ParameterLinkRecord> parameterLinks = recordParameterLinks(*polyphonic);
    const std::vector<TrunelGroup*>& voiceGroups = polyphonic->getVoices();
    // The first voice is the one that comes back as the group, so its inner links are the ones to
    // keep. Without a first voice the list stays empty.
    const std::vector<ParameterLinkRecord> innerLinks = voiceGroups.empty() || !voiceGroups.front()
                                                            ? std::vector<ParameterLinkRecord>()
                                                            : recordInnerParameterLinks(*voiceGroups.front());
    ParameterPool::instance().removeLinksOf(polyphonic);

    // The module's present links serve only to find the cables to delete. The group gets back the
    // list stored by doStep, including links that moveLinks dropped for want of a matching output.
    const TrunelGroup::LinkList current = linksOf(*parent, polyphonicId);
    parent->removeTrunel(polyphonicId, true, true);
    removeCables(scene, current);
    // Boxes are looked up by the module's pointer, so they must go before the module is deleted.
    const BoxPlace place = removeBoxes(scene, *polyphonic);

    TrunelGroup* group = polyphonic->takeFirstVoice();
    const std::string formerId = polyphonicId;
    delete polyphonic;
    if (!group)
        return false;
    parent->addTrunel(group);
    ParameterPool::instance().addTrunelParameters(group);
    makeBoxes(scene, *group, place);
    linkWithCables(*parent, links, scene);
    requestRefresh();
    // Both lists may name the deleted module; passing its former id turns those ends into the
    // group's parameters.
    restoreParameterLinks(parameterLinks, formerId, *group);
    restoreParameterLinks(innerLinks, formerId, *group);
    return true;
}

// The voice count is noted here because undoStep has to build a module with as many voices after
// this one is deleted. The links are read again on every doStep.
UnPolyphonizeCommand::UnPolyphonizeCommand(TrunelGroup& parent, PolyphonicTrunel& module,
                                           TrunelInstance& instance)
    : CommandBase("UnPolyphonize", instance), parentId(parent.getUID()), polyphonicId(module.getUID()),
      links(linksOf(parent, module.getUID())), voices(module.getVoiceCount())
{
}

bool UnPolyphonizeCommand::doStep()
{
    const auto [parent, polyphonic, scene] =
        findChildPlace<PolyphonicTrunel>(getScene(), parentId, polyphonicId);
    if (!polyphonic)
        return false;
    links = linksOf(*parent, polyphonicId);
    parent->removeTrunel(polyphonicId, true, true);
    // The records must be taken before the next line removes the links from the pool.
    const std::vector<ParameterLinkRecord> parameterLinks = recordParameterLinks(*polyphonic);
    ParameterPool::instance().removeLinksOf(polyphonic);
    const Trunel::ChannelList outputs = polyphonic->getChannelList(ChannelDirectionOutput);

    TrunelGroup* group = polyphonic->takeFirstVoice();
    polyphonic->stop();
    if (!group)
    {
        parent->addTrunel(polyphonic);
        ParameterPool::instance().addTrunelParameters(polyphonic);
        // The cables and boxes are still on the scene here, so a null scene is passed: only the
        // model's links are made again, and no cable is drawn twice.
        linkWithCables(*parent, links, nullptr);
        return false;
    }
    groupId = group->getUID();
    parent->addTrunel(group);
    ParameterPool::instance().addTrunelTree(group, 0, true);
    // The old links still match the cables on the scene, which have stayed untouched until now.
    removeCables(scene, links);
    makeBoxes(scene, *group, removeBoxes(scene, *polyphonic));
    linkWithCables(*parent, moveLinks(links, polyphonicId, outputs, *group), scene);
    restoreParameterLinks(parameterLinks, polyphonicId, *group);
    // Deleted last, because removeBoxes above still searches by this pointer.
    delete polyphonic;
    requestRefresh();
    return true;
}

bool UnPolyphonizeCommand::undoStep()
{
    const auto [parent, group, scene] = findChildPlace<TrunelGroup>(getScene(), parentId, groupId);
    if (!group)
        return false;
    TrunelInstance& instance = getInstance();
    // These are the group's links as they stand now, kept for the failure branch; on success the
    // stored links of the polyphonic module are used instead.
    const TrunelGroup::LinkList current = linksOf(*parent, groupId);
    removeCables(scene, current);
    parent->removeTrunel(groupId, true, true);
    const BoxPlace place = removeBoxes(scene, *group);

    auto* polyphonic = new PolyphonicTrunel(&instance, group, static_cast<unsigned>(voices));
    // The former id, unless a live module has taken it meanwhile.
    if (!Trunel::findTrunelById(polyphonicId))
        polyphonic->setUID(polyphonicId);
    // The id can differ from the former one, and the next doStep finds the module by it.
    polyphonicId = polyphonic->getUID();
    if (!polyphonic->init(&instance, settingsFor(*parent, instance)) || !parent->addTrunel(polyphonic))
    {
        polyphonic->takeFirstVoice();
        delete polyphonic;
        parent->addTrunel(group);
        // The boxes were already removed above, so a failed rebuild must draw them again at the
        // saved place, along with the cables.
        makeBoxes(scene, *group, place);
        linkWithCables(*parent, current, scene);
        return false;
    }
    ParameterPool::instance().addTrunelParameters(polyphonic);
    // The module takes the place of the group's boxes, so a box moved since doStep stays where it
    // was put.
    makeBoxes(scene, *polyphonic, place);
    linkWithCables(*parent, links, scene);
    requestRefresh();
    return true;
}

} // namespace zentor::canvas
