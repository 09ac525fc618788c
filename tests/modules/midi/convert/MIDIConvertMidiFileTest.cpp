// Streams from a standard MIDI file made by python3-mido
// (MIDIConvertStreams.py, a tick per frame at 44100 Hz): a chord on one
// tick, a 14-bit controller pair and a pitch bend, read by a small reader
// of format-0 files and fed to the extractors and watchers.

#include "MIDIConvertTestSupport.h"
#include "foundation/LookupTables.h"
#include "modules/midi/MIDIFileReader.h"
#include "modules/midi/convert/MIDIConvertNoteExtractor.h"
#include "support/BuildPaths.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The channel messages of a format-0 file, their frame field the absolute tick.
bool readMidiFile(const std::string& path, std::vector<MIDIEvent>& events)
{
    // Messages are appended only after the whole track has been read, so a refused file leaves
    // events as it was.
    MIDIFileTrack track;
    if (!readMIDIFileTrack(path, track))
        return false;
    for (const MIDIFileMessage& message : track.messages)
    {
        MIDIEvent event = message.event;
        // One tick counts as one frame, so the absolute tick can be used directly as a position in
        // the bench's output.
        event.frame = int32_t(message.tick);
        events.push_back(event);
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so each one gets its own folder, runs the script
// again and starts with an empty event list.
class MidiFileStreams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string file = folder.path() + "/streams.mid";
        // The source folder is joined in as a string literal at compile time. The script needs
        // python3 at this path with mido installed.
        const std::string command =
            "/usr/bin/python3 " TRUNEL_SOURCE_DIR "/tests/modules/midi/MIDIConvertStreams.py " + file;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // missing or half-read stream.
        ASSERT_EQ(std::system(command.c_str()), 0) << "the mido helper failed: " << command;
        ASSERT_TRUE(readMidiFile(file, events)) << file;
    }

    TempFolder folder;
    std::vector<MIDIEvent> events;
};

// The chord's notes must keep their written order, 64, 60, 67, within tick 100. The note on with
// velocity 0 at 1000 stays a 0x90 message; treating it as a release is left to the modules.
TEST_F(MidiFileStreams, TheReaderSeesTheFileAsWritten)
{
    EXPECT_EQ(sentOf(events), (std::vector<Sent>{{100, 0x90, 64, 90},
                                                 {100, 0x90, 60, 100},
                                                 {100, 0x90, 67, 80},
                                                 {300, 0xB2, 1, 64},
                                                 {300, 0xB2, 33, 0},
                                                 {400, 0xE0, 0, 0},
                                                 {1000, 0x80, 60, 0},
                                                 {1000, 0x90, 64, 0},
                                                 {1000, 0x80, 67, 10}}));
}

// Five blocks of 256 make 1280 frames, enough to pass the release at 1000. Note 60 is the second
// message of the chord, so finding it shows a choice by pitch and not by arrival. With the glide
// time at 0 the pitch must be right at once.
TEST_F(MidiFileStreams, AChordOnOneTickGivesOneVoiceWithOneTrigger)
{
    ModuleBench bench(44100, 256);
    bench.create("com.zentor.MIDINoteExtractor");
    bench.setParameter(TrunelMIDIToFreqAmp::ParameterStealingMode, TrunelMIDIToFreqAmp::UseLowest);
    bench.setParameter(TrunelMIDIToFreqAmp::ParameterGlideTime, 0.0);
    feed(bench, events);
    bench.run(5);
    const std::vector<float>& trigger = bench.output(3);
    EXPECT_EQ(std::count(trigger.begin(), trigger.end(), 1.0f), 1);
    EXPECT_EQ(trigger[100], 1.0f);
    // The lowest note, bent an octave down from 400, released at 1000.
    EXPECT_EQ(bench.output(0)[399], noteFrequency(60));
    // The bend with both data bytes 0 is -1, and the default wheel range of 1200 cents makes that
    // one octave, or half the frequency.
    EXPECT_EQ(bench.output(0)[400], noteFrequency(60) * 0.5f);
    EXPECT_EQ(bench.output(2)[999], 1.0f);
    EXPECT_EQ(bench.output(2)[1000], 0.0f);
}

