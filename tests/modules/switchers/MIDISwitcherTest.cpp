// The MIDI switchers: releases on the output left, program changes at their
// frame, the control input, keeping track of notes by output, pedals.

#include "SwitcherTestSupport.h"

#include "modules/switchers/MIDISwitchers.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Frames in the expected lines are absolute, so block n starts at n * 256: @256 is frame 0 of the
// second block and @259 its frame 3.
constexpr int kBlock = 256;

// The tests leave frame at 0, as addMIDIInput is given the position separately and the events come
// out with that one. detune lies outside status and data and brief leaves it out, so a test has to
// compare it by itself.
MIDIEvent event(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame = 0, float detune = 0.0f)
{
    MIDIEvent made = makeMIDIEvent(status, data1, data2, frame);
    made.detune = detune;
    return made;
}

// Status, data and frame of each event: "90 60 0 @256".
std::vector<std::string> brief(const std::vector<MIDIEvent>& events)
{
    std::vector<std::string> lines;
    char line[48];
    for (const MIDIEvent& e : events)
    {
        std::snprintf(line, sizeof(line), "%02X %d %d @%d", e.status, e.data1, e.data2, e.frame);
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(MIDISwitcher, AnEditorSwitchReleasesEverySoundingNoteOnTheOldOutputAtFrameZero)
{
    for (const char* type : {"com.zentor.MIDISwitcher", "com.zentor.MIDISwitcher2_32"})
    {
        ModuleBench bench(44100, kBlock);
        bench.create(type);
        bench.addMIDIInput(0, 5, event(0x92, 62, 100, 0, 1.5f));
        bench.addMIDIInput(0, 6, event(0x92, 60, 100));
        bench.addMIDIInput(0, 7, event(0x90, 64, 100));
        bench.addMIDIInput(0, 8, event(0x90, 66, 100));
        bench.addMIDIInput(0, 9, event(0x80, 66, 0));
        bench.run(1);
        bench.clearOutputs();
        bench.setParameter(0, 4.0);
        bench.addMIDIInput(0, kBlock + 3, event(0x91, 70, 100));
        bench.run(2);
        // Releases are note-ons with velocity 0, ordered by channel and then by note, not by when
        // the notes began: 62 on channel 2 was played first and comes last. Note 66 already had
        // its note-off and gets no release.
        EXPECT_EQ(brief(bench.midiOutput(0)), (Lines{"90 64 0 @256", "92 60 0 @256", "92 62 0 @256"}))
            << type;
        ASSERT_EQ(bench.midiOutput(0).size(), 3u);
        EXPECT_EQ(bench.midiOutput(0)[2].detune, 1.5f) << "the extra value comes back";
        EXPECT_EQ(brief(bench.midiOutput(4)), (Lines{"91 70 100 @259"})) << type;
    }
}

// Ninety sounding notes released in one block fit the room the old output
// keeps: the bench's guard sees no allocation in the release block.
TEST(MIDISwitcher, ReleasingNinetyNotesAtOnceAllocatesNothing)
{
    ModuleBench bench(44100, kBlock);
    bench.create("com.zentor.MIDISwitcher2_32");
    // Notes 0 to 89, thirty in each of three blocks, the last at frame 2 * 256 + 29 = 541. The
    // ninety events thus meet in one block only at the switch.
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 30; ++k)
            bench.addMIDIInput(0, uint64_t(b * kBlock + k), event(0x90, uint8_t(b * 30 + k), 100));
    bench.run(3);
    bench.clearOutputs();
    bench.setParameter(0, 1.0);
    bench.run(1);
    EXPECT_EQ(bench.midiOutput(0).size(), 90u);
}

// 400 notes held on 16 channels: an editor switch and a program change each
// release every one of them on the output left, once, without allocating.
TEST(MIDISwitcher, SwitchingAwayReleasesEveryHeldNoteOfEveryChannel)
{
    constexpr int kHeld = 400;
    for (const char* type :
         {"com.zentor.MIDISwitcher", "com.zentor.MIDISwitcher2_32", "com.zentor.MIDISwitcher2_128"})
        for (bool byProgram : {false, true})
        {
            ModuleBench bench(44100, kBlock);
            bench.create(type);
            // Note n is key 20 + n / 16 on channel n % 16, which gives keys 20 to 44 on each of 16
            // channels. At one event a frame the 400 notes take two blocks, hence kHeld / kBlock +
            // 1.
            for (int n = 0; n < kHeld; ++n)
                bench.addMIDIInput(0, uint64_t(n),
                                   event(uint8_t(0x90 | (n % 16)), uint8_t(20 + n / 16), 100));
            bench.run(kHeld / kBlock + 1);
            bench.clearOutputs();
            // The forms with a 2 after the name read program changes from a control input, MIDI
            // input 1; the plain one takes them from its data input 0.
            const bool sized = std::string(type) != "com.zentor.MIDISwitcher";
            if (byProgram)
                bench.addMIDIInput(sized ? 1 : 0, bench.samplePosition() + 7, event(0xC0, 1, 0));
            else
                bench.setParameter(0, 1.0);
            bench.run(2);
            std::vector<int> released(16 * 128, 0);
            size_t notesOff = 0;
            // Lets releases through and skips controllers 123 and 120, which a program change also
            // puts on the output left.
            for (const MIDIEvent& e : bench.midiOutput(0))
                if ((e.status & 0xF0) == 0x90 && e.data2 == 0)
                {
                    ++released[size_t((e.status & 0x0F) * 128 + e.data1)];
                    ++notesOff;
                }
            // The total alone would accept one note released twice and another left out, so notes
            // with exactly one release are counted too. Note n = 17 is found at 1 * 128 + 21 =
            // 149.
            size_t once = 0;
            for (int n = 0; n < kHeld; ++n)
                once += released[size_t((n % 16) * 128 + 20 + n / 16)] == 1 ? 1 : 0;
            EXPECT_EQ(notesOff, size_t(kHeld)) << type << (byProgram ? " by program change" : " by editor");
            EXPECT_EQ(once, size_t(kHeld)) << type;
            EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
        }
}

TEST(MIDISwitcher, AProgramChangeClosesItsChannelThenReleasesAtItsFrame)
{
    ModuleBench bench(44100, kBlock);
    auto& switcher = dynamic_cast<MIDISwitcherBase&>(bench.create("com.zentor.MIDISwitcher"));
    bench.addMIDIInput(0, 10, event(0x90, 60, 100));
    bench.addMIDIInput(0, 20, event(0x95, 40, 100));
    // Program 21 of 16 outputs selects 5. At frame 100 the old output first gets 123 and 120, all
    // notes off and all sound off, on the program change's channel 2, then a release for each
    // sounding note on the note's own channel. The note at 120 goes to output 5 in the same block:
    // here the block is split at the event, unlike in the audio switchers.
    bench.addMIDIInput(0, 100, event(0xC2, 21, 0));
    bench.addMIDIInput(0, 120, event(0x90, 72, 100));
    bench.run(1);
    EXPECT_EQ(switcher.getSelectedOutput(), 5);
    EXPECT_EQ(brief(bench.midiOutput(0)), (Lines{"90 60 100 @10", "95 40 100 @20", "B2 123 0 @100",
                                                 "B2 120 0 @100", "90 60 0 @100", "95 40 0 @100"}));
    EXPECT_EQ(brief(bench.midiOutput(5)), (Lines{"90 72 100 @120"}));

    ModuleBench sized(44100, kBlock);
    auto& wide = dynamic_cast<MIDISwitcherBase&>(sized.create("com.zentor.MIDISwitcher2_32"));
    sized.addMIDIInput(1, 50, event(0xC0, 21, 0));
    sized.run(1);
    EXPECT_EQ(wide.getSelectedOutput(), 21);
}

TEST(MIDISwitcher2, ANoteOnAtTheFrameOfAControlProgramChangeGoesToTheOldOutput)
{
    ModuleBench bench(44100, kBlock);
    auto& switcher = dynamic_cast<MIDISwitcherBase&>(bench.create("com.zentor.MIDISwitcher2"));
    // Both this note and the program change are at frame 30. The data input goes first at equal
    // frames, so the note starts on output 0 and is released there at once; in the other order it
    // would start on output 3.
    bench.addMIDIInput(0, 30, event(0x90, 60, 100));
    bench.addMIDIInput(1, 30, event(0xC0, 3, 0));
    bench.addMIDIInput(1, 31, event(0x90, 61, 100)); // the control input's notes are dropped
    bench.addMIDIInput(0, 40, event(0xC1, 9, 0));    // a data program change passes
    bench.run(1);
    EXPECT_EQ(switcher.getSelectedOutput(), 3);
    EXPECT_EQ(brief(bench.midiOutput(0)),
              (Lines{"90 60 100 @30", "B0 123 0 @30", "B0 120 0 @30", "90 60 0 @30"}));
    EXPECT_EQ(brief(bench.midiOutput(3)), (Lines{"C1 9 0 @40"}));
    ASSERT_EQ(bench.midiOutput(0).size(), 4u);
    EXPECT_EQ(bench.midiOutput(0)[1].reserved, 0) << "nothing of the program change but channel and frame";
}

TEST(MIDISwitcher2, KeepTrackSendsEachNoteOffAfterItsNoteOn)
{
    ModuleBench bench(44100, kBlock);
    auto& switcher = dynamic_cast<MIDISwitcherBase&>(bench.create("com.zentor.MIDISwitcher2"));
    bench.setParameter(switcher.keepTrackParameterId(), 1.0);
    // Starts as true, the opposite of the expected value, so that a getValue that writes nothing
    // fails the test.
    bool closing = true;
    switcher.getParameter(switcher.closeNotesParameterId())->getValue(closing);
    EXPECT_FALSE(closing) << "keep track turns close notes off";

    bench.setParameter(0, 2.0);
    bench.addMIDIInput(0, 5, event(0x90, 60, 100, 0, 3.0f));
    bench.run(1);
    // With close notes off the switch releases nothing, and note 60 goes on sounding on output 2.
    // Its note-off at 256 + 5 = 261 follows it there although output 4 is selected.
    bench.setParameter(0, 4.0);
    bench.addMIDIInput(0, kBlock + 5, event(0x80, 60, 0, 0, 3.0f));
    bench.addMIDIInput(0, kBlock + 6, event(0x80, 61, 0));
    bench.run(1);
    EXPECT_EQ(brief(bench.midiOutput(2)), (Lines{"90 60 100 @5", "80 60 0 @261"}));
    EXPECT_EQ(brief(bench.midiOutput(4)), (Lines{"80 61 0 @262"}))
        << "an unknown note-off to the selected output";

    // Close notes on turns keep track off and forgets the routes: a note
    // routed to output 5 ends on the output selected by then.
    bench.clearOutputs();
    bench.addMIDIInput(0, 2 * kBlock + 1, event(0x91, 50, 100));
    bench.run(1);
    bench.setParameter(0, 1.0);
    bench.run(1);
    // The switch to output 1 came while keep track was still on, so the note was left sounding on
    // output 4. Once the routes are forgotten its note-off goes to output 1, and output 4 gets no
    // release.
    bench.setParameter(switcher.closeNotesParameterId(), 1.0);
    bool keeping = true;
    switcher.getParameter(switcher.keepTrackParameterId())->getValue(keeping);
    EXPECT_FALSE(keeping);
    bench.addMIDIInput(0, 4 * kBlock + 1, event(0x81, 50, 0));
    bench.run(1);
    EXPECT_EQ(brief(bench.midiOutput(4)), (Lines{"91 50 100 @513"}));
    EXPECT_EQ(brief(bench.midiOutput(1)), (Lines{"81 50 0 @1025"}));
}

TEST(MIDISwitcher, CloseSustainReleasesAHeldPedalOnce)
{
    for (const char* type : {"com.zentor.MIDISwitcher", "com.zentor.MIDISwitcher2"})
    {
        ModuleBench bench(44100, kBlock);
        auto& switcher = dynamic_cast<MIDISwitcherBase&>(bench.create(type));
        bench.setParameter(switcher.closeNotesParameterId(), 0.0);
        bench.addMIDIInput(0, 1, event(0xB3, 64, 127)); // while close sustain is off: not remembered
        bench.run(1);
        bench.setParameter(switcher.closeSustainParameterId(), 1.0);
        // Controller 64 is the sustain pedal. Channel 0 stays held, while channel 1 lets go by
        // itself two frames later and needs no release at the switch.
        bench.addMIDIInput(0, kBlock + 1, event(0xB0, 64, 127));
        bench.addMIDIInput(0, kBlock + 2, event(0xB1, 64, 100));
        bench.addMIDIInput(0, kBlock + 3, event(0xB1, 64, 0));
        bench.run(1);
        bench.clearOutputs();
        bench.setParameter(0, 1.0);
        bench.run(1);
        EXPECT_EQ(brief(bench.midiOutput(0)), (Lines{"B0 64 0 @512"})) << type;
        bench.clearOutputs();
        // The held pedal is forgotten once released, so leaving output 1 sends nothing there.
        bench.setParameter(0, 0.0);
        bench.run(1);
        EXPECT_TRUE(bench.midiOutput(1).empty()) << type;
    }
}

TEST(MIDISwitcher, PublishesEverySwitchAndKeepsTheSelectionInRange)
{
    ModuleBench bench(44100, kBlock);
    auto& switcher = dynamic_cast<MIDISwitcherBase&>(bench.create("com.zentor.MIDISwitcher"));
    PublicationRecorder recorder(16);
    recorder.follow(switcher);
    bench.setParameter(9, 0.0);
    // Has to hold before the comparison below, since std::equal reads as many updates as published
    // has entries.
    ASSERT_GE(recorder.updates.size(), 17u);
    const auto published = recorder.publicationOf(8);
    EXPECT_TRUE(std::equal(published.begin(), published.end(), recorder.updates.begin()));
    recorder.updates.clear();
    bench.addMIDIInput(0, 3, event(0xC0, 33, 0));
    bench.run(1);
    EXPECT_TRUE(recorder.updates.empty());
    EXPECT_TRUE(switcher.handleCommand(MIDISwitcherBase::kPublishCommand, ""));
    EXPECT_EQ(recorder.updates, recorder.publicationOf(1));
    recorder.unfollow(switcher);

    Parameter* active = switcher.getParameter(0);
    // A value set on the parameter is held at the last output, 99 giving 15, where a program
    // change wraps round, as 33 gave 33 % 16 = 1 above.
    switcher.setParameterInt(active, 99);
    switcher.fireParameterUpdate(active, true);
    bench.addMIDIInput(0, bench.samplePosition() + 1, event(0x90, 1, 1));
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(switcher.getSelectedOutput(), 15);
    EXPECT_EQ(bench.midiOutput(15).size(), 1u);
}

} // namespace
} // namespace zentor::test
