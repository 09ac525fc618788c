/*
 * Routes each event of one MIDI input to one or more outputs. The first two splitters keep no
 * state and use data 1 as the output index. MIDISplitter carries out pending requests first, then
 * handles each event by its channel, by the output last selected, or by a table of sixteen voices.
 * That table is a pair of arrays, outputNote and noteOutput, which must change together so that
 * each stays the inverse of the other.
 */
#include "modules/midi/transform/MIDITransformSplitters.h"

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/transform/MIDITransformEvents.h"

#include <cstdio>
#include <cstring>

namespace zentor
{

using namespace miditransform;

// --- CC and note splitters ---

MIDICCSplitter::MIDICCSplitter()
{
    setTypeName("CC Splitter");
    setName("CC Splitter");
    addMIDIInputs(1);
    addMIDIOutputs(128);
}

void MIDICCSplitter::nameChannels()
{
    char name[16];
    for (int i = 0; i < 128; ++i)
    {
        std::snprintf(name, sizeof(name), " CC#%3d", i);
        setChannelName(ChannelDirectionOutput, i, name);
    }
}

void MIDICCSplitter::process()
{
    // Events go out unchanged, channel included; the mask keeps the index within the 128 outputs.
    for (const MIDIEvent& event : getMIDIIn(0))
        if (statusKind(event) == MIDIStatus::ControlChange)
            getMIDIOut(event.data1 & 0x7F).push_back(event);
}

MIDINoteSplitter::MIDINoteSplitter()
{
    buildStartupTables();
    setTypeName("Note Splitter");
    setName("Note Splitter");
    addMIDIInputs(1);
    addMIDIOutputs(128);
}

void MIDINoteSplitter::nameChannels()
{
    char name[24];
    for (int i = 0; i < 128; ++i)
    {
        std::snprintf(name, sizeof(name), "%s Note:%3d", noteName(i), i);
        setChannelName(ChannelDirectionOutput, i, name);
    }
}

void MIDINoteSplitter::process()
{
    for (const MIDIEvent& event : getMIDIIn(0))
        if (statusKind(event) == MIDIStatus::NoteOn || statusKind(event) == MIDIStatus::NoteOff)
            getMIDIOut(event.data1 & 0x7F).push_back(event);
}

// --- MIDI splitter ---

MIDISplitter::MIDISplitter() : MIDINoteMonitor(true)
{
    setTypeName("MIDI Splitter");
    setName("MIDI Splitter");
    addMIDIInputs(1);
    addMIDIOutputs(16);
    addChoice(ParameterSplitBy, "Split By", {"Channel", "Program Change", "Note"}).decimals(0);
    addToggle(ParameterCloseNotes, "Close Notes on Program Changes").defaultValue(true);
    addToggle(ParameterCloseSustain, "Close Sustain Pedal on Program Changes").defaultValue(false);
    // memset writes single bytes, which works here because the elements are int8_t: the byte 0xFF
    // reads back as -1, kFree.
    std::memset(outputNote, kFree, sizeof(outputNote));
    std::memset(noteOutput, kFree, sizeof(noteOutput));
}

void MIDISplitter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        // A program change may release every tracked note and pedal into
        // the output it leaves in one block.
        for (int32_t k = 0; k < 16; ++k)
            getMIDIOut(k).reserve(kPassRoom + MIDINoteMonitor::kReleaseRoom);
    }
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterSplitBy)
    {
        int value = 0;
        if (Parameter* splitBy = getParameter(ParameterSplitBy))
            splitBy->getValue(value);
        // The exchange yields the old mode, so the tracked notes are forgotten only on leaving
        // program change mode, the one mode that tracks them.
        const int32_t old = mode.exchange(value, std::memory_order_acq_rel);
        if (old == ModeProgramChange && value != ModeProgramChange)
            forgetNotesRequested.store(true, std::memory_order_release);
    }
    readNoteClosing(*this, id, ParameterCloseNotes, ParameterCloseSustain, closeNotes, closeSustain,
                    forgetPedalsRequested);
}

void MIDISplitter::initialize()
{
    std::memset(outputNote, kFree, sizeof(outputNote));
    std::memset(noteOutput, kFree, sizeof(noteOutput));
    sustainChannels = 0;
}

void MIDISplitter::start()
{
    Trunel::start();
    restartRequested.store(true, std::memory_order_release);
}

void MIDISplitter::takeRequests()
{
    if (forgetNotesRequested.exchange(false, std::memory_order_acq_rel))
        MIDINoteMonitor::clear();
    if (forgetPedalsRequested.exchange(false, std::memory_order_acq_rel))
        sustainChannels = 0;
    if (!restartRequested.exchange(false, std::memory_order_acq_rel))
        return;
    // Each busy voice gets its note-off on its own output, at frame 0.
    for (int i = 0; i < 16; ++i)
        if (outputNote[i] != kFree)
        {
            // byNote sends on channel i at output i, so the note-off needs the same channel to
            // match its note.
            getMIDIOut(i).push_back(
                makeMIDIEvent(uint8_t(MIDIStatus::NoteOff | i), uint8_t(outputNote[i]), 0, 0));
            outputNote[i] = kFree;
        }
    std::memset(noteOutput, kFree, sizeof(noteOutput));
}

