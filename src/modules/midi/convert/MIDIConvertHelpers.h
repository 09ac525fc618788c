#pragma once
// What the modules between MIDI and audio-rate values share: conversions of
// samples to integers that are defined for every float, the mapping between
// frequencies and equal-tempered notes with their deviation in cents, the
// trigger tests, and appending a made event to a port so that the port stays
// in frame order. Everything here runs on the processing thread and neither
// allocates (beyond a port's reserved room) nor locks.

#include "foundation/MIDIEvent.h"
#include "foundation/TriggerSample.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zentor
{

// Truncation toward zero; NaN gives 0, values beyond the range its nearest end.
inline int32_t truncateSample(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

inline int64_t truncateSample64(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0f)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0f)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

template <typename T> inline T clampTo(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}

// A data byte from a sample: trunc(x * 127 + 0.5), limited to 0..127.
inline uint8_t dataByteOf(float normalized)
{
    return uint8_t(clampTo<int64_t>(truncateSample64(normalized * 127.0f + 0.5f), 0, 127));
}

// A whole number from a sample (a controller, note or program), limited to 0..127.
inline uint8_t numberOf(float value)
{
    return uint8_t(clampTo<int32_t>(truncateSample(value), 0, 127));
}

// The single-precision constant nearest to 1/127.
constexpr float kInverse127 = 0.007874016f;

// The note of a frequency: floor(12 log2(f / 6.875) - 3 + 0.5); false when it
// lies outside 0..127 or the frequency is not above 0.
bool noteOfFrequency(float frequency, int& note);
// 1200 log2(f / note frequency), about -50 to +50.
float centsOfFrequency(float frequency, int note);
// The frequency of a note deviated by cents.
float frequencyOfNote(int note, float cents);
// The velocity of an amplitude: 127 from 1 on, else trunc(a * 127 + 0.5) limited to 0..127.
uint8_t velocityOfAmplitude(float amplitude);

// Appends the event at `offset` of a block of `frames` frames; an offset
// below 0, past the block or before the port's last event is moved to the
// nearest one that keeps the port in frame order. The order of making is kept.
inline void appendInOrder(MIDIEventBuffer& port, MIDIEvent event, int32_t offset, int32_t frames)
{
    int32_t at = clampTo<int32_t>(offset, 0, frames > 0 ? frames - 1 : 0);
    if (!port.empty() && at < port.back().frame)
        at = port.back().frame;
    event.frame = at;
    port.push_back(event);
}

// The slices a converter keeps room for: a full input list's events and the
// runs between them split without growing the list.
constexpr size_t kConverterSliceRoom = 2 * Trunel::kMIDIInputRoom + 1;

// Cuts a block of `frames` frames of the port at its events and walks the
// pieces in order: onEvent(event) for each event, onSpan(from, count) for
// each run of frames between them (count may be 0).
template <typename OnEvent, typename OnSpan>
void walkEventsAndSpans(const MIDIEventBuffer& port, MIDISliceList& slices, uint32_t frames,
                        OnEvent&& onEvent, OnSpan&& onSpan)
{
    port.splitIntoSegments(slices, frames, 1, midiSliceUnlimitedRun);
    uint32_t position = 0;
    for (const MIDISlice& slice : slices)
    {
        if (slice.hasEvent)
        {
            onEvent(slice.event);
            continue;
        }
        const uint32_t count = std::min(uint32_t(slice.length), frames - position);
        onSpan(position, count);
        position += count;
    }
}

} // namespace zentor
