// "Note On To Value List": stepping and wrapping, triggers looking back to
// the start of their block, the list text, the user range, the lock held by
// another thread, a list rewritten shorter, OSC, presets and a saved patch.

#include "modules/midi/control/MIDIControlValueList.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"

#include "MIDIControlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using ValueList = MIDINoteOnToValueList;

// Drives one module block by block and reads its modulation output after each block. make() has to
// come first in a test, because the other helpers go through the pointer it sets.
class NoteOnToValueList : public ::testing::Test
{
protected:
    // May be called again within a test: the helpers then work on the newest module.
    ValueList& make(const std::string& values, const char* type = "com.zentor.MIDINoteOnToValueList")
    {
        list = &dynamic_cast<ValueList&>(bench.create(type));
        bench.setParameterText(ValueList::ParameterValues, values);
        // The trigger input is connected from the start, silent unless a frame is listed.
        bench.setAudioInput(0, [this](uint64_t frame) { return triggers.count(frame) ? 1.0f : 0.0f; });
        return *list;
    }
    // One block with events at these offsets and triggers at these offsets.
    double block(const std::vector<MIDIEvent>& events, std::vector<int32_t> offsets = {},
                 std::vector<int32_t> triggerOffsets = {})
    {
        // The bench counts frames from its start, so offsets within the block are turned into
        // absolute positions.
        const uint64_t start = bench.samplePosition();
        // Events without an offset of their own land on the first frame of the block.
        for (size_t i = 0; i < events.size(); ++i)
            bench.addMIDIInput(0, start + uint64_t(i < offsets.size() ? offsets[i] : 0), events[i]);
        // Entered before the cycle runs, because the input's function looks them up while the
        // block is processed.
        for (int32_t t : triggerOffsets)
            triggers.insert(start + uint64_t(t));
        bench.runCycles(1);
        // This is the value after the whole block. Outputs in between are seen by a linked target,
        // not here.
        return modulation();
    }
    double noteOn() { return block({midiBytes(0x90, 60, 100)}); }
    double modulation() { return valueOf(*list, ValueList::ParameterModulation); }

    ModuleBench bench{48000, 64};
    ValueList* list = nullptr;
    // Absolute sample positions at which the trigger input reads 1.
    std::set<uint64_t> triggers;
};

TEST_F(NoteOnToValueList, StepsBeforeReadingAndATriggerGoesBackToTheFirstValue)
{
    make("0.1;0.5;0.9");
    // The position moves before the value is read, so the first note-on gives the second entry and
    // the third one wraps to 0.1. The values are written as floats because the list holds float
    // precision: double(0.1f) is not 0.1.
    const double expected[] = {0.5f, 0.9f, 0.1f, 0.5f};
    for (double value : expected)
        EXPECT_EQ(noteOn(), value);
    EXPECT_EQ(block({midiBytes(0x90, 60, 0), midiBytes(0x80, 60, 0), midiBytes(0xB0, 1, 2)}), double(0.5f))
        << "velocity 0 and note-offs change nothing";
    // A trigger without a note outputs the first value by itself and leaves the position at 0, so
    // the next note-on gives the second value again.
    EXPECT_EQ(block({}, {}, {17}), double(0.1f));
    EXPECT_EQ(list->getPosition(), 0u);
    EXPECT_EQ(noteOn(), double(0.5f));
}

TEST_F(NoteOnToValueList, EachNoteOnLooksBackForATriggerInItsBlock)
{
    make("0.1;0.5;0.9", "com.zentor.MIDINoteOnToValueList1");
    RecordingTarget target;
    ASSERT_TRUE(linkParameters(list->getParameter(ValueList::ParameterModulation), target.level()));
    noteOn();
    noteOn();
    // Forgets the updates from the two notes above, which moved the position to the last entry.
    target.heard.clear();
    // The trigger at frame 10 comes before both notes, and neither uses it up. The note at 20 goes
    // back to 0.1 and steps to 0.5, and the note at 30 finds the same trigger and does so again,
    // which makes four updates.
    block({midiBytes(0x90, 60, 100), midiBytes(0x90, 62, 100)}, {20, 30}, {10});
    const std::vector<double> expected = {double(0.1f), double(0.5f), double(0.1f), double(0.5f)};
    EXPECT_EQ(target.heard, expected);
    EXPECT_EQ(bench.midiOutput(0).size(), 4u) << "the passthrough copies every note";
}

