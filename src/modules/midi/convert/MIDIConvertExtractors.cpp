#include "modules/midi/convert/MIDIConvertExtractors.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/MidiHelpers.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/convert/MIDIConvertHelpers.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

namespace
{

void fill(float* out, uint32_t from, uint32_t count, float value)
{
    std::fill_n(out + from, count, value);
}

// The single-precision constant nearest to 2/16383.
constexpr float kTwoOver16383 = 0.00012207776f;

} // namespace

// --- MIDIExtractorBase ---

MIDIExtractorBase::MIDIExtractorBase(bool keepPresets, bool withEditor)
{
    addMIDIInputs(1);
    uint32_t flags = getCapabilityFlags() & ~TrunelFlags::RandomizeMutate;
    if (!keepPresets)
        flags &= ~TrunelFlags::Presets;
    setCapabilityFlags(flags);
    if (!withEditor)
        setEditorKind(EditorKindNone);
    slices.reserve(kConverterSliceRoom);
}

void MIDIExtractorBase::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    getMIDIIn(0).splitIntoSegments(slices, frames, 1, midiSliceUnlimitedRun);
    uint32_t position = 0;
    for (const MIDISlice& slice : slices)
    {
        if (slice.hasEvent)
        {
            handle(slice.event);
            continue;
        }
        const uint32_t count = std::min(uint32_t(slice.length), frames - position);
        write(position, count);
        position += count;
    }
}

// --- MIDICCExtractor ---

MIDICCExtractor::MIDICCExtractor() : MIDIExtractorBase(true, true)
{
    setTypeName("CC Extractor");
    setName("CC Extractor");
    addAudioOutputs(2);
    addToggle(ParameterFourteenBit, "14bit CCs Mode").mirror(fourteenBitMode);
}

void MIDICCExtractor::nameChannels()
{
    nameOutput(0, "CC Number [0, 127]");
    nameOutput(1, "Normalized Value Output [0, 1]");
}

void MIDICCExtractor::handle(const MIDIEvent& event)
{
    if (statusKind(event) != MIDIStatus::ControlChange)
        return;
    const uint8_t c = event.data1 & 0x7F;
    const uint8_t b = event.data2 & 0x7F;
    if (!fourteenBitMode.load(std::memory_order_relaxed))
    {
        heldNumber = c;
        heldValue = float(b) * kInverse127;
        return;
    }
    if (msbPending && c == pendingController + 32)
    {
        heldNumber = pendingController;
        heldValue = float(pendingMsb * 128 + b) * float(1.0 / 16383.0);
        msbPending = false;
    }
    if (c <= 31)
    {
        pendingController = c;
        pendingMsb = b;
        msbPending = true;
    }
}

void MIDICCExtractor::write(uint32_t from, uint32_t count)
{
    fill(getSampleOut(0), from, count, float(heldNumber));
    fill(getSampleOut(1), from, count, heldValue);
}

// --- MIDICCExtractorMulti ---

MIDICCExtractorMulti::MIDICCExtractorMulti() : MIDIExtractorBase(true, false)
{
    setTypeName("CC Extractor (Multi)");
    setName("CC Extractor (Multi)");
    addAudioOutputs(128);
}

void MIDICCExtractorMulti::nameChannels()
{
    for (unsigned n = 0; n < 128; ++n)
    {
        char name[56];
        std::snprintf(name, sizeof(name), "CC %3u Normalized Value Output [0, 1]", n);
        setChannelName(ChannelDirectionOutput, int32_t(n), name);
    }
}

void MIDICCExtractorMulti::handle(const MIDIEvent& event)
{
    if (statusKind(event) == MIDIStatus::ControlChange)
        heldValues[event.data1 & 0x7F] = float(event.data2 & 0x7F) * kInverse127;
}

void MIDICCExtractorMulti::write(uint32_t from, uint32_t count)
{
    for (int32_t n = 0; n < 128; ++n)
        if (isChannelConnected(ChannelDirectionOutput, n))
            fill(getSampleOut(n), from, count, heldValues[n]);
}

// --- MIDIAftertouchExtractor ---

MIDIAftertouchExtractor::MIDIAftertouchExtractor() : MIDIExtractorBase(false, false)
{
    setTypeName("Aftertouch Extractor");
    setName("Aftertouch Extractor");
    addAudioOutputs(2);
}

void MIDIAftertouchExtractor::nameChannels()
{
    nameOutput(0, "Note Number [0, 127]");
    nameOutput(1, "Normalized Value Output [0, 1]");
}

