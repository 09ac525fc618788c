#pragma once
// What the tests of the MIDI transformers share: events written as bytes,
// and events read back as "90 3C 64" (status, data 1, data 2 in hex), with
// "@frame" or ":output" where a test compares those too.

#include "foundation/MIDIEvent.h"
#include "support/ModuleBench.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{

using Lines = std::vector<std::string>;

inline MIDIEvent midi(uint8_t status, uint8_t data1, uint8_t data2, float detune = 0.0f)
{
    MIDIEvent made = makeMIDIEvent(status, data1, data2, 0);
    made.detune = detune;
    return made;
}

inline std::string bytesOf(const MIDIEvent& event)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02X %02X %02X", event.status, event.data1, event.data2);
    return text;
}

inline Lines bytesOf(const std::vector<MIDIEvent>& events)
{
    Lines lines;
    for (const MIDIEvent& event : events)
        lines.push_back(bytesOf(event));
    return lines;
}

// "90 3C 00 @5": with the absolute frame the bench reports.
inline Lines bytesAndFrames(const std::vector<MIDIEvent>& events)
{
    Lines lines;
    for (const MIDIEvent& event : events)
        lines.push_back(bytesOf(event) + " @" + std::to_string(event.frame));
    return lines;
}

// Every output's events, each line ending in ":output" counted from 1, in
// output order.
inline Lines bytesByOutput(const ModuleBench& bench, int outputs)
{
    Lines lines;
    for (int k = 0; k < outputs; ++k)
        for (const MIDIEvent& event : bench.midiOutput(k))
            lines.push_back(bytesOf(event) + " :" + std::to_string(k + 1));
    return lines;
}

// Feeds the events on MIDI input 0 at consecutive frames from `first`.
inline void feed(ModuleBench& bench, uint64_t first, const std::vector<MIDIEvent>& events)
{
    for (size_t i = 0; i < events.size(); ++i)
        bench.addMIDIInput(0, first + i, events[i]);
}

} // namespace zentor::test

namespace zentor::test
{

// The (channel, note) pairs a receiver would still sound after the events:
// a note-on starts its pair, a note-off (or a note-on of velocity 0) ends it.
inline std::vector<std::pair<int, int>> stillSounding(const std::vector<MIDIEvent>& events)
{
    bool sounding[16][128] = {};
    for (const MIDIEvent& event : events)
    {
        const int kind = event.status & 0xF0;
        if (kind == 0x90 || kind == 0x80)
            sounding[event.status & 0x0F][event.data1 & 0x7F] = kind == 0x90 && (event.data2 & 0x7F) != 0;
    }
    std::vector<std::pair<int, int>> left;
    for (int c = 0; c < 16; ++c)
        for (int n = 0; n < 128; ++n)
            if (sounding[c][n])
                left.emplace_back(c, n);
    return left;
}

} // namespace zentor::test
