#pragma once
// The transport state of one processing block.
//
// A sync source fills the record once per block and calls update, which
// validates it and derives the per-block values; followers read it through a
// pointer. The same 128-byte little-endian image is copied byte for byte into
// the shared memory of the host link (at an offset that need not be aligned),
// so the layout below is fixed and checked field by field.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace zentor
{

struct TimePosition
{
    TimePosition() { reset(); }

    // Every field back to its default: stopped, 120 bpm, 4/4, sample rate 0.
    void reset();

    // Completes the record for a block of `frames` at `rate` Hz. A playing
    // record that fails check is replaced by the defaults and posted to the
    // log as sourceName's (postLogLine; a few lines every ten seconds for
    // all sources, then their count). Processing thread; no allocation, no
    // lock, no I/O.
    void update(int frames, double rate, const std::string& sourceName);

    // 0 when the record may be used, otherwise an error code (1, 3, 5..10).
    // An inconsistent loop only clears `looping`.
    int check();

    // Samples from ppq to the next bar line, in [0, one bar]; 0 when the
    // result is negative, not finite or does not fit an int.
    static int computeSamplesToNextBar(double tempo, double ppq, double barStart, double numerator,
                                       double denominator, double sampleRate);

    // Writes the record as one log line (error level when code is not 0) and
    // remembers ppqPos in lastLoggedPpq.
    void log(int code, const std::string& sourceName);

    double samplePos;     // block's first frame, in samples
    double sampleRate;    // Hz, written by update
    double nanoSeconds;   // system time of the block
    double ppqPos;        // block's first frame, in quarter notes
    double tempo;         // quarter notes per minute
    double barStartPos;   // last bar line at or before ppqPos
    double cycleStartPos; // loop start, quarter notes
    double cycleEndPos;   // loop end, quarter notes
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t samplesToNextClock; // from a plug-in host only
    int32_t smpteOffset;        // from a plug-in host only
    int32_t smpteFrameRate;     // from a plug-in host only
    uint8_t playing;
    uint8_t reserved85;
    uint8_t looping;
    uint8_t changed;          // started, stopped, jumped or loop changed in this block
    uint8_t barInBlock;       // written by update
    uint8_t loopInBlock;      // written by update
    uint16_t blockFrames;     // written by update (block length truncated to 16 bits)
    int32_t samplesToNextBar; // written by update
    double barLength;         // quarter notes, written by update
    double blockLength;       // quarter notes, written by update
    double lastLoggedPpq;     // written by log
    uint8_t reserved120[8];
};

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "TimePosition is exchanged as a little-endian image"
#endif
static_assert(sizeof(double) == 8, "doubles must be IEEE 754 binary64");
static_assert(std::is_standard_layout<TimePosition>::value, "TimePosition must keep a fixed layout");
static_assert(std::is_trivially_copyable<TimePosition>::value, "TimePosition is copied byte for byte");
static_assert(sizeof(TimePosition) == 128, "TimePosition image is 128 bytes");
static_assert(offsetof(TimePosition, samplePos) == 0, "layout");
static_assert(offsetof(TimePosition, sampleRate) == 8, "layout");
static_assert(offsetof(TimePosition, nanoSeconds) == 16, "layout");
static_assert(offsetof(TimePosition, ppqPos) == 24, "layout");
static_assert(offsetof(TimePosition, tempo) == 32, "layout");
static_assert(offsetof(TimePosition, barStartPos) == 40, "layout");
static_assert(offsetof(TimePosition, cycleStartPos) == 48, "layout");
static_assert(offsetof(TimePosition, cycleEndPos) == 56, "layout");
static_assert(offsetof(TimePosition, timeSigNumerator) == 64, "layout");
static_assert(offsetof(TimePosition, timeSigDenominator) == 68, "layout");
static_assert(offsetof(TimePosition, samplesToNextClock) == 72, "layout");
static_assert(offsetof(TimePosition, smpteOffset) == 76, "layout");
static_assert(offsetof(TimePosition, smpteFrameRate) == 80, "layout");
static_assert(offsetof(TimePosition, playing) == 84, "layout");
static_assert(offsetof(TimePosition, reserved85) == 85, "layout");
static_assert(offsetof(TimePosition, looping) == 86, "layout");
static_assert(offsetof(TimePosition, changed) == 87, "layout");
static_assert(offsetof(TimePosition, barInBlock) == 88, "layout");
static_assert(offsetof(TimePosition, loopInBlock) == 89, "layout");
static_assert(offsetof(TimePosition, blockFrames) == 90, "layout");
static_assert(offsetof(TimePosition, samplesToNextBar) == 92, "layout");
static_assert(offsetof(TimePosition, barLength) == 96, "layout");
static_assert(offsetof(TimePosition, blockLength) == 104, "layout");
static_assert(offsetof(TimePosition, lastLoggedPpq) == 112, "layout");
static_assert(offsetof(TimePosition, reserved120) == 120, "layout");

class RepeatedLineLimiter;
// The bound on the lines of refused records, shared by every source.
RepeatedLineLimiter& transportRefusalLimiter();

} // namespace zentor
