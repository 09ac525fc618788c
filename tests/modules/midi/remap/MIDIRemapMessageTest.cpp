// The message remapper: each kind of message into another, retriggered
// notes, and its output kept in time order.

#include "modules/midi/remap/MIDIRemapMessage.h"
#include "model/midi/MIDISlice.h"
#include "modules/midi/remap/MIDIRemapTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zentor::test
{
namespace
{

using Remapper = MIDIMessageRemapper;

// Pitchbend has 14 bits, the low seven in the first data byte and the high seven in the second: 64
// and 64 give 64 * 128 + 64 = 8256.
int bendOf(const Message& m)
{
    return m.data2 << 7 | m.data1;
}

TEST(MIDIMessageRemapper, NotesAsControlChangesEndWithValueZero)
{
    Remap remap("com.zentor.MIDIMessageRemapper");
    remap.set(Remapper::ParameterNote, Remapper::PairToCC);
    // The release velocity 0x40 is not carried over: a note end counts as value 0, so the
    // controller falls back to zero when the key is let go.
    EXPECT_EQ(remap.play({{0x92, 0x3C, 0x64, 4}, {0x82, 0x3C, 0x40, 9}}),
              (std::vector<Message>{{0xB2, 0x3C, 0x64, 4}, {0xB2, 0x3C, 0x00, 9}}));
}

TEST(MIDIMessageRemapper, VelocityToPitchbendIsOne127thOfTheRangeInSinglePrecision)
{
    Remap remap("com.zentor.MIDIMessageRemapper");
    remap.set(Remapper::ParameterNote, Remapper::PairValueToPitchbend);
    const std::vector<Message> out = remap.play({{0x90, 60, 64, 0}, {0x91, 60, 127, 1}, {0x92, 60, 9, 2}});
    // The full bend 16383 divided by 127 is exactly 129, so velocity 64 gives 8256, bytes 64 and
    // 64. Velocity 9 gives 1160 and not 1161, which is 9 * 128 + 8, bytes 8 and 9.
    EXPECT_EQ(out, (std::vector<Message>{{0xE0, 64, 64, 0}, {0xE1, 127, 127, 1}, {0xE2, 8, 9, 2}}));

    // 129 y, but for the eight values that round one lower.
    std::vector<Message> velocities;
    for (int y = 0; y < 128; ++y)
        velocities.push_back({0x90, 1, y, y * 3});
    const std::vector<Message> bends = remap.play(velocities);
    ASSERT_EQ(bends.size(), 128u);
    // These are the velocities where the single-precision result falls just under the whole number
    // and is cut down. Integer or double arithmetic in the remapper would change the output for
    // them.
    const std::vector<int> lower = {9, 13, 18, 26, 36, 52, 72, 104};
    for (int y = 0; y < 128; ++y)
    {
        const bool isLower = std::find(lower.begin(), lower.end(), y) != lower.end();
        EXPECT_EQ(bendOf(bends[size_t(y)]), 129 * y - (isLower ? 1 : 0)) << "velocity " << y;
    }
}

TEST(MIDIMessageRemapper, ControlChangesAsNotesRetriggerAFrameEarlier)
{
    Remap remap("com.zentor.MIDIMessageRemapper");
    remap.set(Remapper::ParameterCC, Remapper::PairToNote);
    // The note end goes one frame ahead, so a note still sounding from an earlier value is closed
    // before the new one starts.
    EXPECT_EQ(remap.play({{0xB0, 0x14, 0x5A, 10}}),
              (std::vector<Message>{{0x90, 0x14, 0x00, 9}, {0x90, 0x14, 0x5A, 10}}));
    // Value 0 is itself a note end, so nothing is retriggered and its frame stays.
    EXPECT_EQ(remap.play({{0xB0, 0x14, 0x00, 10}}), (std::vector<Message>{{0x90, 0x14, 0x00, 10}}));
    // Frame 0 has no earlier frame in the block. The end stays there and the start moves to frame
    // 1, which keeps the two apart.
    EXPECT_EQ(remap.play({{0xB3, 0x14, 0x5A, 0}}),
              (std::vector<Message>{{0x93, 0x14, 0x00, 0}, {0x93, 0x14, 0x5A, 1}}));
}

TEST(MIDIMessageRemapper, ABlockWithRetriggersStaysInFrameOrderForWhatFollows)
{
    Remap remap("com.zentor.MIDIMessageRemapper");
    remap.set(Remapper::ParameterCC, Remapper::PairToNote);
    const std::vector<Message> out =
        remap.play({{0xB0, 0x14, 0x5A, 10}, {0xB0, 0x15, 0x50, 10}, {0xB0, 0x16, 0x40, 0}, {0xC0, 1, 0, 0}});
    // Each controller becomes an end and a start on different frames, so writing the pairs one
    // after another would give 9, 10, 9, 10. The output must rise by frame, and messages on the
    // same frame keep the order they were made in: the end of 0x16 before the program change, 0x14
    // before 0x15.
    EXPECT_EQ(out, (std::vector<Message>{{0x90, 0x16, 0x00, 0},
                                         {0xC0, 1, 0, 0},
                                         {0x90, 0x16, 0x40, 1},
                                         {0x90, 0x14, 0x00, 9},
                                         {0x90, 0x15, 0x00, 9},
                                         {0x90, 0x14, 0x5A, 10},
                                         {0x90, 0x15, 0x50, 10}}));

    // A module downstream cuts the block into runs without a complaint.
    LogCapture log;
    MIDIEventBuffer events;
    for (const Message& m : out)
        events.push_back(eventOf(m));
    MIDISliceList slices;
    events.splitIntoSegments(slices, 64, 1, midiSliceUnlimitedRun);
    // Slices without an event are left out of the count, so every message must have got a slice of
    // its own.
    size_t eventSlices = 0;
    for (const MIDISlice& slice : slices)
        eventSlices += slice.hasEvent ? 1 : 0;
    EXPECT_EQ(eventSlices, out.size());
    EXPECT_EQ(log.count("badly sorted"), 0u) << log.text();
}

TEST(MIDIMessageRemapper, SwappedNotesRetriggerTheVelocityAsTheNote)
{
    Remap remap("com.zentor.MIDIMessageRemapper");
    remap.set(Remapper::ParameterNote, Remapper::PairSwapped);
    // Number and velocity change places, so note 60 at velocity 100 becomes note 100 at velocity
    // 60. The note-off counts as velocity 0, whatever its release velocity, and so becomes note 0
    // at velocity 60. Both are retriggered a frame earlier.
    EXPECT_EQ(
        remap.play({{0x90, 60, 100, 5}, {0x80, 60, 64, 20}}),
        (std::vector<Message>{{0x90, 100, 0, 4}, {0x90, 100, 60, 5}, {0x90, 0, 0, 19}, {0x90, 0, 60, 20}}));
}

TEST(MIDIMessageRemapper, ProgramsAsNotesEndThePreviousNoteAFrameBefore)
{
    Remap remap("com.zentor.MIDIMessageRemapper");
    remap.set(Remapper::ParameterProgramChange, Remapper::ProgramToNote);
    // The first program has no note before it and gives just a start at velocity 127. The second
    // first ends note 5 on frame 19, then starts note 7 on frame 20.
    EXPECT_EQ(remap.play({{0xC0, 5, 0, 2}, {0xC0, 7, 0, 20}}),
              (std::vector<Message>{{0x90, 5, 127, 2}, {0x90, 5, 0, 19}, {0x90, 7, 127, 20}}));
    // On frame 0 the new note moves to frame 1; the end goes out on the
    // channel of the program that replaces the note.
    EXPECT_EQ(remap.play({{0xC3, 9, 0, 0}}), (std::vector<Message>{{0x93, 7, 0, 0}, {0x93, 9, 127, 1}}));
}

TEST(MIDIMessageRemapper, PitchbendAsSevenBitControllerZero)
{
    Remap remap("com.zentor.MIDIMessageRemapper");
    remap.set(Remapper::ParameterPitchbend, Remapper::BendToCC7Bit);
    // The 14-bit bend is divided by 129 and rounded to the nearest: 64 / 129 is just under a half
    // and gives 0, 65 / 129 just over and gives 1. The centre, 8192, gives 63.5 and a little, so
    // 64. Taking the high byte alone would turn 65 into 0.
    EXPECT_EQ(remap.play({{0xE0, 0, 64, 0}, {0xE0, 127, 127, 1}, {0xE0, 64, 0, 2}, {0xE0, 65, 0, 3}}),
              (std::vector<Message>{{0xB0, 0, 64, 0}, {0xB0, 0, 127, 1}, {0xB0, 0, 0, 2}, {0xB0, 0, 1, 3}}));
    remap.set(Remapper::ParameterPitchbend, Remapper::BendToCC14Bit);
    // In 14 bits nothing is rounded: the high byte goes to controller 0 and the low byte to
    // controller 32, on the same frame and in that order.
    EXPECT_EQ(remap.play({{0xE4, 0x05, 0x46, 6}}),
              (std::vector<Message>{{0xB4, 0, 0x46, 6}, {0xB4, 32, 0x05, 6}}));
}

// One mode and one input message; what comes out.
struct ModeCase
{
    int32_t parameter;
    int mode;
    Message in;
    // Empty when the mode gives nothing, and two messages long when a note is retriggered.
    std::vector<Message> out;
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c)
{
    return out << "parameter " << c.parameter << " mode " << c.mode << " " << c.in;
}

class MessageMode : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(MessageMode, MakesTheMessageOfItsMode)
{
    const ModeCase& c = GetParam();
    // A new remapper for each case, so the other five kinds stay at their defaults and no held
    // note carries over.
    Remap remap("com.zentor.MIDIMessageRemapper");
    remap.set(c.parameter, c.mode);
    EXPECT_EQ(remap.play({c.in}), c.out);
}

// Targets with a single data byte get 0 in the second. A note-off counts as value 0: 0x81 with
// velocity 100 gives pressure 0. Note mode 10 lies past the ten choices, 0 to 9, and the message
// is dropped. Swapping retriggers only notes; controllers and aftertouch give one message. A
// single value becomes a bend as velocity does: program 64 gives bytes 64 and 64, pressure 9 gives
// 8 and 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageMode,
    ::testing::Values(
        ModeCase{
            Remapper::ParameterNote, Remapper::PairToAftertouch, {0x91, 60, 100, 3}, {{0xA1, 60, 100, 3}}},
        ModeCase{Remapper::ParameterNote,
                 Remapper::PairNumberToProgramChange,
                 {0x91, 60, 100, 3},
                 {{0xC1, 60, 0, 3}}},
        ModeCase{Remapper::ParameterNote,
                 Remapper::PairValueToProgramChange,
                 {0x91, 60, 100, 3},
                 {{0xC1, 100, 0, 3}}},
        ModeCase{Remapper::ParameterNote,
                 Remapper::PairNumberToPitchbend,
                 {0x91, 127, 100, 3},
                 {{0xE1, 127, 127, 3}}},
        ModeCase{Remapper::ParameterNote,
                 Remapper::PairNumberToChannelPressure,
                 {0x91, 60, 100, 3},
                 {{0xD1, 60, 0, 3}}},
        ModeCase{Remapper::ParameterNote,
                 Remapper::PairValueToChannelPressure,
                 {0x81, 60, 100, 3},
                 {{0xD1, 0, 0, 3}}},
        ModeCase{Remapper::ParameterNote, 10, {0x91, 60, 100, 3}, {}},
        ModeCase{Remapper::ParameterCC, Remapper::PairToAftertouch, {0xB2, 7, 90, 4}, {{0xA2, 7, 90, 4}}},
        ModeCase{Remapper::ParameterCC, Remapper::PairValueToPitchbend, {0xB2, 7, 0, 4}, {{0xE2, 0, 0, 4}}},
        ModeCase{Remapper::ParameterCC, Remapper::PairSwapped, {0xB2, 7, 90, 4}, {{0xB2, 90, 7, 4}}},
        ModeCase{Remapper::ParameterAftertouch, Remapper::PairToCC, {0xA5, 60, 30, 5}, {{0xB5, 60, 30, 5}}},
        ModeCase{Remapper::ParameterAftertouch,
                 Remapper::PairToNote,
                 {0xA5, 60, 30, 5},
                 {{0x95, 60, 0, 4}, {0x95, 60, 30, 5}}},
        ModeCase{
            Remapper::ParameterAftertouch, Remapper::PairSwapped, {0xA5, 60, 30, 5}, {{0xA5, 30, 60, 5}}},
        ModeCase{Remapper::ParameterAftertouch,
                 Remapper::PairValueToProgramChange,
                 {0xA5, 60, 30, 5},
                 {{0xC5, 30, 0, 5}}},
        ModeCase{Remapper::ParameterProgramChange,
                 Remapper::ProgramToChannelPressure,
                 {0xC6, 9, 0, 6},
                 {{0xD6, 9, 0, 6}}},
        ModeCase{Remapper::ParameterProgramChange,
                 Remapper::ProgramToPitchbend,
                 {0xC6, 64, 0, 6},
                 {{0xE6, 64, 64, 6}}},
        ModeCase{Remapper::ParameterProgramChange,
                 Remapper::ProgramToBankSelectMSB,
                 {0xC6, 9, 0, 6},
                 {{0xB6, 0, 9, 6}}},
        ModeCase{Remapper::ParameterProgramChange,
                 Remapper::ProgramToBankSelectLSB,
                 {0xC6, 9, 0, 6},
                 {{0xB6, 32, 9, 6}}},
        ModeCase{Remapper::ParameterPitchbend,
                 Remapper::BendToProgramChange,
                 {0xE7, 0, 64, 7},
                 {{0xC7, 64, 0, 7}}},
        ModeCase{Remapper::ParameterPitchbend,
                 Remapper::BendToChannelPressure,
                 {0xE7, 127, 127, 7},
                 {{0xD7, 127, 0, 7}}},
        ModeCase{Remapper::ParameterChannelPressure,
                 Remapper::PressureToProgramChange,
                 {0xD8, 5, 0, 8},
                 {{0xC8, 5, 0, 8}}},
        ModeCase{Remapper::ParameterChannelPressure,
                 Remapper::PressureToPitchbend,
                 {0xD8, 9, 0, 8},
                 {{0xE8, 8, 9, 8}}}));

TEST(MIDIMessageRemapper, DeclaresOneChoicePerKind)
{
    Remap remap("com.zentor.MIDIMessageRemapper");
    const char* names[] = {"Note", "CC", "Aftertouch", "Program Change", "Pitchbend", "Channel Pressure"};
    // The position in a choice list is the mode number, so the counts and the entries checked
    // below hold the modes in place: Note has modes 0 to 9, and 9 is the swapped one.
    const size_t counts[] = {10, 10, 10, 6, 5, 3};
    for (int32_t id = 0; id < 6; ++id)
    {
        Parameter* mode = remap.module.getParameter(id);
        EXPECT_EQ(mode->getName(), names[id]);
        EXPECT_EQ(mode->getChoices().size(), counts[id]) << id;
        EXPECT_EQ(mode->getGuiType(), GuiType::Choice);
    }
    EXPECT_EQ(remap.module.getParameter(0)->getChoices()[9], "Note (Number and Velocity Swapped)");
    EXPECT_EQ(remap.module.getParameter(1)->getChoices()[4], "CC Value to Program Change");
    EXPECT_EQ(remap.module.getParameter(2)->getChoices()[7], "Aftertouch Number to Channel Pressure");
    EXPECT_EQ(remap.module.getParameter(4)->getChoices()[4], "CC #0 14bit");
}

} // namespace
} // namespace zentor::test
