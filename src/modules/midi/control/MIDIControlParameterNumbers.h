#pragma once
// "RPN To Params" and "NRPN To Params": registered and non-registered
// parameter numbers, sent as control changes (number select, data entry,
// increment, decrement), set one learnable parameter per number, id
// 0..16383, which the user links to parameters of other modules.
//
// A number is selected by its two controllers (101 and 100, or 99 and 98),
// the low controller's value being the upper seven bits; a lone controller
// selects with the other half 0. Data entry (6) takes its fine part from a
// following controller 36; 96 and 97 step the linked parameters. The channel
// is ignored. The selected parameter stays selected from block to block.
//
// Threads: decoding on the processing thread (the selection is its own);
// "Values are 7bit" and the learn words are atomics read there.

#include "model/midi/MIDIParamsSource.h"
#include "modules/midi/control/MIDIControlBridge.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zentor
{

class MIDIParameterNumbersToParams : public MIDIControlBridge<MIDIParamsSource>
{
public:
    static constexpr int32_t kParameterNumbers = 16384;
    static constexpr int32_t ParameterValuesAre7Bit = 16384;

    // The parameter of the number selected last, null before any.
    // Processing thread, or a test between blocks.
    Parameter* getCurrentParameter() const { return currentParameter; }

protected:
    MIDIParameterNumbersToParams(bool passthrough, uint8_t highController, uint8_t lowController,
                                 const char* nameFormat);
    void decode(const MIDIEventBuffer& events) override;

private:
    const uint8_t high;
    const uint8_t low;
    Parameter* currentParameter = nullptr;
    // The number parameters by number, so a selection looks up no map.
    std::vector<Parameter*> numberParameters;
    std::atomic<bool> valuesAre7Bit{false};
};

class MIDIRPNToParams : public MIDIParameterNumbersToParams
{
public:
    explicit MIDIRPNToParams(bool passthrough = false);
};

// Opens no editor window.
class MIDINRPNToParams : public MIDIParameterNumbersToParams
{
public:
    explicit MIDINRPNToParams(bool passthrough = false);
};

} // namespace zentor
