/*
 * Turns incoming MIDI messages into signals that hold the last value received. For each block,
 * process cuts the input at its events and alternates two calls: handle scales a message into held
 * members, and write fills the frames up to the next event with them. The subclasses differ only
 * in which messages they accept, how they scale them and how many outputs they fill. The held
 * members are the only link between the two calls, so a block without messages repeats the
 * previous block's values.
 */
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
    // The mutate flag goes for every extractor; presets stay only for the two controller
    // extractors, which pass true.
    if (!keepPresets)
        flags &= ~TrunelFlags::Presets;
    setCapabilityFlags(flags);
    if (!withEditor)
        setEditorKind(EditorKindNone);
    slices.reserve(kConverterSliceRoom);
}

void MIDIExtractorBase::process()
{
    // With one event at frame 64 of a 256-frame block, write(0, 64) still uses the old value,
    // handle updates it, and write(64, 192) uses the new one.
    walkEventsAndSpans(
        getMIDIIn(0), slices, getDSPInfo()->blockSize, [this](const MIDIEvent& event) { handle(event); },
        [this](uint32_t from, uint32_t count) { write(from, count); });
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
    // The mode is read anew for each message, so a switch takes effect at the next control change.
    // Relaxed order is enough because no other data is published through the flag.
    if (!fourteenBitMode.load(std::memory_order_relaxed))
    {
        heldNumber = c;
        heldValue = float(b) * kInverse127;
        return;
    }
    // Controllers 0 to 31 carry the high seven bits and controller n + 32 the low seven.
    // Controller 1 with 64 changes no output by itself; controller 33 with 0 then completes 64 *
    // 128 + 0 = 8192, which gives about 0.50003 under number 1. A low half that does not match the
    // waiting controller is ignored and leaves the wait in place.
    if (msbPending && c == pendingController + 32)
    {
        heldNumber = pendingController;
        heldValue = float(pendingMsb * 128 + b) * float(1.0 / 16383.0);
        // Each high half serves one low half; a second low half without a new high half changes
        // nothing.
        msbPending = false;
    }
    if (c <= 31)
    {
        // A newer high half replaces one still waiting, even from another controller.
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
        // The longest name takes 37 characters and the terminator, so it fits the buffer.
        std::snprintf(name, sizeof(name), "CC %3u Normalized Value Output [0, 1]", n);
        setChannelName(ChannelDirectionOutput, int32_t(n), name);
    }
}

void MIDICCExtractorMulti::handle(const MIDIEvent& event)
{
    // The mask also keeps the index inside the 128 held values.
    if (statusKind(event) == MIDIStatus::ControlChange)
        heldValues[event.data1 & 0x7F] = float(event.data2 & 0x7F) * kInverse127;
}

void MIDICCExtractorMulti::write(uint32_t from, uint32_t count)
{
    // Unconnected outputs cost no fill. handle updates their held values all the same, so an
    // output connected later starts with its controller's latest value.
    for (int32_t n = 0; n < 128; ++n)
        if (isChannelConnected(ChannelDirectionOutput, n))
            fill(getSampleOut(n), from, count, heldValues[n]);
}

// --- MIDIKindExtractor ---

namespace
{

// The entries of outputNames past the output count are null, and the loops stop at that count
// before reaching them. The count may not exceed 3, which is also the size of held.
struct ExtractedKindRow
{
    const char* name;
    int32_t outputs;
    const char* outputNames[3];
};

// By ExtractedKind.
constexpr ExtractedKindRow extractedKindRows[] = {
    {"Aftertouch Extractor", 2, {"Note Number [0, 127]", "Normalized Value Output [0, 1]"}},
    {"Channel Pressure Extractor", 1, {"Normalized Value Output [0, 1]"}},
    {"Pitchbend Extractor", 1, {"Normalized Value [-1,1]"}},
    {"Program Change Extractor", 1, {"Program Number [0, 127]"}},
    {"Channel Extractor", 1, {"Channel Number [0, 15]"}},
    {"Message Extractor", 3, {"MIDI data0 [0,255]", "MIDI data1 [0,127]", "MIDI data2 [0,127]"}},
};

} // namespace

template <ExtractedKind kind>
MIDIKindExtractor<kind>::MIDIKindExtractor(int) : MIDIExtractorBase(false, false)
{
    // The enumerator's value is the row index, so a new kind needs its row at the same position as
    // in the enum.
    const ExtractedKindRow& row = extractedKindRows[int(kind)];
    setTypeName(row.name);
    setName(row.name);
    addAudioOutputs(row.outputs);
}

template <ExtractedKind kind> void MIDIKindExtractor<kind>::nameChannels()
{
    const ExtractedKindRow& row = extractedKindRows[int(kind)];
    for (int32_t k = 0; k < row.outputs; ++k)
        nameOutput(k, row.outputNames[k]);
}

template <ExtractedKind kind> void MIDIKindExtractor<kind>::handle(const MIDIEvent& event)
{
    // Each instantiation keeps just its own branch. The Channel branch tests no message kind: a
    // status of 0x93 gives 3.
    if constexpr (kind == ExtractedKind::Aftertouch)
    {
        if (statusKind(event) != MIDIStatus::PolyPressure)
            return;
        held[0] = float(event.data1 & 0x7F);
        held[1] = float(event.data2 & 0x7F) * kInverse127;
    }
    else if constexpr (kind == ExtractedKind::ChannelPressure)
    {
        // Channel pressure has a single data byte, so the value sits in data1, unlike aftertouch,
        // where data1 is the note.
        if (statusKind(event) == MIDIStatus::ChannelPressure)
            held[0] = float(event.data1 & 0x7F) * kInverse127;
    }
    else if constexpr (kind == ExtractedKind::Pitchbend)
    {
        if (statusKind(event) != MIDIStatus::PitchBend)
            return;
        const int v = joinMidi14Bit(event.data1, event.data2);
        // The scale maps 0 to -1 and 16383 to 1, so its middle falls at 8191.5 and no integer
        // would give exactly 0. Both neighbours are set to 0, otherwise a wheel at rest on 8192
        // would read about 0.00006.
        held[0] = v == 8191 || v == 8192 ? 0.0f : float(v) * kTwoOver16383 - 1.0f;
    }
    else if constexpr (kind == ExtractedKind::ProgramChange)
    {
        if (statusKind(event) == MIDIStatus::ProgramChange)
            held[0] = float(event.data1 & 0x7F);
    }
    else if constexpr (kind == ExtractedKind::Channel)
        held[0] = float(event.status & 0x0F);
    else
    {
        // The bytes go out unmasked and unscaled: 0x90, 60, 100 gives 144, 60 and 100.
        held[0] = float(event.status);
        held[1] = float(event.data1);
        held[2] = float(event.data2);
    }
}

template <ExtractedKind kind> void MIDIKindExtractor<kind>::write(uint32_t from, uint32_t count)
{
    for (int32_t k = 0; k < extractedKindRows[int(kind)].outputs; ++k)
        fill(getSampleOut(k), from, count, held[k]);
}

// The member bodies are visible only in this source file, so other files can link only the kinds
// instantiated here.
template class MIDIKindExtractor<ExtractedKind::Aftertouch>;
template class MIDIKindExtractor<ExtractedKind::ChannelPressure>;
template class MIDIKindExtractor<ExtractedKind::Pitchbend>;
template class MIDIKindExtractor<ExtractedKind::ProgramChange>;
template class MIDIKindExtractor<ExtractedKind::Channel>;
template class MIDIKindExtractor<ExtractedKind::Message>;

} // namespace zentor
