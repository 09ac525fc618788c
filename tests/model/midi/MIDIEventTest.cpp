/*
 * Checks that an event is a plain record which can be compared and forwarded byte for byte, and
 * that its status byte is sorted into the right kind. Events are built with makeMIDIEvent, passed
 * through a MIDIEventBuffer and compared with what went in. The predicates are tested on both
 * sides of the borders between data bytes, channel messages and system messages.
 */
#include "foundation/MIDIEvent.h"
#include "model/midi/MIDIEventBuffer.h"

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
    // The comparison covers the whole record, so the reserved fields must start at zero as well.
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
    MIDIEvent in = makeMIDIEvent(0x93, 60, 100, 17);
    in.timeStamp = 123456789012345ull;
    // Each field gets a value other than zero, so one that was dropped on the way through the two
    // buffers would show in the byte comparison.
    in.detune = -12.5f;
    in.reserved = 7;
    in.reserved1 = 0xDEADBEEF;
    in.reserved2 = 1;
    in.reserved3 = 0xFFFFFFFF;

    MIDIEventBuffer source;
    source.push_back(in);
    MIDIEventBuffer destination(source.begin(), source.end());
    ASSERT_EQ(destination.size(), 1u);
    EXPECT_EQ(std::memcmp(&destination[0], &in, sizeof(MIDIEvent)), 0);
    // The channel is the low four bits of the status: 0x93 gives 3.
    EXPECT_EQ(destination[0].channel(), 3);
    EXPECT_TRUE(destination[0].isChannelMessage());
}

TEST(MIDIEvent, StatusPredicatesAtTheKindsEdges)
{
    struct Case
    {
        uint8_t status;
        bool statusByte, channel, note;
        uint8_t kind;
    };
    // The kind is the status with its low four bits cleared, and is formed without a check: the
    // data byte 0x7F gives 0x70. Channel messages end at 0xEF, notes at 0x9F.
    const Case cases[] = {
        {0x7F, false, false, false, 0x70},
        {0x80, true, true, true, MIDIStatus::NoteOff},
        {0x9F, true, true, true, MIDIStatus::NoteOn},
        {0xA0, true, true, false, MIDIStatus::PolyPressure},
        {0xEF, true, true, false, MIDIStatus::PitchBend},
        {0xF0, true, false, false, MIDIStatus::System},
        {0xFF, true, false, false, MIDIStatus::System},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.status));
        const MIDIEvent event = makeMIDIEvent(c.status, 60, 0, 0);
        EXPECT_EQ(isStatusByte(c.status), c.statusByte);
        EXPECT_EQ(isChannelStatus(c.status), c.channel);
        EXPECT_EQ(event.isChannelMessage(), c.channel);
        EXPECT_EQ(hasNoteStatus(event), c.note);
        EXPECT_EQ(statusKind(c.status), c.kind);
        EXPECT_EQ(statusKind(event), c.kind);
    }
}

} // namespace
} // namespace zentor
