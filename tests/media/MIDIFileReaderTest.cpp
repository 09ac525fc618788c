// The MIDI file reader over files that csvmidi makes from CSV text, each
// both with running status and without it (-x): the events must be the rows
// that midicsv reads from the same file, and tracks, tempos, signatures,
// length and bars must follow the reader's rules. Then hostile files made
// byte by byte, each of which must end in its own log line, and a mutation
// run seeded with the fixtures.

#include "MIDITestFiles.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "media/MIDIFile.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <tuple>

#include <unistd.h>

namespace zentor::test
{
namespace
{

// Compares the reader with an independent one: csvmidi builds a file from text, midicsv reads it
// back, and the reader's events must equal those rows. Positions are kept in beats, so they are
// multiplied by the division to get ticks again. Each table entry adds its own check of tempos,
// signatures, bars or length after that shared comparison. The hostile tests build bytes with
// header, track and joined, write them to a file and look for the log line and the number of
// events that survive. In every test open comes first, and init runs only on a file that opened.
std::vector<CsvEvent> eventsOf(const MIDIFile& file, int32_t division)
{
    std::vector<CsvEvent> events;
    for (const auto& [index, track] : file.tracks)
        for (const auto& [position, event] : track.events)
        {
            // Zeros to begin with, so a message with a single data byte still compares with a
            // defined second one.
            uint8_t status = 0, first = 0, second = 0;
            event->getBytes(status, first, second);
            // Rounding removes the error of the division: tick 10 at 480 is stored as 0.0208333
            // beats and comes back as 10.
            events.push_back({index, std::llround(position * division), status, first, second});
        }
    return events;
}

// What the block windows read of a track is its events' positions and
// bytes, in the events' order.
void expectPlacedAsEvents(const Zmds_track& track, const std::string& which)
{
    // Equal sizes are required before placed is indexed in step with the events. A failure here
    // leaves only this helper; the calling test carries on.
    ASSERT_EQ(track.placed.size(), track.events.size()) << which;
    size_t k = 0;
    for (const auto& [position, event] : track.events)
    {
        uint8_t status = 0, first = 0, second = 0;
        event->getBytes(status, first, second);
        const Zmds_placedEvent& placed = track.placed[k];
        // Positions are compared exactly, so placed has to hold the same double and not one
        // computed in another way.
        EXPECT_EQ(std::make_tuple(placed.position, placed.status, placed.data1, placed.data2),
                  std::make_tuple(position, status, first, second))
            << which << " event " << k;
        ++k;
    }
}

std::string infoText(MIDIFile& file, int32_t column)
{
    std::vector<MediaInfoRow> rows;
    file.getInfo(rows);
    // at throws on a missing column instead of reading past the rows. The cases use column 5 for
    // the time signature and column 6 for the tempo.
    return rows.at(size_t(column)).text;
}

std::vector<std::pair<double, double>> barSpans(const MIDIFile& file)
{
    std::vector<std::pair<double, double>> spans;
    for (const MIDIBar& bar : file.bars)
        spans.emplace_back(bar.start, bar.end);
    return spans;
}

// Holds the rounding preference for one scope. The destructor writes 0 rather than the earlier
// value, so after it the setting is off whatever it was before.
class RoundingSetting
{
public:
    explicit RoundingSetting(bool on) { Prefs::writeInt(SettingsKeys::MIDI_roundMIDIFilesToNextBar, on); }
    ~RoundingSetting() { Prefs::writeInt(SettingsKeys::MIDI_roundMIDIFilesToNextBar, 0); }
};

// One fixture: the text for csvmidi, the rounding preference to read it under, and a check that
// runs after the comparison with midicsv has been made.
struct ReaderCase
{
    const char* name;
    const char* csv;
    bool rounding;
    std::function<void(MIDIFile&, const LogCapture&)> check;
};

// The name also becomes part of a generated test name, so each must be unique and made of letters,
// digits or underscores.
const ReaderCase kReaderCases[] = {
    {"TwoTracksAtOneTick",
     "0, 0, Header, 1, 2, 480\n"
     "1, 0, Start_track\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 0, Note_on_c, 0, 62, 100\n"
     "1, 480, Note_off_c, 0, 60, 0\n"
     "1, 480, Note_off_c, 0, 62, 0\n"
     "1, 960, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 1, 64, 90\n"
     "2, 0, Control_c, 1, 7, 100\n"
     "2, 10, Control_c, 1, 10, 64\n"
     "2, 240, Program_c, 1, 5\n"
     "2, 250, Program_c, 1, 6\n"
     "2, 300, Pitch_bend_c, 1, 9000\n"
     "2, 310, Pitch_bend_c, 1, 16383\n"
     "2, 360, Channel_aftertouch_c, 1, 33\n"
     "2, 400, Poly_aftertouch_c, 1, 64, 20\n"
     "2, 480, Note_on_c, 1, 64, 0\n"
     "2, 960, End_track\n"
     "0, 0, End_of_file\n",
     false,
     [](MIDIFile& file, const LogCapture&)
     {
         EXPECT_EQ(file.numTracks, 2);
         auto merged = file.mergedTrack.events.begin();
         // Four events from the first track and ten from the second; End_track adds none.
         ASSERT_EQ(file.mergedTrack.events.size(), 14u);
         // All three notes lie at tick 0, so only the order of tracks, and within a track the
         // order in the file, can decide. The casts are valid because the first three merged
         // events are notes.
         for (int32_t key : {60, 62, 64})
         {
             EXPECT_EQ(merged->first, 0.0);
             EXPECT_EQ(static_cast<const Zmds_note*>(merged->second)->key, key) << "track 0 first";
             ++merged;
         }
         const auto last = std::prev(file.tracks[1].events.end())->second;
         const auto* off = dynamic_cast<const Zmds_note*>(last);
         ASSERT_NE(off, nullptr);
         EXPECT_FALSE(off->on) << "a note-on of velocity 0 is an off";
         // The length comes from End_track at 960 / 480 = 2, later than the last event at beat 1.
         EXPECT_EQ(file.length, 2.0);
         ASSERT_EQ(file.timeSignatures.size(), 1u) << "no signature gives 4/4";
         EXPECT_EQ(file.timeSignatures.begin()->second.numerator, 4);
         EXPECT_EQ(file.timeSignatures.begin()->second.denominator, 4);
         // The bar is not cut at the length: 2 beats of music still get a full bar of 4.
         EXPECT_EQ(barSpans(file), (std::vector<std::pair<double, double>>{{0, 4}}));
         EXPECT_EQ(infoText(file, 5), "4/4");
         EXPECT_EQ(infoText(file, 6), "120.000000") << "no tempo: the standard 120";
     }},
    {"ThreeFourThenFourFourInsideABar",
     "0, 0, Header, 1, 1, 480\n"
     "1, 0, Start_track\n"
     "1, 0, Time_signature, 3, 2, 24, 8\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 0, Note_on_c, 0, 67, 100\n"
     "1, 3600, Time_signature, 4, 2, 24, 8\n"
     "1, 7680, Note_on_c, 0, 60, 0\n"
     "1, 7680, Note_on_c, 0, 67, 0\n"
     "1, 7680, End_track\n"
     "0, 0, End_of_file\n",
     false,
     [](MIDIFile& file, const LogCapture&)
     {
         EXPECT_EQ(file.length, 16.0);
         // The new signature comes at 3600 / 480 = 7.5, inside the bar that starts at 6. That bar
         // takes it from its own start and so runs to 10, not 9. The last bar reaches 18, past the
         // length of 16.
         EXPECT_EQ(barSpans(file),
                   (std::vector<std::pair<double, double>>{{0, 3}, {3, 6}, {6, 10}, {10, 14}, {14, 18}}));
         EXPECT_EQ(file.numBars, 5);
         std::vector<int32_t> numerators;
         for (const MIDIBar& bar : file.bars)
             numerators.push_back(bar.numerator);
         EXPECT_EQ(numerators, (std::vector<int32_t>{3, 3, 4, 4, 4}));
         size_t cursor = 0;
         MIDIBar bar;
         // The cursor remembers the bar reached. Passing true starts the search again from the
         // first bar, while false goes on from the cursor. After 6.5 has been found, beat 1.0 is
         // therefore out of reach until the next call with true.
         EXPECT_TRUE(file.findTimeSignature(cursor, 6.5, bar, true));
         EXPECT_EQ(bar.index, 2);
         EXPECT_FALSE(file.findTimeSignature(cursor, 1.0, bar, false)) << "the walk goes forward only";
         EXPECT_TRUE(file.findTimeSignature(cursor, 1.0, bar, true));
     }},
    {"EverythingAtZero",
     "0, 0, Header, 0, 1, 96\n"
     "1, 0, Start_track\n"
     "1, 0, Note_on_c, 2, 60, 100\n"
     "1, 0, Note_on_c, 2, 60, 0\n"
     "1, 0, End_track\n"
     "0, 0, End_of_file\n",
     false,
     [](MIDIFile& file, const LogCapture& log)
     {
         // All events and the end lie at tick 0. The length is set to one 4/4 bar, so later steps
         // do not have to handle an empty file.
         EXPECT_EQ(file.length, 4.0);
         EXPECT_EQ(barSpans(file), (std::vector<std::pair<double, double>>{{0, 4}}));
         EXPECT_TRUE(log.contains("0 length MIDI File, faking it to one bar"));
     }},
    {"RoundedUpToTheNextBar",
     "0, 0, Header, 1, 1, 480\n"
     "1, 0, Start_track\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 4560, Note_off_c, 0, 60, 64\n"
     "1, 4560, End_track\n"
     "0, 0, End_of_file\n",
     true, [](MIDIFile& file, const LogCapture&) { EXPECT_EQ(file.length, 12.0) << "9.5 becomes 12"; }},
    {"RoundingKeepsAWholeBar",
     "0, 0, Header, 1, 1, 480\n"
     "1, 0, Start_track\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 3840, Note_off_c, 0, 60, 64\n"
     "1, 3840, End_track\n"
     "0, 0, End_of_file\n",
     true, [](MIDIFile& file, const LogCapture&) { EXPECT_EQ(file.length, 8.0); }},
    {"LastTempoAndFirstSignatureOfATick",
     "0, 0, Header, 1, 1, 480\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, Tempo, 400000\n"
     "1, 0, Time_signature, 3, 2, 24, 8\n"
     "1, 0, Time_signature, 6, 3, 24, 8\n"
     "1, 960, Tempo, 600000\n"
     "1, 1440, End_track\n"
     "0, 0, End_of_file\n",
     false,
     [](MIDIFile& file, const LogCapture&)
     {
         // Tempo is 60000000 divided by the microseconds per beat: 400000 gives 150 and replaces
         // the 120 from the same tick, and 600000 at tick 960 gives 100 at beat 2. For signatures
         // it is the other way round, and 3/4 stays although 6/8 follows.
         EXPECT_EQ(file.tempos, (std::map<double, double>{{0.0, 150.0}, {2.0, 100.0}}));
         ASSERT_EQ(file.timeSignatures.size(), 1u);
         EXPECT_EQ(file.timeSignatures.begin()->second.numerator, 3);
         EXPECT_EQ(file.timeSignatures.begin()->second.denominator, 4);
         // A plain mean, (150 + 100) / 2. Weighted by duration it would be 133.3, as the first
         // tempo holds for two of the three beats.
         EXPECT_EQ(infoText(file, 6), "125.000000") << "the mean of the tempos";
     }},
    {"TwoEqualSignaturesAreVariable",
     "0, 0, Header, 1, 1, 480\n"
     "1, 0, Start_track\n"
     "1, 0, Time_signature, 4, 2, 24, 8\n"
     "1, 1920, Time_signature, 4, 2, 24, 8\n"
     "1, 3840, End_track\n"
     "0, 0, End_of_file\n",
     false,
     [](MIDIFile& file, const LogCapture&)
     {
         // The text depends on how many signatures there are and not on whether they differ.
         EXPECT_EQ(infoText(file, 5), "variable");
         EXPECT_EQ(file.numBars, 2);
     }},
    {"FormatTwoIsReadAnyway",
     "0, 0, Header, 2, 2, 480\n"
     "1, 0, Start_track\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 480, Note_on_c, 0, 60, 0\n"
     "1, 480, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 72, 100\n"
     "2, 960, Note_on_c, 0, 72, 0\n"
     "2, 960, End_track\n"
     "0, 0, End_of_file\n",
     false,
     [](MIDIFile& file, const LogCapture& log)
     {
         EXPECT_TRUE(log.contains("MIDIfile reader error: file format 2 not implemented"));
         EXPECT_EQ(file.numTracks, 2);
         // The longer of the two tracks decides: 960 / 480 = 2, against 1 for the first.
         EXPECT_EQ(file.length, 2.0);
     }},
};

// The parameter pairs an index into kReaderCases with the choice of writing every status byte out.
class MIDIFileReader : public ::testing::TestWithParam<std::tuple<size_t, bool>>
{
};

TEST_P(MIDIFileReader, ReadsWhatMidicsvReadsAndFollowsItsRules)
{
    const ReaderCase& example = kReaderCases[std::get<0>(GetParam())];
    const bool expanded = std::get<1>(GetParam());
    TempFolder folder;
    const std::string path = csvToMidi(folder.path(), example.name, example.csv, expanded);
    ASSERT_FALSE(path.empty()) << "csvmidi failed";
    const CsvFile reference = readWithMidicsv(path);
    // A division of 0 shows that midicsv failed. It has to be ruled out first, as eventsOf
    // multiplies by it.
    ASSERT_GT(reference.division, 0) << "midicsv failed";

    // Set before the file is opened and read, as the preference has to be in place when the length
    // is worked out.
    RoundingSetting rounding(example.rounding);
    // Created before the reader, so lines from both open and init are there for the check.
    LogCapture log;
    MIDIFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.init());
    EXPECT_FALSE(log.contains("MIDIfile reader error: no MThd header"));
    // Whole lists are compared, so a missing, additional or misplaced event fails as well as a
    // wrong byte.
    EXPECT_EQ(eventsOf(file, reference.division), reference.events);
    for (const auto& [index, track] : file.tracks)
        expectPlacedAsEvents(track, "track " + std::to_string(index));
    expectPlacedAsEvents(file.mergedTrack, "merged track");
    example.check(file, log);
}

// Eight fixtures in two forms give 16 tests, named for example EverythingAtZeroRunningStatus.
INSTANTIATE_TEST_SUITE_P(Fixtures, MIDIFileReader,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kReaderCases)),
                                            ::testing::Bool()),
                         [](const auto& info)
                         {
                             return std::string(kReaderCases[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "Expanded" : "RunningStatus");
                         });

