// The value scalers and the note shuffler: the mapping of the range, the
// single-precision steps of the defaults, swallowed note-ons with their
// note-offs, and shuffled notes that always end.

#include "MIDITransformTestSupport.h"

#include "modules/midi/transform/MIDITransformScalers.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks how the scalers map data bytes into a range and how the shuffler replaces note numbers,
// comparing the messages sent with fixed lists or, for random notes, with rules. The table of
// cases runs through one parameterized test for both scalers. The later tests follow notes over
// time: a note-on that was swallowed or renumbered leaves state behind, and its note-off must be
// handled by that state, not by the parameters of the moment.
constexpr int kScalerBlock = 64;

// One row of the table. The outputs may be shorter than the inputs, because a velocity scaled down
// to 0 swallows its note-on.
struct ScaleCase
{
    const char* what;
    const char* type;
    double lowest;
    double highest;
    double attenuation; // the velocity scaler only
    std::vector<int> inputs;
    std::vector<int> outputs;
};

// GoogleTest finds this operator through the type's namespace and uses it to print the parameter,
// so a failing case shows its description instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ScaleCase& c)
{
    return out << c.what;
}

class Scaling : public ::testing::TestWithParam<ScaleCase>
{
};

// Controller values through the CC scaler, note-on velocities through the
// velocity scaler (notes 0, 1, 2 ...).
TEST_P(Scaling, MapsTheRange)
{
    const ScaleCase& c = GetParam();
    const bool velocities = std::string(c.type) == "com.zentor.MidiVelocityScaler";
    ModuleBench bench(44100, kScalerBlock);
    bench.create(c.type);
    bench.setParameter(0, c.lowest);
    bench.setParameter(1, c.highest);
    // Parameter 2 is set for the velocity scaler alone; rows for the CC scaler carry an
    // attenuation of 1 that is never used.
    if (velocities)
        bench.setParameter(2, c.attenuation);
    std::vector<MIDIEvent> events;
    // Velocities get a note number of their own, k, so that no note-on repeats a sounding note.
    // The events take one frame each from frame 0, so a row must stay within the 64 frames of the
    // single block.
    for (size_t k = 0; k < c.inputs.size(); ++k)
        events.push_back(velocities ? midi(0x93, uint8_t(k), uint8_t(c.inputs[k]))
                                    : midi(0xB3, 7, uint8_t(c.inputs[k])));
    feed(bench, 0, events);
    bench.run(1);
    std::vector<int> outputs;
    for (const MIDIEvent& event : bench.midiOutput(0))
    {
        EXPECT_EQ(event.status, velocities ? 0x93 : 0xB3);
        outputs.push_back(event.data2);
    }
    // Comparing whole lists also catches a note-on that should have been swallowed, or one
    // missing.
    EXPECT_EQ(outputs, c.outputs);
}

constexpr const char* kCCScaler = "com.zentor.MIDICCValueScaler";
constexpr const char* kVelocityScaler = "com.zentor.MidiVelocityScaler";

// Results are cut to whole numbers, not rounded. For 20 to 40, the input 64 gives 20 + 64 * 20 /
// 127 = 30.08, so 30. With attenuation 0.5, 3 gives 1.5 and leaves as 1, while 1 gives 0.5,
// becomes 0 and is swallowed. With attenuation 2, 64 gives 128 and is held at 127. Cutting is also
// why a tiny single-precision shortfall turns 9 into 8 under the defaults. The velocity rows leave
// out the input 0, since a note-on of velocity 0 is a note-off.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scaling,
    ::testing::Values(
        ScaleCase{"20 to 40", kCCScaler, 20, 40, 1, {0, 127, 64}, {20, 40, 30}},
        ScaleCase{"40 to 20 maps as 20 to 40", kCCScaler, 40, 20, 1, {0, 127, 64}, {20, 40, 30}},
        ScaleCase{"the defaults move eight values one down",
                  kCCScaler,
                  0,
                  127,
                  1,
                  {9, 13, 18, 26, 36, 52, 72, 104, 10, 127, 0, 1},
                  {8, 12, 17, 25, 35, 51, 71, 103, 10, 127, 0, 1}},
        ScaleCase{"velocity defaults move the same eight",
                  kVelocityScaler,
                  0,
                  127,
                  1,
                  {9, 13, 18, 26, 36, 52, 72, 104, 10, 127, 1},
                  {8, 12, 17, 25, 35, 51, 71, 103, 10, 127, 1}},
        ScaleCase{"attenuation 0.5 swallows velocity 1 and gives 1 for 3",
                  kVelocityScaler,
                  0,
                  127,
                  0.5,
                  {1, 3, 100},
                  {1, 50}},
        ScaleCase{
            "attenuation 2 doubles up to 127", kVelocityScaler, 0, 127, 2, {30, 64, 100}, {60, 127, 127}},
        ScaleCase{"attenuation 0 swallows every note-on", kVelocityScaler, 0, 127, 0, {1, 64, 127}, {}},
        ScaleCase{"velocities into 100 to 110", kVelocityScaler, 110, 100, 1, {1, 127}, {100, 110}}));

