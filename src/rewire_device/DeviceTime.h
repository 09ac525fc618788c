#pragma once
// The library's copy of the program's 128-byte transport record: the same
// little-endian image crosses the host link whole, so the layout is the
// program's field for field (asserted). Audio thread.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zentor::rewire
{

struct DeviceTime
{
    DeviceTime() { reset(); }
    // Stopped, not looping, position 0, 120 BPM, 4/4, bar length 4.
    void reset();
    // Sets the block length and rate and derives the bar length; a playing
    // record that is inconsistent is reset; otherwise the block length in
    // quarter notes is computed and looping cleared when the loop does not
    // enclose the position. False when the record was reset.
    bool update(int frames, double rate);

    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t samplesToNextClock;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    uint8_t playing;
    uint8_t reserved85;
    uint8_t looping;
    uint8_t changed;
    uint8_t barInBlock;
    uint8_t loopInBlock;
    uint16_t blockFrames;
    int32_t samplesToNextBar;
    double barLength;
    double blockLength;
    double lastLoggedPpq;
    uint8_t reserved120[8];
};

static_assert(std::is_trivially_copyable<DeviceTime>::value);
static_assert(sizeof(DeviceTime) == 128);
static_assert(offsetof(DeviceTime, ppqPos) == 24 && offsetof(DeviceTime, tempo) == 32);
static_assert(offsetof(DeviceTime, barStartPos) == 40 && offsetof(DeviceTime, cycleEndPos) == 56);
static_assert(offsetof(DeviceTime, timeSigNumerator) == 64 && offsetof(DeviceTime, timeSigDenominator) == 68);
static_assert(offsetof(DeviceTime, playing) == 84 && offsetof(DeviceTime, looping) == 86);
static_assert(offsetof(DeviceTime, changed) == 87 && offsetof(DeviceTime, blockFrames) == 90);
static_assert(offsetof(DeviceTime, barLength) == 96 && offsetof(DeviceTime, blockLength) == 104);

} // namespace zentor::rewire