TEST(MIDIFileReaderTools, AnAbcFileLoadsWithTheTracksAndTempoMidicsvShows)
{
    TempFolder folder;
    const std::string abc = folder.write("tune.abc", "X:1\nT:Two voices\nM:3/4\nL:1/8\nQ:1/4=100\nK:G\n"
                                                     "V:1\nGABc d2|e2 d2 B2|G6|]\n"
                                                     "V:2\nG,6|C6|G,6|]\n");
    const std::string path = folder.path() + "/tune.mid";
    // The paths are quoted for the shell, and the converter's chatter is discarded; only its exit
    // status counts.
    ASSERT_EQ(std::system(("abc2midi '" + abc + "' -o '" + path + "' >/dev/null 2>&1").c_str()), 0);
    const CsvFile reference = readWithMidicsv(path);
    // More than one track is required, or the comparison would say nothing about the order in
    // which tracks are read.
    ASSERT_GT(reference.tracks, 1);
    ASSERT_FALSE(reference.tempos.empty());

    MIDIFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.init());
    EXPECT_EQ(file.numTracks, reference.tracks);
    EXPECT_EQ(eventsOf(file, reference.division), reference.events);
    ASSERT_FALSE(file.tempos.empty());
    // First against the exact microseconds in the file, then loosely against the 100 in the tune,
    // as the file stores whole microseconds only.
    EXPECT_NEAR(file.tempos.begin()->second, 60000000.0 / double(reference.tempos.front()), 1e-9);
    EXPECT_NEAR(file.tempos.begin()->second, 100.0, 0.01);
    EXPECT_EQ(file.timeSignatures.begin()->second.numerator, 3);
}

