// The MIDI file writer: the two byte-for-byte examples, hanging notes,
// tempo and signature events, skipped system messages, and files that
// midicsv and mido read as format 1 at 960 ticks per quarter note. A write
// the disk refuses keeps the old file and says so once.

#include "MIDITestFiles.h"

#include "media/MIDIFile.h"
#include "media/MIDIFileWriter.h"

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace zentor::test
{
namespace
{

using Events = std::multimap<double, MIDIEvent>;
using Tempos = std::map<double, TempoSignature>;
using Bytes = std::vector<uint8_t>;

// The first 18 bytes of a file with one track: an MThd chunk of length 6 with format 1, one track
// and a division of 0x03C0 = 3 * 256 + 192 = 960 ticks, then the tag of the track chunk. The four
// length bytes after the tag depend on the events, so trackChunk adds them.
const Bytes kHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k'};

// Builds the whole file expected around the given track bytes, which must already hold the delta
// times and the end-of-track event. The result is 22 bytes longer than the input: 18 of kHeader
// and 4 of length.
Bytes trackChunk(const Bytes& bytes)
{
    Bytes file = kHeader;
    const auto size = uint32_t(bytes.size());
    // MIDI chunk lengths have the most significant byte first. Each cast keeps the low eight bits,
    // so a track of 28 bytes gives 0, 0, 0, 28.
    file.insert(file.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
    file.insert(file.end(), bytes.begin(), bytes.end());
    return file;
}

// True when the bytes of part stand in bytes as one unbroken run, in the same order. A test can
// thus check a few neighbouring events without spelling out the whole file.
bool holds(const Bytes& bytes, const Bytes& part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST(MIDIFileWriter, WritesTheEmptyFileAndTheTrackExampleByteForByte)
{
    const Bytes empty = MIDIFileWriter::encode({}, {});
    // With no events the track is only delta 0 and the end-of-track event FF 2F 00, four bytes
    // after the 22 of the header.
    EXPECT_EQ(empty, trackChunk({0x00, 0xFF, 0x2F, 0x00}));
    EXPECT_EQ(empty.size(), 26u);

    // Positions count quarter notes, so 1.0 is 960 ticks, written as the variable-length delta
    // 0x87 0x40 (7 * 128 + 64). 120 bpm is 60,000,000 / 120 = 500,000 microseconds, or 07 A1 20.
    // At position 0 the note-on comes before the tempo and the signature.
    const Events events = {{0.0, makeMIDIEvent(0x90, 60, 100, 0)}, {1.0, makeMIDIEvent(0x80, 60, 64, 0)}};
    const Bytes example = MIDIFileWriter::encode(events, {{0.0, {4, 4, 120.0}}});
    EXPECT_EQ(example, trackChunk({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1,
                                   0x20, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x87,
                                   0x40, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}));
    EXPECT_EQ(example.size(), 22u + 28u);
}

TEST(MIDIFileWriter, EndsHangingNotesAtTheLastPosition)
{
    // Notes 60 on channel 1 and 64 on channel 0 are never ended. Note 62 is, since a note-on of
    // velocity 0 counts as its end. Channel 1 stands first in the list, so the expected order
    // shows that the added ends go by channel and not by insertion.
    const Events events = {{0.0, makeMIDIEvent(0x91, 60, 100, 0)},
                           {0.0, makeMIDIEvent(0x90, 64, 100, 0)},
                           {1.0, makeMIDIEvent(0x90, 62, 100, 0)},
                           {1.5, makeMIDIEvent(0x90, 62, 0, 0)},
                           {2.5, makeMIDIEvent(0xB0, 7, 90, 0)}};
    const Bytes bytes = MIDIFileWriter::encode(events, {});
    // Channel 0's 64, then channel 1's 60, all at 2.5: after the controller, delta 0.
    EXPECT_TRUE(holds(bytes, {0x87, 0x40, 0xB0, 0x07, 0x5A, 0x00, 0x90, 0x40, 0x00, 0x00, 0x91, 0x3C, 0x00,
                              0x00, 0xFF, 0x2F, 0x00}));
}

TEST(MIDIFileWriter, TempoAndSignatureEvents)
{
    // One tempo entry at position 0, a run of bytes the file must hold for it, and whether a tempo
    // event may appear at all.
    struct TempoCase
    {
        TempoSignature entry;
        Bytes expected;
        bool tempoWritten;
    };
    // The denominator is stored as a power of two, rounded down: 8 gives 3 and 6 gives 2. A tempo
    // has three bytes, so 1 bpm (60,000,000 microseconds) is held at FF FF FF and 1e12 bpm is
    // raised to 1. A bpm of zero or less writes no tempo, but the signature still comes with its
    // own delta 0.
    const TempoCase cases[] = {
        {{6, 8, 120.0}, {0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08}, true},
        {{3, 6, 120.0}, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}, true},
        {{4, 4, 1.0}, {0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}, true},
        {{4, 4, 1e12}, {0xFF, 0x51, 0x03, 0x00, 0x00, 0x01}, true},
        {{4, 4, 0.0}, {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02}, false},
        {{4, 4, -30.0}, {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02}, false},
    };
    for (const TempoCase& example : cases)
    {
        SCOPED_TRACE(example.entry.bpm);
        const Bytes bytes = MIDIFileWriter::encode({}, {{0.0, example.entry}});
        EXPECT_TRUE(holds(bytes, example.expected));
        // Searches for the start of a tempo event by itself, since finding the signature does not
        // show that the tempo was left out.
        EXPECT_EQ(holds(bytes, {0xFF, 0x51, 0x03}), example.tempoWritten);
    }
}

TEST(MIDIFileWriter, SkipsSystemMessagesWithoutShiftingTheDeltas)
{
    // 0xF0 is a system status and 0x40 is no status byte at all; both are dropped. The next delta
    // still counts from the last written event: 960 ticks from 0, not 480 from 0.5. Data bytes
    // keep seven bits, so 0x85 becomes 0x05, and 0x99 has no place in a program change.
    const Events events = {{0.0, makeMIDIEvent(0x90, 60, 100, 0)},
                           {0.5, makeMIDIEvent(0xF0, 1, 2, 0)},
                           {0.5, makeMIDIEvent(0x40, 1, 2, 0)},
                           {1.0, makeMIDIEvent(0x80, 60, 0, 0)},
                           {1.0, makeMIDIEvent(0xC3, 0x85, 0x99, 0)}};
    EXPECT_EQ(MIDIFileWriter::encode(events, {}),
              trackChunk({0x00, 0x90, 0x3C, 0x64, 0x87, 0x40, 0x80, 0x3C, 0x00, 0x00, 0xC3, 0x05, 0x00, 0xFF,
                          0x2F, 0x00}))
        << "events at equal positions in list order; a program change has one data byte";
}

TEST(MIDIFileWriter, MidicsvMidoAndTheReaderReadTheFile)
{
    TempFolder folder;
    const std::string path = folder.path() + "/take.mid";
    // Note 70 on channel 15 has no end here, so the writer adds one at the last position, 3.75 *
    // 960 = 3600 ticks.
    const Events events = {{0.0, makeMIDIEvent(0x90, 60, 100, 0)}, {0.25, makeMIDIEvent(0xE0, 0x10, 0x40, 0)},
                           {1.0, makeMIDIEvent(0x80, 60, 64, 0)},  {1.0, makeMIDIEvent(0xD2, 33, 0, 0)},
                           {2.0, makeMIDIEvent(0x9F, 70, 80, 0)},  {3.75, makeMIDIEvent(0xB5, 1, 2, 0)}};
    ASSERT_TRUE(MIDIFileWriter(path).write(events, {{0.0, {3, 4, 90.0}}, {2.0, {4, 4, 150.0}}}));

    const CsvFile csv = readWithMidicsv(path);
    EXPECT_EQ(csv.format, 1);
    EXPECT_EQ(csv.tracks, 1);
    EXPECT_EQ(csv.division, 960);
    // 60,000,000 / 90 is 666,666.67 and is cut, not rounded; 150 bpm gives exactly 400,000.
    EXPECT_EQ(csv.tempos, (std::vector<int64_t>{666666, 400000}));
    // The last row is the added end of note 70. The file holds it as a note-on of velocity 0,
    // which readWithMidicsv turns into status 0x8F.
    EXPECT_EQ(csv.events, (std::vector<CsvEvent>{{0, 0, 0x90, 60, 100},
                                                 {0, 240, 0xE0, 0x10, 0x40},
                                                 {0, 960, 0x80, 60, 64},
                                                 {0, 960, 0xD2, 33, 0},
                                                 {0, 1920, 0x9F, 70, 80},
                                                 {0, 3600, 0xB5, 1, 2},
                                                 {0, 3600, 0x8F, 70, 0}}));

    // Prints format, ticks per quarter note, number of tracks and number of messages that are not
    // meta events: the six given plus the added note end make 7. commandOutput gives an empty text
    // when python or the import fails, hence the hint below.
    const std::string mido = commandOutput("/usr/bin/python3 -c \"import mido; f = mido.MidiFile('" + path +
                                           "'); print(f.type, f.ticks_per_beat, len(f.tracks), "
                                           "sum(1 for m in f.tracks[0] if not m.is_meta))\"");
    EXPECT_EQ(mido, "1 960 1 7\n") << "python3-mido is not installed?";

    MIDIFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.init());
    EXPECT_EQ(file.length, 3.75);
    EXPECT_EQ(file.timeSignatures.begin()->second.numerator, 3);
}

TEST(MIDIFileWriter, AFailedWriteKeepsTheOldFileAndSaysSoOnce)
{
    TempFolder folder;
    const std::string path = folder.write("take.mid", "the old take");
    // The limit of 16 bytes lies between the 12 bytes of the old text and the 26 of an empty MIDI
    // file, so the old file fits and the new one cannot be written whole. The limit holds for a
    // process, so it is set in a child and leaves the other tests alone.
    runInChildWithFileSizeLimit(16,
                                [&]()
                                {
                                    LogCapture log;
                                    const bool written = MIDIFileWriter(path).write({}, {});
                                    const bool kept = readFile(path) == "the old take";
                                    const bool oneLine =
                                        log.messages().size() == 1 &&
                                        log.contains("MIDIFileWriter: could not write " + path);
                                    // The three checks leave the child as its exit status. _exit
                                    // ends it without running the exit handlers it shares with the
                                    // test program.
                                    _exit(!written && kept && oneLine ? 0 : 1);
                                });
    EXPECT_EQ(readFile(path), "the old take");

    LogCapture log;
    // A missing folder makes the write fail without any size limit, and this too must log exactly
    // one line.
    EXPECT_FALSE(MIDIFileWriter(folder.path() + "/no/such/folder/take.mid").write({}, {}));
    EXPECT_EQ(log.messages().size(), 1u);
}

} // namespace
} // namespace zentor::test
