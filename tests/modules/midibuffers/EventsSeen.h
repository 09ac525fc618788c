/*
 * Test events are built here with frame 0, and output events are turned into Seen records, which
 * compare by status, both data bytes and frame and print themselves when an expectation fails.
 */
#pragma once
// What the MIDI buffer family's tests compare: the bytes, the absolute frame
// and the detune of each output event.

#include "foundation/MIDIEvent.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace zentor::test
{

struct Seen
{
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
    int64_t frame;
    bool operator==(const Seen& o) const
    {
        return status == o.status && note == o.note && velocity == o.velocity && frame == o.frame;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    // The casts to int make the bytes print as numbers and not as characters. std::hex stays in
    // force until std::dec ends it, so only the status is in hex: {90 60 100 @5}.
    return out << "{" << std::hex << int(s.status) << std::dec << " " << int(s.note) << " " << int(s.velocity)
               << " @" << s.frame << "}";
}

inline std::vector<Seen> seen(const std::vector<MIDIEvent>& events)
{
    std::vector<Seen> out;
    for (const MIDIEvent& e : events)
        out.push_back({e.status, e.data1, e.data2, e.frame});
    return out;
}

inline MIDIEvent noteOn(uint8_t note, uint8_t velocity = 100, uint8_t channel = 0)
{
    return makeMIDIEvent(uint8_t(0x90 | channel), note, velocity, 0);
}

inline MIDIEvent noteOff(uint8_t note, uint8_t channel = 0)
{
    return makeMIDIEvent(uint8_t(0x80 | channel), note, 0, 0);
}

inline MIDIEvent control(uint8_t number, uint8_t value, uint8_t channel = 0)
{
    return makeMIDIEvent(uint8_t(0xB0 | channel), number, value, 0);
}

} // namespace zentor::test