TEST_F(NoteOnToValueList, ReadsTheListAndClampsToTheUserRange)
{
    struct Case
    {
        const char* text;
        std::vector<double> values;
    };
    // Pieces that are blank or no number are dropped, spaces are tolerated and exponents are read.
    // The list keeps values outside the user range, such as -1.
    const Case cases[] = {{" 1;2;x;3; ", {1.0, 2.0, 3.0}},
                          {"2;-1", {2.0, -1.0}},
                          {"0.1;;7e-1", {double(0.1f), double(0.7f)}},
                          {"", {}}};
    for (const Case& c : cases)
    {
        make(c.text);
        EXPECT_EQ(list->getValues(), c.values) << "'" << c.text << "'";
    }
    // The limits apply on output: the first note-on steps to -1, which becomes 0, and the second
    // wraps to 2, which becomes 1.
    make("2;-1");
    EXPECT_EQ(noteOn(), 0.0) << "-1 below the user minimum";
    EXPECT_EQ(noteOn(), 1.0) << "2 above the user maximum";
}

TEST_F(NoteOnToValueList, AnEmptyListGivesTheUserMinimum)
{
    make("");
    Parameter* level = list->getParameter(ValueList::ParameterModulation);
    ASSERT_TRUE(level->setUserMin(0.25));
    // Moves the output away from the minimum, so that the note-on has a visible effect.
    list->setParameterDouble(level, 0.75);
    EXPECT_EQ(noteOn(), 0.25);
    EXPECT_EQ(list->getPosition(), 0u);
}

TEST_F(NoteOnToValueList, StopMakesTheNextNoteOnGiveTheSecondValue)
{
    make("0.1;0.5;0.9");
    noteOn();
    noteOn();
    // The position stood on the last entry, so without a reset the next note-on would wrap to 0.1
    // instead of giving 0.5.
    bench.stop();
    EXPECT_EQ(noteOn(), double(0.5f));
}

TEST_F(NoteOnToValueList, WhileTheLockIsHeldNoteOnsAreSkippedButATriggerResets)
{
    make("0.1;0.5;0.9");
    noteOn();
    EXPECT_EQ(noteOn(), double(0.9f));
    {
        // Held until the end of this scope. The blocks inside must return without waiting for the
        // lock, or the test would hang here.
        HeldLock held(list->getLock());
        EXPECT_EQ(noteOn(), double(0.9f));
        EXPECT_EQ(list->getPosition(), 2u);
        // The trigger at frame 5 resets the position even now, but writes no output, and the note
        // at frame 30 takes no step.
        EXPECT_EQ(block({midiBytes(0x90, 60, 100)}, {30}, {5}), double(0.9f)) << "no output without the lock";
        EXPECT_EQ(list->getPosition(), 0u);
    }
    // Steps from the position that the trigger set under the lock, 0 to 1.
    EXPECT_EQ(noteOn(), double(0.5f));
}

TEST_F(NoteOnToValueList, AShorterListRestartsItsPositionSoNoStepReadsPastIt)
{
    make("1;2;3");
    // Widened so that the list values come out unclamped.
    ASSERT_TRUE(list->getParameter(ValueList::ParameterModulation)->setUserMax(10.0));
    noteOn();
    // Leaves the position at 2, which is past the end of the one-entry list set next.
    EXPECT_EQ(noteOn(), 3.0);
    bench.setParameterText(ValueList::ParameterValues, "7");
    EXPECT_EQ(list->getPosition(), 0u);
    // With one entry, the step wraps back onto it.
    EXPECT_EQ(noteOn(), 7.0);
    bench.setParameterText(ValueList::ParameterValues, "4;5;6");
    EXPECT_EQ(noteOn(), 5.0);
}

// Run under ThreadSanitizer too: the list rewritten from a second thread
// while blocks step it.
TEST_F(NoteOnToValueList, RewritingTheListFromAnotherThreadWhileBlocksRun)
{
    make("0.1;0.2;0.3");
    std::atomic<bool> done{false};
    std::thread editor(
        [this, &done]
        {
            // The lengths vary and include an empty list, so a stale position would read past the
            // end. The values lie within 0 to 1, and the empty list gives the user minimum of 0.
            const char* texts[] = {"0.4", "0.5;0.6;0.7;0.8", "", "0.9;1"};
            for (int i = 0; i < 400; ++i)
            {
                Parameter* values = list->getParameter(ValueList::ParameterValues);
                list->setParameterText(values, texts[i % 4]);
                list->fireParameterUpdate(values, true);
            }
            done = true;
        });
    int blocks = 0;
    // At least 50 blocks run even if the editor finishes first.
    while (!done || blocks < 50)
    {
        const double value = noteOn();
        EXPECT_GE(value, 0.0);
        EXPECT_LE(value, 1.0);
        ++blocks;
    }
    editor.join();
    // The last pass is i = 399, which sets the two-entry text, so a valid position is 0 or 1.
    EXPECT_LT(list->getPosition(), 2u);
}

