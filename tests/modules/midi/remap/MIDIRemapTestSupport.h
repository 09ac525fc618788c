#pragma once
// A remapper on the module bench, fed events block by block, and the
// messages it sends as plain bytes and frames, for the remapper tests.

#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{

// The four bytes of a message that count, and its frame.
struct Message
{
    int status = 0;
    int data1 = 0;
    int data2 = 0;
    int frame = 0;

    bool operator==(const Message& other) const
    {
        return status == other.status && data1 == other.data1 && data2 == other.data2 && frame == other.frame;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Message& m)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%02X %02X %02X @%d", m.status, m.data1, m.data2, m.frame);
    return out << text;
}

inline Message messageOf(const MIDIEvent& event)
{
    return {event.status, event.data1, event.data2, event.frame};
}

inline MIDIEvent eventOf(const Message& m)
{
    return makeMIDIEvent(uint8_t(m.status), uint8_t(m.data1), uint8_t(m.data2), m.frame);
}

// One remapper made by its identifier on a bench of 48000 Hz.
class Remap
{
public:
    explicit Remap(const std::string& type, int blockSize = 64)
        : bench(48000, blockSize), module(bench.create(type))
    {
    }

    // Sets a parameter as an editor does.
    void set(int32_t id, double value) { bench.setParameter(id, value); }
    double value(int32_t id) const
    {
        double v = -1.0;
        module.getParameter(id)->getValue(v);
        return v;
    }

    // Plays the events, their frames counted from the next block's start,
    // through as many blocks as they need (at least one); returns what the
    // module sent, frames counted the same way.
    std::vector<MIDIEvent> playEvents(const std::vector<MIDIEvent>& events)
    {
        const uint64_t start = bench.samplePosition();
        int32_t last = 0;
        for (const MIDIEvent& event : events)
        {
            bench.addMIDIInput(0, start + uint64_t(event.frame), event);
            last = std::max(last, event.frame);
        }
        bench.clearOutputs();
        bench.runFrames(uint64_t(last) + 1);
        std::vector<MIDIEvent> sent = bench.midiOutput(0);
        for (MIDIEvent& event : sent)
            event.frame -= int32_t(start);
        return sent;
    }

    std::vector<Message> play(const std::vector<Message>& messages)
    {
        std::vector<MIDIEvent> events;
        for (const Message& m : messages)
            events.push_back(eventOf(m));
        std::vector<Message> sent;
        for (const MIDIEvent& event : playEvents(events))
            sent.push_back(messageOf(event));
        return sent;
    }

    ModuleBench bench;
    Trunel& module;
};

} // namespace zentor::test
