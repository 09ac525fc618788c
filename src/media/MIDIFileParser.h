#pragma once
// The reader of a standard MIDI file's bytes: the header chunk, then the
// track chunks as the header counts them (other chunks are skipped). It
// follows running status, reads variable-length numbers of at most four
// bytes, and checks every length against its chunk and the data, so a
// malformed file ends the read with one error callback and what was read
// before it stays. It tells a MIDIFileListener of each thing it finds, one
// callback per kind, and keeps the current track's tick count.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zentor
{

class MIDIFileListener
{
public:
    virtual ~MIDIFileListener() = default;
    // Reading stops when it answers false.
    virtual bool header(int32_t format, int32_t tracks, int32_t division) = 0;
    virtual void startTrack() = 0;
    // The track's data ended (with or without an end-of-track event).
    virtual void endTrack() = 0;
    virtual void endOfTrack() = 0;
    virtual void noteOn(int32_t channel, int32_t key, int32_t velocity) = 0;
    virtual void noteOff(int32_t channel, int32_t key, int32_t velocity) = 0;
    virtual void polyPressure(int32_t channel, int32_t key, int32_t pressure) = 0;
    virtual void controller(int32_t channel, int32_t number, int32_t value) = 0;
    virtual void pitchBend(int32_t channel, int32_t low, int32_t high) = 0;
    virtual void program(int32_t channel, int32_t number) = 0;
    virtual void channelPressure(int32_t channel, int32_t pressure) = 0;
    virtual void timeSignature(int32_t numerator, int32_t power, int32_t clocks, int32_t thirtySeconds) = 0;
    virtual void tempo(int64_t microseconds) = 0;
    virtual void keySignature(int32_t sharps, int32_t minor) = 0;
    virtual void text(int32_t type, const char* text, size_t length) = 0;
    virtual void systemExclusive() = 0;
    virtual void metaMisc(int32_t type) = 0;
    virtual void sequenceNumber() = 0;
    virtual void smpteOffset() = 0;
    virtual void sequencerSpecific() = 0;
    virtual void arbitrary() = 0;
    virtual void error(const std::string& message) = 0;
    // Polled after every event: true ends the read.
    virtual bool stopped() const { return false; }
};

class MIDIFileParser
{
public:
    // The bytes stay the caller's.
    MIDIFileParser(const uint8_t* data, size_t size, MIDIFileListener& listener);

    // Reads the whole file; false when it ended on an error (after the
    // error callback) or when the listener stopped it.
    bool run();
    // Ticks from the start of the current track to the current event.
    uint64_t ticks() const { return tickCount; }

private:
    bool readTrack(size_t position, size_t end);
    // A variable-length number at position, which moves past it; false
    // after the error callback.
    bool readNumber(size_t& position, size_t end, uint32_t& value);
    bool fail(const std::string& message);

    const uint8_t* data;
    size_t size;
    MIDIFileListener& listener;
    uint64_t tickCount = 0;
};

} // namespace zentor
