/*
 * Converts per-frame signals into note messages and note messages back into signals. Both creators
 * share a base that sets up the inputs, fits the MIDI output's room to the block size and mirrors
 * the microtonal switch for process. The gate creator is a small state machine whose sounding note
 * lives on from block to block, while the trigger creator keeps no note state and decides each
 * frame from that frame's inputs alone. The extractor works through two callbacks: one takes a
 * message into held values and pending pulses, the other writes them to a span of frames.
 */
#include "modules/midi/convert/MIDIConvertNotes.h"

#include "engine_records/DSPInfo.h"
#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/MIDIEventTools.h"
#include "modules/midi/convert/MIDIConvertHelpers.h"

#include <algorithm>

namespace zentor
{

namespace
{

constexpr char kMicrotonal[] = "Add Microtonal info to notes";

// Makes releases as well as starts: callers pass velocity 0 for a release, which MIDI reads as a
// note-off. The cents travel in detune, so a receiver that matches notes by number and detune can
// pair a release with its start.
MIDIEvent noteMessage(int note, uint8_t velocity, float cents)
{
    MIDIEvent event = makeMIDIEvent(MIDIStatus::NoteOn, uint8_t(note), velocity, 0);
    event.detune = cents;
    return event;
}

} // namespace

// --- MIDINoteCreatorBase ---

MIDINoteCreatorBase::MIDINoteCreatorBase(const char* name, const char* thirdInput, const char* fourthInput,
                                         uint32_t perFrame, uint32_t extra)
    : inputNames{thirdInput, fourthInput}, perFrame(perFrame), extra(extra)
{
    setTypeName(name);
    setName(name);
    addAudioInputs(4);
    addMIDIOutputs(1);
    addToggle(0, kMicrotonal);
}

void MIDINoteCreatorBase::nameChannels()
{
    nameInput(InputFrequency, "Frequency Input (Hz) [7.943, 12911.417]");
    nameInput(InputAmplitude, "Amplitude Input [0, 1]");
    nameInput(2, inputNames[0]);
    nameInput(3, inputNames[1]);
}

// Does nothing until the DSP info is there; postDSPInfoChanged calls it again when the block size
// may differ. With 2 messages a frame and 2 extra, a block of 512 frames gets room for 2 * 512 + 2
// = 1026 messages.
void MIDINoteCreatorBase::reserveOutput()
{
    if (getDSPInfo())
        getMIDIOut(0).reserve(perFrame * size_t(getDSPInfo()->blockSize) + extra);
}

void MIDINoteCreatorBase::initialize()
{
    Trunel::initialize();
    reserveOutput();
}

void MIDINoteCreatorBase::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    reserveOutput();
}

void MIDINoteCreatorBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // The creation of the channels counts as a change too, so the mirror takes the switch's first
    // value without waiting for a user to touch it.
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
        microtonal.store(getParameterSwitch(0), std::memory_order_relaxed);
}

// --- TrunelMIDINoteCreator ---

// A retrigger makes two messages on one frame.
TrunelMIDINoteCreator::TrunelMIDINoteCreator() : MIDINoteCreatorBase("Note Creator", "Gate", "Trigger", 2, 2)
{
}

// Stores the note and cents it sent, because the release must repeat them even if the frequency
// input or the microtonal switch has changed since. The negated comparisons turn away NaN along
// with zero and negative values. A refusal leaves the stored note untouched and, from the idle
// state, process tries again on the next frame whose gate is 1.
bool TrunelMIDINoteCreator::startNote(float frequency, float amplitude, int32_t offset, int32_t frames)
{
    int note = 0;
    if (!(amplitude > 0.0f) || !(frequency > 0.0f) || !noteOfFrequency(frequency, note))
        return false;
    currentNote = uint8_t(note);
    currentCents = microtonal.load(std::memory_order_relaxed) ? centsOfFrequency(frequency, note) : 0.0f;
    appendInOrder(getMIDIOut(0), noteMessage(note, velocityOfAmplitude(amplitude), currentCents), offset,
                  frames);
    return true;
}

void TrunelMIDINoteCreator::process()
{
    const int32_t frames = int32_t(getDSPInfo()->blockSize);
    const float* frequency = getSampleIn(InputFrequency);
    const float* amplitude = getSampleIn(InputAmplitude);
    const float* gate = getSampleIn(InputGate);
    const float* trigger = getSampleIn(InputTrigger);
    MIDIEventBuffer& out = getMIDIOut(0);
    for (int32_t i = 0; i < frames; ++i)
    {
        // Only exact values change the state: a gate of 0.5 neither starts a note nor ends one.
        // The gate's end is tested before the trigger, so a frame with gate 0 and trigger 1
        // releases without starting again.
        if (sounding == 0)
        {
            if (isTriggerExactlyOne(gate[i]) && startNote(frequency[i], amplitude[i], i, frames))
                sounding = 1;
        }
        else if (gate[i] == 0.0f)
        {
            appendInOrder(out, noteMessage(currentNote, 0, currentCents), i, frames);
            sounding = 0;
        }
        else if (isTriggerExactlyOne(trigger[i]))
        {
            // The release one frame before the new note, which stays at 1 on frame 0.
            appendInOrder(out, noteMessage(currentNote, 0, currentCents), i == 0 ? 0 : i - 1, frames);
            // A trigger on frame 5 asks for the release at 4 and the start at 5; one on frame 0
            // asks for 0 and 1. The two offsets differ in both cases.
            startNote(frequency[i], amplitude[i], i == 0 ? 1 : i, frames);
        }
    }
}

