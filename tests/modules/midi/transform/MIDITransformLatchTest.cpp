// The latches: toggles per note and controller, the releases of All Notes
// Off and of "Reset all CCs", and everything else kept out.

#include "MIDITransformTestSupport.h"

#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor::test
{
namespace
{

// Feeds presses and releases to the note latch and the controller latch and compares what comes
// out. Both turn a momentary press into a toggle: one press switches on, the next switches off,
// and the releases between are swallowed. The latched state lasts from block to block until a
// second press, All Notes Off for notes or the reset button for controllers clears it.
constexpr int kLatchBlock = 64;
constexpr const char* kNoteLatch = "com.zentor.MIDINoteLatch";
constexpr const char* kCCLatch = "com.zentor.MIDICCLatch";

TEST(NoteLatch, APressLatchesTheNextPressReleasesAndReleasesAreDropped)
{
    ModuleBench bench(44100, kLatchBlock);
    bench.create(kNoteLatch);
    feed(bench, 0, {midi(0x90, 60, 100), midi(0x80, 60, 0), midi(0x90, 60, 100), midi(0x90, 60, 0)});
    bench.run(1);
    // Both forms of release are dropped, the 80 message and the note-on of velocity 0. The 90 3C
    // 00 comes from the second press, not from the last input.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"90 3C 64", "90 3C 00"}));
}

TEST(NoteLatch, TheSecondPressReleasesOnItsOwnChannel)
{
    ModuleBench bench(44100, kLatchBlock);
    bench.create(kNoteLatch);
    feed(bench, 0, {midi(0x92, 60, 100), midi(0x82, 60, 0), midi(0x94, 60, 100), midi(0x84, 60, 0)});
    bench.run(1);
    // The latch is kept by note number alone: a press on channel 4 releases what channel 2
    // latched. The release carries the channel of the second press.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"92 3C 64", "94 3C 00"}));
}

TEST(NoteLatch, AllNotesOffReleasesEveryLatchedNoteOnItsChannelAndStaysBehind)
{
    ModuleBench bench(44100, kLatchBlock);
    bench.create(kNoteLatch);
    feed(bench, 0, {midi(0x90, 64, 100), midi(0x91, 62, 100), midi(0x99, 60, 100)});
    bench.addMIDIInput(0, 20, midi(0xBF, 123, 0));
    bench.addMIDIInput(0, 21, midi(0x90, 64, 100));
    bench.run(1);
    // All Notes Off arrives on channel 15 yet releases notes latched on 0, 1 and 9, in rising note
    // order rather than in the order pressed. Note 64 latches again at frame 21, which shows that
    // its state was cleared.
    EXPECT_EQ(bytesAndFrames(bench.midiOutput(0)),
              (Lines{"90 40 64 @0", "91 3E 64 @1", "99 3C 64 @2", "99 3C 00 @20", "91 3E 00 @20",
                     "90 40 00 @20", "90 40 64 @21"}));
}

TEST(CCLatch, AButtonAlternatesBetween127And0)
{
    ModuleBench bench(44100, kLatchBlock);
    bench.create(kCCLatch);
    feed(bench, 0,
         {midi(0xB0, 64, 127), midi(0xB0, 64, 0), midi(0xB0, 64, 127), midi(0xB0, 64, 0), midi(0xB5, 64, 127),
          midi(0xB0, 64, 100)});
    bench.run(1);
    // Only the value 127 toggles. The final 100 neither toggles nor passes, and the zeros of the
    // button's release are swallowed.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"B0 40 7F", "B0 40 00", "B5 40 7F"}));
}

TEST(CCLatch, ResetSendsZeroForEveryLatchedControllerAtTheStartOfTheNextBlock)
{
    ModuleBench bench(44100, kLatchBlock);
    Trunel& latch = bench.create(kCCLatch);
    Parameter* reset = latch.getParameter(0);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->getName(), "Reset all CCs");
    EXPECT_EQ(reset->getGuiType(), GuiType::Button);
    EXPECT_FALSE(reset->isSaved());

    feed(bench, 0, {midi(0xB3, 20, 127), midi(0xB3, 21, 127), midi(0xB3, 21, 127)});
    bench.run(1);
    // Not quite on: a strict switch.
    bench.setParameter(0, 0.99);
    bench.run(1);
    EXPECT_EQ(bench.midiOutput(0).size(), 3u);

    bench.clearOutputs();
    bench.setParameter(0, 1.0);
    bench.addMIDIInput(0, bench.samplePosition() + 5, midi(0xB0, 20, 127));
    bench.run(2);
    // Controller 20 is the only one still latched, since 21 was toggled off by its second 127. Its
    // zero is sent once over the two blocks, at frame 128 and with status B0 although it was
    // latched by B3. The press at 133 then latches it afresh, so the reset comes before the
    // block's input.
    EXPECT_EQ(bytesAndFrames(bench.midiOutput(0)), (Lines{"B0 14 00 @128", "B0 14 7F @133"}));
}

TEST(Latches, LetNothingElseThrough)
{
    const std::vector<MIDIEvent> others = {midi(0xE0, 0, 64), midi(0xC0, 5, 0),  midi(0xF8, 0, 0),
                                           midi(0xD0, 9, 0),  midi(0xA0, 60, 9), midi(0x80, 60, 0)};
    for (const char* type : {kNoteLatch, kCCLatch})
    {
        ModuleBench bench(44100, kLatchBlock);
        bench.create(type);
        feed(bench, 0, others);
        // Kept out by both latches for different reasons: the note latch takes no controller but
        // All Notes Off, and the controller latch does not toggle on 5.
        bench.addMIDIInput(0, 30, midi(0xB0, 7, 5));
        bench.run(1);
        EXPECT_TRUE(bench.midiOutput(0).empty()) << type;
    }
}

} // namespace
} // namespace zentor::test
