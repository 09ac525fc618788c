/*
 * Checks that a MIDIEvent starts as zero bytes and passes through MIDIEventBuffer unchanged. Whole
 * records are compared with memcmp, which also covers the reserved fields, and this relies on the
 * event being trivially copyable.
 */
#include "foundation/MIDIEvent.h"
#include "model/MIDIEventBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace zentor
{
namespace
{

// The header fixes the size and the field offsets.
static_assert(std::is_trivially_copyable<MIDIEvent>::value, "MIDIEvent is copied as bytes");

TEST(MIDIEvent, IsA32ByteRecordThatStartsZeroed)
{
    MIDIEvent event;
    unsigned char zero[sizeof(MIDIEvent)] = {};
    EXPECT_EQ(std::memcmp(&event, zero, sizeof(MIDIEvent)), 0);
}

TEST(MIDIEvent, SystemExclusiveTravelsAsItsThreeBytes)
{
    MIDIEvent sysex = makeMIDIEvent(0xF0, 0x7E, 0x09, 3);
    EXPECT_FALSE(sysex.isChannelMessage());
    MIDIEventBuffer port;
    port.push_back(sysex);
    EXPECT_EQ(port.back().status, 0xF0);
    EXPECT_EQ(port.back().data1, 0x7E);
    EXPECT_EQ(port.back().data2, 0x09);
    EXPECT_EQ(port.back().timeStamp, 0u);
}

TEST(MIDIEvent, ForwardingKeepsEveryField)
{
    // The low half of the status byte is the channel, so 0x93 has to give channel() 3 below.
    MIDIEvent in = makeMIDIEvent(0x93, 60, 100, 17);
    in.timeStamp = 123456789012345ull;
    in.detune = -12.5f;
    in.reserved = 7;
    // The reserved fields get values other than zero, so a copy that skipped one would show.
    in.reserved1 = 0xDEADBEEF;
    in.reserved2 = 1;
    in.reserved3 = 0xFFFFFFFF;

    MIDIEventBuffer source;
    source.push_back(in);
    MIDIEventBuffer destination(source.begin(), source.end());
    ASSERT_EQ(destination.size(), 1u);
    EXPECT_EQ(std::memcmp(&destination[0], &in, sizeof(MIDIEvent)), 0);
    EXPECT_EQ(destination[0].channel(), 3);
    EXPECT_TRUE(destination[0].isChannelMessage());
}

} // namespace
} // namespace zentor
