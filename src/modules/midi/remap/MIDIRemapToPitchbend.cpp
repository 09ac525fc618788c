#include "modules/midi/remap/MIDIRemapToPitchbend.h"

#include "foundation/MIDIEvent.h"
#include "foundation/MidiHelpers.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

MIDIMessageRemapperToPitchbend::MIDIMessageRemapperToPitchbend()
{
    setTypeName("Message To Pitchbend");
    setName("Message To Pitchbend");
    addChoice(ParameterSource, "Source",
              {"Note Number", "Note Velocity", "CC Number", "CC Value", "Aftertouch Number",
               "Aftertouch Value", "Program Change", "Channel Pressure"});
    char name[32];
    for (int32_t y = 0; y < kEntries; ++y)
    {
        const int32_t bend = (y - 64) * 128;
        bendTable[size_t(y)].store(int16_t(bend), std::memory_order_relaxed);
        std::snprintf(name, sizeof(name), "Value for %3d", int(y));
        declareInteger(ParameterFirstEntry + y, name, bend, -8192, 8191);
    }
}

void MIDIMessageRemapperToPitchbend::store(int32_t entry, int32_t value)
{
    bendTable[size_t(entry)].store(int16_t(std::min(std::max(value, -8192), 8191)),
                                   std::memory_order_relaxed);
}

void MIDIMessageRemapperToPitchbend::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        source.store(integerOf(ParameterSource), std::memory_order_relaxed);
        for (int32_t y = 0; y < kEntries; ++y)
            store(y, integerOf(ParameterFirstEntry + y));
    }
    else if (id == ParameterSource)
        source.store(integerOf(parameter), std::memory_order_relaxed);
    else if (id >= ParameterFirstEntry && id < ParameterFirstEntry + kEntries)
        store(id - ParameterFirstEntry, integerOf(parameter));
}

void MIDIMessageRemapperToPitchbend::process()
{
    const int32_t from = source.load(std::memory_order_relaxed);
    MIDIEventBuffer& out = getMIDIOut(0);
    for (const MIDIEvent& event : readMIDIIn(0))
    {
        int32_t y = -1;
        switch (statusKind(event))
        {
        case MIDIStatus::NoteOff:
        case MIDIStatus::NoteOn:
            y = from == SourceNoteNumber ? event.data1 : from == SourceNoteVelocity ? event.data2 : -1;
            break;
        case MIDIStatus::PolyPressure:
            y = from == SourceAftertouchNumber  ? event.data1
                : from == SourceAftertouchValue ? event.data2
                                                : -1;
            break;
        case MIDIStatus::ControlChange:
            y = from == SourceCCNumber ? event.data1 : from == SourceCCValue ? event.data2 : -1;
            break;
        case MIDIStatus::ProgramChange:
            y = from == SourceProgramChange ? event.data1 : -1;
            break;
        case MIDIStatus::ChannelPressure:
            y = from == SourceChannelPressure ? event.data1 : -1;
            break;
        default:
            break;
        }
        if (y < 0)
            continue;
        const int32_t bend = bendTable[size_t(y & 0x7F)].load(std::memory_order_relaxed) + 8192;
        int leastSignificant = 0, mostSignificant = 0;
        splitMidi14Bit(bend, leastSignificant, mostSignificant);
        out.push_back(makeMIDIEvent(uint8_t(MIDIStatus::PitchBend | (event.status & 0x0F)),
                                    uint8_t(leastSignificant), uint8_t(mostSignificant), event.frame));
    }
}

} // namespace zentor
