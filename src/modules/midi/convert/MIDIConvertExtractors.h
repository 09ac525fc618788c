#pragma once
// The extractors that turn the messages of one MIDI input into held value
// signals: control changes (one controller at a time, with a 14-bit mode,
// or all 128), polyphonic aftertouch, channel pressure, pitch bend, program
// change, the channel of any message and the raw bytes of any message.
// Messages match on the status nibble alone, on any channel; a value changes
// exactly at the frame of the message that carries it and holds across
// blocks. Every frame of every output is written in every block.
//
// Threads: process runs on the processing thread and owns the held values;
// parameterUpdate (the CC extractor's mode) writes one atomic word.

#include "model/midi/MIDISlice.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

// The walk every extractor shares: spans write the held values, events
// update them.
class MIDIExtractorBase : public Trunel
{
public:
    // Processing thread.
    void process() override;

protected:
    MIDIExtractorBase(bool keepPresets, bool withEditor);
    // One event of the block, in order.
    virtual void handle(const MIDIEvent& event) = 0;
    // Writes the held values to frames [from, from + count) of the outputs.
    virtual void write(uint32_t from, uint32_t count) = 0;

private:
    MIDISliceList slices;
};

class MIDICCExtractor : public MIDIExtractorBase
{
public:
    enum Parameters
    {
        ParameterFourteenBit = 0
    };

    MIDICCExtractor();
    void nameChannels() override;

private:
    void handle(const MIDIEvent& event) override;
    void write(uint32_t from, uint32_t count) override;

    float heldValue = 0.0f;
    int32_t heldNumber = 0;
    std::atomic<bool> fourteenBitMode{false};
    bool msbPending = false;
    uint8_t pendingController = 0;
    uint8_t pendingMsb = 0;
};

class MIDICCExtractorMulti : public MIDIExtractorBase
{
public:
    MIDICCExtractorMulti();
    void nameChannels() override;
    float heldValue(int controller) const { return heldValues[controller & 0x7F]; }

private:
    void handle(const MIDIEvent& event) override;
    void write(uint32_t from, uint32_t count) override;

    float heldValues[128] = {};
};

// The extractors of one kind of message, one held value an output.
enum class ExtractedKind
{
    Aftertouch,
    ChannelPressure,
    Pitchbend,
    ProgramChange,
    Channel,
    Message
};

template <ExtractedKind kind> class MIDIKindExtractor final : public MIDIExtractorBase
{
public:
    // The registry passes 0 to the channel extractor; the argument selects nothing.
    explicit MIDIKindExtractor(int variant = 0);
    void nameChannels() override;

private:
    void handle(const MIDIEvent& event) override;
    void write(uint32_t from, uint32_t count) override;

    float held[3] = {};
};

using MIDIAftertouchExtractor = MIDIKindExtractor<ExtractedKind::Aftertouch>;
using MIDIChannelPressureExtractor = MIDIKindExtractor<ExtractedKind::ChannelPressure>;
using MIDIPitchbendExtractor = MIDIKindExtractor<ExtractedKind::Pitchbend>;
using MIDIProgramChangeExtractor = MIDIKindExtractor<ExtractedKind::ProgramChange>;
using MIDIChannelExtractor = MIDIKindExtractor<ExtractedKind::Channel>;
using MIDIMessageExtractor = MIDIKindExtractor<ExtractedKind::Message>;

} // namespace zentor
