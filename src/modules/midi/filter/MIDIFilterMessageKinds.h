#pragma once
// The message-kind filters, one switch per kind of message: an event whose
// switch is on goes to "Filtered Output", one whose switch is off to
// "Rejected Output". MIDIMessageFilter tells the seven channel message kinds
// apart (note on and note off apart) and all system messages together, and
// drops events whose status is below 0x80. MIDIMiscSysexFilter tells the
// fourteen system common and real-time messages apart and rejects everything
// else.
//
// The switches are mirrored into a table of relaxed atomics by
// parameterUpdate (any thread) and read by process (processing thread)
// without a lock.

#include "modules/midi/MIDIEventTools.h"
#include "modules/midi/filter/MIDISplitFilter.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDIKindSwitchFilter : public MIDISplitFilter
{
public:
    // Id -1 reads every switch, 0 to the last switch the one given; other
    // ids are ignored. Any thread.
    void parameterUpdate(int32_t id, Parameter* parameter) override;

    bool isSwitchOn(int32_t k) const { return table[k].load(std::memory_order_relaxed) != 0; }

protected:
    // Switches named as given (not translated), all initially on.
    MIDIKindSwitchFilter(const char* typeName, const char* const* names, int32_t switches);

    static constexpr int kMaxSwitches = 14;
    int32_t count;
    std::atomic<uint8_t> table[kMaxSwitches];
};

class MIDIMessageFilter final : public MIDIKindSwitchFilter
{
public:
    enum Switches
    {
        SwitchNoteOn = 0,
        SwitchNoteOff,
        SwitchPolyKeyPressure,
        SwitchCCs,
        SwitchProgramChanges,
        SwitchChannelPressure,
        SwitchPitchBend,
        SwitchMiscSysex
    };

    MIDIMessageFilter();
    void process() override;
};

class MIDIMiscSysexFilter final : public MIDIKindSwitchFilter
{
public:
    MIDIMiscSysexFilter();
    void process() override;
};

} // namespace zentor
