/*
 * Swaps a group for a DSP adapter that wraps it, and back again, inside the same parent. Both
 * directions record the parameter links, take the old module out with its links, cables and box,
 * put the other one in the same place and then connect it. The shared links list always names the
 * group, not the adapter: adapt fills it from the parent before wrapping and unadapt connects from
 * it. Modules are found by id at each step, so adapterId must follow the newest adapter.
 */
#include "canvas/commands/DSPAdaptCommands.h"

#include "canvas/commands/PolyphonyCommands.h"

#include "canvas/Scene.h"
#include "canvas/commands/ModuleSwap.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Singleton.h"
#include "model/parameters/ParameterPool.h"
#include "model/polyphony/DSPAdapter.h"

#include <memory>

namespace zentor::canvas
{

namespace
{

// The settings the group is to run with inside the adapter; the record's
// acceptance rules apply to the products.
std::unique_ptr<DSPInfo> innerSettingsFor(const DSPInfo& outer, bool resampling, double factor)
{
    // One-sample blocks keep the parent's rate: 48000 Hz with blocks of 256 becomes 48000 Hz with
    // blocks of 1.
    if (!resampling)
        return std::make_unique<DSPInfo>(int(outer.sampleRateInt), 1, int(outer.fftSize), outer.overlap,
                                         outer.higherPrecisionFFT, false);
    // Both products are cut to whole numbers: 44100 Hz with blocks of 256 and factor 1/16 gives
    // 2756 Hz (from 2756.25) and blocks of 16.
    return std::make_unique<DSPInfo>(int(outer.sampleRate * factor), int(double(outer.blockSize) * factor),
                                     int(outer.fftSize), outer.overlap, outer.higherPrecisionFFT, true);
}

} // namespace

DSPAdaptCommandBase::DSPAdaptCommandBase(const std::string& name, TrunelGroup& parent, TrunelGroup* group,
                                         TrunelInstance& instance, bool resampling, double factor)
    : CommandBase(name, instance), parentId(parent.getUID()),
      groupId(group ? group->getUID() : std::string()), resampling(resampling), factor(factor)
{
}

// Returns false before changing anything when the parent, the group or the parent's settings
// cannot be found. A later failure puts the group back before returning.
bool DSPAdaptCommandBase::adapt()
{
    TrunelGroup* parent = findGroup(parentId);
    auto* group = parent ? dynamic_cast<TrunelGroup*>(parent->findTrunel(groupId)) : nullptr;
    if (!group)
        return false;
    TrunelInstance& instance = getInstance();
    DSPInfo* outer = settingsFor(*parent, instance);
    if (!outer)
        return false;
    Scene* scene = sceneShowing(getScene(), *parent);
    // The links of the group and of the modules inside leave the pool with
    // them and are made again once the adapter holds the group.
    std::vector<ParameterLinkRecord> parameterLinks = recordParameterLinks(*group);
    const std::vector<ParameterLinkRecord> innerLinks = recordInnerParameterLinks(*group);
    parameterLinks.insert(parameterLinks.end(), innerLinks.begin(), innerLinks.end());
    ParameterPool::instance().removeTrunelLinks(group, 0, true, true);

    // Kept with the group's id at their ends, so that unadapt can make them again unchanged.
    links = linksOf(*parent, groupId);
    // A copy, because the group's outputs are compared with the adapter's after the wrapping.
    const Trunel::ChannelList groupOutputs = group->getChannelList(ChannelDirectionOutput);
    removeCables(scene, links);
    // The group object is used again below, so this takes it out of the parent without ending its
    // life.
    parent->removeTrunel(groupId, true, true);
    const BoxPlace place = removeBoxes(scene, *group);

    const std::unique_ptr<DSPInfo> inner = innerSettingsFor(*outer, resampling, factor);
    auto* adapter =
        new DSPAdapter(&instance, group, inner.get(), resampling ? 1 : 0, resampling ? factor : 1.0);
    // Adding is tried only after init succeeds. Either failure leaves the adapter to be deleted
    // here.
    if (!adapter->init(&instance, outer) || !parent->addTrunel(adapter))
    {
        // The group goes back as it was.
        adapter->releaseWrappedGroup();
        // Deleted only after the group was released from it, since the group goes on being used.
        delete adapter;
        parent->addTrunel(group);
        ParameterPool::instance().addTrunelTree(group, 0, true);
        restoreParameterLinks(parameterLinks, groupId, *group);
        makeBoxes(scene, *group, place);
        linkWithCables(*parent, links, scene);
        return false;
    }
    // The adapter of an earlier adapt is gone, so the next unadapt has to look for this one.
    adapterId = adapter->getUID();
    ParameterPool::instance().addTrunelParameters(adapter);
    restoreParameterLinks(parameterLinks, groupId, *group);
    makeBoxes(scene, *adapter, place);

    const Trunel::ChannelList& adapterOutputs = adapter->getChannelList(ChannelDirectionOutput);
    // A separate list: a link dropped below stays in links and comes back when the group is
    // unwrapped.
    TrunelGroup::LinkList moved;
    for (TrunelLink link : links)
    {
        if (link.sourceId == groupId)
        {
            const auto channel = static_cast<size_t>(link.sourceChannel);
            // An output link is carried only if the adapter has an output of the same kind at that
            // channel. With two adapter outputs, a link from channel 2 is dropped, as the valid
            // channels are 0 and 1.
            if (channel >= adapterOutputs.size() || channel >= groupOutputs.size() ||
                adapterOutputs[channel].kind != groupOutputs[channel].kind)
                continue;
            link.sourceId = adapterId;
        }
        // Not an else case: a link from the group to itself needs both ends changed.
        if (link.destinationId == groupId)
            link.destinationId = adapterId;
        moved.push_back(link);
    }
    linkWithCables(*parent, moved, scene);
    // The adapter joined the patch after playback began, so it has to be started here.
    if (Singleton<DeviceManager>::instance().isPlaying(&instance, true))
        adapter->start();
    requestRefresh();
    return true;
}

// Connects the group from links and not from the adapter's present links, so links must be filled
// beforehand, by adapt or by DSPUnAdaptCommand::doStep.
bool DSPAdaptCommandBase::unadapt()
{
    TrunelGroup* parent = findGroup(parentId);
    auto* adapter = parent ? dynamic_cast<DSPAdapter*>(parent->findTrunel(adapterId)) : nullptr;
    if (!adapter || !adapter->getWrappedGroup())
        return false;
    Scene* scene = sceneShowing(getScene(), *parent);
    std::vector<ParameterLinkRecord> parameterLinks = recordParameterLinks(*adapter->getWrappedGroup());
    const std::vector<ParameterLinkRecord> innerLinks =
        recordInnerParameterLinks(*adapter->getWrappedGroup());
    parameterLinks.insert(parameterLinks.end(), innerLinks.begin(), innerLinks.end());
    ParameterPool::instance().removeLinksOf(adapter);

    // The present links serve only to find the cables to take off the scene.
    const TrunelGroup::LinkList current = linksOf(*parent, adapterId);
    parent->removeTrunel(adapterId, true, true);
    removeCables(scene, current);
    const BoxPlace place = removeBoxes(scene, *adapter);

    // Release comes before the delete because the group outlives its adapter and returns to the
    // parent.
    TrunelGroup* group = adapter->releaseWrappedGroup();
    delete adapter;
    parent->addTrunel(group);
    ParameterPool::instance().addTrunelTree(group, 0, true);
    restoreParameterLinks(parameterLinks, group->getUID(), *group);
    makeBoxes(scene, *group, place);
    linkWithCables(*parent, links, scene);
    requestRefresh();
    return true;
}

DSPAdaptCommand::DSPAdaptCommand(TrunelGroup& parent, TrunelGroup& group, TrunelInstance& instance,
                                 bool resampling, double factor)
    : DSPAdaptCommandBase("DSP Adapt", parent, &group, instance, resampling, factor)
{
}

DSPUnAdaptCommand::DSPUnAdaptCommand(TrunelGroup& parent, DSPAdapter& adapter, TrunelGroup* group,
                                     TrunelInstance& instance, bool resampling, double factor)
    : DSPAdaptCommandBase("DSP Unadapt", parent, group, instance, resampling, factor)
{
    adapterId = adapter.getUID();
}

bool DSPUnAdaptCommand::doStep()
{
    // Links are gathered anew on each run, since a redo meets an adapter made by undo under
    // another id.
    links.clear();
    TrunelGroup* parent = findGroup(parentId);
    auto* adapter = parent ? dynamic_cast<DSPAdapter*>(parent->findTrunel(adapterId)) : nullptr;
    TrunelGroup* group = adapter ? adapter->getWrappedGroup() : nullptr;
    if (!group)
        return false;
    for (TrunelLink link : linksOf(*parent, adapterId))
    {
        // Only the id changes and the channel stays: adapter output 1 to module input 0 becomes
        // group output 1 to module input 0.
        if (link.sourceId == adapterId)
            link.sourceId = group->getUID();
        if (link.destinationId == adapterId)
            link.destinationId = group->getUID();
        links.push_back(link);
    }
    // The constructor may have been given no group, and undo's adapt finds the group by this id.
    groupId = group->getUID();
    return unadapt();
}

} // namespace zentor::canvas
