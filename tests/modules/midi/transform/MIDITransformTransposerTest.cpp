// The transposers: note, detune and velocity shifts with the note-offs that
// end exactly what was sent, the message transposers' wrap or drop, and the
// building blocks' amounts read from signals at each event's frame.

#include "MIDITransformTestSupport.h"

#include "modules/midi/transform/MIDITransformTransposers.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Frames are worked out from this size: block n starts at frame n * 64, and the last frame within
// a block is 63.
constexpr int kTransposerBlock = 64;

// One step of a case: a parameter set between blocks, or an event that gets
// a block of its own.
struct Step
{
    // Decides which kind of step this is: 0 or more sets that parameter and `event` goes unread,
    // while -1 sends `event` and `value` goes unread.
    int32_t parameter;
    double value;
    MIDIEvent event;
};

Step set(int32_t parameter, double value)
{
    return Step{parameter, value, {}};
}

Step send(uint8_t status, uint8_t data1, uint8_t data2, float detune = 0.0f)
{
    return Step{-1, 0.0, midi(status, data1, data2, detune)};
}

// Bytes, and the detune when there is one: "91 3D 64 d-10".
Lines withDetunes(const std::vector<MIDIEvent>& events)
{
    Lines lines;
    for (const MIDIEvent& event : events)
    {
        std::string line = bytesOf(event);
        // An exact zero prints no suffix, so a case that expects bare bytes also checks that the
        // detune came out as 0.
        if (event.detune != 0.0f)
        {
            char text[24];
            std::snprintf(text, sizeof(text), " d%g", double(event.detune));
            line += text;
        }
        lines.push_back(line);
    }
    return lines;
}

struct TransposeCase
{
    const char* what;
    const char* type;
    // Played in order, so a parameter step counts only for the events after it. A held note can
    // thus meet one amount at its note-on and another at its note-off.
    std::vector<Step> steps;
    Lines expected;
};

// GoogleTest prints a failing case with this; without it the report would show the struct's raw
// bytes.
std::ostream& operator<<(std::ostream& out, const TransposeCase& c)
{
    return out << c.what;
}

class Transposing : public ::testing::TestWithParam<TransposeCase>
{
};

// One module lives through all the steps of a case, so a note tracked at its note-on is still
// known at a later note-off. Outputs gather over the blocks and are compared once at the end, by
// bytes and detune but not by frame.
TEST_P(Transposing, SendsWhatTheAmountsGive)
{
    const TransposeCase& c = GetParam();
    ModuleBench bench(44100, kTransposerBlock);
    bench.create(c.type);
    int block = 0;
    for (const Step& step : c.steps)
    {
        if (step.parameter >= 0)
        {
            bench.setParameter(step.parameter, step.value);
            continue;
        }
        // With `block` at 2, the third event goes to frame 2 * 64 + 3 = 131. Only event steps run
        // a block, so `block` keeps pace with the bench's position.
        bench.addMIDIInput(0, uint64_t(block) * kTransposerBlock + 3, step.event);
        bench.run(1);
        ++block;
    }
    EXPECT_EQ(withDetunes(bench.midiOutput(0)), c.expected);
}

constexpr const char* kNote = "com.zentor.MIDITranspose";
constexpr const char* kCC = "com.zentor.MIDICCTransposer";
constexpr const char* kAftertouch = "com.zentor.MIDIAftertouchTransposer";
constexpr const char* kProgram = "com.zentor.MIDIPCTransposer";

