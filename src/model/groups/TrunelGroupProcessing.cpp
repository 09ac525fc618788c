// A group's channels and connectors, and one cycle of a group in block mode
// and in value mode.
//
// Block mode: the pull path gathers the group's own inputs, then process()
// hands them to the input connector by pointer, gathers the output
// connector (which pulls the modules inside, which pull the input
// connector) and copies what it gathered to the group's outputs. When an
// inner module is pulled before the group has run in a cycle (a sink inside
// the group), the input connector finds itself not fresh and runs the group
// first (runForConnector).
//
// Value mode: the group is asked for one frame at a time (pullValue); its
// computeValues hands its input values inward and pulls the output
// connector's inputs frame by frame.

#include "model/groups/TrunelGroup.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "foundation/Time.h"
#include "model/groups/TrunelGroupGraphEdit.h"
#include "model/module/ChannelCounts.h"

#include <cstring>

namespace zentor
{

namespace
{

// How long setChannels waits for the processing thread to leave the group
// before it judges the busy flag stale: a cycle lasts a block at most.
constexpr int kBusyPolls = 1000;
constexpr uint32_t kBusyPollMs = 1;

} // namespace

// --- Channels and connectors (GUI thread) ---

void TrunelGroup::deleteConnectors()
{
    delete inputConnector;
    inputConnector = nullptr;
    delete outputConnector;
    outputConnector = nullptr;
}

void TrunelGroup::setChannels(int32_t sampleInputs, int32_t sampleOutputs, int32_t midiInputs,
                              int32_t midiOutputs, int32_t frequencyInputs, int32_t frequencyOutputs,
                              int32_t magnitudeInputs, int32_t magnitudeOutputs)
{
    // Links through the connectors would point at modules that are about to
    // be deleted; callers make again those that still fit.
    const std::string ownId = getUID();
    LinkList through;
    for (const TrunelLink& link : links)
        if (link.sourceId == ownId || link.destinationId == ownId)
            through.push_back(link);
    for (const TrunelLink& link : through)
        unlinkTrunels(link, true);

    GraphEdit edit(findInstance(), true);
    const bool locked = edit.asked() && !edit.failed();
    if (locked && (isBusy() || isGroupBusy()))
    {
        // Under the graph lock no cycle runs: the flag was left behind.
        logErrorLine() << "TrunelGroup::setChannels: " << getName()
                       << " is marked busy with no cycle running, going on";
    }
    // Without the lock, wait only while a processing thread is inside.
    for (int polls = 0; !locked && (isBusy() || isGroupBusy()); ++polls)
    {
        if (polls == kBusyPolls)
        {
            logErrorLine() << "TrunelGroup::setChannels: " << getName()
                           << " stays busy, its channels are left as they are";
            return;
        }
        sleepMs(kBusyPollMs);
    }

    channelsConfigured = true;
    tellListeners(TrunelGroupEventChannelsChanging, this);
    destroyChannels();
    if (!createChannelsWithCounts(*this, sampleInputs, sampleOutputs, midiInputs, midiOutputs,
                                  frequencyInputs, frequencyOutputs, magnitudeInputs, magnitudeOutputs))
        logError("TrunelGroup::setChannels createChannels failure");
    tellListeners(TrunelGroupEventChannelsChanged, this);

    deleteConnectors();
    if (!getChannelList(ChannelDirectionInput).empty())
    {
        inputConnector = new GroupConnector(GroupConnector::Inward, this);
        inputConnector->init(getContext(), getDSPInfo());
        inputConnector->setChannels(0, sampleInputs, 0, midiInputs, 0, frequencyInputs, 0, magnitudeInputs);
    }
    if (!getChannelList(ChannelDirectionOutput).empty())
    {
        outputConnector = new GroupConnector(GroupConnector::Outward, this);
        outputConnector->init(getContext(), getDSPInfo());
        outputConnector->setChannels(sampleOutputs, 0, midiOutputs, 0, frequencyOutputs, 0, magnitudeOutputs,
                                     0);
    }
}

void TrunelGroup::nameChannels()
{
    for (const auto& entry : savedInputNames)
        setChannelName(ChannelDirectionInput, entry.first, entry.second);
    savedInputNames.clear();
    for (const auto& entry : savedOutputNames)
        setChannelName(ChannelDirectionOutput, entry.first, entry.second);
    savedOutputNames.clear();
}

bool TrunelGroup::resetDSPInfo(DSPInfo* settings)
{
    for (const ChannelEntry& entry : getChannelList(ChannelDirectionInput))
        savedInputNames[entry.position] = entry.name;
    for (const ChannelEntry& entry : getChannelList(ChannelDirectionOutput))
        savedOutputNames[entry.position] = entry.name;

    bool ok = Trunel::resetDSPInfo(settings);
    for (const auto& entry : children)
    {
        if (!ok)
            break;
        ok = entry.second->resetDSPInfo(settings);
    }
    if (ok && inputConnector)
        ok = inputConnector->resetDSPInfo(settings);
    if (ok && outputConnector)
        ok = outputConnector->resetDSPInfo(settings);
    return ok;
}

// --- Processing (processing thread) ---

void TrunelGroup::feedInputConnector()
{
    if (inputConnector)
        inputConnector->feedBlock(getSampleInputs(), getMIDIInputs(), getMagnitudeInputs(),
                                  getFrequencyInputs());
}

void TrunelGroup::process()
{
    groupBusy.store(true, std::memory_order_release);
    if (!isActive())
    {
        groupBusy.store(false, std::memory_order_release);
        return;
    }
    feedInputConnector();
    if (GroupConnector* out = outputConnector)
    {
        out->gatherInputs(getCurrentStamp(), false);
        const DSPInfo& dsp = *getDSPInfo();
        const size_t blockBytes = size_t(dsp.blockSize) * sizeof(float);
        const size_t binBytes = size_t(dsp.bins) * sizeof(float);
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++i)
            std::memcpy(getSampleOut(i), out->getSampleIn(i), blockBytes);
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++i)
            getMIDIOut(i) = out->getMIDIIn(i);
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindMagnitude); ++i)
            for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
                std::memcpy(getMagnitudeOut(i, int32_t(f)), out->getMagnitudeIn(i)[f], binBytes);
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindFrequency); ++i)
            for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
                std::memcpy(getFrequencyOut(i, int32_t(f)), out->getFrequencyIn(i)[f], binBytes);
        out->resetGatheredInputs();
    }
    groupBusy.store(false, std::memory_order_release);
}