void MIDIAftertouchExtractor::handle(const MIDIEvent& event)
{
    if (statusKind(event) != MIDIStatus::PolyPressure)
        return;
    heldNumber = event.data1 & 0x7F;
    heldValue = float(event.data2 & 0x7F) * kInverse127;
}

void MIDIAftertouchExtractor::write(uint32_t from, uint32_t count)
{
    fill(getSampleOut(0), from, count, float(heldNumber));
    fill(getSampleOut(1), from, count, heldValue);
}

// --- MIDIChannelPressureExtractor ---

MIDIChannelPressureExtractor::MIDIChannelPressureExtractor() : MIDIExtractorBase(false, false)
{
    setTypeName("Channel Pressure Extractor");
    setName("Channel Pressure Extractor");
    addAudioOutputs(1);
}

void MIDIChannelPressureExtractor::nameChannels()
{
    nameOutput(0, "Normalized Value Output [0, 1]");
}

void MIDIChannelPressureExtractor::handle(const MIDIEvent& event)
{
    if (statusKind(event) == MIDIStatus::ChannelPressure)
        heldValue = float(event.data1 & 0x7F) * kInverse127;
}

void MIDIChannelPressureExtractor::write(uint32_t from, uint32_t count)
{
    fill(getSampleOut(0), from, count, heldValue);
}

// --- MIDIPitchbendExtractor ---

MIDIPitchbendExtractor::MIDIPitchbendExtractor() : MIDIExtractorBase(false, false)
{
    setTypeName("Pitchbend Extractor");
    setName("Pitchbend Extractor");
    addAudioOutputs(1);
}

void MIDIPitchbendExtractor::nameChannels()
{
    nameOutput(0, "Normalized Value [-1,1]");
}

void MIDIPitchbendExtractor::handle(const MIDIEvent& event)
{
    if (statusKind(event) != MIDIStatus::PitchBend)
        return;
    const int v = joinMidi14Bit(event.data1, event.data2);
    heldValue = v == 8191 || v == 8192 ? 0.0f : float(v) * kTwoOver16383 - 1.0f;
}

void MIDIPitchbendExtractor::write(uint32_t from, uint32_t count)
{
    fill(getSampleOut(0), from, count, heldValue);
}

// --- MIDIProgramChangeExtractor ---

MIDIProgramChangeExtractor::MIDIProgramChangeExtractor() : MIDIExtractorBase(false, false)
{
    setTypeName("Program Change Extractor");
    setName("Program Change Extractor");
    addAudioOutputs(1);
}

void MIDIProgramChangeExtractor::nameChannels()
{
    nameOutput(0, "Program Number [0, 127]");
}

void MIDIProgramChangeExtractor::handle(const MIDIEvent& event)
{
    if (statusKind(event) == MIDIStatus::ProgramChange)
        heldNumber = event.data1 & 0x7F;
}

void MIDIProgramChangeExtractor::write(uint32_t from, uint32_t count)
{
    fill(getSampleOut(0), from, count, float(heldNumber));
}

// --- MIDIChannelExtractor ---

MIDIChannelExtractor::MIDIChannelExtractor(int) : MIDIExtractorBase(false, false)
{
    setTypeName("Channel Extractor");
    setName("Channel Extractor");
    addAudioOutputs(1);
}

void MIDIChannelExtractor::nameChannels()
{
    nameOutput(0, "Channel Number [0, 15]");
}

void MIDIChannelExtractor::handle(const MIDIEvent& event)
{
    heldValue = float(event.status & 0x0F);
}

void MIDIChannelExtractor::write(uint32_t from, uint32_t count)
{
    fill(getSampleOut(0), from, count, heldValue);
}

// --- MIDIMessageExtractor ---

MIDIMessageExtractor::MIDIMessageExtractor() : MIDIExtractorBase(false, false)
{
    setTypeName("Message Extractor");
    setName("Message Extractor");
    addAudioOutputs(3);
}

void MIDIMessageExtractor::nameChannels()
{
    nameOutput(0, "MIDI data0 [0,255]");
    nameOutput(1, "MIDI data1 [0,127]");
    nameOutput(2, "MIDI data2 [0,127]");
}

void MIDIMessageExtractor::handle(const MIDIEvent& event)
{
    heldBytes[0] = event.status;
    heldBytes[1] = event.data1;
    heldBytes[2] = event.data2;
}

void MIDIMessageExtractor::write(uint32_t from, uint32_t count)
{
    for (int32_t k = 0; k < 3; ++k)
        fill(getSampleOut(k), from, count, float(heldBytes[k]));
}

} // namespace zentor
