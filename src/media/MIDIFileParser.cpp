/*
 * Walks the bytes of a standard MIDI file and reports what it finds to a listener, storing no
 * events itself. run() checks the header and goes from chunk to chunk, readTrack() decodes the
 * events of one track, and readNumber() decodes the variable-length numbers inside it. Lengths are
 * compared with the bytes that remain before they are used. The first error is reported through
 * fail() and its false travels up to end the run, while everything already reported stands.
 * tickCount is advanced before an event's callback, so the listener can place the event in time.
 */
#include "media/MIDIFileParser.h"

#include "foundation/MIDIEvent.h"

#include <cstdio>
#include <cstring>

namespace zentor
{

namespace
{
// The caller guarantees four bytes. The casts come before the shifts because a byte of 0x80 or
// more, promoted to int, would overflow when shifted by 24.
uint32_t bigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

uint32_t bigEndian16(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 8 | bytes[1];
}

std::string hexByte(const char* text, uint32_t value)
{
    char line[64];
    std::snprintf(line, sizeof line, "%s 0x%02X", text, value & 0xFF);
    return line;
}
} // namespace

MIDIFileParser::MIDIFileParser(const uint8_t* bytes, size_t count, MIDIFileListener& target)
    : data(bytes), size(count), listener(target)
{
}

// Returns false so that a caller can report and leave in one statement.
bool MIDIFileParser::fail(const std::string& message)
{
    listener.error(message);
    return false;
}

bool MIDIFileParser::run()
{
    // The size is tested first: the comparison and the length field need 8 bytes, and size - 8
    // below must not wrap.
    if (size < 8 || std::memcmp(data, "MThd", 4) != 0)
        return fail("no MThd header");
    const uint64_t headerLength = bigEndian32(data + 4);
    // Six bytes hold the three fields read below; together with the next check this keeps them
    // inside the data.
    if (headerLength < 6)
        return fail("header chunk shorter than 6 bytes");
    if (headerLength > size - 8)
        return fail("header chunk length past the end of the file");
    const int32_t format = int32_t(bigEndian16(data + 8));
    const int32_t tracks = int32_t(bigEndian16(data + 10));
    const int32_t division = int32_t(bigEndian16(data + 12));
    if (!listener.header(format, tracks, division))
        return false;

    // Goes by the stated length, so a header longer than 6 bytes is skipped whole.
    size_t position = 8 + size_t(headerLength);
    int32_t track = 0;
    // Fewer tracks than announced is no error, and data after the last announced track is not
    // looked at.
    while (track < tracks && position < size)
    {
        if (size - position < 8)
            return fail("chunk header cut short at the end of the file");
        const bool isTrack = std::memcmp(data + position, "MTrk", 4) == 0;
        const uint64_t length = bigEndian32(data + position + 4);
        position += 8;
        // Subtracting on the right avoids an overflow in position + length. A chunk that claims
        // too much is still read up to the end of the data, and only then is the error reported.
        const bool cut = length > size - position;
        const size_t end = cut ? size : position + size_t(length);
        if (isTrack)
        {
            tickCount = 0;
            listener.startTrack();
            const bool read = readTrack(position, end);
            // Called before the result is looked at, so every startTrack() gets its endTrack().
            listener.endTrack();
            if (!read)
                return false;
            ++track;
        }
        if (cut)
            return fail("chunk length past the end of the file");
        // Moves to the chunk's end wherever readTrack() stopped; this skips bytes after an
        // end-of-track event and whole chunks of other types, which do not count as tracks.
        position = end;
    }
    return true;
}

// Each byte adds 7 bits, and a set top bit says that another follows: 0x83 0x60 gives 3 * 128 + 96
// = 480. Four bytes make at most 28 bits, so the value cannot overflow. The caller's position
// moves past the bytes read.
bool MIDIFileParser::readNumber(size_t& position, size_t end, uint32_t& value)
{
    value = 0;
    for (int32_t count = 0; count < 4; ++count)
    {
        if (position >= end)
            return fail("premature end of track");
        const uint8_t byte = data[position++];
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return true;
    }
    return fail("variable-length number over 4 bytes");
}

bool MIDIFileParser::readTrack(size_t position, size_t end)
{
    // 0 can stand for no status yet, because a real status byte has its top bit set.
    uint8_t running = 0;
    while (position < end)
    {
        uint32_t delta = 0;
        if (!readNumber(position, end, delta))
            return false;
        tickCount += delta;
        if (position >= end)
            return fail("premature end of track");
        uint8_t status = data[position];
        // Running status: a data byte in this place repeats the last channel status. Position then
        // stays put, so the byte is read again below as the first data byte; after 90 3C 64, the
        // bytes 3E 64 behind the next delta are another note on.
        if (isStatusByte(status))
            ++position;
        else if (running == 0)
            return fail(hexByte("unexpected data byte", status));
        else
            status = running;

        if (isChannelStatus(status))
        {
            running = status;
            const int32_t kind = statusKind(status), channel = status & 0x0F;
            const size_t needed =
                kind == MIDIStatus::ProgramChange || kind == MIDIStatus::ChannelPressure ? 1 : 2;
            if (end - position < needed)
                return fail("premature end of track");
            const uint8_t first = data[position];
            const uint8_t second = needed == 2 ? data[position + 1] : 0;
            // The OR tests the top bit of both bytes at once; the message then names the first
            // offender.
            if ((first | second) & 0x80)
                return fail(hexByte("unexpected status byte in channel data", first & 0x80 ? first : second));
            position += needed;
            switch (kind)
            {
            case MIDIStatus::NoteOff:
                listener.noteOff(channel, first, second);
                break;
            case MIDIStatus::NoteOn:
                listener.noteOn(channel, first, second);
                break;
            case MIDIStatus::PolyPressure:
                listener.polyPressure(channel, first, second);
                break;
            case MIDIStatus::ControlChange:
                listener.controller(channel, first, second);
                break;
            case MIDIStatus::ProgramChange:
                listener.program(channel, first);
                break;
            case MIDIStatus::ChannelPressure:
                listener.channelPressure(channel, first);
                break;
            // Pitch bend is the one channel kind left. Its two 7-bit halves are passed on
            // unjoined, low one first.
            default:
                listener.pitchBend(channel, first, second);
                break;
            }
        }
        else if (status == 0xFF)
        {
            if (position >= end)
                return fail("premature end of track");
            const int32_t type = data[position++];
            uint32_t length = 0;
            if (!readNumber(position, end, length))
                return false;
            if (length > end - position)
                return fail("meta event length past its chunk");
            const uint8_t* bytes = data + position;
            // Moved past the payload before the type is examined, so a branch may ignore it or use
            // only its first bytes.
            position += length;
            // Ends the track even if bytes remain in the chunk.
            if (type == 0x2F)
            {
                listener.endOfTrack();
                return true;
            }
            // A tempo, time signature or key signature too short for its fields fails its length
            // test and ends in metaMisc(). Tempo bytes 07 A1 20 make 500000; the key is signed, so
            // 0xFD is -3, three flats.
            if (type == 0x00)
                listener.sequenceNumber();
            else if (type >= 0x01 && type <= 0x0F)
                listener.text(type, reinterpret_cast<const char*>(bytes), length);
            else if (type == 0x51 && length >= 3)
                listener.tempo(int64_t(bytes[0]) << 16 | int64_t(bytes[1]) << 8 | bytes[2]);
            else if (type == 0x54)
                listener.smpteOffset();
            else if (type == 0x58 && length >= 4)
                listener.timeSignature(bytes[0], bytes[1], bytes[2], bytes[3]);
            else if (type == 0x59 && length >= 2)
                listener.keySignature(int8_t(bytes[0]), bytes[1]);
            else if (type == 0x7F)
                listener.sequencerSpecific();
            else
                listener.metaMisc(type);
        }
        else if (status == 0xF0 || status == 0xF7)
        {
            // In a file these messages carry a length, so they are skipped by it and not searched
            // for an end byte.
            uint32_t length = 0;
            if (!readNumber(position, end, length))
                return false;
            if (length > end - position)
                return fail("system exclusive length past its chunk");
            position += length;
            if (status == 0xF0)
                listener.systemExclusive();
            else
                listener.arbitrary();
        }
        else
            return fail(hexByte("unexpected byte", status));
        // No message here: stopping is the listener's own decision.
        if (listener.stopped())
            return false;
    }
    // A chunk that runs out without an end-of-track event is accepted, but endOfTrack() is then
    // never called.
    return true;
}

} // namespace zentor