// --- MIDINoteCreator2 ---

MIDINoteCreator2::MIDINoteCreator2()
    : MIDINoteCreatorBase("Note Creator 2", "Note On Trigger", "Note Off Trigger", 1, 0)
{
}

void MIDINoteCreator2::process()
{
    const int32_t frames = int32_t(getDSPInfo()->blockSize);
    const float* frequency = getSampleIn(InputFrequency);
    const float* amplitude = getSampleIn(InputAmplitude);
    const float* noteOn = getSampleIn(InputNoteOn);
    const float* noteOff = getSampleIn(InputNoteOff);
    const bool cents = microtonal.load(std::memory_order_relaxed);
    MIDIEventBuffer& out = getMIDIOut(0);
    for (int32_t i = 0; i < frames; ++i)
    {
        // Note-on wins when both triggers are 1 on one frame, so a frame makes at most one
        // message, which is why the constructor asks for room for one a frame and no extra.
        const bool on = isTriggerExactlyOne(noteOn[i]);
        int note = 0;
        if ((!on && !isTriggerExactlyOne(noteOff[i])) || !noteOfFrequency(frequency[i], note))
            continue;
        // A note-off takes its note and cents from the inputs of its own frame. The frequency must
        // therefore still be that of the note-on, or the release names another note.
        const float detune = cents ? centsOfFrequency(frequency[i], note) : 0.0f;
        appendInOrder(out, noteMessage(note, on ? velocityOfAmplitude(amplitude[i]) : 0, detune), i, frames);
    }
}

// --- MIDINoteExtractor2 ---

MIDINoteExtractor2::MIDINoteExtractor2()
{
    setTypeName("Note Extractor 2");
    setName("Note Extractor 2");
    addMIDIInputs(1);
    addAudioOutputs(4);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
    setEditorKind(EditorKindNone);
    slices.reserve(kConverterSliceRoom);
}

void MIDINoteExtractor2::nameChannels()
{
    nameOutput(OutputFrequency, "Frequency (Hz) [7.943, 12911.417]");
    nameOutput(OutputAmplitude, "Amplitude [0, 1]");
    nameOutput(OutputNoteOn, "Note On Trigger");
    nameOutput(OutputNoteOff, "Note Off Trigger");
}

void MIDINoteExtractor2::process()
{
    float* frequency = getSampleOut(OutputFrequency);
    float* amplitude = getSampleOut(OutputAmplitude);
    float* noteOn = getSampleOut(OutputNoteOn);
    float* noteOff = getSampleOut(OutputNoteOff);
    walkEventsAndSpans(
        getMIDIIn(0), slices, getDSPInfo()->blockSize,
        [this](const MIDIEvent& event)
        {
            const int kind = statusKind(event);
            if (kind != MIDIStatus::NoteOn && kind != MIDIStatus::NoteOff)
                return;
            // A note-on with velocity 0 ends up as amplitude 0, just like a note-off, so it raises
            // the note-off pulse below. The velocity of a real note-off is ignored. A velocity of
            // 64 gives about 0.504.
            heldAmplitude = kind == MIDIStatus::NoteOff ? 0.0f : float(event.data2 & 0x7F) * kInverse127;
            heldFrequency = frequencyOfNote(event.data1 & 0x7F, event.detune);
            if (heldAmplitude != 0.0f)
                noteOnPulse = 1.0f;
            else
                noteOffPulse = 1.0f;
        },
        [&](uint32_t from, uint32_t count)
        {
            // An empty span must leave before the pulses are cleared, otherwise a pulse would be
            // lost without having been written to a frame.
            if (count == 0)
                return;
            std::fill_n(frequency + from, count, heldFrequency);
            std::fill_n(amplitude + from, count, heldAmplitude);
            std::fill_n(noteOn + from, count, 0.0f);
            std::fill_n(noteOff + from, count, 0.0f);
            // The pulse sits on the span's first frame only and is then cleared, so the next span
            // starts from 0. A release and a start taken in before the same span show both pulses
            // on one frame, with the frequency and amplitude of the later message.
            noteOn[from] = noteOnPulse;
            noteOff[from] = noteOffPulse;
            noteOnPulse = 0.0f;
            noteOffPulse = 0.0f;
        });
}

} // namespace zentor
