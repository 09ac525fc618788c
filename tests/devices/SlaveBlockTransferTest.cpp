/*
 * Checks the functions that move MIDI events between the link's shared data block and per-port
 * event lists, and the limits put on settings and client formats. The tests build a zeroed block,
 * fill its incoming area or append to its outgoing one, and compare counts, order and clamped
 * values. No link, thread or device is involved, so a failure points at the transfer code itself.
 */
#include "devices/SlaveBlockTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace zentor;
using namespace zentor::hostlink;

namespace
{

struct Received
{
    uint8_t port;
    int32_t frame;
    uint8_t data1; // tells the events apart
};

std::unique_ptr<LinkDataBlock> blockWith(const std::vector<Received>& events)
{
    auto block = std::make_unique<LinkDataBlock>();
    // Zeroing also sets the outgoing count to 0, which appendLinkEvents builds on. The list is
    // copied without a bounds check, so it must not exceed kLinkMaxEvents.
    std::memset(block.get(), 0, sizeof(LinkDataBlock));
    for (size_t i = 0; i < events.size(); ++i)
        block->midiStreamIn[i] = {0x90, events[i].data1, 100, events[i].port, events[i].frame, 0};
    block->midiStreamInNumEvents = static_cast<int32_t>(events.size());
    return block;
}

// Room for a full area is reserved up front, so that reading one needs no allocation.
std::vector<MIDIEventBuffer> portLists(int count)
{
    std::vector<MIDIEventBuffer> ports(static_cast<size_t>(count));
    for (auto& list : ports)
        list.reserve(kLinkMaxEvents);
    return ports;
}

} // namespace

TEST(SlaveBlockTransfer, IncomingEventsAreSortedPerPortInArrivalOrder)
{
    // Port 200 reads as a negative byte, port 2 does not exist.
    auto block = blockWith({{0, 5, 1}, {0, 3, 2}, {1, 7, 3}, {0, 3, 4}, {200, 0, 5}, {2, 0, 6}, {0, 900, 7}});
    auto ports = portLists(2);
    ports[1].push_back(makeMIDIEvent(0x80, 99, 0, 0)); // last block's event goes
    // The return value counts the events read, not those stored: the ones for ports 200 and 2 are
    // discarded but still included in the 7.
    EXPECT_EQ(readLinkEvents(*block, ports.data(), 2, 256), 7);

    std::vector<std::pair<int32_t, int>> port0;
    for (const MIDIEvent& event : ports[0])
        port0.emplace_back(event.frame, event.data1);
    // Sorting by frame keeps equal frames in arrival order, so 2 stays before 4 at frame 3.
    const std::vector<std::pair<int32_t, int>> expected = {{3, 2}, {3, 4}, {5, 1}, {255, 7}};
    EXPECT_EQ(port0, expected); // frame 900 held to the block's last frame
    ASSERT_EQ(ports[1].size(), 1u);
    EXPECT_EQ(ports[1][0].data1, 3);
}

TEST(SlaveBlockTransfer, IncomingCountIsHeldToTheArea)
{
    struct Case
    {
        int32_t claimed;
        int32_t read;
    };
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{3, 3}, Case{kLinkMaxEvents, kLinkMaxEvents},
                          Case{100000, kLinkMaxEvents}, Case{INT32_MIN, 0}})
    {
        auto block = blockWith({});
        // The whole area holds valid events in each case, so the claimed count alone decides how
        // many are read.
        for (int32_t i = 0; i < kLinkMaxEvents; ++i)
            block->midiStreamIn[i] = {0x90, 60, 100, 0, 0, 0};
        block->midiStreamInNumEvents = c.claimed;
        auto ports = portLists(1);
        EXPECT_EQ(readLinkEvents(*block, ports.data(), 1, 256), c.read) << c.claimed;
        EXPECT_EQ(ports[0].size(), static_cast<size_t>(c.read)) << c.claimed;
        EXPECT_GE(ports[0].capacity(), static_cast<size_t>(kLinkMaxEvents)); // never grew
    }
}

TEST(SlaveBlockTransfer, OutgoingEventsStopAtTheAreaAndCountTheSurplus)
{
    auto block = blockWith({});
    std::vector<MIDIEvent> events(1000, makeMIDIEvent(0x90, 60, 100, 4));
    events[0].detune = 12.5f;
    EXPECT_EQ(appendLinkEvents(*block, events.data(), events.size(), 0), 0);
    // The first call left kLinkMaxEvents - 1000 free places. The result is what did not fit, and a
    // full area then turns away even a single event.
    EXPECT_EQ(appendLinkEvents(*block, events.data(), events.size(), 3), 1000 - (kLinkMaxEvents - 1000));
    EXPECT_EQ(block->midiStreamOutNumEvents, kLinkMaxEvents);
    EXPECT_EQ(appendLinkEvents(*block, events.data(), 1, 0), 1);
    EXPECT_EQ(block->midiStreamOut[999].port, 0);
    // Index 1000 is the first event of the second call, with that call's port and the detune set
    // on events[0].
    EXPECT_EQ(block->midiStreamOut[1000].port, 3);
    EXPECT_EQ(block->midiStreamOut[1000].frameOffset, 4);
    // The word at 16 travels both ways unchanged.
    EXPECT_EQ(fromLinkEvent(block->midiStreamOut[1000]).detune, 12.5f);
}

TEST(SlaveBlockTransfer, ChannelSettingAndClientFormatLimits)
{
    struct Channels
    {
        int32_t setting;
        int32_t count;
    };
    // The setting is held to 1 to 96: -5 and 0 become 1, and 200 becomes 96.
    for (const Channels& c :
         {Channels{16, 16}, Channels{0, 1}, Channels{-5, 1}, Channels{96, 96}, Channels{200, 96}})
        EXPECT_EQ(linkChannelCount(c.setting), c.count) << c.setting;

    struct Format
    {
        int32_t frames;
        int32_t rate;
        bool usable;
    };
    for (const Format& f : {Format{256, 48000, true}, Format{1, 1, true}, Format{512, 44100, true},
                            Format{1024, 48000, false}, Format{0, 48000, false}, Format{-256, 48000, false},
                            Format{256, 0, false}, Format{256, -48000, false}})
        EXPECT_EQ(isUsableClientFormat(f.frames, f.rate), f.usable) << f.frames << "," << f.rate;
}