TEST(CCValueScaler, PassesEverythingButControlChangesUnchanged)
{
    ModuleBench bench(44100, kScalerBlock);
    bench.create(kCCScaler);
    bench.setParameter(0, 20);
    bench.setParameter(1, 40);
    feed(bench, 0, {midi(0x90, 60, 9), midi(0xE0, 1, 2), midi(0xF8, 0, 0), midi(0xB0, 1, 127)});
    bench.run(1);
    // Only the controller value changes: 127 reaches the top of the range, 40 (hex 28). The system
    // message F8 passes here.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"90 3C 09", "E0 01 02", "F8 00 00", "B0 01 28"}));
}

TEST(VelocityScaler, ASwallowedNoteOnTakesItsNoteOffAlongAndNoOther)
{
    ModuleBench bench(44100, kScalerBlock);
    bench.create(kVelocityScaler);
    bench.setParameter(2, 0.5);
    // Attenuation 0.5 turns velocity 1 into 0, so the first note-on is swallowed at a detune of 5.
    // One swallowed note-on takes along one note-off of the same channel, note and detune, and a
    // note-on of velocity 0 counts as that note-off.
    feed(bench, 0,
         {midi(0x90, 60, 1, 5.0f), midi(0x90, 61, 100), midi(0x80, 60, 0, 0.0f), midi(0x90, 60, 0, 5.0f),
          midi(0x80, 60, 0, 5.0f)});
    bench.run(1);
    // The note-off with another detune passes; the first one of 60 at 5
    // cents is swallowed, the second passes.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"90 3D 32", "80 3C 00", "80 3C 00"}));

    // A note of the same number on another channel is not swallowed.
    bench.clearOutputs();
    feed(bench, bench.samplePosition(),
         {midi(0x90, 62, 1), midi(0x91, 62, 100), midi(0x81, 62, 0), midi(0x80, 62, 0)});
    bench.run(1);
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"91 3E 32", "81 3E 00"}));

    // A note let through ends unchanged after the parameters moved.
    bench.clearOutputs();
    bench.setParameter(2, 0.0);
    // With attenuation 0 a new note-on would be swallowed, but note 61 began before the change.
    // Its note-off has to get out, with its velocity of 64 unscaled, or the note would hang.
    feed(bench, bench.samplePosition(), {midi(0x80, 61, 64)});
    bench.run(1);
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"80 3D 40"}));
}

constexpr const char* kShuffler = "com.zentor.MidiNoteShuffler";

