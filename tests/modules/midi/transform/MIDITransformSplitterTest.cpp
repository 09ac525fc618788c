// The splitters: by controller and note number with their output names, and
// the MIDI splitter by channel, by program change (closing the output left)
// and by note (voices), across a restart.

#include "MIDITransformTestSupport.h"

#include "model/module/ChannelEntry.h"
#include "modules/midi/transform/MIDITransformSplitters.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Sends MIDI into the three splitters and checks on which output each message leaves. The
// controller and note splitters choose among 128 outputs by the first data byte, without any
// memory. The MIDI splitter has 16 outputs and picks by channel, by the last program change or by
// a free voice; the last two modes keep state across blocks, namely the current output with its
// open notes and pedals, or the busy voices. bytesByOutput() lists the messages output by output,
// not in time order, and counts outputs from 1 after the colon.
constexpr int kSplitterBlock = 64;
constexpr const char* kCCSplitter = "com.zentor.MIDICCSplitter";
constexpr const char* kNoteSplitter = "com.zentor.MIDINoteSplitter";
constexpr const char* kSplitter = "com.zentor.MidiSplitter";

// at() throws for an index beyond the list, so a missing output fails the test instead of reading
// past the end.
std::string outputName(const Trunel& module, size_t index)
{
    return module.getChannelList(ChannelDirectionOutput).at(index).name;
}

TEST(CCAndNoteSplitters, NameTheirOutputsByNumberAndNote)
{
    ModuleBench bench(44100, kSplitterBlock);
    Trunel& cc = bench.create(kCCSplitter);
    ASSERT_EQ(cc.getChannelList(ChannelDirectionOutput).size(), 128u);
    EXPECT_EQ(outputName(cc, 0), " CC#  0");
    EXPECT_EQ(outputName(cc, 127), " CC#127");
    ModuleBench other(44100, kSplitterBlock);
    Trunel& notes = other.create(kNoteSplitter);
    ASSERT_EQ(notes.getChannelList(ChannelDirectionOutput).size(), 128u);
    EXPECT_EQ(outputName(notes, 0), "C0 Note:  0");
    EXPECT_EQ(outputName(notes, 60), "C5 Note: 60");
    // The octave is the note number divided by 12, counted from 0: 127 / 12 is 10 with 7 left
    // over, the G, hence G10. The number is padded to three places.
    EXPECT_EQ(outputName(notes, 127), "G10 Note:127");
}

TEST(CCAndNoteSplitters, RouteByDataByteAndDropTheRest)
{
    ModuleBench bench(44100, kSplitterBlock);
    bench.create(kCCSplitter);
    feed(bench, 0, {midi(0xB2, 7, 100), midi(0x90, 7, 100), midi(0xB0, 0, 1), midi(0xE0, 7, 1)});
    bench.run(1);
    // Controller 7 goes to the output at index 7, shown as 8. The channel plays no part in the
    // choice and is kept in the status, as B2 shows.
    EXPECT_EQ(bytesByOutput(bench, 128), (Lines{"B0 00 01 :1", "B2 07 64 :8"}));

    ModuleBench notes(44100, kSplitterBlock);
    notes.create(kNoteSplitter);
    feed(notes, 0,
         {midi(0x90, 60, 100), midi(0x80, 60, 0), midi(0x93, 60, 0), midi(0xA0, 60, 5), midi(0xB0, 60, 1),
          midi(0x90, 127, 1)});
    notes.run(1);
    // Note-offs of both forms follow the note to output 61. Key pressure (A0) also carries a note
    // number but is dropped like the controller.
    EXPECT_EQ(bytesByOutput(notes, 128),
              (Lines{"90 3C 64 :61", "80 3C 00 :61", "93 3C 00 :61", "90 7F 01 :128"}));

    // An empty block leaves every output empty.
    notes.clearOutputs();
    notes.run(1);
    EXPECT_TRUE(bytesByOutput(notes, 128).empty());
}

TEST(MIDISplitter, ByChannelEachMessageLeavesOnTheOutputOfItsLowNibble)
{
    ModuleBench bench(44100, kSplitterBlock);
    bench.create(kSplitter);
    feed(bench, 0, {midi(0x94, 60, 100), midi(0xF8, 0, 0), midi(0xBF, 7, 1), midi(0x80, 1, 0)});
    bench.run(1);
    // The low nibble is used even where it is no channel: F8 leaves on output 9.
    EXPECT_EQ(bytesByOutput(bench, 16), (Lines{"80 01 00 :1", "94 3C 64 :5", "F8 00 00 :9", "BF 07 01 :16"}));
}

