#pragma once
// The file players' clock: whole seconds of a position and a length in
// frames as "hh:mm:ss / hh:mm:ss" (hours take more digits when needed), and
// the position slider's place in thousandths. A file without frames or
// without a rate shows zeros, with the slider at 0. No toolkit.

#include <cstdint>
#include <string>

namespace zentor
{

// "01:02:05" for 3725 seconds; "100:00:00" for 360000.
std::string clockTime(int64_t seconds);
std::string clockText(int64_t positionFrames, int64_t lengthFrames, int64_t sampleRate);
// 0 to 1000; 0 without a length.
int clockSliderPosition(int64_t positionFrames, int64_t lengthFrames);

} // namespace zentor