// In these cases parameter 0 is the note shift and 2 its wrap switch, 3 the velocity shift and 4
// its wrap switch. Wrapping takes 128 off, so 127 + 1 gives note 0; with it off, the note and its
// note-off both vanish. Velocity 120 + 10 is held at 127, or wraps to 2. A note-off uses the shift
// its note-on was sent with: 60 + 12 = 72 (48 in hex) ends as 48 although the shift is 7 by then,
// or the receiver would keep sounding it.
INSTANTIATE_TEST_SUITE_P(
    NoteTransposer, Transposing,
    ::testing::Values(
        TransposeCase{"note 127 + 1 wraps to 0 with its note-off",
                      kNote,
                      {set(0, 1), send(0x90, 127, 100), send(0x80, 127, 0)},
                      {"90 00 64", "80 00 00"}},
        TransposeCase{"note 127 + 1 without wrap is dropped with its note-off",
                      kNote,
                      {set(0, 1), set(2, 0), send(0x90, 127, 100), send(0x80, 127, 0), send(0x90, 126, 100)},
                      {"90 7F 64"}},
        TransposeCase{"a note held while the offset goes from 12 to 7 ends as sent",
                      kNote,
                      {set(0, 12), send(0x90, 60, 100), set(0, 7), send(0x80, 60, 0), send(0x90, 60, 90)},
                      {"90 48 64", "80 48 00", "90 43 5A"}},
        TransposeCase{"detune 30 on a note of 30 cents gives the next note at -10",
                      kNote,
                      {set(1, 30), send(0x90, 60, 100, 30.0f), set(1, 0), send(0x80, 60, 0, 30.0f)},
                      {"90 3D 64 d-10", "80 3D 00 d-10"}},
        TransposeCase{"detune -50 on a note of -20 cents gives the note below at +20",
                      kNote,
                      {set(1, -50), send(0x90, 60, 100, -20.0f)},
                      {"90 3B 64 d20"}},
        TransposeCase{"velocities without wrap stay within 1 and 127",
                      kNote,
                      {set(3, 10), send(0x90, 60, 120), set(3, -10), send(0x90, 61, 10)},
                      {"90 3C 7F", "90 3D 01"}},
        TransposeCase{"velocities with wrap",
                      kNote,
                      {set(4, 1), set(3, 10), send(0x90, 60, 120), set(3, -10), send(0x90, 61, 10)},
                      {"90 3C 02", "90 3D 0A"}},
        TransposeCase{"two note-ons of one note: the first entry ends first, then the current amounts",
                      kNote,
                      {set(0, 12), send(0x90, 60, 100), set(0, 7), send(0x90, 60, 100), send(0x80, 60, 0),
                       send(0x80, 60, 0)},
                      {"90 48 64", "90 43 64", "80 48 00", "80 43 00"}},
        TransposeCase{"notes of one number on two channels each end as sent",
                      kNote,
                      {set(0, 12), send(0x90, 60, 100), set(0, 7), send(0x91, 60, 100), set(0, 3),
                       send(0x80, 60, 0), send(0x81, 60, 0)},
                      {"90 48 64", "91 43 64", "80 48 00", "81 43 00"}},
        TransposeCase{"a note-on of velocity 0 keeps its status and velocity",
                      kNote,
                      {set(0, 2), set(3, 20), send(0x95, 60, 100), send(0x95, 60, 0)},
                      {"95 3E 78", "95 3E 00"}},
        TransposeCase{"other messages pass unchanged",
                      kNote,
                      {set(0, 5), send(0xB0, 7, 100), send(0xE3, 0, 64), send(0xF8, 0, 0), send(0xA0, 60, 9)},
                      {"B0 07 64", "E3 00 40", "F8 00 00", "A0 3C 09"}}));

