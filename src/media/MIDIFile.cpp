/*
 * Turns a standard MIDI file into event lists per track, one merged list and a list of bars.
 * open() reads the bytes and runs the parser, whose callbacks reach a reader that puts notes and
 * channel events into tracks, and tempos and time signatures into the file itself. init() needs
 * those results: it takes the longest track as the length, merges the tracks and lays out the
 * bars. A track holds its events twice, as a map of pointers and as an array of decoded bytes, and
 * both must keep the same order. The merged track borrows the pointers of the other tracks, so
 * events are deleted through tracks alone.
 */
#include "media/MIDIFile.h"

#include "foundation/Log.h"
#include "foundation/MIDIEvent.h"
#include "foundation/Prefs.h"
#include "foundation/RegularFile.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "media/MIDIFileParser.h"
#include "media/MediaPool.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <tuple>

namespace zentor
{

void Zmds_midiEvent::print() const
{
    logInfo("MIDIEVENT BASE!!! ERROR");
}

// The channel is added to the status base, so it must lie in 0 to 15; a larger one would spill
// into the message kind.
void Zmds_note::getBytes(uint8_t& status, uint8_t& first, uint8_t& second) const
{
    status = uint8_t((on ? MIDIStatus::NoteOn : MIDIStatus::NoteOff) + channel);
    first = uint8_t(key);
    // The reader stores velocity as a float fraction, so the half added before truncation absorbs
    // its rounding error: 64 / 127 gives about 64.5 and comes back as 64. Values of 1 and above
    // are held at 127, which keeps the top bit of the data byte clear.
    second = velocity >= 1.0 ? 127 : uint8_t(int32_t(velocity * 127.0 + 0.5));
}

void Zmds_simple::getBytes(uint8_t& kind, uint8_t& first, uint8_t& second) const
{
    kind = uint8_t(status + channel);
    first = uint8_t(data1);
    second = uint8_t(data2);
}

namespace
{

// Takes a snapshot of the bytes: a later change to the event's fields does not reach the array.
Zmds_placedEvent placedOf(double position, const Zmds_midiEvent& event)
{
    Zmds_placedEvent placed;
    placed.position = position;
    event.getBytes(placed.status, placed.data1, placed.data2);
    return placed;
}

} // namespace

void Zmds_track::addEvent(double position, Zmds_midiEvent* event)
{
    // upper_bound with the hint puts the event behind those of equal position, so file order
    // survives, such as a note off followed by a note on at the same place.
    events.emplace_hint(events.upper_bound(position), position, event);
    // The array follows the same rule as the map. Adding 2 to 1, 2, 3 fails the append test
    // because 2 < 3, and upper_bound then inserts it before the 3; a position equal to the last
    // one is simply appended.
    const Zmds_placedEvent added = placedOf(position, *event);
    // A track is mostly read in order: the event then goes last.
    if (placed.empty() || !(position < placed.back().position))
        placed.push_back(added);
    else
        placed.insert(std::upper_bound(placed.begin(), placed.end(), position,
                                       [](double at, const Zmds_placedEvent& e) { return at < e.position; }),
                      added);
}

// Drops the pointers without deleting the events, which the merged track relies on because it
// borrows them.
void Zmds_track::clear()
{
    events.clear();
    placed.clear();
}

void Zmds_track::placeAll()
{
    placed.clear();
    placed.reserve(events.size());
    for (const auto& [at, event] : events)
        placed.push_back(placedOf(at, *event));
}

namespace
{

// Fills a MIDIFile from the parser's callbacks.
class Zmds_midifile_reader : public MIDIFileListener
{
public:
    explicit Zmds_midifile_reader(MIDIFile& target) : file(target) {}

    // The parser needs the reader at construction, so the reader learns of the parser afterwards;
    // until then position() answers 0.
    void setParser(const MIDIFileParser* reading) { parser = reading; }
    bool accepted() const { return headerAccepted; }

