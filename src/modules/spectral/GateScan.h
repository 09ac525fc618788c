#pragma once
// The audio-rate gate and trigger tests of the spectral freeze and sustain.

#include <cstdint>

namespace zentor
{

// Over a block: open when every gate sample, triggered when at least one
// trigger sample, is exactly 1.0, a NaN counting as 1.0. Written as integer
// reductions of ordered comparisons, so that they vectorize.
inline void scanGateAndTrigger(const float* gate, const float* trigger, uint32_t count, bool& open,
                               bool& triggered)
{
    int32_t notOne = 0;
    int32_t one = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        notOne |= int32_t(gate[i] < 1.0f) | int32_t(gate[i] > 1.0f);
        one |= int32_t(!(trigger[i] < 1.0f)) & int32_t(!(trigger[i] > 1.0f));
    }
    open = notOne == 0;
    triggered = one != 0;
}

} // namespace zentor
