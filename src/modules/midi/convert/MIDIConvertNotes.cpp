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

MIDIEvent noteMessage(int note, uint8_t velocity, float cents)
{
    MIDIEvent event = makeMIDIEvent(MIDIStatus::NoteOn, uint8_t(note), velocity, 0);
    event.detune = cents;
    return event;
}

} // namespace

// --- TrunelMIDINoteCreator ---

TrunelMIDINoteCreator::TrunelMIDINoteCreator()
{
    setTypeName("Note Creator");
    setName("Note Creator");
    addAudioInputs(4);
    addMIDIOutputs(1);
    addToggle(0, kMicrotonal);
}

void TrunelMIDINoteCreator::nameChannels()
{
    nameInput(InputFrequency, "Frequency Input (Hz) [7.943, 12911.417]");
    nameInput(InputAmplitude, "Amplitude Input [0, 1]");
    nameInput(InputGate, "Gate");
    nameInput(InputTrigger, "Trigger");
}

void TrunelMIDINoteCreator::reserveOutput()
{
    // A retrigger makes two messages on one frame.
    if (getDSPInfo())
        getMIDIOut(0).reserve(2 * size_t(getDSPInfo()->blockSize) + 2);
}

void TrunelMIDINoteCreator::initialize()
{
    Trunel::initialize();
    reserveOutput();
}

void TrunelMIDINoteCreator::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    reserveOutput();
}

void TrunelMIDINoteCreator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
        microtonal.store(getParameterSwitch(0), std::memory_order_relaxed);
}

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
            startNote(frequency[i], amplitude[i], i == 0 ? 1 : i, frames);
        }
    }
}

// --- MIDINoteCreator2 ---

MIDINoteCreator2::MIDINoteCreator2()
{
    setTypeName("Note Creator 2");
    setName("Note Creator 2");
    addAudioInputs(4);
    addMIDIOutputs(1);
    addToggle(0, kMicrotonal);
}

void MIDINoteCreator2::nameChannels()
{
    nameInput(InputFrequency, "Frequency Input (Hz) [7.943, 12911.417]");
    nameInput(InputAmplitude, "Amplitude Input [0, 1]");
    nameInput(InputNoteOn, "Note On Trigger");
    nameInput(InputNoteOff, "Note Off Trigger");
}

void MIDINoteCreator2::reserveOutput()
{
    if (getDSPInfo())
        getMIDIOut(0).reserve(getDSPInfo()->blockSize);
}

void MIDINoteCreator2::initialize()
{
    Trunel::initialize();
    reserveOutput();
}

void MIDINoteCreator2::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    reserveOutput();
}

void MIDINoteCreator2::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
        microtonal.store(getParameterSwitch(0), std::memory_order_relaxed);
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
        const bool on = isTriggerExactlyOne(noteOn[i]);
        int note = 0;
        if ((!on && !isTriggerExactlyOne(noteOff[i])) || !noteOfFrequency(frequency[i], note))
            continue;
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
            heldAmplitude = kind == MIDIStatus::NoteOff ? 0.0f : float(event.data2 & 0x7F) * kInverse127;
            heldFrequency = frequencyOfNote(event.data1 & 0x7F, event.detune);
            if (heldAmplitude != 0.0f)
                noteOnPulse = 1.0f;
            else
                noteOffPulse = 1.0f;
        },
        [&](uint32_t from, uint32_t count)
        {
            if (count == 0)
                return;
            std::fill_n(frequency + from, count, heldFrequency);
            std::fill_n(amplitude + from, count, heldAmplitude);
            std::fill_n(noteOn + from, count, 0.0f);
            std::fill_n(noteOff + from, count, 0.0f);
            noteOn[from] = noteOnPulse;
            noteOff[from] = noteOffPulse;
            noteOnPulse = 0.0f;
            noteOffPulse = 0.0f;
        });
}

} // namespace zentor
