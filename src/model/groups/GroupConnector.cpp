/*
 * Carries a group's inputs to the modules inside it, a whole block at a time or one value per
 * channel. The group first leaves pointers through feedBlock or feedValues; then process copies
 * them into the output channels, or computeValues hands them out call by call. The fresh flag
 * tells process whether a feed is waiting, and without one it asks the group to run. An Outward
 * connector does nothing in process or computeValues. The fed arrays are not owned here and must
 * stay valid until they have been read.
 */
#include "model/groups/GroupConnector.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelCounts.h"

#include <cstring>

namespace zentor
{

GroupConnector::GroupConnector(int32_t connectorDirection, TrunelGroup* owner)
    : direction(connectorDirection), group(owner)
{
    setTypeId("com.zentor.GroupConnector");
    setTypeName("GroupConnector");
    setEditorKind(EditorKindNone);
}

void GroupConnector::setChannels(int32_t sampleInputs, int32_t sampleOutputs, int32_t midiInputs,
                                 int32_t midiOutputs, int32_t frequencyInputs, int32_t frequencyOutputs,
                                 int32_t magnitudeInputs, int32_t magnitudeOutputs)
{
    if (!createChannelsWithCounts(*this, sampleInputs, sampleOutputs, midiInputs, midiOutputs,
                                  frequencyInputs, frequencyOutputs, magnitudeInputs, magnitudeOutputs))
        logError("GroupConnector::setChannels createChannels error");
}

bool GroupConnector::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    storeDSPInfo(settings);
    return true;
}

// The pointers are written before the release store to fresh, so a process call that sees the flag
// through its acquire load sees them too. Raising the flag first could let it copy from the
// previous feed.
void GroupConnector::feedBlock(float* const* sampleInputs, MIDIEventBuffer* midiInputs,
                               float* const* magnitudeInputs, float* const* frequencyInputs, uint32_t frames)
{
    fedFrames = frames;
    groupSampleInputs = sampleInputs;
    groupMIDIInputs = midiInputs;
    groupMagnitudeInputs = magnitudeInputs;
    groupFrequencyInputs = frequencyInputs;
    valueMode = false;
    fresh.store(true, std::memory_order_release);
}

// Block pointers from an earlier feedBlock stay set; valueMode is what keeps computeValues from
// reading them.
void GroupConnector::feedValues(const float* inputValues, MIDIEventBuffer* midiInputs)
{
    groupInputValues = inputValues;
    groupMIDIInputs = midiInputs;
    valueMode = true;
    fresh.store(true, std::memory_order_release);
}

void GroupConnector::copyGroupInputs()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    if (groupMIDIInputs)
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++i)
            getMIDIOut(i) = groupMIDIInputs[i];
    // The length is the connector's own block size; fedFrames matters only to computeValues.
    if (groupSampleInputs)
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindAudio); ++i)
            std::memcpy(getSampleOut(i), groupSampleInputs[i], size_t(dsp->blockSize) * sizeof(float));
    // Spectral inputs are one pointer per channel and frame, channel by channel: with 4 frames per
    // block, channel 1, frame 2 is entry 1 x 4 + 2 = 6.
    const size_t binBytes = size_t(dsp->bins) * sizeof(float);
    const uint32_t frames = dsp->framesPerBlock;
    if (groupMagnitudeInputs)
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindMagnitude); ++i)
            for (uint32_t f = 0; f < frames; ++f)
                std::memcpy(getMagnitudeOut(i, int32_t(f)), groupMagnitudeInputs[size_t(i) * frames + f],
                            binBytes);
    if (groupFrequencyInputs)
        for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindFrequency); ++i)
            for (uint32_t f = 0; f < frames; ++f)
                std::memcpy(getFrequencyOut(i, int32_t(f)), groupFrequencyInputs[size_t(i) * frames + f],
                            binBytes);
}

void GroupConnector::process()
{
    if (direction != Inward || !group)
        return;
    if (!fresh.load(std::memory_order_acquire))
    {
        // Pulled from inside before the group ran in this cycle.
        group->runForConnector(getCurrentStamp());
        // Whatever the run left in the flag, it ends cleared, so a later pull without a new feed
        // asks the group again.
        fresh.store(false, std::memory_order_release);
        return;
    }
    copyGroupInputs();
    fresh.store(false, std::memory_order_release);
}

void GroupConnector::computeValues()
{
    if (direction != Inward)
        return;
    const int32_t midiOutputs = getChannelCount(ChannelDirectionOutput, ChannelKindMIDI);
    const int32_t sampleOutputs = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
    if (valueMode)
    {
        for (int32_t i = 0; i < midiOutputs; ++i)
        {
            MIDIEventBuffer& out = getMIDIOut(i);
            out.clear();
            if (groupMIDIInputs)
                out.insert(out.end(), groupMIDIInputs[i].begin(), groupMIDIInputs[i].end());
        }
        for (int32_t i = 0; i < sampleOutputs; ++i)
            outputValue(i) = groupInputValues ? groupInputValues[i] : 0.0f;
        return;
    }

    // Fed a block, run frame by frame: hand out frame sampleCounter.
    const DSPInfo* dsp = getDSPInfo();
    // With fedFrames 0 and a block size of 64, calls 0 to 63 give samples and call 64 gives 0.
    // With neither length known, the sample outputs are all 0.
    const uint32_t fed = fedFrames != 0 ? fedFrames : (dsp ? dsp->blockSize : 0);
    const bool inBlock = sampleCounter >= 0 && uint32_t(sampleCounter) < fed;
    for (int32_t i = 0; i < midiOutputs; ++i)
    {
        MIDIEventBuffer& out = getMIDIOut(i);
        out.clear();
        if (!groupMIDIInputs)
            continue;
        // The buffer was cleared above, so an event goes out in the one call whose counter equals
        // its frame.
        for (const MIDIEvent& event : groupMIDIInputs[i])
            if (event.frame == sampleCounter)
                out.push_back(event);
    }
    for (int32_t i = 0; i < sampleOutputs; ++i)
        outputValue(i) = inBlock && groupSampleInputs ? groupSampleInputs[i][sampleCounter] : 0.0f;
    // Advances once per call, after both loops have used the same frame; preProcess and
    // postProcess rewind it.
    ++sampleCounter;
}

void GroupConnector::preProcess()
{
    Trunel::preProcess();
    sampleCounter = 0;
}

void GroupConnector::postProcess()
{
    Trunel::postProcess();
    sampleCounter = 0;
}

} // namespace zentor
