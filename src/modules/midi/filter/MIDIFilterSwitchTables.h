#pragma once
// The switch-table MIDI filters: each takes a key from the events of one
// message kind (controller, note, program, channel or pressure amount) and
// sends the event to "Filtered Output" when the key's switch is on, to
// "Rejected Output" when it is off; events of kinds a filter does not test
// go to "Filtered Output" untouched.
//
// The switches are boolean parameters, ids 0 to N - 1 (N 128 or 16), so they
// are saved, recalled and linked like any parameter. parameterUpdate, on
// whichever thread changed a switch, mirrors them into a table of relaxed
// atomics that process reads on the processing thread: no lock, and a
// change applies from the next event read.

#include "modules/midi/MIDIEventTools.h"
#include "modules/midi/filter/MIDISplitFilter.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

// What the switch filters' parameterUpdate does with the switches 0 to
// count - 1: id -1 reads every one into the table, an id in range the one
// given (from `parameter` when it is there). Any thread.
void mirrorSwitches(Trunel& module, int32_t id, Parameter* parameter, std::atomic<uint8_t>* table,
                    int32_t count);

class MIDISwitchTableFilter : public MIDISplitFilter
{
public:
    // Id -1 reads every switch, 0 to N - 1 the one given; other ids leave
    // the table alone. Any thread.
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // The switch-grid panel over switches 0 to N - 1. GUI thread.
    ContainedGUI* createGUI(wxWindow* window) override;

    int32_t switchCount() const { return count; }
    // The table entry of switch k, as process reads it.
    bool isSwitchOn(int32_t k) const { return table[k].load(std::memory_order_relaxed) != 0; }

protected:
    // Declares `switches` switch parameters named by `nameOf`, all initially
    // `initiallyOn`; names are used as given.
    MIDISwitchTableFilter(const char* typeName, int32_t switches, bool initiallyOn,
                          std::string (*nameOf)(int32_t k));

    // Routes every event of MIDI input 0 by keyOf(event): a key 0 to N - 1
    // follows its switch, kPass goes to "Filtered Output", kReject to
    // "Rejected Output". Processing thread.
    static constexpr int kPass = -1;
    static constexpr int kReject = -2;
    template <typename KeyOf> void route(KeyOf keyOf);

private:
    int32_t count;
    std::atomic<uint8_t> table[128];
};

template <typename KeyOf> void MIDISwitchTableFilter::route(KeyOf keyOf)
{
    midievents::splitEvents(readMIDIIn(0), getMIDIOut(OutputFiltered), getMIDIOut(OutputRejected),
                            [this, keyOf](const MIDIEvent& event)
                            {
                                const int key = keyOf(event);
                                return key == kPass ||
                                       (key >= 0 && table[key].load(std::memory_order_relaxed) != 0);
                            });
}

// Control changes by controller number: " CC#  7 : Channel Volume".
class MIDICCFilter final : public MIDISwitchTableFilter
{
public:
    MIDICCFilter();
    void process() override;
};

// Polyphonic aftertouch by note: "C5 Aftertouch: 60".
class MIDIAftertouchFilter final : public MIDISwitchTableFilter
{
public:
    MIDIAftertouchFilter();
    void process() override;
};

// Program changes by program number, data 1 unmasked (above 127 rejected):
// "Program Change #  0".
class MIDIPCFilter final : public MIDISwitchTableFilter
{
public:
    MIDIPCFilter();
    void process() override;
};

// Note offs and note ons by note number, no note tracked: "C5 Note: 60".
class MIDINoteFilter final : public MIDISwitchTableFilter
{
public:
    MIDINoteFilter();
    void process() override;
};

// Every event by the low four bits of its status, system messages
// included: "Channel 1" to "Channel 16", initially on.
class MIDIChannelFilter final : public MIDISwitchTableFilter
{
public:
    MIDIChannelFilter();
    void process() override;
};

// Channel pressure by amount: 0 to 15 follow "Channel Pressure 1" to
// "Channel Pressure 16" (initially on), 16 and more are rejected.
class MIDIChannelPressureFilter final : public MIDISwitchTableFilter
{
public:
    MIDIChannelPressureFilter();
    void process() override;
};

} // namespace zentor
