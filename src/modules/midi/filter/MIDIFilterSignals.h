#pragma once
// The signal-controlled MIDI filters: each event is routed by an audio-rate
// signal read at the event's own frame, so the routing follows the signal
// sample by sample. MIDIGate passes events while its gate is exactly 1.0 (a
// NaN counts as 1.0); MIDIComparisonFilter compares a number taken from the
// event with its control signal. An event whose frame lies outside the block
// (an upstream fault) reads the nearest frame of it.
//
// Neither keeps anything between blocks or tracks notes. The comparison's
// two settings are relaxed atomics written by parameterUpdate (any thread)
// and read by process (processing thread) without a lock.

#include "modules/midi/MIDIEventTools.h"
#include "modules/midi/filter/MIDISplitFilter.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDIGate final : public MIDISplitFilter
{
public:
    MIDIGate();
    void nameChannels() override;
    void process() override;
};

class MIDIComparisonFilter final : public MIDISplitFilter
{
public:
    enum Parameters
    {
        ParameterComparisonValue = 0,
        ParameterComparisonOperator = 1
    };
    enum Compared
    {
        ComparedNumber = 0,
        ComparedValue = 1,
        ComparedChannel = 2
    };
    enum Operator
    {
        LessThan = 0,
        LessThanOrEqual = 1,
        GreaterThan = 2,
        GreaterThanOrEqual = 3,
        Equal = 4,
        Different = 5
    };
    MIDIComparisonFilter();
    void nameChannels() override;
    // Ids -1, 0 and 1; other ids are ignored. Any thread.
    void process() override;

    int32_t comparedNumber() const { return compared.load(std::memory_order_relaxed); }
    int32_t comparisonOperator() const { return operation.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> compared{ComparedNumber};
    std::atomic<int32_t> operation{LessThan};
};

} // namespace zentor