// Hand-made files.
std::vector<uint8_t> header(int32_t format, int32_t tracks, int32_t division)
{
    // The 14 bytes of an MThd chunk: the tag, the length 6, then three 16-bit numbers with the
    // high byte first. A division of 480 becomes 0x01 0xE0.
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            uint8_t(format >> 8),
            uint8_t(format),
            uint8_t(tracks >> 8),
            uint8_t(tracks),
            uint8_t(division >> 8),
            uint8_t(division)};
}

// Wraps the events in an MTrk chunk. A length of -1 states the true size, and any other value is
// written as given, which lets a test claim more bytes than follow. The parameter has 64 bits so
// that 2^31 can be passed.
std::vector<uint8_t> track(std::vector<uint8_t> events, int64_t length = -1)
{
    const uint32_t size = uint32_t(length < 0 ? int64_t(events.size()) : length);
    std::vector<uint8_t> bytes = {
        'M', 'T', 'r', 'k', uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    bytes.insert(bytes.end(), events.begin(), events.end());
    return bytes;
}

std::vector<uint8_t> joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second)
{
    // The first list is taken by value, so appending to it leaves the caller's bytes alone.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A row holds the bytes, a part of the expected log line, the two results and the number of events
// left in the merged track. The last two are looked at only if the file opens.
struct HostileCase
{
    const char* name;
    std::vector<uint8_t> bytes;
    const char* line;
    bool opens;
    bool inits;
    int32_t eventsKept;
};

// Key 60 on at tick 0 and off 0x60 = 96 ticks later, each event with its own status byte.
const std::vector<uint8_t> kTwoNotes = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40};

