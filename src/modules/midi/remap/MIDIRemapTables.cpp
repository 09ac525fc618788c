#include "modules/midi/remap/MIDIRemapTables.h"

#include "foundation/MIDIEvent.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

namespace
{

// The name of entry i: the label, but for controllers and programs.
std::string entryName(RemapLabels labels, int32_t i)
{
    char text[64];
    if (labels == RemapLabels::Controllers)
        std::snprintf(text, sizeof(text), " CC#%3d", int(i));
    else if (labels == RemapLabels::Programs)
        std::snprintf(text, sizeof(text), " Program Change # %3d", int(i));
    else
        return remapLabels(labels)[size_t(i)];
    return text;
}

} // namespace

MIDITableRemapper::MIDITableRemapper(const char* typeName, RemapLabels labels, uint8_t messageKind,
                                     uint8_t otherMessageKind)
    : entries(int32_t(remapLabels(labels).size())), kind(messageKind), otherKind(otherMessageKind)
{
    setTypeName(typeName);
    setName(typeName);
    for (int32_t i = 0; i < kMaxEntries; ++i)
        table[size_t(i)].store(uint8_t(i < entries ? i : 0), std::memory_order_relaxed);
    for (int32_t i = 0; i < entries; ++i)
        declareTableEntry(i, entryName(labels, i), i, labels);
}

void MIDITableRemapper::store(int32_t index, int32_t value)
{
    // A channel stays a channel: the kind of a message never changes.
    const uint8_t entry = kind == 0 ? uint8_t(std::min(std::max(value, 0), 15)) : uint8_t(value);
    table[size_t(index)].store(entry, std::memory_order_relaxed);
}

void MIDITableRemapper::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        for (int32_t i = 0; i < entries; ++i)
            store(i, integerOf(i));
    }
    else if (id >= 0 && id < entries)
        store(id, integerOf(parameter));
}

ContainedGUI* MIDITableRemapper::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("MIDIRemapperGUI", *this, window, entries))
            return panel;
    return Trunel::createGUI(window);
}

void MIDITableRemapper::process()
{
    const MIDIEventBuffer& in = readMIDIIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    if (kind == 0)
    {
        for (const MIDIEvent& event : in)
        {
            out.push_back(event);
            MIDIEvent& copy = out.back();
            copy.status =
                uint8_t((event.status & 0xF0) | table[event.status & 0x0F].load(std::memory_order_relaxed));
        }
        return;
    }
    for (const MIDIEvent& event : in)
    {
        out.push_back(event);
        const uint8_t high = statusKind(event);
        if ((high == kind || high == otherKind) && event.data1 < entries)
            out.back().data1 = table[event.data1].load(std::memory_order_relaxed);
    }
}

MIDINoteRemapperMulti::MIDINoteRemapperMulti()
    : MIDITableRemapper("Multi Note Remapper", RemapLabels::Notes, MIDIStatus::NoteOn, MIDIStatus::NoteOff)
{
}

MIDICCRemapperMulti::MIDICCRemapperMulti()
    : MIDITableRemapper("Multi CC Remapper", RemapLabels::Controllers, MIDIStatus::ControlChange,
                        MIDIStatus::ControlChange)
{
}

MIDIPCRemapperMulti::MIDIPCRemapperMulti()
    : MIDITableRemapper("Multi PC Remapper", RemapLabels::Programs, MIDIStatus::ProgramChange,
                        MIDIStatus::ProgramChange)
{
}

MIDIAftertouchRemapperMulti::MIDIAftertouchRemapperMulti()
    : MIDITableRemapper("Multi Aftertouch Remapper", RemapLabels::Aftertouches, MIDIStatus::PolyPressure,
                        MIDIStatus::PolyPressure)
{
}

MIDIChannelPressureRemapperMulti::MIDIChannelPressureRemapperMulti()
    : MIDITableRemapper("Multi Channel Pressure Remapper", RemapLabels::ChannelPressures,
                        MIDIStatus::ChannelPressure, MIDIStatus::ChannelPressure)
{
}

MIDIChannelRemapperMulti::MIDIChannelRemapperMulti()
    : MIDITableRemapper("Multi Channel Remapper", RemapLabels::Channels, 0, 0)
{
}

} // namespace zentor