// Parameter 0 shifts the first data byte and 1 is its wrap switch; the controller and aftertouch
// types have 2 and 3 for the second byte. Cases that leave the switches alone wrap: controller 120
// + 10 = 130 becomes 2, value 100 + 50 = 150 becomes 22 (16 in hex), and pressure 30 - 50 in hex
// is -20 and becomes 60. With a switch off, an out-of-range message is dropped whole, while 100 +
// 10 = 110 (6E) still passes.
INSTANTIATE_TEST_SUITE_P(
    MessageTransposers, Transposing,
    ::testing::Values(
        TransposeCase{"controller 120 + 10 wraps to 2", kCC, {set(0, 10), send(0xB3, 120, 5)}, {"B3 02 05"}},
        TransposeCase{"controller 120 + 10 without wrap vanishes",
                      kCC,
                      {set(0, 10), set(1, 0), send(0xB3, 120, 5), send(0xB3, 100, 5)},
                      {"B3 6E 05"}},
        TransposeCase{"value 100 + 50 without value wrap vanishes",
                      kCC,
                      {set(2, 50), set(3, 0), send(0xB0, 7, 100), send(0xB0, 7, 70)},
                      {"B0 07 78"}},
        TransposeCase{"value 100 + 50 with wrap", kCC, {set(2, 50), send(0xB0, 7, 100)}, {"B0 07 16"}},
        TransposeCase{"program 0 - 1 wraps to 127, its second byte kept",
                      kProgram,
                      {set(0, -1), send(0xC2, 0, 9)},
                      {"C2 7F 09"}},
        TransposeCase{"program 0 - 1 without wrap gives nothing",
                      kProgram,
                      {set(0, -1), set(1, 0), send(0xC2, 0, 0), send(0xC2, 5, 0)},
                      {"C2 04 00"}},
        TransposeCase{"aftertouch number and pressure",
                      kAftertouch,
                      {set(0, 2), set(2, -0x50), send(0xA1, 60, 0x30)},
                      {"A1 3E 60"}},
        TransposeCase{"a control change passes an aftertouch transposer",
                      kAftertouch,
                      {set(0, 2), send(0xB0, 7, 100), send(0x90, 60, 100), send(0xF8, 0, 0)},
                      {"B0 07 64", "90 3C 64", "F8 00 00"}},
        TransposeCase{"notes, bends and system messages pass a CC transposer",
                      kCC,
                      {set(0, 2), send(0x90, 60, 100), send(0xE0, 0, 64), send(0xFA, 0, 0), send(0xA0, 1, 2)},
                      {"90 3C 64", "E0 00 40", "FA 00 00", "A0 01 02"}}));

// A building block's amount signals, a constant per case.
struct SignalCase
{
    const char* what;
    const char* type;
    // One constant per audio input, from input 0 up. For the note transposer these are note,
    // detune and velocity; for the controller and aftertouch ones, number and then value.
    std::vector<float> signals;
    MIDIEvent event;
    Lines expected;
};

std::ostream& operator<<(std::ostream& out, const SignalCase& c)
{
    return out << c.what;
}

class TransposingBySignal : public ::testing::TestWithParam<SignalCase>
{
};

TEST_P(TransposingBySignal, ReadsTheAmountAtTheEventsFrame)
{
    const SignalCase& c = GetParam();
    ModuleBench bench(44100, kTransposerBlock);
    bench.create(c.type);
    for (size_t k = 0; k < c.signals.size(); ++k)
        bench.setAudioInput(int(k), c.signals[k]);
    // With constant signals the amount is the same at every frame, so these cases check how an
    // amount is rounded and limited. Which frame is read is left to
    // AnOffsetOutsideTheBlockReadsTheNearestFrame.
    bench.addMIDIInput(0, 10, c.event);
    bench.run(1);
    EXPECT_EQ(withDetunes(bench.midiOutput(0)), c.expected);
}

constexpr const char* kBasicNote = "com.zentor.BasicMIDINoteTranspose";
constexpr const char* kBasicCC = "com.zentor.BasicMIDICCTransposer";
constexpr const char* kBasicProgram = "com.zentor.MIDIBasicPCTransposer";
constexpr const char* kBasicAftertouch = "com.zentor.BasicMIDIAftertouchTransposer";
// Ordered comparisons with NaN are false, so the result of limiting it depends on how the
// comparison is written. The cases pin it to the lower limit, -127 for a note amount: 127 - 127 =
// 0.
const float kTransposerNaN = std::numeric_limits<float>::quiet_NaN();