TEST(MIDIFileReaderHostile, EachEndsInItsLineWithinTheBounds)
{
    // Events read before the damage are kept: cutting the second note leaves 1, while a chunk that
    // merely claims 100 bytes but holds 8 keeps both. In "5-byte number" four bytes in a row have
    // the high bit set, so a fifth would be needed. In "more bars than the bound" the delta is
    // 268435455 ticks at division 1, about 67 million bars of 4; that file opens and is refused by
    // init.
    const HostileCase cases[] = {
        {"cut chunk", joined(header(0, 1, 480), track(kTwoNotes, 100)),
         "MIDIfile reader error: chunk length past the end of the file", true, true, 2},
        {"length 2^31", joined(header(0, 1, 480), track(kTwoNotes, int64_t(1) << 31)),
         "MIDIfile reader error: chunk length past the end of the file", true, true, 2},
        {"cut inside an event",
         joined(header(0, 1, 480), track({0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C}, 100)),
         "MIDIfile reader error: premature end of track", true, true, 1},
        {"meta past its chunk",
         joined(header(0, 1, 480), track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x20, 'a', 'b', 'c'})),
         "MIDIfile reader error: meta event length past its chunk", true, true, 1},
        {"5-byte number",
         joined(header(0, 1, 480),
                track({0x00, 0x90, 0x3C, 0x40, 0x81, 0x81, 0x81, 0x81, 0x01, 0x80, 0x3C, 0x40})),
         "MIDIfile reader error: variable-length number over 4 bytes", true, true, 1},
        {"data byte without a status", joined(header(0, 1, 480), track({0x00, 0x3C, 0x40})),
         "MIDIfile reader error: unexpected data byte 0x3C", true, true, 0},
        {"0/4",
         joined(header(0, 1, 480), track({0x00, 0xFF, 0x58, 0x04, 0x00, 0x02, 0x18, 0x08, 0x00, 0x90, 0x3C,
                                          0x40, 0x83, 0x60, 0xFF, 0x2F, 0x00})),
         "MIDIfile time signature 0/2^2 ignored", true, true, 1},
        {"power 30",
         joined(header(0, 1, 480),
                track({0x00, 0xFF, 0x58, 0x04, 0x04, 0x1E, 0x18, 0x08, 0x83, 0x60, 0xFF, 0x2F, 0x00})),
         "MIDIfile time signature 4/2^30 ignored", true, true, 0},
        {"division 0", joined(header(0, 1, 0), track(kTwoNotes)),
         "MIDIfile reader error: division 0 gives no positions, file refused", false, false, 0},
        {"no header", joined({'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, track(kTwoNotes)),
         "MIDIfile reader error: no MThd header", false, false, 0},
        {"more bars than the bound",
         joined(header(0, 1, 1), track({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00})),
         "has more than 100000 bars, refused", true, false, 0},
        {"SMPTE division", joined(header(0, 1, 0xE728), track({0x83, 0x74, 0x90, 0x3C, 0x40})),
         "MIDIfile SMPTE division of 25 frames of 40 ticks read at 120 bpm", true, true, 1},
    };
    TempFolder folder;
    for (const HostileCase& example : cases)
    {
        SCOPED_TRACE(example.name);
        const std::string path = folder.path() + "/hostile.mid";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the reader opens the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(example.bytes.data()),
                   std::streamsize(example.bytes.size()));
        LogCapture log;
        MIDIFile file(path);
        EXPECT_EQ(file.open(), example.opens);
        // A refused file is not initialised, and its track is not inspected.
        if (example.opens)
        {
            EXPECT_EQ(file.init(), example.inits);
            EXPECT_EQ(int32_t(file.mergedTrack.events.size()), example.eventsKept);
        }
        // A search in the whole text, because some rows give only part of a message, such as the
        // one about too many bars.
        EXPECT_NE(log.text().find(example.line), std::string::npos) << log.text();
    }
}