// Run under ThreadSanitizer too: the user range changed from a second
// thread (as "parameter_min_set" does) while blocks clamp to it.
TEST_F(NoteOnToValueList, ChangingTheUserRangeFromAnotherThreadWhileBlocksClampToIt)
{
    make("0.3;0.5;0.7");
    Parameter* modulation = list->getParameter(ValueList::ParameterModulation);
    // A listed value first: no change of the range moves it after that.
    ASSERT_EQ(noteOn(), double(0.5f));
    std::atomic<bool> done{false};
    std::thread editor(
        [&]
        {
            for (int i = 0; i < 10000; ++i)
            {
                // The range switches between 0.1 to 0.9 and 0 to 1. The three listed values lie
                // inside both, so clamping must leave them as they are, and another result would
                // mean that a limit was misread.
                const bool narrow = i % 2 == 0;
                modulation->setUserMin(narrow ? 0.1 : 0.0);
                modulation->setUserMax(narrow ? 0.9 : 1.0);
                list->fireParameterUpdate(modulation, true);
            }
            done = true;
        });
    int blocks = 0;
    while (!done.load() || blocks < 50)
    {
        const double value = noteOn();
        EXPECT_TRUE(value == double(0.3f) || value == double(0.5f) || value == double(0.7f)) << value;
        ++blocks;
    }
    editor.join();
}

// Run under ThreadSanitizer too: lists received over OSC on a second
// thread while the GUI thread hands them to the module.
TEST_F(NoteOnToValueList, ListsReceivedOverOSCOnAnotherThreadReachTheGUIThreadWhole)
{
    make("1");
    std::atomic<bool> done{false};
    std::thread receiver(
        [&]
        {
            for (int i = 0; i < 10000; ++i)
                list->oscCallback("/Note On To Value List/value_list_set",
                                  {OSCArgument::fromString(std::to_string(i) + ";0.5")});
            done = true;
        });
    while (!done.load())
    {
        bench.deliverCommands();
        // The list has one entry at the start and two after a delivery; more would mean that texts
        // had been mixed.
        EXPECT_LE(list->getValues().size(), 2u);
    }
    receiver.join();
    // Commands may have arrived after the loop's last delivery, so they are handed over once more
    // after the join.
    bench.deliverCommands();
    // The last text sent wins. 9999 stays as it is because reading the list does not clamp.
    EXPECT_EQ(list->getValues(), (std::vector<double>{9999.0, 0.5}));
}

TEST_F(NoteOnToValueList, OSCReplacesOrEmptiesTheList)
{
    make("1;2;3");
    list->oscCallback("/Note On To Value List/value_list_set", {OSCArgument::fromString("3;4")});
    // Handed to the GUI thread, which sets the text.
    EXPECT_EQ(list->getValues(), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(bench.deliverCommands(), 1u);
    EXPECT_EQ(list->getValues(), (std::vector<double>{3.0, 4.0}));
    // An argument that is not a string empties the list.
    list->oscCallback("/Note On To Value List/value_list_set", {OSCArgument::fromInt(3)});
    bench.deliverCommands();
    EXPECT_TRUE(list->getValues().empty());
    // Starts non-empty, so the check fails if getValue leaves it untouched.
    std::string text = "x";
    list->getParameter(ValueList::ParameterValues)->getValue(text);
    EXPECT_EQ(text, "");
    std::vector<std::string> methods;
    list->getOSCMethods(methods);
    EXPECT_EQ(methods.back(), "value_list_set");
    std::string help;
    EXPECT_TRUE(list->getOSCMethodDescription("value_list_set", help));
    EXPECT_EQ(help, "Set the value list :\n[string]");
}

TEST_F(NoteOnToValueList, TheListTravelsInPresets)
{
    make("1;2");
    // The result matches the number of presets so far, while setPreset below counts from 0.
    ASSERT_EQ(list->addPreset(false, false), 1);
    bench.setParameterText(ValueList::ParameterValues, "5;6;7");
    ASSERT_EQ(list->addPreset(false, false), 2);
    list->setPreset(0);
    EXPECT_EQ(list->getValues(), (std::vector<double>{1.0, 2.0}));
    list->setPreset(1);
    EXPECT_EQ(list->getValues(), (std::vector<double>{5.0, 6.0, 7.0}));
}

TEST(NoteOnToValueListPatch, TheListSurvivesAReopenedPatch)
{
    PatchRoundTrip patch;
    // Constructing with true gives the type id that ends in 1, which the reopened module must
    // still have.
    auto* made = new ValueList(true);
    // Both values are exact in float, so they can be compared with plain literals.
    made->setParameter(ValueList::ParameterValues, "0.25;0.75");
    Trunel& list = patch.add(made);
    list.setParameterDouble(list.getParameter(ValueList::ParameterModulation), 0.75);
    auto* copy = dynamic_cast<ValueList*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTypeId(), "com.zentor.MIDINoteOnToValueList1");
    EXPECT_EQ(copy->getValues(), (std::vector<double>{0.25, 0.75}));
    EXPECT_NEAR(valueOf(*copy, ValueList::ParameterModulation), 0.75, 1e-9);
}

} // namespace
} // namespace zentor::test
