#pragma once
// Helpers of the converter tests: events written by hand, the bytes and
// frames of a bench's MIDI output, the frame-order check a downstream
// module makes, and a bench's output fed into another bench.

#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{

inline MIDIEvent message(uint8_t status, uint8_t data1, uint8_t data2, float detune = 0.0f)
{
    MIDIEvent event = makeMIDIEvent(status, data1, data2, 0);
    event.detune = detune;
    return event;
}

// One made message as a test expects it: absolute frame and three bytes.
struct Sent
{
    int32_t frame;
    int status, data1, data2;
    bool operator==(const Sent& other) const
    {
        return frame == other.frame && status == other.status && data1 == other.data1 && data2 == other.data2;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Sent& sent)
{
    return out << "{" << sent.frame << ": " << std::hex << sent.status << " " << sent.data1 << " "
               << sent.data2 << std::dec << "}";
}

inline std::vector<Sent> sentOf(const std::vector<MIDIEvent>& events)
{
    std::vector<Sent> sent;
    for (const MIDIEvent& event : events)
        sent.push_back({event.frame, event.status, event.data1, event.data2});
    return sent;
}

inline std::vector<int32_t> framesOf(const std::vector<MIDIEvent>& events)
{
    std::vector<int32_t> frames;
    for (const MIDIEvent& event : events)
        frames.push_back(event.frame);
    return frames;
}

// The events (absolute frames) in frame order, as the split of a module
// downstream reads them: no "badly sorted" line.
inline void expectFrameOrder(const std::vector<MIDIEvent>& events, uint64_t frames)
{
    LogCapture log;
    MIDIEventBuffer port(events.begin(), events.end());
    MIDISliceList slices;
    port.splitIntoSegments(slices, unsigned(frames), 1, midiSliceUnlimitedRun);
    EXPECT_EQ(log.text().find("badly sorted"), std::string::npos) << log.text();
}

// Feeds every event of `events` (absolute frames) into MIDI input `input` of `to`.
inline void feed(ModuleBench& to, const std::vector<MIDIEvent>& events, int input = 0)
{
    for (const MIDIEvent& event : events)
        to.addMIDIInput(input, uint64_t(event.frame), event);
}

inline std::vector<float> constant(size_t n, float v)
{
    return std::vector<float>(n, v);
}

// samples with the values at the given frames.
inline std::vector<float> withAt(std::vector<float> samples, const std::vector<std::pair<size_t, float>>& at)
{
    for (auto [i, v] : at)
        samples[i] = v;
    return samples;
}

// n zeros with the values at the given frames.
inline std::vector<float> withAt(size_t n, const std::vector<std::pair<size_t, float>>& at)
{
    return withAt(std::vector<float>(n, 0.0f), at);
}

} // namespace zentor::test
