/*
 * Swaps one module of a group for another, forwards and backwards, through one routine that takes
 * the direction as a flag. A step takes the outgoing module out of its group, makes the incoming
 * one, then hands over place, boxes, parameter links, feedback pairs and cable links while both
 * modules still exist. The helpers work in pairs: one reads state from the outgoing module into a
 * plain struct, another applies it to the incoming one. If no incoming module can be had, the
 * outgoing one goes back; past that point the step succeeds and ends by deleting it. Modules are
 * looked up by id at each step, because undo and redo create new ones.
 */
#include "canvas/commands/ReplaceTrunelCommand.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/commands/Clipboard.h"
#include "canvas/commands/ModuleSwap.h"
#include "canvas/commands/SelectionDocument.h"
#include "canvas/commands/WaitCursor.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "factory/InstantiationException.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/ControllerSourceModule.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/module/PlaceholderModule.h"
#include "model/parameters/ParameterPool.h"
#include "serialization/LoadPrompt.h"
#include "serialization/XMLSerializer.h"

#include <memory>
#include <vector>

namespace zentor::canvas
{

namespace
{

// The links to make on the incoming module for one direction: each link of
// the outgoing module follows its channel's kind and number. For outputs
// the links leaving the outgoing module (a link to its own input too), for
// inputs the others; a channel without counterpart drops its link.
void remapLinks(const TrunelGroup::LinkList& links, const Trunel& outgoing, const Trunel& incoming,
                int32_t direction, TrunelGroup::LinkList& out)
{
    const Trunel::ChannelList& from = outgoing.getChannelList(direction);
    const Trunel::ChannelList& to = incoming.getChannelList(direction);
    // table[i] is the position in the incoming list of the channel matching position i, or -1.
    // With old channels (A,0), (A,1), (B,0) and new channels (B,0), (A,0) the table is 1, -1, 0: a
    // link on channel 2 moves to channel 0, and a link on channel 1 is dropped.
    std::vector<int32_t> table;
    table.reserve(from.size());
    for (const ChannelEntry& channel : from)
    {
        int32_t position = -1;
        for (size_t k = 0; k < to.size(); ++k)
            if (to[k].kind == channel.kind && to[k].index == channel.index)
            {
                position = static_cast<int32_t>(k);
                break;
            }
        table.push_back(position);
    }
    const std::string& id = outgoing.getUID();
    const bool outputs = direction == ChannelDirectionOutput;
    // Taken by value, so the caller's list keeps the old channel numbers for the second call with
    // the other direction.
    for (TrunelLink link : links)
    {
        // A given link passes this test for exactly one direction, so the two calls that fill the
        // same list do not add it twice.
        if ((link.sourceId == id) != outputs)
            continue;
        uint32_t& channel = outputs ? link.sourceChannel : link.destinationChannel;
        // The bound is tested first, as a link may carry a channel number past the end of the
        // outgoing list.
        if (channel >= table.size() || table[channel] < 0)
            continue;
        channel = static_cast<uint32_t>(table[channel]);
        out.push_back(link);
    }
}

// The feedback pairs of a MIDI device, as they were before it was released.
struct FeedbackPairs
{
    // At most one of the flags is set, since a device is read either as input or as output. Both
    // stay false for a module that is no device or had no partners.
    bool inputWithDestinations = false;
    bool outputWithSources = false;
    std::vector<Trunel*> devices;
};

FeedbackPairs collectFeedback(Trunel& module)
{
    FeedbackPairs pairs;
    auto* device = dynamic_cast<MIDIFeedbackModule*>(&module);
    if (!device)
        return pairs;
    if (device->isInputDevice())
    {
        device->getFeedbackDestinations(pairs.devices);
        pairs.inputWithDestinations = !pairs.devices.empty();
    }
    else
    {
        device->getFeedbackSources(pairs.devices);
        pairs.outputWithSources = !pairs.devices.empty();
    }
    return pairs;
}

// Pairs the module with the collected devices, input to input and output to
// output; nothing for a module that is not a device of the same direction.
void applyFeedback(Trunel& module, const FeedbackPairs& pairs)
{
    auto* device = dynamic_cast<MIDIFeedbackModule*>(&module);
    if (!device)
        return;
    for (Trunel* other : pairs.devices)
    {
        auto* otherDevice = dynamic_cast<MIDIFeedbackModule*>(other);
        if (!otherDevice)
            continue;
        // A pair is stored at both of its ends, so each branch writes to both devices. If the new
        // device has the other direction, neither branch runs and the pair is not made.
        if (pairs.inputWithDestinations && device->isInputDevice())
        {
            device->addFeedbackDestination(other);
            otherDevice->addFeedbackSource(&module);
        }
        else if (pairs.outputWithSources && !device->isInputDevice())
        {
            device->addFeedbackSource(other);
            otherDevice->addFeedbackDestination(&module);
        }
    }
}

// What the learned controllers of the outgoing module hand on.
struct LearnState
{
    bool carryLinks = false;
    // The driving parameters' ids are counted from here; applyLearnState turns the difference
    // between the two modules' first ids into a shift.
    int32_t firstControllerId = 0;
    // Tells a missing key from a stored empty text, which is still carried over.
    bool hasControllerTypes = false;
    std::string controllerTypes;
};

LearnState collectLearnState(Trunel& module, bool forward)
{
    LearnState state;
    const char* key = ControllerSourceModule::kControllerTypesKey;
    if (auto* source = dynamic_cast<ControllerSourceModule*>(&module))
    {
        state.carryLinks = true;
        state.firstControllerId = source->getFirstControllerId();
        // Called before the key is read; applyLearnState mirrors the order, setting the key first
        // and calling loadCustomColour after it.
        module.saveCustomColour();
        if (module.hasCustomData(key))
        {
            state.hasControllerTypes = true;
            state.controllerTypes = module.getCustomData(key);
        }
        return state;
    }
    auto* placeholder = dynamic_cast<PlaceholderModule*>(&module);
    // A placeholder whose original type id contains this text hands its links on as a controller
    // source would, with ids counted from 0. It does so only going forward; on undo a placeholder
    // carries nothing.
    if (forward && placeholder && placeholder->getOriginalTypeId().find("MidiInput_") != std::string::npos)
    {
        state.carryLinks = true;
        state.firstControllerId = 0;
        if (module.hasCustomData(key))
        {
            state.hasControllerTypes = true;
            state.controllerTypes = module.getCustomData(key);
        }
    }
    return state;
}

// The driven parameters follow the incoming source's controller of the same
// number; its encodings come along.
void applyLearnState(Trunel& incoming, const LearnState& state, const ParameterLinkList& links)
{
    auto* source = dynamic_cast<ControllerSourceModule*>(&incoming);
    if (!source)
        return;
    if (state.carryLinks)
    {
        // The shift keeps the controller number while the id changes. If the old controllers start
        // at id 10 and the new ones at 4, the shift is -6, and the listener driven by parameter 13
        // (number 3) is relinked to parameter 7.
        const int32_t shift = source->getFirstControllerId() - state.firstControllerId;
        ParameterPool& pool = ParameterPool::instance();
        for (const ParameterLinkPair& pair : links)
        {
            if (!pair.producer || !pair.listener)
                continue;
            // Where the incoming module has no parameter of that id, the listener is not relinked.
            if (Parameter* own = incoming.getParameter(pair.producer->getId() + shift))
                pool.relinkParameters(own, pair.listener);
        }
    }
    if (state.hasControllerTypes)
    {
        incoming.setCustomData(ControllerSourceModule::kControllerTypesKey, state.controllerTypes);
        incoming.loadCustomColour();
    }
}

// Takes the module out of the parameter pool before it is deleted.
void unregisterParameters(Trunel& module)
{
    ParameterPool& pool = ParameterPool::instance();
    // Whatever links the module still reports after this call are then undone pair by pair, so
    // that the pool keeps no link to a module about to be deleted.
    pool.removeLinksOf(&module);
    ParameterLinkList links;
    module.getParameterLinks(links);
    for (const ParameterLinkPair& pair : links)
        pool.unlinkParameters(pair.producer, pair.listener, nullptr);
}

} // namespace

ReplaceTrunelCommand::ReplaceTrunelCommand(TrunelGroup& group, Trunel& oldTrunel,
                                           const std::string& newTypeId, TrunelInstance& instance,
                                           DefaultPresetFolders presetFolders)
    : CommandBase("Replace Trunel", instance), oldId(oldTrunel.getUID()), oldTypeId(oldTrunel.getTypeId()),
      newTypeId(newTypeId), groupId(group.getUID()), fromPaste(false), presetFolders(std::move(presetFolders))
{
}

// The text is read once, here, so a redo builds from the same document even if the clipboard has
// changed since. Without a clipboard or text the document stays empty, and replace then refuses
// the step before touching the group.
ReplaceTrunelCommand::ReplaceTrunelCommand(TrunelGroup& group, Trunel& oldTrunel, TrunelInstance& instance,
                                           DefaultPresetFolders presetFolders)
    : CommandBase("Replace Trunel", instance), oldId(oldTrunel.getUID()), oldTypeId(oldTrunel.getTypeId()),
      groupId(group.getUID()), fromPaste(true), presetFolders(std::move(presetFolders))
{
    if (ClipboardPort* clipboard = getClipboard())
        if (clipboard->hasText())
            clipboard->getText(pasteDocument);
}

bool ReplaceTrunelCommand::doStep()
{
    return replace(true);
}

bool ReplaceTrunelCommand::undoStep()
{
    return replace(false);
}

// Going forward reads oldId and writes newId; going backward reads newId and writes oldId. If
// doing replaces a by b, undoing replaces b by a fresh c and stores c in oldId, so that a redo
// finds c and not the deleted a.
bool ReplaceTrunelCommand::replace(bool forward)
{
    TrunelGroup* group = findGroup(groupId);
    if (!group)
        return false;
    const std::string outgoingId = forward ? oldId : newId;
    Trunel* outgoing = group->findTrunel(outgoingId);
    if (!outgoing)
        return false;
    const bool paste = forward && fromPaste;
    // A clipboard without text gives no module: nothing is replaced.
    if (paste && pasteDocument.empty())
        return false;

    TrunelInstance& instance = getInstance();
    Scene* scene = sceneShowing(getScene(), *group);
    // Copied before the links are removed: putBack restores from this list, and remapLinks reads
    // it at the end.
    const TrunelGroup::LinkList links = linksOf(*group, outgoingId);
    unlinkWithCables(*group, links, scene);
    group->removeTrunel(outgoingId, true, true);
    // Every return from here on passes a matching removeBusyTrunel, either in putBack or just
    // before the outgoing module is deleted. A new exit must do the same.
    instance.addBusyTrunel(outgoing);
    // Read before release, and needed by both putBack and the incoming module.
    const FeedbackPairs feedback = collectFeedback(*outgoing);
    outgoing->release();

    // The outgoing module back in its group as it was; the step fails.
    auto putBack = [&]
    {
        // A group gets its parent set before it is added again; the incoming module is treated the
        // same way below.
        if (dynamic_cast<TrunelGroup*>(outgoing))
            outgoing->setParent(group);
        instance.removeBusyTrunel(outgoing);
        group->addTrunel(outgoing);
        outgoing->acquire();
        applyFeedback(*outgoing, feedback);
        registerParameters(*outgoing);
        linkWithCables(*group, links, scene);
        return false;
    };

    DSPInfo* settings = settingsFor(*group, instance);
    Trunel* incoming = nullptr;
    if (paste)
    {
        // This branch leaves the making to the serializer, which is given the group and hands back
        // the module. The calls to init, addTrunel and acquire and the default presets belong to
        // the other branch.
        XMLSerializer serializer;
        if (!serializer.build(pasteDocument, *group, &instance, nullptr, false, &incoming, true) || !incoming)
            return putBack();
    }
    else
    {
        const std::string& typeId = forward ? newTypeId : oldTypeId;
        try
        {
            incoming = Factory::instance().createTrunel(&instance, typeId, std::string());
        }
        catch (const InstantiationException& failure)
        {
            showError(translate("Cannot create trunel") + "\n" + failure.what());
            logErrorLine() << (forward ? "ReplaceTrunel.do" : "ReplaceTrunel.undo")
                           << ": cannot create trunel " << typeId << " " << failure.what();
            return putBack();
        }
        if (!incoming)
            return putBack();

        bool initialised = false;
        {
            requestRefresh();
            // The block ends the wait cursor before the result is looked at, so it is gone by the
            // time a failure is logged and undone.
            WaitCursorScope wait;
            auto* asGroup = dynamic_cast<TrunelGroup*>(incoming);
            // Compared before init, which is itself passed the new settings. A group that came
            // with different ones is reset to them, but only once init has succeeded.
            const bool otherSettings = asGroup && asGroup->getDSPInfo() && settings &&
                                       !sameSettings(*asGroup->getDSPInfo(), *settings);
            initialised = incoming->init(&instance, settings);
            if (initialised && otherSettings)
                incoming->resetDSPInfo(settings);
            if (initialised)
                loadDefaultPresets(*incoming, presetFolders);
        }
        if (!initialised)
        {
            logErrorLine() << (forward ? "ReplaceTrunel.do" : "ReplaceTrunel.undo") << ": cannot initialise "
                           << typeId;
            // The module has not entered the group yet, so it is still owned here.
            delete incoming;
            return putBack();
        }
        if (dynamic_cast<TrunelGroup*>(incoming))
            incoming->setParent(group);
        if (!group->addTrunel(incoming))
        {
            delete incoming;
            return putBack();
        }
        incoming->acquire();
    }

    // The incoming module is ready and no failure exit follows, so the outgoing one can now lose
    // its GUI and boxes.
    outgoing->hideGUI();
    removeBoxes(scene, *outgoing);
    // Collected while the outgoing module is still in the parameter pool; unregisterParameters
    // drops these links at the end.
    ParameterLinkList parameterLinks;
    outgoing->getParameterLinks(parameterLinks);
    const LearnState learned = collectLearnState(*outgoing, forward);
    (forward ? newId : oldId) = incoming->getUID();

    const Trunel::GeometryList& geometries = outgoing->getGeometries();
    // Only the position is handed on; the size is set to zero. A module without stored geometry
    // puts its successor at 0, 0.
    const Geometry place = geometries.empty() ? Geometry{0.0f, 0.0f, 0.0f, 0.0f} : geometries.front();
    incoming->setGeometry(Geometry{place.x, place.y, 0.0f, 0.0f}, 0);
    registerParameters(*incoming);
    if (scene)
        createTrunelBodies(scene, incoming, 100.0, 20.0 * scene->getPixelScale(),
                           Vec3f(place.x, place.y, 0.0f));

    applyLearnState(*incoming, learned, parameterLinks);
    applyFeedback(*incoming, feedback);
    // If the instance is already playing, a module made from a type has to be started here to join
    // in; a pasted one is not started by this step.
    if (!paste && Singleton<DeviceManager>::instance().isPlaying(&instance, true))
        incoming->start();

    TrunelGroup::LinkList remapped;
    remapLinks(links, *outgoing, *incoming, ChannelDirectionInput, remapped);
    remapLinks(links, *outgoing, *incoming, ChannelDirectionOutput, remapped);
    for (TrunelLink& link : remapped)
    {
        // Both ends are tested separately, because a link from the module to itself needs both ids
        // replaced.
        if (link.destinationId == outgoingId)
            link.destinationId = incoming->getUID();
        if (link.sourceId == outgoingId)
            link.sourceId = incoming->getUID();
    }
    // Linking waits until the channels are remapped and the incoming module sits in a group, which
    // is asked for again since the serializer may have done the placing.
    if (TrunelGroup* home = incoming->getParentGroup())
        linkWithCables(*home, remapped, sceneShowing(getScene(), *home));

    // Deleting comes last, because the geometry, the channel lists and the parameter links were
    // read from the outgoing module until now.
    instance.removeBusyTrunel(outgoing);
    unregisterParameters(*outgoing);
    delete outgoing;
    requestRefresh();
    return true;
}

std::unique_ptr<UndoableCommand> makeReplaceTrunelCommand(TrunelGroup* group, Trunel* module,
                                                          const std::string& typeId, TrunelInstance& instance)
{
    if (!group || !module)
        return nullptr;
    return std::make_unique<ReplaceTrunelCommand>(*group, *module, typeId, instance);
}

} // namespace zentor::canvas
