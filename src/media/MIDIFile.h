#pragma once
// A standard MIDI file as the media pool holds it: every track as a
// time-ordered list of note and channel events at positions in quarter
// notes, all tracks merged into one more list (track 0 first at equal
// positions), the tempo changes, the time-signature changes, the length and
// the bars. The file is read once (open, then init) on the thread that loads
// it into the pool; afterwards it is only read, by any thread, without a lock.
//
// The bytes are read whole (up to kMaxFileBytes) and walked by our own
// MIDIFileParser, which bounds every length. A file without its header, with
// a division of 0, or with more than kMaxBars bars is refused. An SMPTE
// division is read as if the file ran at 120 beats per minute.

#include "media/MediaFile.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentor
{

class Zmds_midiEvent
{
public:
    virtual ~Zmds_midiEvent() = default;
    virtual void print() const;
    virtual void getBytes(uint8_t& status, uint8_t& data1, uint8_t& data2) const = 0;

    int32_t channel = 0;
};

// A note on or note off.
class Zmds_note : public Zmds_midiEvent
{
public:
    void print() const override {}
    void getBytes(uint8_t& status, uint8_t& data1, uint8_t& data2) const override;

    int32_t key = 0;
    double pitch = 0.0;
    // 0 to 1: the file's velocity / 127.
    double velocity = 0.0;
    double time = 0.0;
    bool on = false;
};

// Any other channel message; status is the kind (0xA0, 0xB0, 0xC0, 0xD0, 0xE0).
class Zmds_simple : public Zmds_midiEvent
{
public:
    void print() const override {}
    void getBytes(uint8_t& status, uint8_t& data1, uint8_t& data2) const override;

    int32_t status = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;
};

// An event's position and the bytes it goes out as, decoded once.
struct Zmds_placedEvent
{
    double position = 0.0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

class Zmds_track
{
public:
    virtual ~Zmds_track() = default;
    // After every event of an equal position; the event's bytes are read
    // now, so set its fields first.
    void addEvent(double position, Zmds_midiEvent* event);
    // Empties events and placed.
    void clear();

    // The end-of-track position; 0 without an end-of-track event.
    double length = 0.0;
    std::multimap<double, Zmds_midiEvent*> events;
    // The same events in the same order, positions and bytes in one array:
    // what the block windows read.
    std::vector<Zmds_placedEvent> placed;

private:
    friend class MIDIFile;
    // placed again from events, in one pass.
    void placeAll();
};

// The positions [start, end).
struct MIDIBar
{
    double start = 0.0;
    double end = 0.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t index = 0;
};

struct MIDITimeSignature
{
    int32_t numerator = 4;
    int32_t denominator = 4;
};

class MIDIFile : public MediaFile
{
public:
    static constexpr size_t kMaxFileBytes = size_t(8) << 20;
    static constexpr size_t kMaxEvents = size_t(1) << 19;
    static constexpr int64_t kMaxBars = 100000;
    // Time signatures with a larger denominator power are ignored.
    static constexpr int32_t kMaxDenominatorPower = 6;

    explicit MIDIFile(std::string path);
    // Deletes every event.
    ~MIDIFile() override;
    MIDIFile(const MIDIFile&) = delete;
    MIDIFile& operator=(const MIDIFile&) = delete;

    // Reads the file's events, tempos and signatures. False when the file
    // cannot be read, is larger than kMaxFileBytes, has no header or a
    // division of 0; a malformed file otherwise keeps what was read before
    // the reader's error line.
    bool open();
    // Once after open: the length, the merged track and the bars. False
    // when the file would have more than kMaxBars bars.
    bool init();

    // Walks forward from cursor (from 0 with reset) to the bar that holds
    // the position; false, cursor at the end, when none does.
    bool findTimeSignature(size_t& cursor, double position, MIDIBar& out, bool reset) const;

    const std::string& getPath() const { return path; }
    static void getInfoColumns(std::vector<std::string>& columns);
    void getInfo(std::vector<MediaInfoRow>& rows) override;
    int32_t getType() const override { return 1; }

    // The first signature of a position stays, the last tempo wins.
    void addTimeSignature(double position, int32_t numerator, int32_t denominator);
    void setTempo(double position, double bpm);

    int64_t numTracks = 0;
    int64_t numBars = 0;
    double length = 0.0;
    std::map<double, double> tempos;
    std::map<double, MIDITimeSignature> timeSignatures;
    std::vector<MIDIBar> bars;
    // Refers to the events of tracks; owns none.
    Zmds_track mergedTrack;
    std::map<int32_t, Zmds_track> tracks;

private:
    void mergeTracks();
    bool buildBars();

    std::string path;
};

} // namespace zentor