TEST(MIDIFileReaderHostile, ASmpteDivisionPlacesEventsAtOneHundredAndTwentyBeatsPerMinute)
{
    TempFolder folder;
    // The high byte 0xE7 is -25 as a signed number and stands for 25 frames per second; 0x28 is 40
    // ticks per frame, so a second has 1000 ticks. The delta 0x83 0x74 is 3 * 128 + 116 = 500
    // ticks. Half a second at 120 beats per minute is one beat.
    const auto bytes =
        joined(header(0, 1, 0xE728), track({0x83, 0x74, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}));
    const std::string path = folder.path() + "/smpte.mid";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    MIDIFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.init());
    ASSERT_EQ(file.mergedTrack.events.size(), 1u);
    EXPECT_DOUBLE_EQ(file.mergedTrack.events.begin()->first, 1.0)
        << "500 ticks: 25 frames of 40 ticks, half a second";
}

TEST(MIDIFileReaderHostile, AFileAboveTheSizeBoundIsRefusedUnread)
{
    TempFolder folder;
    const std::string path = folder.path() + "/huge.mid";
    {
        std::ofstream out(path, std::ios::binary);
        // The chunk claims the full 100 MiB, so the length field gives no reason for a refusal and
        // only the size of the file can.
        const auto start = joined(header(0, 1, 480), track(kTwoNotes, 100 << 20));
        out.write(reinterpret_cast<const char*>(start.data()), std::streamsize(start.size()));
    }
    // The inner scope has closed the stream by now. Extending the file fills it with zeros without
    // the test having to write them, and 104857600 bytes are well above the bound of 8388608.
    ASSERT_EQ(::truncate(path.c_str(), 100 << 20), 0);
    LogCapture log;
    MIDIFile file(path);
    EXPECT_FALSE(file.open());
    EXPECT_TRUE(log.contains("MIDIfile reader error: file larger than 8388608 bytes, refused"));
    // No track may appear, which shows that the refusal came before any parsing.
    EXPECT_TRUE(file.tracks.empty());
}

