// The key switch: re-channelling, keys that switch and swallow themselves,
// the closing of the channel left, keys moving between channels, and the
// restart.

#include "MIDITransformTestSupport.h"

#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/transform/MIDITransformKeySwitch.h"
#include "support/ModuleBench.h"
#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Drives the key switch through a bench with parameter values and timed MIDI input, then compares
// the bytes it sends, in several tests with their frames, against literal lists. feed() puts its
// events on consecutive frames, so the number after @ leads back to the input that caused a line.
// Channels count from 0 in parameter numbers and status bytes alike: parameter 1 holds the key
// that selects status 91. The module carries a current channel and the notes and pedal to be
// closed from one event to the next, so the order of the inputs decides the result.
constexpr int kKeySwitchBlock = 64;
constexpr const char* kKeySwitch = "com.zentor.MIDIKeySwitch";

TEST(KeySwitch, WithoutKeysEverythingButSystemMessagesLeavesOnChannelOne)
{
    ModuleBench bench(44100, kKeySwitchBlock);
    bench.create(kKeySwitch);
    feed(bench, 0,
         {midi(0x95, 60, 100), midi(0xB7, 7, 1), midi(0xE3, 0, 64), midi(0xF8, 0, 0), midi(0xC9, 5, 0),
          midi(0xA2, 60, 16), midi(0xD4, 32, 0), midi(0x85, 60, 0), midi(0xF0, 1, 2)});
    bench.run(1);
    // Seven of the nine inputs come out, with the low nibble of the status cleared and the data
    // bytes kept. F8 and F0 are system messages, whose low nibble is no channel, and they are
    // dropped.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)),
              (Lines{"90 3C 64", "B0 07 01", "E0 00 40", "C0 05 00", "A0 3C 10", "D0 20 00", "80 3C 00"}));
}

TEST(KeySwitch, AKeySwallowsItselfAndMakesItsChannelCurrent)
{
    ModuleBench bench(44100, kKeySwitchBlock);
    auto& keys = dynamic_cast<MIDIKeySwitch&>(bench.create(kKeySwitch));
    bench.setParameter(1, 24);
    bench.addMIDIInput(0, 5, midi(0x93, 24, 100));
    feed(bench, 6, {midi(0x90, 60, 100), midi(0x80, 24, 0), midi(0x90, 24, 90), midi(0x80, 60, 0)});
    bench.run(1);
    // The key counts on any input channel, here 3, and All Notes Off goes to channel 0, the one
    // being left. The key's release at frame 7 and its second press at frame 8 send nothing, the
    // press because channel 1 is already current.
    EXPECT_EQ(bytesAndFrames(bench.midiOutput(0)), (Lines{"B0 7B 00 @5", "91 3C 64 @6", "81 3C 00 @9"}));
    EXPECT_EQ(keys.getCurrentChannel(), 1);
}

TEST(KeySwitch, ClosingEndsTheNotesAndThePedalOfTheChannelLeftAtTheKeysFrame)
{
    ModuleBench bench(44100, kKeySwitchBlock);
    bench.create(kKeySwitch);
    bench.setParameter(1, 24);
    bench.setParameter(2, 36);
    bench.setParameter(MIDIKeySwitch::ParameterCloseNotes, 1.0);
    bench.setParameter(MIDIKeySwitch::ParameterCloseSustain, 1.0);
    feed(bench, 0, {midi(0x90, 60, 100), midi(0x90, 64, 100), midi(0xB0, 64, 127)});
    bench.addMIDIInput(0, 10, midi(0x90, 36, 100));
    bench.addMIDIInput(0, 11, midi(0x90, 62, 100));
    bench.addMIDIInput(0, 12, midi(0x90, 24, 100));
    bench.run(1);
    // At the key's frame the note-offs come first, as note-ons of velocity 0, then the pedal, then
    // All Notes Off. The switch at frame 12 has no pedal line, because the pedal went down on
    // channel 0 and not on channel 2.
    EXPECT_EQ(bytesAndFrames(bench.midiOutput(0)),
              (Lines{"90 3C 64 @0", "90 40 64 @1", "B0 40 7F @2", "90 3C 00 @10", "90 40 00 @10",
                     "B0 40 00 @10", "B0 7B 00 @10", "92 3E 64 @11", "92 3E 00 @12", "B2 7B 00 @12"}));
}