void MIDISplitter::process()
{
    takeRequests();
    // Loaded once, so a whole block is split by one mode even if the parameter changes meanwhile.
    const int32_t splitBy = mode.load(std::memory_order_acquire);
    for (const MIDIEvent& event : getMIDIIn(0))
        switch (splitBy)
        {
        case ModeChannel:
            getMIDIOut(event.status & 0x0F).push_back(event);
            break;
        case ModeProgramChange:
            byProgramChange(event);
            break;
        case ModeNote:
            byNote(event);
            break;
        default:
            break;
        }
}

void MIDISplitter::byProgramChange(const MIDIEvent& event)
{
    const bool pedals = closeSustain.load(std::memory_order_acquire);
    // Bound before currentOutput changes, so the closing messages below go to the output being
    // left.
    MIDIEventBuffer& current = getMIDIOut(currentOutput);
    // Programs 0 to 15, on whatever channel, are consumed as selectors: program 5 makes output 5
    // current and is not forwarded. Program 16 and up falls through and is sent on like other
    // events.
    if (statusKind(event) == MIDIStatus::ProgramChange && (event.data1 & 0x7F) <= 15)
    {
        const uint8_t channel = uint8_t(event.status & 0x0F);
        if (closeNotes.load(std::memory_order_acquire))
        {
            // Controllers 123 (all notes off) and 120 (all sound off) go out on the program
            // change's own channel only; releaseAll then ends the tracked notes.
            current.push_back(
                makeMIDIEvent(uint8_t(MIDIStatus::ControlChange | channel), 123, 0, event.frame));
            current.push_back(
                makeMIDIEvent(uint8_t(MIDIStatus::ControlChange | channel), 120, 0, event.frame));
            releaseAll(current, event.frame);
        }
        else
            MIDINoteMonitor::clear();
        if (pedals)
        {
            for (int c = 0; c < 16; ++c)
                if (sustainChannels & (1u << c))
                    current.push_back(
                        makeMIDIEvent(uint8_t(MIDIStatus::ControlChange | c), 64, 0, event.frame));
            sustainChannels = 0;
        }
        currentOutput = event.data1 & 0x7F;
        return;
    }
    if (pedals && statusKind(event) == MIDIStatus::ControlChange && (event.data1 & 0x7F) == 64)
    {
        // Bit c stands for a pedal held on channel nibble c: status 0xB2 with value 127 sets bit 2
        // (0x0004), and a value below 64 clears it.
        const uint16_t bit = uint16_t(1u << (event.status & 0x0F));
        if ((event.data2 & 0x7F) >= 64)
            sustainChannels |= bit;
        else
            sustainChannels &= uint16_t(~bit);
    }
    current.push_back(event);
    trackEvent(event);
}

void MIDISplitter::byNote(const MIDIEvent& event)
{
    const int n = event.data1 & 0x7F;
    const int high = statusKind(event);
    if (isSoundingNoteOn(event))
    {
        // A note that already has a voice keeps it, so a repeated note-on reaches the same output.
        // The input channel plays no part: note 60 on two channels shares one voice.
        int v = noteOutput[n];
        if (v == kFree)
        {
            // Takes the lowest free voice: 60 then 64 get outputs 0 and 1, and once 60 ends, 67
            // gets output 0. With all sixteen busy the note is discarded, and its release later
            // finds no voice and is discarded too.
            for (v = 0; v < 16 && outputNote[v] != kFree; ++v)
            {
            }
            if (v == 16)
                return;
            outputNote[v] = int8_t(n);
            noteOutput[n] = int8_t(v);
        }
        MIDIEvent copy = event;
        copy.status = uint8_t(MIDIStatus::NoteOn + v);
        getMIDIOut(v).push_back(copy);
    }
    else if (isNoteRelease(event))
    {
        const int v = noteOutput[n];
        if (v == kFree)
            return;
        outputNote[v] = kFree;
        noteOutput[n] = kFree;
        MIDIEvent copy = event;
        // Built from the incoming kind, so the release leaves in the form it came in.
        copy.status = uint8_t(high + v);
        getMIDIOut(v).push_back(copy);
    }
    else if (high != MIDIStatus::System)
        for (int i = 0; i < 16; ++i)
        {
            // Channel messages other than notes go to all sixteen outputs, each copy on its
            // output's own channel.
            MIDIEvent copy = event;
            copy.status = uint8_t(high + i);
            getMIDIOut(i).push_back(copy);
        }
}

} // namespace zentor