TEST(NoteShuffler, EachNoteOffEndsTheNoteChosenForItsNoteOn)
{
    // A fixed seed makes the draws repeatable, so the check that the whole range is drawn cannot
    // fail by chance on one run and pass on the next.
    ModuleBench::seedRandom(74);
    ModuleBench bench(44100, kScalerBlock);
    bench.create(kShuffler);
    bench.setParameter(0, 40);
    bench.setParameter(1, 52);
    constexpr int kNotes = 300;
    for (int k = 0; k < kNotes; ++k)
    {
        // 37 and 128 share no factor, so the input runs through all 128 notes before one repeats.
        // A block holds one note-on at its frame 2 and the note-off at 9, so no two notes overlap
        // and the output alternates strictly between on and off.
        const uint8_t note = uint8_t((k * 37) % 128);
        bench.addMIDIInput(0, uint64_t(k) * kScalerBlock + 2, midi(uint8_t(0x90 | k % 16), note, 100));
        bench.addMIDIInput(0, uint64_t(k) * kScalerBlock + 9, midi(uint8_t(0x80 | k % 16), note, 0));
    }
    bench.run(kNotes);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    // Stops the test on a wrong count, since the loop below indexes the output in pairs.
    ASSERT_EQ(out.size(), size_t(2 * kNotes));
    std::vector<int> seen(128, 0);
    for (int k = 0; k < kNotes; ++k)
    {
        const MIDIEvent& on = out[size_t(2 * k)];
        const MIDIEvent& off = out[size_t(2 * k + 1)];
        ASSERT_EQ(on.status, 0x90 | k % 16);
        ASSERT_EQ(off.status, 0x80 | k % 16);
        EXPECT_EQ(off.data1, on.data1) << "note " << k;
        EXPECT_GE(on.data1, 40);
        // The upper limit is exclusive: 52 is never drawn. That leaves 12 notes, about 25 draws
        // for each of them.
        EXPECT_LT(on.data1, 52);
        ++seen[on.data1];
    }
    // Every note of 40 .. 51 is drawn.
    for (int n = 40; n < 52; ++n)
        EXPECT_GT(seen[size_t(n)], 0) << n;
}

TEST(NoteShuffler, ARangeOfOneNoteMapsEveryNoteThere)
{
    ModuleBench bench(44100, kScalerBlock);
    bench.create(kShuffler);
    bench.setParameter(0, 64);
    bench.setParameter(1, 64);
    feed(bench, 0, {midi(0x90, 0, 1), midi(0x91, 127, 100), midi(0x80, 0, 0), midi(0x91, 127, 0)});
    bench.run(1);
    // With equal limits the exclusive upper end does not apply and the one note, 64 (hex 40), is
    // used. Channel, velocity and the form of the note-off are kept, so 91 7F 00 ends as 91 40 00.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"90 40 01", "91 40 64", "80 40 00", "91 40 00"}));
}

TEST(NoteShuffler, ANoteOffOfANoteNeverShuffledPassesUnchanged)
{
    ModuleBench bench(44100, kScalerBlock);
    bench.create(kShuffler);
    bench.setParameter(0, 64);
    bench.setParameter(1, 64);
    feed(bench, 0, {midi(0x80, 60, 0), midi(0x92, 61, 0), midi(0xB0, 60, 1)});
    bench.run(1);
    // With no note-on remembered there is nothing to translate to, so the note-offs keep their
    // numbers instead of moving to 64. The controller's first data byte is not a note and stays as
    // well.
    EXPECT_EQ(bytesOf(bench.midiOutput(0)), (Lines{"80 3C 00", "92 3D 00", "B0 3C 01"}));
}

TEST(NoteShuffler, OverlappingNoteOnsOfOneNoteLeaveNoNoteWithoutItsNoteOff)
{
    ModuleBench::seedRandom(7);
    ModuleBench bench(44100, kScalerBlock);
    bench.create(kShuffler);
    bench.setParameter(0, 0);
    bench.setParameter(1, 127);
    feed(bench, 0, {midi(0x93, 60, 100), midi(0x93, 60, 90), midi(0x93, 60, 80), midi(0x83, 60, 0)});
    bench.run(1);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    // Three note-ons, two note-offs put in before the second and third, and the final note-off
    // make six. Places 1 and 3 hold the added ones.
    ASSERT_EQ(out.size(), 6u);
    // Each new note-on first ends the note chosen before, at its frame.
    for (size_t k : {1u, 3u})
    {
        EXPECT_EQ(bytesOf(out[k]), bytesOf(midi(0x93, out[k - 1].data1, 0)));
        EXPECT_EQ(out[k].frame, out[k + 1].frame);
    }
    // The single note-off from the input ends the last note chosen, the only one still sounding.
    EXPECT_EQ(out[5].data1, out[4].data1);
    EXPECT_TRUE(stillSounding(out).empty());
}

} // namespace
} // namespace zentor::test
