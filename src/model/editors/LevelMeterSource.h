#pragma once
// What the level meter panel reads of its module, found by dynamic_cast:
// one PeakMeterState per input channel, which the processing thread fills
// and the panel takes readings of on GUI idle. GUI thread.

#include <cstdint>

namespace zentor
{

class PeakMeterState;

class LevelMeterSource
{
public:
    virtual ~LevelMeterSource() = default;
    virtual int32_t getMeterCount() const = 0;
    // Null for a channel out of range.
    virtual PeakMeterState* getMeterState(int32_t channel) = 0;
};

} // namespace zentor