// Amounts lose their fraction towards zero, not downwards: -3.9 gives -3, so note 10 becomes 7,
// and -0.9 gives 0. Note and number amounts are held within 127 either way, so 500 lifts note 0 to
// 127. Velocity 100 + 7.5 gives 107 (6B in hex). A sum outside the range wraps: controller value 1
// - 2 = -1 comes out as 127.
INSTANTIATE_TEST_SUITE_P(
    BuildingBlocks, TransposingBySignal,
    ::testing::Values(
        SignalCase{
            "note by 3.9 shifts by 3", kBasicNote, {3.9f, 0.0f, 0.0f}, midi(0x90, 10, 100), {"90 0D 64"}},
        SignalCase{
            "note by -3.9 shifts by -3", kBasicNote, {-3.9f, 0.0f, 0.0f}, midi(0x90, 10, 100), {"90 07 64"}},
        SignalCase{
            "note by 500 shifts by 127", kBasicNote, {500.0f, 0.0f, 0.0f}, midi(0x90, 0, 100), {"90 7F 64"}},
        SignalCase{"a note amount of NaN is -127",
                   kBasicNote,
                   {kTransposerNaN, 0.0f, 0.0f},
                   midi(0x90, 127, 100),
                   {"90 00 64"}},
        SignalCase{"detune by 80 is held at 50",
                   kBasicNote,
                   {0.0f, 80.0f, 0.0f},
                   midi(0x90, 60, 100),
                   {"90 3C 64 d50"}},
        SignalCase{"a detune of NaN is -50",
                   kBasicNote,
                   {0.0f, kTransposerNaN, 0.0f},
                   midi(0x90, 60, 100, -10.0f),
                   {"90 3B 64 d10"}},
        SignalCase{"velocity by 7.5", kBasicNote, {0.0f, 0.0f, 7.5f}, midi(0x90, 60, 100), {"90 3C 6B"}},
        SignalCase{
            "controller by 12.7 shifts by 12", kBasicCC, {12.7f, 0.0f}, midi(0xB0, 0, 1), {"B0 0C 01"}},
        SignalCase{"controller by -0.9 shifts by 0", kBasicCC, {-0.9f, 0.0f}, midi(0xB0, 0, 1), {"B0 00 01"}},
        SignalCase{
            "controller by 300 shifts by 127", kBasicCC, {300.0f, 0.0f}, midi(0xB0, 0, 1), {"B0 7F 01"}},
        SignalCase{"controller value by -2 wraps", kBasicCC, {0.0f, -2.0f}, midi(0xB0, 0, 1), {"B0 00 7F"}},
        SignalCase{"program by 12.7", kBasicProgram, {12.7f}, midi(0xC0, 0, 0), {"C0 0C 00"}},
        SignalCase{"aftertouch by 300 and -0.9",
                   kBasicAftertouch,
                   {300.0f, -0.9f},
                   midi(0xA0, 0, 50),
                   {"A0 7F 32"}}));

TEST(BuildingBlockTransposers, WrapSwitchesDropWhatLeavesTheRange)
{
    ModuleBench bench(44100, kTransposerBlock);
    bench.create(kBasicCC);
    // Parameter 0 is the wrap switch here, not the amount as in the message transposers above,
    // since this type takes its amounts from audio inputs.
    bench.setParameter(0, 0.0);
    bench.setAudioInput(0, 10.0f);
    bench.setAudioInput(1, 0.0f);
    // 120 + 10 = 130 is dropped and 100 + 10 = 110 (6E in hex) is sent. The second event shows
    // that only the offending message is lost.
    feed(bench, 0, {midi(0xB0, 120, 1), midi(0xB0, 100, 1)});
    bench.run(1);
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"B0 6E 01"}));
}