TEST_F(MidiFileStreams, TheVoiceCounterAndTheExtractorsFollowTheFile)
{
    ModuleBench voices(44100, 256);
    voices.create("com.zentor.MIDIVoiceCounter");
    feed(voices, events);
    voices.run(5);
    EXPECT_EQ(voices.output(0)[99], 0.0f);
    EXPECT_EQ(voices.output(0)[100], 3.0f);
    // The count falls from 3 to 0 on one frame, which needs the velocity-0 note on to count as a
    // release like the two note offs.
    EXPECT_EQ(voices.output(0)[1000], 0.0f);
    expectFrameOrder(voices.midiOutput(0), 1280);

    ModuleBench controllers(44100, 256);
    controllers.create("com.zentor.MIDICCExtractor");
    // Parameter 0 is the 14-bit mode. Both halves of the pair arrive at frame 300, so the joined
    // value, 64 * 128 + 0 = 8192 of 16383, must already be there on that frame.
    controllers.setParameter(0, 1.0);
    feed(controllers, events);
    controllers.run(2);
    EXPECT_EQ(controllers.output(0)[299], 0.0f);
    EXPECT_EQ(controllers.output(0)[300], 1.0f);
    EXPECT_EQ(controllers.output(1)[300], float(8192 * float(1.0 / 16383.0)));

    ModuleBench bends(44100, 256);
    bends.create("com.zentor.MIDIPitchbendExtractor");
    feed(bends, events);
    bends.run(2);
    EXPECT_EQ(bends.output(0)[399], 0.0f);
    EXPECT_EQ(bends.output(0)[400], -1.0f);
}

// A file the reader cannot take whole is refused, not read in part.
TEST(MIDIFileReader, RefusesFilesThatAreNotWholeFormatZero)
{
    // Header (format 0, one track, 96 ticks) and a track of a note on, its
    // running-status note off and the end of the track.
    const std::vector<uint8_t> header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    // Each event starts with its delta time. The second one, after 10 ticks, has no status byte
    // and takes over 0x90; its velocity of 0 makes it a note off.
    const std::vector<uint8_t> body = {0, 0x90, 60, 100, 10, 60, 0, 0, 0xFF, 0x2F, 0};
    std::vector<uint8_t> track = {'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(body.size())};
    track.insert(track.end(), body.begin(), body.end());
    std::vector<uint8_t> whole = header;
    whole.insert(whole.end(), track.begin(), track.end());
    std::vector<uint8_t> formatOne = whole;
    // Byte 9 is the low byte of the format, after the four-byte tag, the four-byte length and the
    // format's high byte.
    formatOne[9] = 1;
    // The last four bytes are the end-of-track event with its delta. Both notes are still
    // complete, but the track is shorter than its stated length of 11.
    std::vector<uint8_t> cutShort(whole.begin(), whole.end() - 4);
    std::vector<uint8_t> noTrack = header;
    std::vector<uint8_t> longerThanTrack = whole;
    // This is the low byte of the track length, lowered from 11 to 9. The track then ends right
    // after 0xFF, in the middle of the last event.
    longerThanTrack[header.size() + 7] = uint8_t(body.size() - 2);
    const struct
    {
        const char* name;
        // The table refers to the vectors above without copying them, so they have to outlive the
        // loop.
        const std::vector<uint8_t>& bytes;
        bool read;
    } cases[] = {{"whole", whole, true},
                 {"format 1", formatOne, false},
                 {"cut short", cutShort, false},
                 {"no track", noTrack, false},
                 {"an event past the track's end", longerThanTrack, false}};
    TempFolder folder;
    for (const auto& c : cases)
    {
        const std::string path = folder.path() + "/case.mid";
        {
            // The inner scope closes the stream, which writes out its buffer before the reader
            // opens the same path. Opening it again for the next case replaces the old contents.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        MIDIFileTrack read;
        EXPECT_EQ(readMIDIFileTrack(path, read), c.read) << c.name;
        if (c.read)
        {
            // The end-of-track event is not counted as a message. The second message shows the
            // tick 0 + 10 and the status taken over from the first.
            ASSERT_EQ(read.messages.size(), 2u);
            EXPECT_EQ(read.messages[1].tick, 10u);
            EXPECT_EQ(read.messages[1].event.status, 0x90);
            EXPECT_EQ(read.messages[1].event.data2, 0);
        }
    }
}

} // namespace
} // namespace zentor::test
