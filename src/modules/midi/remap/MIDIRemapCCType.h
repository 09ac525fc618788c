#pragma once
// The CC type remapper: control-change values converted between the
// absolute 7-bit form and three relative encodings of endless encoders. It
// keeps one running absolute value for all controllers and channels, shows
// it as "Current Value" and sends a user change of it once, at frame 0 of
// the next block, as a copy of the last input event in the output encoding.
// Other events are dropped.
//
// A relative step is limited to what the encoding carries: two's complement
// +63/-64, binary offset +63/-64, MSB +64/-63; a step of 0 is the
// encoding's zero (0, 64 and 0). So every sent byte is 0 to 127.
//
// parameterUpdate runs on the thread that changed a parameter, process on
// the processing thread: the encodings, the running value and the pending
// send are relaxed atomics, no lock. process writes "Current Value" and
// fires its update (linked parameters follow, the module itself is not
// told).

#include "modules/midi/remap/MIDIRemapBase.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDICCTypeRemapper : public MIDIRemapper
{
public:
    enum Parameters
    {
        ParameterFrom = 0,
        ParameterTo = 1,
        ParameterCurrentValue = 2
    };
    enum Encoding
    {
        Absolute = 0,
        TwosComplement = 1,
        BinaryOffset = 2,
        MSB = 3
    };

    MIDICCTypeRemapper();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

    int32_t getCurrentValue() const { return currentValue.load(std::memory_order_relaxed); }

    // The byte of a step in a relative encoding, the step limited to what
    // the encoding carries; -1 for an encoding that is not relative.
    static int32_t relativeByte(int32_t encoding, bool up, int32_t magnitude);

private:
    std::atomic<int32_t> fromType{Absolute};
    std::atomic<int32_t> toType{Absolute};
    std::atomic<int32_t> currentValue{0};
    std::atomic<int32_t> previousValue{0};
    std::atomic<bool> sendPending{false};
    // The last input event of any kind; status 0 while none came.
    MIDIEvent lastEvent;
    Parameter* currentValueParameter = nullptr;
};

} // namespace zentor
