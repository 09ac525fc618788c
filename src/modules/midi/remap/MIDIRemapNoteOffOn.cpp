#include "modules/midi/remap/MIDIRemapNoteOffOn.h"
#include "foundation/MIDIEvent.h"

namespace zentor
{

MIDINoteOffToNoteOn::MIDINoteOffToNoteOn(int32_t converterMode) : mode(converterMode)
{
    const char* typeName = mode != 0 ? "Note On To Note Off" : "Note Off To Note On";
    setTypeName(typeName);
    setName(typeName);
    setEditorKind(EditorKindNone);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

void MIDINoteOffToNoteOn::process()
{
    MIDIEventBuffer& out = getMIDIOut(0);
    for (const MIDIEvent& event : readMIDIIn(0))
    {
        out.push_back(event);
        MIDIEvent& copy = out.back();
        const uint8_t kind = statusKind(event);
        const uint8_t channel = event.status & 0x0F;
        if (mode == 0)
        {
            if (kind == MIDIStatus::NoteOff || (kind == MIDIStatus::NoteOn && event.data2 == 0))
            {
                copy.status = uint8_t(MIDIStatus::NoteOn | channel);
                if (copy.data2 == 0)
                    copy.data2 = 1;
            }
        }
        else if (kind == MIDIStatus::NoteOn && event.data2 != 0)
            copy.status = uint8_t(MIDIStatus::NoteOff | channel);
    }
}

} // namespace zentor
