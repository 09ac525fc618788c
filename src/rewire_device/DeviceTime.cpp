/*
 * Fills in the derived fields of a transport record, in quarter notes, and throws out a playing
 * record whose position or meter can't be right.
 */
#include "rewire_device/DeviceTime.h"

#include <cstring>

namespace zentor::rewire
{

void DeviceTime::reset()
{
    std::memset(this, 0, sizeof *this);
    tempo = 120.0;
    timeSigNumerator = 4;
    timeSigDenominator = 4;
    barLength = 4.0;
}

bool DeviceTime::update(int frames, double rate)
{
    blockFrames = static_cast<uint16_t>(frames);
    sampleRate = rate;
    barLength = timeSigDenominator > 0 ? 4.0 * timeSigNumerator / timeSigDenominator : 4.0;
    // Written so that a NaN fails as well.
    const bool consistent = sampleRate > 0 && tempo > 0 && timeSigNumerator > 0 && timeSigDenominator > 0 &&
                            barStartPos <= ppqPos && ppqPos - barStartPos <= barLength &&
                            cycleStartPos >= 0 && cycleEndPos >= 0;
    if (playing && !consistent)
    {
        reset();
        return false;
    }
    // At 120 BPM and 48000 Hz, 480 frames give 2 / 48000 * 480 = 0.02 quarter notes.
    blockLength = sampleRate > 0 ? tempo / 60.0 / sampleRate * frames : 0.0;
    // The loop end is exclusive: a position exactly on it clears looping.
    if (looping && !(cycleStartPos <= ppqPos && ppqPos < cycleEndPos))
        looping = 0;
    return true;
}

} // namespace zentor::rewire
