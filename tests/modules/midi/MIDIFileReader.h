#pragma once
// A reader of format-0 standard MIDI files for the tests: the channel
// messages of the one track with their absolute ticks, and the markers
// (meta event 6) with the index of the message each comes before. Running
// status is followed; system exclusive and the other meta events are passed
// over.

#include "foundation/MIDIEvent.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentor::test
{

struct MIDIFileMessage
{
    uint64_t tick = 0;
    MIDIEvent event;
};

struct MIDIFileMarker
{
    std::string text;
    size_t firstMessage = 0;
};

struct MIDIFileTrack
{
    std::vector<MIDIFileMessage> messages;
    std::vector<MIDIFileMarker> markers;
};

// False when the file is not format 0, has no track, or ends inside one.
inline bool readMIDIFileTrack(const std::string& path, MIDIFileTrack& track)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    size_t at = 0;
    auto word = [&](int size)
    {
        uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | bytes.at(at++);
        return value;
    };
    auto quantity = [&]
    {
        uint64_t value = 0;
        uint8_t byte = 0;
        do
        {
            byte = bytes.at(at++);
            value = value << 7 | (byte & 0x7F);
        } while (byte & 0x80);
        return value;
    };
    auto tag = [&](const char* name)
    {
        const bool found = at + 4 <= bytes.size() && std::equal(name, name + 4, bytes.begin() + long(at));
        at += 4;
        return found;
    };
    size_t end = 0;
    try
    {
        if (!tag("MThd"))
            return false;
        const uint32_t headerLength = word(4);
        const size_t header = at;
        if (word(2) != 0)
            return false;
        at = header + headerLength;
        if (!tag("MTrk"))
            return false;
        end = at + word(4);
        if (end > bytes.size())
            return false;
        uint64_t tick = 0;
        uint8_t running = 0;
        while (at < end)
        {
            tick += quantity();
            uint8_t status = bytes.at(at);
            if (status & 0x80)
                ++at;
            else
                status = running;
            if (status == 0xFF)
            {
                const uint8_t type = bytes.at(at++);
                const uint64_t length = quantity();
                if (at + length > end)
                    return false;
                if (type == 0x06)
                    track.markers.push_back(
                        {std::string(bytes.begin() + long(at), bytes.begin() + long(at + length)),
                         track.messages.size()});
                at += length;
                if (type == 0x2F)
                    break;
                continue;
            }
            if (status == 0xF0 || status == 0xF7)
            {
                at += quantity();
                continue;
            }
            if (!(status & 0x80))
                return false;
            running = status;
            const int kind = status & 0xF0;
            const uint8_t data1 = bytes.at(at++);
            const uint8_t data2 = kind == 0xC0 || kind == 0xD0 ? 0 : bytes.at(at++);
            track.messages.push_back({tick, makeMIDIEvent(status, data1, data2, 0)});
        }
    }
    catch (const std::out_of_range&)
    {
        return false;
    }
    return at <= end;
}

} // namespace zentor::test