    bool header(int32_t format, int32_t count, int32_t division) override
    {
        // A higher format is only logged; its tracks are still read, each starting at position 0.
        if (format > 1)
            error(printed("file format %d not implemented", format));
        logInfoLine() << "MIDI Header: "
                      << " format: " << format << " ntrks: " << count << " division: " << division;
        file.numTracks = format == 0 ? 1 : count;
        // With the top bit set, the high byte is the negated frame rate and the low byte the ticks
        // per frame. 0xE728 means 25 frames of 40 ticks, 1000 ticks a second; at 120 bpm a second
        // holds two quarter notes, hence 500 ticks per quarter.
        if (division & 0x8000)
        {
            const int32_t frames = -int32_t(int8_t(division >> 8));
            const int32_t ticks = division & 0xFF;
            const double framesPerSecond = frames == 29 ? 29.97 : double(frames);
            ticksPerQuarter = framesPerSecond * ticks / 2.0;
            logInfoLine() << "MIDIfile SMPTE division of " << frames << " frames of " << ticks
                          << " ticks read at 120 bpm";
        }
        else
            ticksPerQuarter = division;
        // Catches a plain division of 0 as well as an SMPTE one with 0 ticks per frame, since
        // position() divides by this value. Returning false makes the parser stop before the first
        // track.
        if (!(ticksPerQuarter > 0.0))
        {
            error("division 0 gives no positions, file refused");
            return false;
        }
        headerAccepted = true;
        return true;
    }
    void startTrack() override { logInfo("starting new track"); }
    // Called for track chunks only, and also after a track that failed, so the index counts the
    // tracks started.
    void endTrack() override { ++trackIndex; }
    // The end-of-track event may come later than the last note, so silence at the end counts
    // towards the length.
    void endOfTrack() override
    {
        const double at = position();
        track().length = at;
        logInfoLine() << "MIDIfile EOT at: " << at;
    }
    // A note on with velocity 0 is MIDI's other way to write a note off; turning it into one here
    // lets later code go by the on flag alone.
    void noteOn(int32_t channel, int32_t key, int32_t velocity) override
    {
        if (velocity == 0)
            note(channel, key, velocity, false);
        else
            note(channel, key, velocity, true);
    }
    void noteOff(int32_t channel, int32_t key, int32_t velocity) override
    {
        note(channel, key, velocity, false);
    }
    void polyPressure(int32_t channel, int32_t key, int32_t pressure) override
    {
        simple(MIDIStatus::PolyPressure, channel, key, pressure);
    }
    void controller(int32_t channel, int32_t number, int32_t value) override
    {
        simple(MIDIStatus::ControlChange, channel, number, value);
    }
    void pitchBend(int32_t channel, int32_t low, int32_t high) override
    {
        simple(MIDIStatus::PitchBend, channel, low, high);
    }
    void program(int32_t channel, int32_t number) override
    {
        simple(MIDIStatus::ProgramChange, channel, number, 0);
    }
    void channelPressure(int32_t channel, int32_t pressure) override
    {
        simple(MIDIStatus::ChannelPressure, channel, pressure, 0);
    }
    void timeSignature(int32_t numerator, int32_t power, int32_t, int32_t) override
    {
        // The power comes from a whole byte, so it is bounded before the shift; 6/8 arrives as 6
        // and 3, and 1 << 3 gives 8. A numerator of 0 would make a bar of length 0, by which
        // buildBars() divides.
        if (numerator <= 0 || power > MIDIFile::kMaxDenominatorPower)
        {
            logErrorLine() << "MIDIfile time signature " << numerator << "/2^" << power << " ignored";
            return;
        }
        file.addTimeSignature(position(), numerator, 1 << power);
    }
    void tempo(int64_t microseconds) override
    {
        // The value is microseconds per quarter note: 500000 gives 120 bpm. Zero is skipped
        // because it is the divisor.
        if (microseconds > 0)
            file.setTempo(position(), 60000000.0 / double(microseconds));
    }
    void keySignature(int32_t, int32_t) override {}
    void text(int32_t type, const char* bytes, size_t count) override
    {
        static const char* const kinds[] = {"texts",  "copyrights", "names", "instruments",
                                            "lyrics", "markers",    "cues"};
        // Types 1 to 7 index the table from 0, so 3 is "names"; the parser also sends 8 to 15
        // here, which have no name of their own.
        const char* kind = type >= 1 && type <= 7 ? kinds[type - 1] : "miscs";
        logInfoLine() << "TEXT: " << kind << " : " << std::string(bytes, count);
    }
    void systemExclusive() override { error("sysex message ignored - not implemented"); }
    void metaMisc(int32_t) override { error("metamisc data ignored"); }
    void sequenceNumber() override { error("seqnum data ignored"); }
    void smpteOffset() override { error("SMPTE data ignored"); }
    void sequencerSpecific() override { error("sq specific data ignored"); }
    void arbitrary() override { error("arbitrary data ignored"); }
    void error(const std::string& message) override { logInfo("MIDIfile reader error: " + message); }
    bool stopped() const override { return tooMany; }

private:
    static std::string printed(const char* format, int32_t value)
    {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }
    // The parser restarts its ticks with each track, so positions in all tracks share one origin.
    // Tick 720 at 480 ticks per quarter is position 1.5.
    double position() const { return parser ? double(parser->ticks()) / ticksPerQuarter : 0.0; }
    Zmds_track& track() { return file.tracks[trackIndex]; }
    // Counts notes and channel events over all tracks together; tempo, signature and text events
    // are free. Event number kMaxEvents is still kept, the next one sets tooMany, and the parser
    // then stops through stopped() while the events read so far remain.
    bool counted()
    {
        if (++events <= MIDIFile::kMaxEvents)
            return true;
        if (!tooMany)
            error("more than " + std::to_string(MIDIFile::kMaxEvents) + " events, reading stopped");
        tooMany = true;
        return false;
    }
    // Makes nothing once the limit is passed. Otherwise the new event belongs to the file, whose
    // destructor deletes it.
    void note(int32_t channel, int32_t key, int32_t velocity, bool on)
    {
        if (!counted())
            return;
        auto* event = new Zmds_note;
        event->channel = channel;
        event->key = key;
        event->pitch = key;
        event->velocity = float(velocity) * (1.0f / 127.0f);
        event->time = position();
        event->on = on;
        track().addEvent(event->time, event);
    }
    // The kind is stored without the channel, which getBytes() adds back.
    void simple(int32_t kind, int32_t channel, int32_t first, int32_t second)
    {
        if (!counted())
            return;
        auto* event = new Zmds_simple;
        event->status = kind;
        event->channel = channel;
        event->data1 = first;
        event->data2 = second;
        track().addEvent(position(), event);
    }

