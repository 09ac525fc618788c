#include "modules/midi/remap/MIDIRemapSingle.h"

#include "engine_records/DSPInfo.h"
#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/MIDIEventTools.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

namespace
{

// "C5 Note:  60": a blank after the colon, unlike the table's labels.
const std::vector<std::string>& noteLabels()
{
    static const std::vector<std::string> labels = []
    {
        buildStartupTables();
        std::vector<std::string> made;
        char text[32];
        for (int i = 0; i < 128; ++i)
        {
            std::snprintf(text, sizeof(text), "%s Note: %3d", noteName(i), i);
            made.emplace_back(text);
        }
        return made;
    }();
    return labels;
}

const std::vector<std::string>& channelLabels()
{
    static const std::vector<std::string> labels = []
    {
        std::vector<std::string> made;
        for (int i = 1; i <= 16; ++i)
            made.push_back(std::to_string(i));
        return made;
    }();
    return labels;
}

} // namespace

MIDISingleValueRemapper::MIDISingleValueRemapper(const char* typeName, const std::vector<std::string>& labels)
    : highest(int32_t(labels.size()) - 1)
{
    setTypeName(typeName);
    setName(typeName);
    addChoice(0, "Remap To", labels);
}

void MIDISingleValueRemapper::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
        parameter = getParameter(0);
    else if (id != 0)
        return;
    target.store(std::min(std::max(integerOf(parameter), 0), highest), std::memory_order_relaxed);
}

MIDICCRemapper::MIDICCRemapper()
    : MIDISingleValueRemapper("CC Remapper", remapLabels(RemapLabels::Controllers))
{
}

void MIDICCRemapper::process()
{
    const uint8_t controller = uint8_t(target.load(std::memory_order_relaxed));
    for (MIDIEvent& event : copyInput())
        if (statusKind(event) == MIDIStatus::ControlChange)
            event.data1 = controller;
}

MIDINoteRemapper::MIDINoteRemapper() : MIDISingleValueRemapper("Note Remapper", noteLabels()) {}

void MIDINoteRemapper::process()
{
    const uint8_t note = uint8_t(target.load(std::memory_order_relaxed));
    for (MIDIEvent& event : copyInput())
        if (hasNoteStatus(event))
            event.data1 = note;
}

MIDIChannelRemapper::MIDIChannelRemapper() : MIDISingleValueRemapper("Channel Remapper", channelLabels()) {}

void MIDIChannelRemapper::process()
{
    const uint8_t channel = uint8_t(target.load(std::memory_order_relaxed));
    for (MIDIEvent& event : copyInput())
        event.status = uint8_t((event.status & 0xF0) | channel);
}

MIDIBasicChannelRemapper::MIDIBasicChannelRemapper()
{
    setTypeName("Basic Channel Remapper");
    setName("Basic Channel Remapper");
    addAudioInputs(1);
    setEditorKind(EditorKindNone);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

void MIDIBasicChannelRemapper::nameChannels()
{
    nameInput(0, "MIDI Channel [0, 15]");
}

void MIDIBasicChannelRemapper::process()
{
    const float* channels = getSampleIn(0);
    const uint32_t frames = getDSPInfo()->blockSize;
    MIDIEventBuffer& out = getMIDIOut(0);
    for (const MIDIEvent& event : readMIDIIn(0))
    {
        const float c = midievents::sampleAt(channels, event.frame, frames);
        // Truncated toward zero, within 0 to 15; NaN is 0.
        const uint8_t channel = !(c > 0.0f) ? 0 : c >= 15.0f ? 15 : uint8_t(c);
        out.push_back(event);
        out.back().status = uint8_t((event.status & 0xF0) | channel);
    }
}

} // namespace zentor