TEST(MIDISplitter, AProgramChangeClosesTheOutputItLeaves)
{
    ModuleBench bench(44100, kSplitterBlock);
    bench.create(kSplitter);
    bench.setParameter(MIDISplitter::ParameterSplitBy, MIDISplitter::ModeProgramChange);
    feed(
        bench, 0,
        {midi(0x90, 60, 100), midi(0x90, 64, 100), midi(0xC0, 3, 0), midi(0x90, 62, 100), midi(0xC0, 20, 0)});
    bench.run(1);
    // Program 3 selects output 4 and is not passed on. Output 1, being left, gets All Notes Off
    // (7B), All Sound Off (78) and the note-offs of its two open notes. Program 20 names none of
    // the 16 outputs, so it passes as an ordinary message to output 4 and closes nothing.
    EXPECT_EQ(bytesByOutput(bench, 16), (Lines{"90 3C 64 :1", "90 40 64 :1", "B0 7B 00 :1", "B0 78 00 :1",
                                               "90 3C 00 :1", "90 40 00 :1", "90 3E 64 :4", "C0 14 00 :4"}));
    // Picks out the closing messages by their status B0 or velocity 0. They must carry frame 2,
    // that of the program change, and not the start of the block.
    for (const MIDIEvent& event : bench.midiOutput(0))
        if (event.status == 0xB0 || event.data2 == 0)
        {
            EXPECT_EQ(event.frame, 2);
        }
}

TEST(MIDISplitter, AProgramChangeLiftsTheSustainPedalsAtItsFrame)
{
    ModuleBench bench(44100, kSplitterBlock);
    bench.create(kSplitter);
    bench.setParameter(MIDISplitter::ParameterSplitBy, MIDISplitter::ModeProgramChange);
    bench.setParameter(MIDISplitter::ParameterCloseNotes, 0.0);
    bench.setParameter(MIDISplitter::ParameterCloseSustain, 1.0);
    bench.addMIDIInput(0, 3, midi(0xB1, 64, 127));
    bench.addMIDIInput(0, 4, midi(0xB2, 64, 127));
    bench.addMIDIInput(0, 5, midi(0xB2, 64, 0));
    bench.addMIDIInput(0, 9, midi(0xC0, 1, 0));
    bench.run(1);
    // Pedals are tracked by channel. The one on channel 2 was lifted by hand at frame 5, so only
    // channel 1 gets a zero at the change, and on the output left. With closing of notes off,
    // neither 7B nor 78 is sent.
    EXPECT_EQ(bytesAndFrames(bench.midiOutput(0)),
              (Lines{"B1 40 7F @3", "B2 40 7F @4", "B2 40 00 @5", "B1 40 00 @9"}));
    EXPECT_TRUE(bench.midiOutput(1).empty());
}

// Notes the tracker forgot are not released by a later program change:
// those left sounding by a change with closing off, and those of a spell in
// another mode.
TEST(MIDISplitter, ForgottenNotesAreNotReleasedLater)
{
    ModuleBench bench(44100, kSplitterBlock);
    bench.create(kSplitter);
    bench.setParameter(MIDISplitter::ParameterSplitBy, MIDISplitter::ModeProgramChange);
    bench.setParameter(MIDISplitter::ParameterCloseNotes, 0.0);
    feed(bench, 0, {midi(0x90, 60, 100), midi(0xC0, 1, 0)});
    bench.run(1);
    bench.setParameter(MIDISplitter::ParameterCloseNotes, 1.0);
    feed(bench, bench.samplePosition(), {midi(0x90, 62, 100)});
    bench.run(1);
    // No block runs between the two changes of mode, so setting the parameter is enough to forget
    // note 62. The current output is kept: note 64 still leaves on output 2.
    bench.setParameter(MIDISplitter::ParameterSplitBy, MIDISplitter::ModeChannel);
    bench.setParameter(MIDISplitter::ParameterSplitBy, MIDISplitter::ModeProgramChange);
    bench.clearOutputs();
    feed(bench, bench.samplePosition(), {midi(0x90, 64, 100), midi(0xC0, 0, 0)});
    bench.run(1);
    // Only 64 is released. Note 60 was forgotten at the change without closing, note 62 through
    // the change of mode.
    EXPECT_EQ(bytesByOutput(bench, 16), (Lines{"90 40 64 :2", "B0 7B 00 :2", "B0 78 00 :2", "90 40 00 :2"}));
}

