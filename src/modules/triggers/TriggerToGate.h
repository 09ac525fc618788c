#pragma once
// Stretches each trigger into a gate of the length read from the second
// input, sample by sample: a trigger at t with length N > 0 gives N samples
// at 1.0 from t on; a trigger inside a gate, or on the sample after its
// last, starts a new one (so triggers N samples apart give one unbroken
// gate); a length of 0
// or less gives nothing, and lowering it ends an open gate early. No
// parameters, no editor, no value path.

#include "model/module/Trunel.h"

#include <cstdint>

namespace zentor
{

class TriggerToGate : public Trunel
{
public:
    enum Inputs
    {
        InputTrigger = 0,
        InputLength = 1
    };

    TriggerToGate();

    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    int32_t elapsed = 0;
    bool open = false;
};

} // namespace zentor
