// A plug-in that changes its inputs, outputs or latency while it runs: the
// change is announced from the plug-in's thread and carried out on the GUI
// thread, where the channels are rebuilt and the cables restored where
// their channels still exist.

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "plugins/vst2/TrunelVST.h"

#include <cinttypes>
#include <cstdio>

namespace zentor
{
namespace
{

// Posted by ioChanged when it runs off the GUI thread or inside a realtime section, where the
// names cannot be read on the spot.
constexpr char kNameChannelsCommand[] = "VST_name_channels";

} // namespace

// Inside a realtime section the line is handed to postLogLine, elsewhere it is written directly.
// Kind 'E' makes an error line outside the section; another kind gives an info line.
void TrunelVST::writeModuleLine(char kind, const char* text)
{
    if (isInsideRealtimeSection())
        postLogLine(kind, {getName(), text});
    else if (kind == 'E')
        logErrorLine() << getName() << text;
    else
        logInfoLine() << getName() << text;
}

// First half of a channel change: the module goes into bypass and an event carries the old and new
// counts. applyIOChange is the second half and ends the bypass, so the channels are still the old
// ones when this returns.
void TrunelVST::startIOChange()
{
    clearBuffers(1, 0);
    setMode(ProcessingModeBypass, false);
    postEvent(InstanceEventRedrawCanvas);
    InstanceEvent event(InstanceEventChannelsChanged);
    event.setTrunelId(getUID());
    event.setInt(0, getChannelCount(0, 0));
    // The old output count is pluginOutputs and not the channel count, which may include the extra
    // latency output.
    event.setInt(1, int32_t(pluginOutputs));
    event.setInt(2, pluginEffect->numInputs);
    event.setInt(3, pluginEffect->numOutputs);
    postEvent(InstanceEventChannelsChanged, event);
}

// Looks for changes in the order latency, tail, channel counts. The answer is 1 when a latency
// appears that has no output yet or when new counts are accepted, and 0 otherwise, also for a
// refused change.
intptr_t TrunelVST::ioChanged()
{
    if (!pluginEffect)
        return 0;
    char line[160];
    const float newLatency = float(pluginEffect->initialDelay);
    if (latency != newLatency)
    {
        std::snprintf(line, sizeof line, " IOChanged with latency: %" PRId32, pluginEffect->initialDelay);
        writeModuleLine('I', line);
        // Read before latency is overwritten, as the test below needs the old value.
        const bool wasZero = latency == 0.0f;
        latency = newLatency;
        // Before ready the channels are not built (pluginOutputs is not set).
        const bool hasLatencyOutput = ready && pluginOutputs < uint32_t(getChannelCount(1, 0));
        // A rebuild is needed just when a latency appears and no output exists for it. With
        // pluginOutputs 2 and 3 output channels the third is already there, and going from 64 to
        // 128 samples merely updates the number.
        if (wasZero && newLatency != 0.0f && !hasLatencyOutput)
        {
            if (ready)
                startIOChange();
            else if (isInsideRealtimeSection())
                postLogLine('I', {"latency changed before we're ready!"});
            else
                logInfo("latency changed before we're ready!");
            // Leaving here skips the count comparison, but loses nothing once ready:
            // rebuildChannels reads the counts afresh from the plug-in's record.
            return 1;
        }
    }
    const intptr_t tail = dispatch(effGetTailSize);
    if (tail != tailSize && tail != 1 && tailSize != 0)
    {
        std::snprintf(line, sizeof line, " IOChanged with tailSize: %" PRIdPTR, tail);
        writeModuleLine('I', line);
        tailSize = int32_t(tail);
    }
    int32_t claimed = 0;
    int32_t limit = 0;
    if (const char* what = refusedClaim(*pluginEffect, claimed, limit))
    {
        // Nothing is rebuilt from such counts: the channels stay as they are.
        char refusal[160];
        std::snprintf(refusal, sizeof refusal, "claims %" PRId32 " %s (at most %" PRId32 "): change refused",
                      claimed, what, limit);
        reportOnce(refusal);
        return 0;
    }
    const int32_t inputs = getChannelCount(0, 0);
    // Compared with pluginOutputs, so that the latency output does not count as a difference: 2
    // plug-in outputs shown as 3 channels still match numOutputs 2.
    const bool differs =
        pluginEffect->numInputs != inputs || pluginEffect->numOutputs != int32_t(pluginOutputs);
    if (ready && differs)
    {
        // The maker's own plug-ins change nothing this way.
        if (vendor == kVSTHostVendor)
            return 0;
        std::snprintf(line, sizeof line, " Number of input channels changed old:%" PRId32 " new:%" PRId32,
                      inputs, pluginEffect->numInputs);
        writeModuleLine('I', line);
        std::snprintf(line, sizeof line, " Number of output channels changed old:%" PRIu32 " new:%" PRId32,
                      pluginOutputs, pluginEffect->numOutputs);
        writeModuleLine('I', line);
        startIOChange();
        return 1;
    }
    if (ready)
    {
        // The names are texts of the module: made on the GUI thread.
        if (isGuiThread() && !isInsideRealtimeSection())
            namePluginChannels();
        else
            postCommand(kNameChannelsCommand, "");
        return 0;
    }
    if (differs)
        writeModuleLine('E', " iochanged with diff i/o called before being ready!");
    return 0;
}

// The counts are checked again, since the plug-in can change its record between the announcement
// and this call. A refusal comes before destroyChannels, so the old channels survive it.
void TrunelVST::rebuildChannels()
{
    int32_t claimed = 0;
    int32_t limit = 0;
    if (const char* what = refusedClaim(*pluginEffect, claimed, limit))
    {
        logErrorLine() << getName() << " claims " << claimed << " " << what << " (at most " << limit
                       << "): the channels stay";
        return;
    }
    destroyChannels();
    setChannelCount(0, 0, pluginEffect->numInputs);
    // pluginOutputs keeps the plug-in's own count, while the local count grows by one for latency.
    // 2 outputs with 512 samples of latency give pluginOutputs 2, 3 channels, and the latency
    // output at index 2.
    pluginOutputs = uint32_t(pluginEffect->numOutputs < 0 ? 0 : pluginEffect->numOutputs);
    int32_t outputs = int32_t(pluginOutputs);
    if (latency > 0.0f)
    {
        logInfoLine() << getName() << " adding an extra output for latency";
        ++outputs;
    }
    setChannelCount(1, 0, outputs);
    // The chosen configuration is not sent again: the plug-in's own counts.
    usesIOConfig = false;
    createChannels();
    prepareChannelBuffers(getDSPInfo());
    namePluginChannels();
}

// The order matters: takeBlockCounts limits its counts to the sizes of inputScratch and
// outputPointers, so both must have been sized before it. Without settings a block of 256 frames
// is assumed.
void TrunelVST::prepareChannelBuffers(const DSPInfo* settings)
{
    allocateInputScratch(settings ? settings->blockSize : 256);
    outputPointers.assign(size_t(getChannelCount(1, 0)), nullptr);
    takeBlockCounts();
    reserveEventRoom();
    if (latency > 0.0f)
        nameOutput(int32_t(pluginOutputs), translate("Latency in samples"));
}

void TrunelVST::applyIOChange()
{
    if (!pluginEffect)
        return;
    TrunelGroup* group = getParentGroup();
    TrunelGroup::LinkList links;
    if (group)
    {
        // The links are collected in a list of our own first; they are needed again after the
        // rebuild, when the group no longer holds them.
        group->getLinksOf(getUID(), links);
        for (const TrunelLink& link : links)
            group->unlinkTrunels(link, true);
    }
    // Taken before the rebuild, because a link stores a position in the old list and its kind and
    // index can be looked up there alone.
    const ChannelList oldInputs = getChannelList(0);
    const ChannelList oldOutputs = getChannelList(1);
    rebuildChannels();
    // Channels match by kind and index within the kind.
    auto position = [](const ChannelList& before, const ChannelList& after, uint32_t at, uint32_t& found)
    {
        if (at >= before.size())
            return false;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i].kind == before[at].kind && after[i].index == before[at].index)
            {
                found = uint32_t(i);
                return true;
            }
        return false;
    };
    // Works on a copy of each link, whose channel numbers are rewritten. With old inputs audio 0,
    // audio 1, MIDI 0 and two more audio inputs now placed before the MIDI one, a cable at
    // position 2 moves to position 4. A cable whose channel is gone is dropped.
    if (group)
        for (TrunelLink link : links)
        {
            // Both ends are tested separately, since a cable may run from this module back into
            // itself and then needs both positions translated.
            const bool intoThis = link.destinationId == getUID();
            const bool fromThis = link.sourceId == getUID();
            if (intoThis &&
                !position(oldInputs, getChannelList(0), link.destinationChannel, link.destinationChannel))
                continue;
            if (fromThis && !position(oldOutputs, getChannelList(1), link.sourceChannel, link.sourceChannel))
                continue;
            group->linkTrunels(link, true);
        }
    // Ends the bypass set by startIOChange, also when rebuildChannels refused the counts and kept
    // the old channels.
    setMode(ProcessingModeProcess, false);
}

} // namespace zentor