void TrunelGroup::runForConnector(CycleStamp stamp)
{
    gatherInputs(stamp, true);
    if (isActive() && inputConnector)
    {
        feedInputConnector();
        // Copied before the group runs, so modules inside that reach the
        // input connector again in this run read this cycle's inputs.
        inputConnector->copyGroupInputs();
    }
    process();
}

void TrunelGroup::computeValues()
{
    groupBusy.store(true, std::memory_order_release);
    if (!isActive())
    {
        groupBusy.store(false, std::memory_order_release);
        return;
    }
    if (inputConnector)
        inputConnector->feedValues(getInputValues(), getMIDIInputs());
    if (GroupConnector* out = outputConnector)
    {
        out->pullInputValues(getCurrentStamp());
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++i)
            outputValue(i) = out->getInputValue(i);
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++i)
            getMIDIOut(i) = out->getMIDIIn(i);
        out->resetGatheredValues();
    }
    groupBusy.store(false, std::memory_order_release);
}

void TrunelGroup::preProcess()
{
    Trunel::preProcess();
    for (const auto& entry : children)
        entry.second->preProcess();
    if (inputConnector)
        inputConnector->preProcess();
    if (outputConnector)
        outputConnector->preProcess();
}

void TrunelGroup::postProcess()
{
    Trunel::postProcess();
    for (const auto& entry : children)
        entry.second->postProcess();
    if (inputConnector)
        inputConnector->postProcess();
    if (outputConnector)
        outputConnector->postProcess();
}

} // namespace zentor
