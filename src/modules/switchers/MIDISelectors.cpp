#include "modules/switchers/MIDISelectors.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "modules/switchers/Selection.h"

#include <cstdio>

namespace zentor
{

namespace
{

// Room for the runs and events of a full input list, so splitting does not
// allocate.
constexpr size_t kSliceRoom = 2 * Trunel::kMIDIInputRoom + 1;

void keepInputRoomOnOutputs(Trunel& module)
{
    for (int32_t k = 0; k < module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++k)
        module.getMIDIOut(k).reserve(Trunel::kMIDIInputRoom);
}

// The selection at an event's frame; the splitter stands an event beyond the
// block at its end, which reads the last frame.
float selectionAt(const float* selection, const MIDIEvent& event, uint32_t frames)
{
    const uint32_t frame = uint32_t(event.frame) < frames ? uint32_t(event.frame) : frames - 1;
    return selection[frame];
}

std::string selectionName(const char* pattern, uint32_t count)
{
    char name[64];
    std::snprintf(name, sizeof(name), pattern, count);
    return name;
}

} // namespace

MIDIInputSelector::MIDIInputSelector(unsigned selectorCount) : count(selectorCount > 0 ? selectorCount : 1)
{
    setTypeName("MIDI Input Selector");
    setName("MIDI Input Selector");
    addAudioInputs(1);
    addMIDIInputs(int32_t(count));
    addMIDIOutputs(1);
    slices.reserve(kSliceRoom);
}

void MIDIInputSelector::initialize()
{
    Trunel::initialize();
    keepInputRoomOnOutputs(*this);
}

void MIDIInputSelector::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    keepInputRoomOnOutputs(*this);
}

void MIDIInputSelector::nameChannels()
{
    setChannelName(ChannelDirectionInput, 0, selectionName("Input to use [1, %u]", count));
    const std::string input = translate("Input ");
    for (uint32_t k = 1; k <= count; ++k)
        setChannelName(ChannelDirectionInput, int32_t(k), input + std::to_string(k));
}

void MIDIInputSelector::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* selection = getSampleIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    for (uint32_t i = 0; i < count; ++i)
    {
        const MIDIEventBuffer& in = getMIDIIn(int32_t(i));
        if (in.empty())
            continue;
        in.splitIntoSegments(slices, frames, 1, midiSliceUnlimitedRun);
        for (const MIDISlice& slice : slices)
        {
            if (!slice.hasEvent)
                continue;
            const Selection s = readSelection(double(selectionAt(selection, slice.event, frames)));
            if (selects(s.index, count) && uint32_t(s.index) == i + 1)
                out.push_back(slice.event);
        }
    }
}

MIDIOutputSelector::MIDIOutputSelector(unsigned selectorCount) : count(selectorCount > 0 ? selectorCount : 1)
{
    setTypeName("MIDI Output Selector");
    setName("MIDIOutput Selector");
    addAudioInputs(1);
    addMIDIInputs(1);
    addMIDIOutputs(int32_t(count));
    slices.reserve(kSliceRoom);
}

void MIDIOutputSelector::initialize()
{
    Trunel::initialize();
    keepInputRoomOnOutputs(*this);
}

void MIDIOutputSelector::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    keepInputRoomOnOutputs(*this);
}

void MIDIOutputSelector::nameChannels()
{
    setChannelName(ChannelDirectionInput, 0, selectionName("Output to use [1, %u]", count));
}

void MIDIOutputSelector::process()
{
    const MIDIEventBuffer& in = getMIDIIn(0);
    if (in.empty())
        return;
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* selection = getSampleIn(0);
    in.splitIntoSegments(slices, frames, 1, midiSliceUnlimitedRun);
    for (const MIDISlice& slice : slices)
    {
        if (!slice.hasEvent)
            continue;
        const Selection s = readSelection(double(selectionAt(selection, slice.event, frames)));
        if (selects(s.index, count))
            getMIDIOut(s.index - 1).push_back(slice.event);
    }
}

} // namespace zentor
