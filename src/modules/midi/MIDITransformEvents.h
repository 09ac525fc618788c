#pragma once
// Small event tests and signal readings shared by the MIDI transformers.

#include "foundation/MIDIEvent.h"

#include <cmath>
#include <cstdint>

namespace zentor::miditransform
{

inline int kindOf(const MIDIEvent& event)
{
    return event.status & 0xF0;
}

// 0x9n with a velocity.
inline bool isNoteOn(const MIDIEvent& event)
{
    return kindOf(event) == 0x90 && (event.data2 & 0x7F) != 0;
}

// 0x8n, or 0x9n with velocity 0.
inline bool isNoteOff(const MIDIEvent& event)
{
    return kindOf(event) == 0x80 || (kindOf(event) == 0x90 && (event.data2 & 0x7F) == 0);
}

// A sample as a whole amount: truncated toward zero and clamped to
// -limit..limit; a sample that is no number gives -limit.
inline int32_t wholeAmount(float sample, int32_t limit)
{
    const float bound = float(limit);
    if (!(sample >= -bound))
        return -limit;
    if (sample > bound)
        return limit;
    return int32_t(std::trunc(sample));
}

// The sample of a block an event reads: its frame offset, or the nearest
// frame of the block when the offset lies outside it.
inline float sampleAt(const float* block, int32_t frame, uint32_t blockSize)
{
    if (blockSize == 0)
        return 0.0f;
    if (frame < 0)
        frame = 0;
    else if (uint32_t(frame) >= blockSize)
        frame = int32_t(blockSize) - 1;
    return block[frame];
}

// A number moved out of 0..127 by one step of 128, either way.
inline int32_t wrap128(int32_t value)
{
    if (value > 127)
        return value - 128;
    if (value < 0)
        return value + 128;
    return value;
}

} // namespace zentor::miditransform
