/*
 * Decodes note, pressure and program messages into parameter values and fires the linked
 * parameters. The constructors keep direct pointers to the parameters they create, and the decode
 * methods use those pointers on the processing thread. Subclasses of the two shared decoders
 * supply the message kind and their names, while the note number module has a decoder of its own.
 * Each reset switch is read once per block, so a change made during a block takes effect with the
 * next.
 */
#include "modules/midi/control/MIDIControlNotesAndPressure.h"

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"

#include <cstdio>

namespace zentor
{

namespace
{

// The value is set before the update is fired, so the update finds the new value in place.
void setAndFire(Trunel& module, Parameter* parameter, float value)
{
    module.setParameterFloat(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

} // namespace

// --- Per-note parameters ---

MIDIPerNoteToParams::MIDIPerNoteToParams(bool passthroughForm, uint8_t status, const char* resetName)
    : MIDIControlBridge<MIDIParamsSource>(passthroughForm), kind(status)
{
    // noteName below reads the startup tables, so they have to be built before the loop.
    buildStartupTables();
    addToggle(ParameterReset, translate(resetName)).mirror(resetOnZero);
    for (int32_t note = 0; note < 128; ++note)
    {
        char name[24];
        std::snprintf(name, sizeof(name), "Note_%03d %s", int(note), noteName(note));
        // Note 60 gets id 61, since id 0 is the reset switch. decode stores the same sum as the
        // learned id.
        Parameter& parameter = addNumber(kFirstNoteId + note, name).decimals(0).parameter();
        parameter.setSaved(false);
        noteParameters[size_t(note)] = &parameter;
    }
}

void MIDIPerNoteToParams::decode(const MIDIEventBuffer& events)
{
    const bool reset = resetOnZero.load(std::memory_order_relaxed);
    for (const MIDIEvent& event : events)
    {
        const uint8_t status = statusKind(event);
        int32_t value = event.data2 & 0x7F;
        // A note-off carries a release velocity in data 2, which is replaced by 0 here. A note-on
        // with velocity 0 arrives at the same value through the other branch.
        if (kind == MIDIStatus::NoteOn && status == MIDIStatus::NoteOff)
            value = 0;
        else if (status != kind)
            continue;
        const int32_t note = event.data1 & 0x7F;
        // Zero values are left out, so letting go of a key during a learn does not replace the
        // note just caught.
        if (value != 0 && learning.load(std::memory_order_relaxed))
            learnedId.store(kFirstNoteId + note, std::memory_order_relaxed);
        // Velocity 64 becomes about 0.504 and 127 becomes 1. A zero passes only with the reset
        // switch on.
        if (reset || value != 0)
            setAndFire(*this, noteParameters[size_t(note)], float(value) * (1.0f / 127.0f));
    }
}

MIDIAftertouchToParams::MIDIAftertouchToParams(bool passthroughForm)
    : MIDIPerNoteToParams(passthroughForm, MIDIStatus::PolyPressure, "Reset to 0 on Aftertouch value of 0")
{
    setTypes("com.zentor.MIDIAftertouchToParams", "Aftertouch To Params");
}

MIDINoteVelocityToParams::MIDINoteVelocityToParams(bool passthroughForm)
    : MIDIPerNoteToParams(passthroughForm, MIDIStatus::NoteOn, "Reset to 0 on Note Off Message")
{
    setTypes("com.zentor.MIDINoteVelocityToParams", "Note Velocity To Params");
}

// --- One value ---

MIDIOneValueToParam::MIDIOneValueToParam(bool passthroughForm, uint8_t status)
    : MIDIControlBridge<Trunel>(passthroughForm), kind(status)
{
    Parameter& value =
        addNumber(ParameterValue, translate("Value")).range(0.0, 127.0).step(0.01).decimals(3).parameter();
    value.setSaved(false);
    valueParameter = &value;
    setEditorKind(EditorKindNone);
}

// Both message kinds carry their single value in data 1. Each matching event sets and fires, so
// two in one block cause two updates.
void MIDIOneValueToParam::decode(const MIDIEventBuffer& events)
{
    for (const MIDIEvent& event : events)
    {
        if (statusKind(event) != kind)
            continue;
        setParameterInt(valueParameter, int32_t(event.data1 & 0x7F));
        fireParameterUpdate(valueParameter, true);
    }
}

MIDICPToParam::MIDICPToParam(bool passthroughForm)
    : MIDIOneValueToParam(passthroughForm, MIDIStatus::ChannelPressure)
{
    setTypes("com.zentor.MIDICPToParam", "Channel Pressure To Param");
}

MIDIPCToParam::MIDIPCToParam(bool passthroughForm)
    : MIDIOneValueToParam(passthroughForm, MIDIStatus::ProgramChange)
{
    setTypes("com.zentor.MIDIPCToParam", "Program Change To Param");
}

// --- Note number ---

MIDINoteNumberToParam::MIDINoteNumberToParam(bool passthroughForm)
    : MIDIControlBridge<Trunel>(passthroughForm)
{
    setTypes("com.zentor.MIDINoteNumberToParam", "Note Number To Param");
    addToggle(ParameterReset, translate("Reset to 0 when no note on")).mirror(resetWhenNoNote);
    Parameter& value = addNumber(ParameterValue, translate("Value")).decimals(3).parameter();
    value.setSaved(false);
    valueParameter = &value;
}

void MIDINoteNumberToParam::decode(const MIDIEventBuffer& events)
{
    const bool reset = resetWhenNoNote.load(std::memory_order_relaxed);
    for (const MIDIEvent& event : events)
    {
        const uint8_t status = statusKind(event);
        // A note-on with velocity 0 counts as a note-off, as MIDI defines it. Without this test,
        // releasing a key on a keyboard that sends such messages would set the value again.
        const bool noteOn = status == MIDIStatus::NoteOn && (event.data2 & 0x7F) != 0;
        const bool noteOff = status == MIDIStatus::NoteOff || (status == MIDIStatus::NoteOn && !noteOn);
        // Note 60 sets about 0.472; the velocity plays no part beyond being non-zero.
        if (noteOn)
            setAndFire(*this, valueParameter, float(event.data1 & 0x7F) * (1.0f / 127.0f));
        else if (noteOff && reset)
            setAndFire(*this, valueParameter, 0.0f);
    }
}

} // namespace zentor
