/*
 * Pure integer and text arithmetic for the players' time display, with negative or missing input
 * turned into zeros.
 */
#include "gui/panels/players/PlayerClock.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

std::string clockTime(int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string clockText(int64_t positionFrames, int64_t lengthFrames, int64_t sampleRate)
{
    if (lengthFrames <= 0 || sampleRate <= 0)
        return clockTime(0) + " / " + clockTime(0);
    // Whole-number division drops part seconds: 66150 frames at 44100 show as 00:00:01.
    return clockTime(positionFrames / sampleRate) + " / " + clockTime(lengthFrames / sampleRate);
}

int clockSliderPosition(int64_t positionFrames, int64_t lengthFrames)
{
    if (lengthFrames <= 0 || positionFrames <= 0)
        return 0;
    // Halfway gives 500; a position past the end is held at 1000.
    return std::min(1000, int(double(positionFrames) / double(lengthFrames) * 1000.0));
}

} // namespace zentor
