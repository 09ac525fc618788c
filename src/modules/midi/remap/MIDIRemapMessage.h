#pragma once
// The message remapper: each kind of channel message (note, control change,
// polyphonic aftertouch, program change, pitchbend, channel pressure) passes,
// becomes one message of another kind made from its number or its value,
// has its two data bytes swapped, or becomes a note with a retrigger. One
// choice parameter per kind says which; the defaults pass every kind.
// System messages are dropped.
//
// A retrigger sends a note-on of velocity 0 one frame before the new note
// (the new note moves to frame 1 when it falls on frame 0); a block that
// made one sorts its output stably by frame, in place, so the port stays in
// time order for the modules downstream.
//
// parameterUpdate runs on the thread that changed a mode, process on the
// processing thread; the modes are relaxed atomics, no lock. The last note
// made from a program change is the processing thread's own.

#include "modules/midi/remap/MIDIRemapBase.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDIMessageRemapper : public MIDIRemapper
{
public:
    enum Parameters
    {
        ParameterNote = 0,
        ParameterCC = 1,
        ParameterAftertouch = 2,
        ParameterProgramChange = 3,
        ParameterPitchbend = 4,
        ParameterChannelPressure = 5,
        ParameterCount = 6
    };

    // The modes of the kinds with a number and a value (note, CC, aftertouch).
    enum PairMode
    {
        PairToNote = 0,
        PairToCC = 1,
        PairToAftertouch = 2,
        PairNumberToProgramChange = 3,
        PairValueToProgramChange = 4,
        PairNumberToPitchbend = 5,
        PairValueToPitchbend = 6,
        PairNumberToChannelPressure = 7,
        PairValueToChannelPressure = 8,
        PairSwapped = 9
    };
    enum ProgramChangeMode
    {
        ProgramToProgramChange = 0,
        ProgramToChannelPressure = 1,
        ProgramToPitchbend = 2,
        ProgramToNote = 3,
        ProgramToBankSelectMSB = 4,
        ProgramToBankSelectLSB = 5
    };
    enum PitchbendMode
    {
        BendToProgramChange = 0,
        BendToChannelPressure = 1,
        BendToPitchbend = 2,
        BendToCC7Bit = 3,
        BendToCC14Bit = 4
    };
    enum ChannelPressureMode
    {
        PressureToProgramChange = 0,
        PressureToChannelPressure = 1,
        PressureToPitchbend = 2
    };

    MIDIMessageRemapper();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

    int32_t getMode(int32_t id) const { return modes[size_t(id)].load(std::memory_order_relaxed); }

private:
    // What one block writes: the output port, the block's last frame and
    // whether an event went out ahead of one appended before it.
    struct Block;
    void remapPair(Block& block, const MIDIEvent& event, int32_t mode, uint8_t kind);
    void remapProgramChange(Block& block, const MIDIEvent& event, int32_t mode);
    void remapPitchbend(Block& block, const MIDIEvent& event, int32_t mode);
    void remapChannelPressure(Block& block, const MIDIEvent& event, int32_t mode);

    std::array<std::atomic<int32_t>, ParameterCount> modes;
    int32_t lastProgramNote = -1;
};

} // namespace zentor