TEST(KeySwitch, WithoutClosingNotesOnlyAllNotesOffIsSent)
{
    ModuleBench bench(44100, kKeySwitchBlock);
    bench.create(kKeySwitch);
    bench.setParameter(2, 36);
    feed(bench, 0, {midi(0x90, 60, 100), midi(0xB0, 64, 127), midi(0x90, 36, 100), midi(0x80, 60, 0)});
    bench.run(1);
    // The note-off of 60 follows the current channel to 2, although its note-on left on 0. All
    // Notes Off is therefore the only release channel 0 gets, and its pedal stays down.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"90 3C 64", "B0 40 7F", "B0 7B 00", "82 3C 00"}));
}

TEST(KeySwitch, AKeyGivenToAnotherChannelLeavesTheFirstNotUsed)
{
    ModuleBench bench(44100, kKeySwitchBlock);
    auto& keys = dynamic_cast<MIDIKeySwitch&>(bench.create(kKeySwitch));
    Parameter* second = keys.getParameter(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), "KS Channel  2");
    EXPECT_EQ(keys.getParameter(15)->getName(), "KS Channel 16");
    // Choices 0 to 127 are the note numbers, so a choice's index is its key; the extra one at 128
    // stands for no key.
    ASSERT_EQ(second->getChoices().size(), 129u);
    EXPECT_EQ(second->getChoices()[60], "C5 Note: 60");
    EXPECT_EQ(second->getChoices()[128], "Not Used");

    bench.setParameter(1, 24);
    bench.setParameter(4, 24);
    int value = 0;
    second->getValue(value);
    EXPECT_EQ(value, MIDIKeySwitch::kNoKey);
    EXPECT_EQ(keys.keyOf(1), MIDIKeySwitch::kNoKey);
    EXPECT_EQ(keys.keyOf(4), 24);
    feed(bench, 0, {midi(0x90, 24, 100), midi(0x90, 60, 100)});
    bench.run(1);
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"B0 7B 00", "94 3C 64"}));

    // A key moved away no longer switches.
    bench.clearOutputs();
    bench.setParameter(4, 30);
    feed(bench, bench.samplePosition(), {midi(0x90, 24, 100)});
    bench.run(1);
    // Note 24 (hex 18) is an ordinary note again, and it leaves on channel 4: moving the key does
    // not change the current channel.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"94 18 64"}));
}

TEST(KeySwitch, WhenTwoChannelsNameOneKeyAtStartTheLaterKeepsIt)
{
    DSPInfo dsp(44100, kKeySwitchBlock, 512, 2, 0, false);
    RecordingContext context(&dsp);
    MIDIKeySwitch keys;
    keys.setParameterInt(keys.getParameter(1), 24);
    keys.setParameterInt(keys.getParameter(6), 24);
    ASSERT_TRUE(keys.init(&context, &dsp));
    EXPECT_EQ(keys.keyOf(1), MIDIKeySwitch::kNoKey);
    EXPECT_EQ(keys.keyOf(6), 24);
    // The channel that loses the key must show it in its parameter as well as in keyOf(), or the
    // two would disagree about the same key.
    int value = 0;
    keys.getParameter(1)->getValue(value);
    EXPECT_EQ(value, MIDIKeySwitch::kNoKey);
}

// The restart: All Notes Off and the tracked notes of the current channel
// at frame 0 of the first block, then that block's input.
TEST(KeySwitch, ARestartClosesTheCurrentChannelFirstAndKeepsTheBlocksInput)
{
    ModuleBench bench(44100, kKeySwitchBlock);
    bench.create(kKeySwitch);
    bench.setParameter(3, 30);
    bench.setParameter(MIDIKeySwitch::ParameterCloseNotes, 1.0);
    feed(bench, 0, {midi(0x90, 30, 100), midi(0x90, 60, 100)});
    bench.run(1);
    bench.stop();
    bench.start();
    bench.clearOutputs();
    bench.addMIDIInput(0, bench.samplePosition() + 4, midi(0x90, 62, 100));
    bench.run(1);
    // After one block of 64 frames the restart falls on frame 64. All Notes Off precedes the
    // note-off here, the reverse of a key press. Note 62 still leaves on channel 3, so the current
    // channel survives the restart.
    EXPECT_EQ(bytesAndFrames(bench.midiOutput(0)), (Lines{"B3 7B 00 @64", "93 3C 00 @64", "93 3E 64 @68"}));
}

} // namespace
} // namespace zentor::test
