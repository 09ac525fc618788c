#pragma once
// Adding one block of samples into another.

#include <cstdint>
#include <xmmintrin.h>

namespace zentor
{

// to += from over frames samples; four floats at a time when fourAtATime
// (the DSP settings' vector flag). Each sum is the same either way.
inline void addBlock(float* to, const float* from, uint32_t frames, bool fourAtATime)
{
    uint32_t j = 0;
    if (fourAtATime)
        for (; j + 4 <= frames; j += 4)
            _mm_storeu_ps(to + j, _mm_add_ps(_mm_loadu_ps(to + j), _mm_loadu_ps(from + j)));
    for (; j < frames; ++j)
        to[j] += from[j];
}

} // namespace zentor