// Mutations of the fixtures: byte changes, cuts, insertions and length
// fields set to extremes. TRUNEL_MIDI_FUZZ_SECONDS sets the run's length.
TEST(MIDIFileReaderHostile, MutatedFixturesNeverCrash)
{
    TempFolder folder;
    std::vector<std::vector<uint8_t>> seeds;
    // Both forms of each fixture serve as seeds, so mutations hit running status as well as full
    // status bytes.
    for (const ReaderCase& example : kReaderCases)
        for (bool expanded : {false, true})
        {
            const std::string path = csvToMidi(folder.path(), example.name, example.csv, expanded);
            ASSERT_FALSE(path.empty());
            const std::string text = readFile(path);
            seeds.emplace_back(text.begin(), text.end());
        }
    // Fractions are allowed: "2.5" gives 2500 ms. Without the variable the run takes 1500 ms.
    const char* seconds = std::getenv("TRUNEL_MIDI_FUZZ_SECONDS");
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(seconds ? int64_t(std::atof(seconds) * 1000) : 1500);
    // A fixed seed repeats the same sequence of files each time; only how far the run gets depends
    // on the speed of the machine.
    std::mt19937 random(20261216);
    const std::string path = folder.path() + "/mutated.mid";
    size_t runs = 0;
    LogCapture log;
    while (std::chrono::steady_clock::now() < until)
    {
        std::vector<uint8_t> bytes = seeds[random() % seeds.size()];
        const int32_t mutations = 1 + int32_t(random() % 6);
        // A cut at position 0 empties the file, and the next mutation would then take a remainder
        // by zero, so the loop stops on empty bytes.
        for (int32_t m = 0; m < mutations && !bytes.empty(); ++m)
        {
            const size_t at = random() % bytes.size();
            switch (random() % 5)
            {
            case 0:
                bytes[at] = uint8_t(random());
                break;
            case 1:
                bytes.resize(at);
                break;
            case 2:
                bytes.insert(bytes.begin() + long(at), uint8_t(random()));
                break;
            case 3:
                // Both values have the high bit set, so they extend a variable-length number or
                // look like a status byte.
                bytes[at] = (random() & 1) ? 0xFF : 0x80;
                break;
            default:
                // Four bytes in a row can cover a whole chunk length and push it to an extreme.
                // Near the end, where four do not fit, the mutation does nothing.
                if (at + 4 <= bytes.size())
                    for (size_t k = 0; k < 4; ++k)
                        bytes[at + k] = (random() & 1) ? 0xFF : 0x7F;
            }
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Neither result is checked, as a mutated file may be accepted or refused. What counts is
        // that open, init and the destructor all return.
        MIDIFile file(path);
        if (file.open())
            file.init();
        ++runs;
        // Emptied each round, or the captured lines would pile up over the whole run.
        log.clear();
    }
    // Guards against a run that passes without having tried anything, for instance with a time of
    // 0.
    EXPECT_GT(runs, 10u);
}

} // namespace
} // namespace zentor::test
