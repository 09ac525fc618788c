#pragma once
// The three tests by which modules read a trigger in a sample; which one a
// module uses is part of what it does, so each says which test it is.
// Processing thread or any other: plain functions.

#include <cmath>

namespace zentor
{

// Exactly 1.0: the trigger, gate, clock and stack modules.
inline bool isTriggerExactlyOne(float sample)
{
    return sample == 1.0f;
}

// 1.0, or no number: the delay lines' clear inputs.
inline bool isTriggerOneOrNaN(float sample)
{
    return sample == 1.0f || std::isnan(sample);
}

// A value that truncates to 1 (1 up to, not including, 2): the file
// player's inputs.
inline bool isTriggerTruncatingToOne(float sample)
{
    return sample >= 1.0f && sample < 2.0f;
}

} // namespace zentor