TEST(MIDISplitter, ByNoteEachSoundingNoteTakesTheLowestFreeVoice)
{
    ModuleBench bench(44100, kSplitterBlock);
    bench.create(kSplitter);
    bench.setParameter(MIDISplitter::ParameterSplitBy, MIDISplitter::ModeNote);
    feed(bench, 0,
         {midi(0x95, 60, 100), midi(0x95, 64, 100), midi(0x95, 67, 100), midi(0x85, 64, 0),
          midi(0x95, 70, 90), midi(0x95, 60, 80), midi(0xF8, 0, 0)});
    bench.run(1);
    // The voice replaces the input channel 5 in the status. The release of 64 frees voice 2, which
    // 70 then takes before the unused voice 4. The second 60 stays on voice 1, where that note
    // already sounds, and F8 reaches no output.
    EXPECT_EQ(bytesByOutput(bench, 16), (Lines{"90 3C 64 :1", "90 3C 50 :1", "91 40 64 :2", "81 40 00 :2",
                                               "91 46 5A :2", "92 43 64 :3"}));
}

TEST(MIDISplitter, BySixteenVoicesAreTheMostAndOtherMessagesReachEveryVoice)
{
    ModuleBench bench(44100, kSplitterBlock);
    bench.create(kSplitter);
    bench.setParameter(MIDISplitter::ParameterSplitBy, MIDISplitter::ModeNote);
    // Notes 40 to 55 fill the 16 voices and 56 finds none free. It is dropped without taking a
    // voice from another note, and its note-off at frame 20 must not end one either.
    for (int k = 0; k < 17; ++k)
        bench.addMIDIInput(0, uint64_t(k), midi(0x90, uint8_t(40 + k), 100));
    bench.addMIDIInput(0, 20, midi(0x80, 56, 0));
    bench.addMIDIInput(0, 21, midi(0xE0, 0, 64));
    bench.run(1);
    for (int k = 0; k < 16; ++k)
    {
        char on[16], bend[16];
        std::snprintf(on, sizeof(on), "%02X %02X 64", 0x90 + k, 40 + k);
        std::snprintf(bend, sizeof(bend), "%02X 00 40", 0xE0 + k);
        // The pitch bend is copied to the 16 outputs with the channel rewritten to the voice's
        // own, E0 to EF.
        EXPECT_EQ(bytesOf(bench.midiOutput(k)), (Lines{on, bend})) << "output " << k + 1;
    }
}

// The restart: the busy voices end on their own outputs at frame 0 of the
// first block, and that block's input is handled after them.
TEST(MIDISplitter, ARestartEndsTheBusyVoicesFirstAndKeepsTheBlocksInput)
{
    ModuleBench bench(44100, kSplitterBlock);
    bench.create(kSplitter);
    bench.setParameter(MIDISplitter::ParameterSplitBy, MIDISplitter::ModeNote);
    feed(bench, 0, {midi(0x90, 60, 100), midi(0x90, 64, 100), midi(0x90, 67, 100), midi(0x80, 60, 0)});
    bench.run(1);
    bench.stop();
    bench.start();
    bench.clearOutputs();
    bench.addMIDIInput(0, bench.samplePosition() + 7, midi(0x90, 70, 100));
    bench.run(1);
    // Voice 1 was freed by the note-off before the stop, so only voices 2 and 3 are ended. Note 70
    // takes voice 1 as the lowest free one.
    EXPECT_EQ(bytesByOutput(bench, 16), (Lines{"90 46 64 :1", "81 40 00 :2", "82 43 00 :3"}));
    EXPECT_EQ(bytesAndFrames(bench.midiOutput(1)), (Lines{"81 40 00 @64"}));
    // The block starts at frame 64, so the input at offset 7 comes out at 71, after the note-offs
    // at 64.
    EXPECT_EQ(bytesAndFrames(bench.midiOutput(0)), (Lines{"90 46 64 @71"}));
}

} // namespace
} // namespace zentor::test
