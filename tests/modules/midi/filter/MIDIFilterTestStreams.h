#pragma once
// The MIDI filter tests' inputs: the reference stream written by hand and a
// few helpers to feed it and to read the outputs as byte triples.

#include "foundation/MIDIEvent.h"
#include "support/ModuleBench.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace zentor::test
{

struct Bytes
{
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    bool operator==(const Bytes& other) const
    {
        return status == other.status && data1 == other.data1 && data2 == other.data2;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Bytes& b)
{
    const char* digits = "0123456789ABCDEF";
    for (uint8_t byte : {b.status, b.data1, b.data2})
        out << digits[byte >> 4] << digits[byte & 15] << ' ';
    return out;
}

// An event of the stream with its absolute frame.
struct TimedEvent
{
    uint64_t frame;
    MIDIEvent event;
};

// Channel messages 0x80-0xEF on channels 1, 2, 10 and 16 (the data chosen
// for the filters' edge cases), then each status 0xF0-0xFF, then an event
// whose status byte is below 0x80 and a channel pressure on channel 4. Frames are uneven and never more than
// eight events share a block of 64 frames.
inline std::vector<TimedEvent> referenceStream()
{
    const Bytes perChannel[] = {
        {0x80, 0x3C, 0x40}, // note off 60, release velocity 64
        {0x90, 0x3C, 0x64}, // note on 60, velocity 100
        {0x90, 0x3C, 0x00}, // note on 60, velocity 0
        {0x90, 0x3B, 0x50}, // note on 59
        {0xA0, 0x3C, 0x3C}, // aftertouch note 60, pressure 60
        {0xB0, 0x40, 0x7F}, // controller 64 (sustain), 127
        {0xB0, 0x07, 0x14}, // controller 7 (volume), 20
        {0xB0, 0x3C, 0x64}, // controller 60, 100
        {0xB0, 0x01, 0x40}, // controller 1, 64
        {0xC0, 0x05, 0x00}, // program 5
        {0xC0, 0xC8, 0x00}, // program change with data 200
        {0xD0, 0x05, 0x00}, // channel pressure 5
        {0xD0, 0x50, 0x00}, // channel pressure 80
        {0xE0, 0x00, 0x40}, // pitch bend 8192
        {0xE0, 0x7F, 0x3F}, // pitch bend 8191
    };
    std::vector<Bytes> bytes;
    for (uint8_t channel : {0, 1, 9, 15})
        for (Bytes b : perChannel)
            bytes.push_back({uint8_t(b.status | channel), b.data1, b.data2});
    for (int status = 0xF0; status <= 0xFF; ++status)
        bytes.push_back({uint8_t(status), 0x00, 0x00});
    bytes.push_back({0x45, 0x3C, 0x40});
    bytes.push_back({0xD3, 0x50, 0x00}); // channel 4 pressure 80

    std::vector<TimedEvent> stream;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        MIDIEvent event = makeMIDIEvent(bytes[i].status, bytes[i].data1, bytes[i].data2, 0);
        event.timeStamp = 1000 + i;
        event.reserved1 = uint32_t(i);
        stream.push_back({i * 8 + i % 5, event});
    }
    return stream;
}

inline void feed(ModuleBench& bench, const std::vector<TimedEvent>& events, int input = 0)
{
    for (const TimedEvent& timed : events)
        bench.addMIDIInput(input, timed.frame, timed.event);
}

inline Bytes bytesOf(const MIDIEvent& event)
{
    return {event.status, event.data1, event.data2};
}

template <typename Allocator> std::vector<Bytes> bytesOf(const std::vector<MIDIEvent, Allocator>& events)
{
    std::vector<Bytes> out;
    for (const MIDIEvent& event : events)
        out.push_back(bytesOf(event));
    return out;
}

inline MIDIEvent noteEvent(uint8_t status, uint8_t note, uint8_t velocity, float detune = 0.0f)
{
    MIDIEvent event = makeMIDIEvent(status, note, velocity, 0);
    event.detune = detune;
    return event;
}

} // namespace zentor::test
