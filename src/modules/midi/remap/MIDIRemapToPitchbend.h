#pragma once
// Message to pitchbend: one byte of one kind of message ("Source") turned
// into a pitchbend through a table of 128 bend offsets, entry y for the byte
// value y; the output holds only the pitchbends made, one per accepted
// event, on the event's channel and frame. An entry is kept within -8192 to
// 8191, so every bend is 0 to 16383.
//
// parameterUpdate runs on the thread that changed a parameter, process on
// the processing thread; the source and the table are relaxed atomics.

#include "modules/midi/remap/MIDIRemapBase.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDIMessageRemapperToPitchbend : public MIDIRemapper
{
public:
    enum Source
    {
        SourceNoteNumber = 0,
        SourceNoteVelocity = 1,
        SourceCCNumber = 2,
        SourceCCValue = 3,
        SourceAftertouchNumber = 4,
        SourceAftertouchValue = 5,
        SourceProgramChange = 6,
        SourceChannelPressure = 7
    };
    static constexpr int32_t kEntries = 128;
    static constexpr int32_t ParameterSource = 0;
    // Entry y is parameter y + 1.
    static constexpr int32_t ParameterFirstEntry = 1;

    MIDIMessageRemapperToPitchbend();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

private:
    void store(int32_t entry, int32_t value);

    std::atomic<int32_t> source{SourceNoteNumber};
    std::array<std::atomic<int16_t>, kEntries> bendTable;
};

} // namespace zentor
