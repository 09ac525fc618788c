/*
 * Converts MIDI events between the link's data block and the patch, and holds counts and formats
 * to the link's limits. Incoming events are converted, clamped to the block and sorted per port;
 * outgoing ones are appended behind the block's running count, so ports can be written one after
 * another. No state is kept between calls.
 */
#include "devices/SlaveBlockTransfer.h"

#include <algorithm>
#include <cstring>

namespace zentor
{

using namespace hostlink;

MIDIEvent fromLinkEvent(const LinkMIDIEvent& event)
{
    MIDIEvent result = makeMIDIEvent(event.status, event.data1, event.data2, event.frameOffset);
    // Copies the bits of aux unconverted; toLinkEvent copies them back the same way, so the field
    // survives a round trip.
    std::memcpy(&result.detune, &event.aux, sizeof event.aux);
    return result;
}

LinkMIDIEvent toLinkEvent(const MIDIEvent& event, int32_t port)
{
    LinkMIDIEvent result{event.status, event.data1, event.data2, static_cast<uint8_t>(port), event.frame, 0};
    std::memcpy(&result.aux, &event.detune, sizeof result.aux);
    return result;
}

void sortByFrame(MIDIEvent* events, size_t count)
{
    for (size_t i = 1; i < count; ++i)
    {
        const MIDIEvent moving = events[i];
        size_t j = i;
        // The strict comparison keeps equal frames in arrival order: frames 5, 3, 3 become 3, 3, 5
        // with the two 3s unswapped.
        while (j > 0 && events[j - 1].frame > moving.frame)
        {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = moving;
    }
}

int32_t readLinkEvents(const LinkDataBlock& block, MIDIEventBuffer* ports, int32_t portCount,
                       int32_t blockFrames)
{
    for (int32_t p = 0; p < portCount; ++p)
        ports[p].clear();
    const int32_t count = std::clamp(block.midiStreamInNumEvents, 0, kLinkMaxEvents);
    // Never below 0, because std::clamp needs its upper bound not to lie under its lower one.
    const int32_t lastFrame = std::max(blockFrames - 1, 0);
    for (int32_t i = 0; i < count; ++i)
    {
        const LinkMIDIEvent& received = block.midiStreamIn[i];
        // Read as signed, a port byte of 200 becomes -56 and is dropped below.
        const int port = static_cast<int8_t>(received.port);
        if (port < 0 || port >= portCount)
            continue;
        MIDIEventBuffer& list = ports[port];
        if (list.size() >= list.capacity())
            continue;
        MIDIEvent event = fromLinkEvent(received);
        // Clamping can change the order of events, so the sort has to come after it.
        event.frame = std::clamp(event.frame, 0, lastFrame);
        list.push_back(event);
    }
    for (int32_t p = 0; p < portCount; ++p)
        sortByFrame(ports[p].data(), ports[p].size());
    return count;
}

int32_t appendLinkEvents(LinkDataBlock& block, const MIDIEvent* events, size_t count, int32_t port)
{
    const int32_t written = std::clamp(block.midiStreamOutNumEvents, 0, kLinkMaxEvents);
    const size_t room = static_cast<size_t>(kLinkMaxEvents - written);
    // With 1350 of 1353 slots used, 5 events find room for 3 and the function returns 2.
    const size_t fitting = std::min(count, room);
    for (size_t i = 0; i < fitting; ++i)
        block.midiStreamOut[written + static_cast<int32_t>(i)] = toLinkEvent(events[i], port);
    block.midiStreamOutNumEvents = written + static_cast<int32_t>(fitting);
    return static_cast<int32_t>(count - fitting);
}

int32_t linkChannelCount(int32_t setting)
{
    return std::clamp(setting, 1, kLinkMaxChannels);
}

bool isUsableClientFormat(int32_t blockFrames, int32_t sampleRate)
{
    return blockFrames >= 1 && blockFrames <= kLinkMaxFrames && sampleRate > 0;
}

} // namespace zentor