// Events whose frame offsets a faulty upstream module left outside the
// block: the transposer is handed them as they are.
class OffsetsOutsideTheBlock : public BasicMIDINoteTranspose
{
public:
    void process() override
    {
        // Fed at frames 10 and 11, the two events land at -30 and 11 + 89 = 100, one before the
        // block and one past its last frame.
        int32_t shifts[] = {-40, kTransposerBlock + 25};
        size_t k = 0;
        // The loop takes references, so the base class reads the shifted frames from the same
        // input.
        for (MIDIEvent& event : getMIDIIn(0))
            event.frame += shifts[k++ % 2];
        BasicMIDINoteTranspose::process();
    }
};

TEST(BuildingBlockTransposers, AnOffsetOutsideTheBlockReadsTheNearestFrame)
{
    ModuleBench bench(44100, kTransposerBlock);
    auto made = std::make_unique<OffsetsOutsideTheBlock>();
    made->setTypeId(kBasicNote);
    bench.adopt(std::move(made));
    // The note amount is the frame within the block: 0 first, 63 last.
    bench.setAudioInput(0, [](uint64_t frame) { return float(frame % kTransposerBlock); });
    bench.setAudioInput(1, 0.0f);
    bench.setAudioInput(2, 0.0f);
    // Reading at the unshifted frames would give 20 + 10 and 30 + 11, notes 1E and 29 in hex, so
    // the expected 14 and 5D show that the shifted offsets were used and then limited.
    feed(bench, 10, {midi(0x90, 20, 100), midi(0x90, 30, 100)});
    bench.run(1);
    // Note 20 read frame 0 (+0), note 30 frame 63 (+63).
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"90 14 64", "90 5D 64"}));
}

// More distinct notes held at once than the tables' room: the rest pass
// untracked and are counted, and nothing is allocated while blocks run.
TEST(NoteTransposer, NotesBeyondTheTablesRoomPassUntrackedAndCounted)
{
    ModuleBench bench(44100, kTransposerBlock);
    auto& transposer = dynamic_cast<MIDITranspose&>(bench.create(kNote));
    // The shift takes note 127 to 128, which wraps to 0 and is still sent, so the output count can
    // equal kHeld.
    bench.setParameter(MIDITranspose::ParameterNoteTranspose, 1.0);
    constexpr int kHeld = int(MIDITransformNoteTable::kDefaultRoom) + 3;
    // Spreads the notes at 30 a block. Note and detune together make each one distinct: k = 130 is
    // note 2 at 1 cent. The division is in integers, so detunes are whole cents that the note-offs
    // below can repeat exactly.
    for (int k = 0; k < kHeld; ++k)
        bench.addMIDIInput(0, uint64_t(k / 30) * kTransposerBlock + uint64_t(k % 30),
                           midi(0x90, uint8_t(k % 128), 100, float(k / 128)));
    bench.run(kHeld / 30 + 1);
    EXPECT_EQ(bench.midiOutput(0).size(), size_t(kHeld));
    EXPECT_EQ(transposer.soundingNotes(), MIDITransformNoteTable::kDefaultRoom);
    EXPECT_EQ(transposer.untrackedNotes(), 3u);

    // The untracked note still ends with the amounts current at its note-off.
    bench.clearOutputs();
    // A new amount tells the two kinds apart: a tracked note ends with the 1 it was sent with, an
    // untracked one with this 2.
    bench.setParameter(MIDITranspose::ParameterNoteTranspose, 2.0);
    bench.addMIDIInput(0, bench.samplePosition(), midi(0x80, 2, 0, 16.0f));
    bench.addMIDIInput(0, bench.samplePosition() + 1, midi(0x80, 0, 0, 0.0f));
    bench.run(1);
    // The last note held is note 2 at 16 cents, untracked: +2 now. Note 0 at
    // 0 cents was tracked when sent as note 1.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"80 04 00", "80 01 00"}));
}

} // namespace
} // namespace zentor::test
