#pragma once
// The interface that a clock's pre-block and post-block lists call.

#include <cstdint>

namespace zentor
{

class ClockListener
{
public:
    virtual ~ClockListener() = default;
    // Called on the thread that drives the cycle, with the cycle's sample
    // position; beforeBlock is true from the pre-block list, false from the
    // post-block list. Must not add or remove listeners of the calling list.
    virtual void tick(uint64_t samplePosition, bool beforeBlock) = 0;
};

} // namespace zentor