    MIDIFile& file;
    const MIDIFileParser* parser = nullptr;
    double ticksPerQuarter = 1.0;
    int32_t trackIndex = 0;
    size_t events = 0;
    bool tooMany = false;
    bool headerAccepted = false;
};

} // namespace

MIDIFile::MIDIFile(std::string filePath) : path(std::move(filePath)) {}

// mergedTrack holds the same pointers, so deleting through it as well would free each event twice.
MIDIFile::~MIDIFile()
{
    for (auto& [index, track] : tracks)
        for (auto& [at, event] : track.events)
            delete event;
}

bool MIDIFile::open()
{
    std::ifstream in;
    openRegularInput(in, path);
    struct stat status = {};
    if (!in || ::stat(path.c_str(), &status) != 0)
    {
        logError("could not open midi file:" + path);
        return false;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (uint64_t(status.st_size) > kMaxFileBytes)
    {
        logInfo("MIDIfile reader error: file larger than " + std::to_string(kMaxFileBytes) +
                " bytes, refused");
        return false;
    }
    std::vector<uint8_t> bytes(size_t(status.st_size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // Cuts the buffer to what really arrived, so after a short read the parser never sees the zero
    // filling as data.
    bytes.resize(size_t(in.gcount()));
    Zmds_midifile_reader reader(*this);
    MIDIFileParser parser(bytes.data(), bytes.size(), reader);
    reader.setParser(&parser);
    // The result is not used: a file damaged after a good header still counts as opened, with the
    // events read up to the damage.
    parser.run();
    return reader.accepted();
}

void MIDIFile::addTimeSignature(double position, int32_t numerator, int32_t denominator)
{
    logInfoLine() << "ppq:" << position << " " << numerator << "/" << denominator;
    timeSignatures.emplace(position, MIDITimeSignature{numerator, denominator});
}

void MIDIFile::setTempo(double position, double bpm)
{
    tempos[position] = bpm;
}

bool MIDIFile::init()
{
    logInfoLine() << "MIDIFile::init numtracks:" << numTracks;
    length = 0.0;
    for (int64_t index = 0; index < numTracks; ++index)
    {
        // The header may announce more tracks than the file holds; the index operator then creates
        // an empty track of length 0, which leaves the maximum alone.
        const Zmds_track& track = tracks[int32_t(index)];
        logInfoLine() << "ppq of track:" << index << " : " << track.length;
        length = std::max(length, track.length);
    }
    logInfoLine() << "max ppq:" << length;
    int32_t rounding = SettingsDefaults::MIDI_roundMIDIFilesToNextBar;
    Prefs::readInt(SettingsKeys::MIDI_roundMIDIFilesToNextBar, &rounding);
    if (rounding != 0)
    {
        logInfo("MIDI length rounding is enabled.");
        // Rounds up in steps of four quarter notes, whatever the signature: 17.5 becomes 20 and 16
        // stays 16.
        length = std::ceil(length / 4.0) * 4.0;
        logInfoLine() << "max ppq has become: " << length;
    }
    mergeTracks();
    // Must come after the rounding, because the bars are laid out up to length.
    return buildBars();
}

// Clearing first keeps a repeated merge from doubling the events. Tracks are visited by rising
// index, and upper_bound puts each later track behind equal positions.
void MIDIFile::mergeTracks()
{
    logInfo("start merge of all tracks--");
    mergedTrack.clear();
    // Into the map first: track by track, the array would be inserted into
    // all along.
    for (const auto& [index, track] : tracks)
        for (const auto& [at, event] : track.events)
            mergedTrack.events.emplace_hint(mergedTrack.events.upper_bound(at), at, event);
    mergedTrack.placeAll();
    logInfo("end merge of all tracks--");
}

bool MIDIFile::buildBars()
{
    bars.clear();
    numBars = 0;
    if (timeSignatures.empty())
    {
        logInfo("no time signatures in file?, creating a 4/4 at ppq = 0");
        timeSignatures.emplace(0.0, MIDITimeSignature{4, 4});
    }
    // The earliest signature governs from position 0, even when it stands later in the file.
    auto signature = timeSignatures.begin();
    MIDITimeSignature current = signature->second;
    // In quarter notes: 6/8 gives 6 * 4 / 8 = 3.
    double barLength = current.numerator * 4.0 / current.denominator;
    // With length 0 and a single signature, nothing below would append a bar.
    if (length == 0.0)
    {
        logInfo("0 length MIDI File, faking it to one bar");
        length = 4.0;
    }
    // n is both the number of bars so far and the index of the next one; p is where that one
    // starts, so bars join without gaps.
    int64_t n = 0;
    double p = 0.0;
    const auto refuse = [this]()
    {
        logError("MIDIfile " + path + " has more than " + std::to_string(kMaxBars) + " bars, refused");
        bars.clear();
        return false;
    };
    const auto append = [&](int64_t until)
    {
        while (n < until)
        {
            bars.push_back({p, p + barLength, current.numerator, current.denominator, int32_t(n)});
            p += barLength;
            ++n;
        }
    };
    for (++signature; signature != timeSignatures.end(); ++signature)
    {
        // Only whole bars fit before a change. In 4/4 with a change at 10, trunc(10 / 4) gives two
        // bars, and the new signature starts at 8.
        const double whole = std::trunc((signature->first - p) / barLength);
        // Compared as double and before anything is appended, so the list never outgrows the
        // limit.
        if (double(n) + whole > double(kMaxBars))
            return refuse();
        append(n + int64_t(whole));
        current = signature->second;
        barLength = current.numerator * 4.0 / current.denominator;
    }
    if (p < length)
    {
        const double r = (length - p) / barLength;
        if (double(n) + r + 1.0 > double(kMaxBars))
            return refuse();
        int64_t m = int64_t(r);
        // A started bar counts as a whole one, but a remainder up to 0.0001 of a bar is taken as
        // rounding error. In 4/4 from 0, length 18 gives 4.5 and so 5 bars, while 16.0002 gives
        // 4.00005 and stays at 4.
        if (float(r - double(m)) > 0.0001f)
            ++m;
        append(n + m);
    }
    numBars = n;
    return true;
}

// The cursor belongs to the caller, so each reader can keep its own. Without reset a position
// before the cursor's bar is not found, and after a miss later calls fail until one resets. A
// bar's end belongs to the next bar: in 4/4, position 4 lies in the second.
bool MIDIFile::findTimeSignature(size_t& cursor, double position, MIDIBar& out, bool reset) const
{
    if (reset)
        cursor = 0;
    for (; cursor < bars.size(); ++cursor)
        if (bars[cursor].start <= position && position < bars[cursor].end)
        {
            out = bars[cursor];
            return true;
        }
    return false;
}

void MIDIFile::getInfoColumns(std::vector<std::string>& columns)
{
    // The order here must match the column numbers that getInfo() gives its rows, 0 to 6.
    for (const char* label :
         {"File", "Filename", "Tracks", "Mesures", "Quarter Notes", "Time Signature", "Mean BPM"})
        columns.push_back(translate(label));
}

void MIDIFile::getInfo(std::vector<MediaInfoRow>& rows)
{
    char text[64];
    rows.push_back(mediaTextRow(0, "File", path));
    rows.push_back(mediaTextRow(1, "Filename", Singleton<MediaPool>::instance().getName(path)));
    for (const auto& [column, label, count] :
         {std::tuple<int32_t, const char*, int64_t>{2, "Tracks", numTracks}, {3, "Mesures", numBars}})
    {
        std::snprintf(text, sizeof text, "%" PRId64, count);
        rows.push_back(mediaIntegerRow(column, label, count, text));
    }
    std::snprintf(text, sizeof text, "%f", length);
    rows.push_back(mediaRealRow(4, "Beats", length, text));
    // init() adds a 4/4 when the file has no signature, so after it any other size means several.
    if (timeSignatures.size() == 1)
        std::snprintf(text, sizeof text, "%d/%d", timeSignatures.begin()->second.numerator,
                      timeSignatures.begin()->second.denominator);
    else
        std::snprintf(text, sizeof text, "variable");
    rows.push_back(mediaTextRow(5, "Time Sig", text));
    // A file without a tempo event runs at the standard 120.
    double mean = 120.0;
    if (!tempos.empty())
    {
        double sum = 0.0;
        for (const auto& [at, bpm] : tempos)
            sum += bpm;
        // A plain average over the tempo events, not weighted by how long each lasts: 120 and 60
        // give 90.
        mean = sum / double(tempos.size());
    }
    std::snprintf(text, sizeof text, "%f", mean);
    rows.push_back(mediaRealRow(6, "Mean BPM", mean, text));
}

} // namespace zentor
