// Streams from a standard MIDI file made by python3-mido
// (MIDIConvertStreams.py, a tick per frame at 44100 Hz): a chord on one
// tick, a 14-bit controller pair and a pitch bend, read by a small reader
// of format-0 files and fed to the extractors and watchers.

#include "MIDIConvertTestSupport.h"
#include "foundation/LookupTables.h"
#include "modules/midi/MIDIConvertNoteExtractor.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The channel messages of a format-0 file, their frame field the absolute tick.
std::vector<MIDIEvent> readMidiFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    auto need = [&](size_t n)
    {
        if (at + n > bytes.size())
            throw std::runtime_error("truncated MIDI file");
    };
    auto u32 = [&]
    {
        need(4);
        // The top byte is widened first: a uint8_t would promote to int, and a byte of 0x80 or
        // more shifted by 24 would not fit.
        const uint32_t v = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                           uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        at += 4;
        return v;
    };
    // A variable-length quantity: seven bits per byte, the highest group first, with bit 7 set on
    // all but the last. The bytes 81 48 give 1 << 7 | 0x48 = 200.
    auto variable = [&]
    {
        uint32_t v = 0;
        uint8_t b = 0;
        do
        {
            need(1);
            b = bytes[at++];
            v = v << 7 | (b & 0x7F);
        } while (b & 0x80);
        return v;
    };
    need(4);
    if (std::string(bytes.begin(), bytes.begin() + 4) != "MThd")
        throw std::runtime_error("no MThd");
    at = 4;
    const uint32_t headerLength = u32();
    at += headerLength;
    need(4);
    if (std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4) != "MTrk")
        throw std::runtime_error("no MTrk");
    at += 4;
    const uint32_t trackLength = u32();
    const size_t end = at + trackLength;
    std::vector<MIDIEvent> events;
    uint32_t tick = 0;
    uint8_t running = 0;
    while (at < end)
    {
        // Delta times add up to the absolute tick. They are taken before the event kind is known,
        // so time ahead of a skipped meta event still counts.
        tick += variable();
        need(1);
        uint8_t status = bytes[at];
        if (status == 0xFF)
        {
            at += 2;
            at += variable();
            continue;
        }
        if (status == 0xF0 || status == 0xF7)
        {
            ++at;
            at += variable();
            continue;
        }
        // A byte below 0x80 is already the first data byte of a message that reuses the last
        // status, so at must stay on it.
        if (status & 0x80)
        {
            running = status;
            ++at;
        }
        status = running;
        const int kind = status & 0xF0;
        // Program change and channel pressure carry one data byte, the other channel messages two;
        // a wrong count would shift every later read.
        const int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        need(size_t(dataBytes));
        MIDIEvent event = makeMIDIEvent(status, bytes[at], dataBytes == 2 ? bytes[at + 1] : 0, int32_t(tick));
        at += size_t(dataBytes);
        events.push_back(event);
    }
    return events;
}

class MidiFileStreams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string file = folder.path() + "/streams.mid";
        const std::string command =
            "/usr/bin/python3 " TRUNEL_SOURCE_DIR "/tests/modules/midi/MIDIConvertStreams.py " + file;
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // an empty list.
        ASSERT_EQ(std::system(command.c_str()), 0) << "the mido helper failed: " << command;
        events = readMidiFile(file);
    }

    TempFolder folder;
    std::vector<MIDIEvent> events;
};

TEST_F(MidiFileStreams, TheReaderSeesTheFileAsWritten)
{
    // The chord is written 64, 60, 67, not in pitch order, and note 64 ends by a note-on of
    // velocity 0; the tests below meet both.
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

TEST_F(MidiFileStreams, AChordOnOneTickGivesOneVoiceWithOneTrigger)
{
    ModuleBench bench(44100, 256);
    bench.create("com.zentor.MIDINoteExtractor");
    bench.setParameter(TrunelMIDIToFreqAmp::ParameterStealingMode, TrunelMIDIToFreqAmp::UseLowest);
    // Without glide the pitch jumps within one frame, so the exact comparisons at 399 and 400
    // hold.
    bench.setParameter(TrunelMIDIToFreqAmp::ParameterGlideTime, 0.0);
    feed(bench, events);
    bench.run(5);
    const std::vector<float>& trigger = bench.output(3);
    // The lowest note moves from 64 to 60 inside the tick, yet that must not fire a second
    // trigger.
    EXPECT_EQ(std::count(trigger.begin(), trigger.end(), 1.0f), 1);
    EXPECT_EQ(trigger[100], 1.0f);
    // The lowest note, bent an octave down from 400, released at 1000.
    EXPECT_EQ(bench.output(0)[399], noteFrequency(60));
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
    // Reaching 0 needs note 64's velocity-0 note-on to count as an end; taken as a start it would
    // leave a voice.
    EXPECT_EQ(voices.output(0)[1000], 0.0f);
    expectFrameOrder(voices.midiOutput(0), 1280);

    ModuleBench controllers(44100, 256);
    controllers.create("com.zentor.MIDICCExtractor");
    controllers.setParameter(0, 1.0);
    feed(controllers, events);
    controllers.run(2);
    EXPECT_EQ(controllers.output(0)[299], 0.0f);
    EXPECT_EQ(controllers.output(0)[300], 1.0f);
    // Controllers 1 and 33 are the high and low seven bits: 64 * 128 + 0 = 8192, about 0.50003 of
    // 16383. The scale is rounded to float first, because the comparison is exact.
    EXPECT_EQ(controllers.output(1)[300], float(8192 * float(1.0 / 16383.0)));

    ModuleBench bends(44100, 256);
    bends.create("com.zentor.MIDIPitchbendExtractor");
    feed(bends, events);
    bends.run(2);
    EXPECT_EQ(bends.output(0)[399], 0.0f);
    // Both data bytes 0 make the lowest 14-bit bend, hence -1; 8192 would be the centre.
    EXPECT_EQ(bends.output(0)[400], -1.0f);
}

} // namespace
} // namespace zentor::test
