#pragma once
// The record of one MIDI message in a module's MIDI channel. Every module
// that makes an event fills all fields; every module that forwards one copies
// it whole, reserved fields included. There is no system-exclusive payload:
// a message of status 0xF0 travels as its three bytes alone.

#include <cstddef>
#include <cstdint>

namespace zentor
{

struct MIDIEvent
{
    // 0x80 to 0xFF; for 0x80 to 0xEF the low nibble is the channel.
    uint8_t status = 0;
    uint8_t data1 = 0;
    // Velocity of note messages.
    uint8_t data2 = 0;
    uint8_t reserved = 0;
    // Frame offset inside the current block, 0 to the block size minus 1.
    int32_t frame = 0;
    // Arrival time in nanoseconds for events from an input device, 0 for
    // events made inside the patch.
    uint64_t timeStamp = 0;
    // Detune of a note in cents, 0 when none.
    float detune = 0.0f;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t reserved3 = 0;

    // The channel of a channel message, 0 to 15.
    int channel() const { return status & 0x0F; }
    bool isChannelMessage() const { return status >= 0x80 && status < 0xF0; }
};

static_assert(sizeof(MIDIEvent) == 32, "MIDIEvent is a 32-byte record");
static_assert(offsetof(MIDIEvent, frame) == 4, "frame offset follows the four bytes");
static_assert(offsetof(MIDIEvent, timeStamp) == 8, "time stamp at offset 8");
static_assert(offsetof(MIDIEvent, detune) == 16, "detune at offset 16");
static_assert(offsetof(MIDIEvent, reserved3) == 28, "reserved fields fill the record");

// The kinds of message: the high nibble of the status byte (0xF0: system).
namespace MIDIStatus
{
enum Kind : uint8_t
{
    NoteOff = 0x80,
    NoteOn = 0x90,
    PolyPressure = 0xA0,
    ControlChange = 0xB0,
    ProgramChange = 0xC0,
    ChannelPressure = 0xD0,
    PitchBend = 0xE0,
    System = 0xF0
};
} // namespace MIDIStatus

// A status byte without the channel: one of the MIDIStatus kinds.
constexpr uint8_t statusKind(uint8_t status)
{
    return status & 0xF0;
}

// The status without the channel: one of the MIDIStatus kinds.
inline uint8_t statusKind(const MIDIEvent& event)
{
    return statusKind(event.status);
}

// The top bit set: a status byte, not a data byte.
constexpr bool isStatusByte(uint8_t byte)
{
    return (byte & 0x80) != 0;
}

// 0x80 to 0xEF: a message of one channel (not a data byte, not system).
constexpr bool isChannelStatus(uint8_t status)
{
    return status >= MIDIStatus::NoteOff && status < MIDIStatus::System;
}

// 0x8n or 0x9n: a note-off or a note-on, whatever the velocity.
inline bool hasNoteStatus(const MIDIEvent& event)
{
    return statusKind(event) == MIDIStatus::NoteOff || statusKind(event) == MIDIStatus::NoteOn;
}

// 0x9n, whatever the velocity (velocity 0 included).
inline bool hasNoteOnStatus(const MIDIEvent& event)
{
    return statusKind(event) == MIDIStatus::NoteOn;
}

// 0x9n with a velocity: a note that starts sounding.
inline bool isSoundingNoteOn(const MIDIEvent& event)
{
    return hasNoteOnStatus(event) && (event.data2 & 0x7F) != 0;
}

// 0x8n, or 0x9n with velocity 0: a note that ends.
inline bool isNoteRelease(const MIDIEvent& event)
{
    return statusKind(event) == MIDIStatus::NoteOff || (hasNoteOnStatus(event) && (event.data2 & 0x7F) == 0);
}

// An event made inside the patch: given bytes and frame, every other field 0.
inline MIDIEvent makeMIDIEvent(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame)
{
    MIDIEvent event;
    event.status = status;
    event.data1 = data1;
    event.data2 = data2;
    event.frame = frame;
    return event;
}

} // namespace zentor
