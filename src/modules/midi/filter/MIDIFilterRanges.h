#pragma once
// The range MIDI filters: the events of one message kind whose value lies
// between two bounds, both included, go to "Filtered Output", the others to
// "Rejected Output". Events of other kinds are rejected, except by the note
// range filter, which passes them. The smaller of the two bound parameters
// is the lower bound, so "Min Value" above "Max Value" swaps their roles.
//
// parameterUpdate writes the bounds as relaxed atomics on whichever thread
// changed a parameter; process reads them on the processing thread without
// a lock, so one block may see a new lower bound with the old upper one.

#include "modules/midi/MIDIEventTools.h"
#include "modules/midi/filter/MIDISplitFilter.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDIRangeFilter : public MIDISplitFilter
{
public:
    enum Parameters
    {
        ParameterMin = 0,
        ParameterMax = 1
    };
    // Ids -1, 0 and 1 read both bounds; other ids are ignored. Any thread.
    void parameterUpdate(int32_t id, Parameter* parameter) override;

    int32_t lowerBound() const { return lower.load(std::memory_order_relaxed); }
    int32_t upperBound() const { return upper.load(std::memory_order_relaxed); }

protected:
    // "Min Value" and "Max Value", numbers 0 to `largest`, step 1, no
    // decimals, defaults 0 and `largest`. The note range filter declares its
    // own pair (declareBounds false).
    MIDIRangeFilter(const char* typeName, int32_t largest, bool declareBounds = true);

    // Routes every event of MIDI input 0: valueOf gives the value to compare,
    // or kOtherKind for an event of another kind, which goes to
    // `otherKindOutput`. Processing thread.
    static constexpr int kOtherKind = -1;
    template <typename ValueOf> void route(ValueOf valueOf, int otherKindOutput);

private:
    std::atomic<int32_t> lower{0};
    std::atomic<int32_t> upper{0};
};

template <typename ValueOf> void MIDIRangeFilter::route(ValueOf valueOf, int otherKindOutput)
{
    const int32_t low = lower.load(std::memory_order_relaxed);
    const int32_t high = upper.load(std::memory_order_relaxed);
    const bool otherPasses = otherKindOutput == OutputFiltered;
    midievents::splitEvents(readMIDIIn(0), getMIDIOut(OutputFiltered), getMIDIOut(OutputRejected),
                            [&](const MIDIEvent& event)
                            {
                                const int value = valueOf(event);
                                return value == kOtherKind ? otherPasses : value >= low && value <= high;
                            });
}

// Control changes by value (data 2).
class MIDICCValueFilter final : public MIDIRangeFilter
{
public:
    MIDICCValueFilter();
    void process() override;
};

// Polyphonic aftertouch by pressure (data 2).
class MIDIAftertouchPressureFilter final : public MIDIRangeFilter
{
public:
    MIDIAftertouchPressureFilter();
    void process() override;
};

// Channel pressure by amount (data 1).
class MIDIChannelPressurePressureFilter final : public MIDIRangeFilter
{
public:
    MIDIChannelPressurePressureFilter();
    void process() override;
};

// Note offs and note ons by velocity; no note is tracked, so a note off is
// judged by its own velocity.
class MIDINoteVelocityFilter final : public MIDIRangeFilter
{
public:
    MIDINoteVelocityFilter();
    void process() override;
};

// Pitch bends by their 14-bit value, 0 to 16383 (centre 8192).
class MIDIPitchbendValueFilter final : public MIDIRangeFilter
{
public:
    MIDIPitchbendValueFilter();
    void process() override;
};

// Note offs and note ons by note number, between "Min Note" and "Max Note"
// (integers 0 to 127 shown as the shared note list "MIDINotes"); events of
// other kinds pass.
class MIDINoteFilterRange final : public MIDIRangeFilter
{
public:
    MIDINoteFilterRange();
    void process() override;
};

} // namespace zentor
