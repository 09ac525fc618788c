// The note creators and Note Extractor 2: the mapping between frequencies
// and notes with cents, gates, retriggers and velocities, the held values
// and pulses, and creators feeding extractors back to the values they read.

#include "modules/midi/convert/MIDIConvertNotes.h"
#include "MIDIConvertTestSupport.h"
#include "modules/midi/convert/MIDIConvertCreators.h"
#include "modules/midi/convert/MIDIConvertExtractors.h"
#include "modules/midi/convert/MIDIConvertHelpers.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the conversion between frequency and note in both directions. Table cases feed
// noteOfFrequency and the first note creator, and single tests cover Note Creator 2 and Note
// Extractor 2. The round trips then run a creator in one bench and feed its MIDI output into an
// extractor in a second bench, so that events are the only link between the two. Creator inputs
// are given as one value, as a list of samples or as a function of the absolute frame, and the
// expected messages carry absolute frames too.
struct MappingCase
{
    float frequency;
    int note; // -1: none
    float cents;
};

std::ostream& operator<<(std::ostream& out, const MappingCase& c)
{
    return out << c.frequency << " Hz";
}

class FrequencyToNote : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(FrequencyToNote, RoundsToTheNearestEqualTemperedNote)
{
    const MappingCase& c = GetParam();
    ModuleBench bench; // builds the note tables
    // Stays -1 unless a note is found, the same mark the table uses for none.
    int note = -1;
    const bool found = noteOfFrequency(c.frequency, note);
    EXPECT_EQ(found ? note : -1, c.note);
    // Cents are relative to a note, so they are compared only when there is one.
    if (found)
    {
        EXPECT_NEAR(centsOfFrequency(c.frequency, note), c.cents, 0.01);
    }
}

// 445 Hz is 1200 * log2(445 / 440) = 19.56 cents above note 69. The range ends half a semitone
// outside notes 0 and 127: 7.9431 Hz still rounds up to note 0 at -49.99 cents, while 7.943 Hz has
// no note, and 12911.4 and 12911.417 Hz mark the upper edge likewise. Zero, negative, NaN and
// infinite input must be refused too, without reaching a note number.
INSTANTIATE_TEST_SUITE_P(Cases, FrequencyToNote,
                         ::testing::Values(MappingCase{440.0f, 69, 0.0f}, MappingCase{445.0f, 69, 19.56f},
                                           MappingCase{261.63f, 60, 0.029f}, MappingCase{7.943f, -1, 0.0f},
                                           MappingCase{7.9431f, 0, -49.99f},
                                           MappingCase{12911.4f, 127, 49.99f},
                                           MappingCase{12911.417f, -1, 0.0f}, MappingCase{0.0f, -1, 0.0f},
                                           MappingCase{-440.0f, -1, 0.0f}, MappingCase{NAN, -1, 0.0f},
                                           MappingCase{INFINITY, -1, 0.0f}));

// A note creator fed sample by sample for two 256-frame blocks.
struct CreatorCase
{
    const char* what;
    // One sample per frame for both blocks, 512 in each list.
    std::vector<float> frequency, amplitude, gate, trigger;
    std::vector<Sent> sent;
};

std::ostream& operator<<(std::ostream& out, const CreatorCase& c)
{
    return out << c.what;
}

// 1 up to the frame, 0 from it on.
std::vector<float> gateUntil(size_t frame)
{
    // The length is fixed at two blocks, so the frame must not exceed 512, or the fill would run
    // past the end.
    std::vector<float> gate(512, 0.0f);
    std::fill_n(gate.begin(), frame, 1.0f);
    return gate;
}

class NoteCreatorBlocks : public ::testing::TestWithParam<CreatorCase>
{
};

TEST_P(NoteCreatorBlocks, MakeTheNotesOfTheGateAndTrigger)
{
    const CreatorCase& c = GetParam();
    ModuleBench bench(44100, 256);
    bench.create("com.zentor.MIDINoteCreator");
    bench.setAudioSamples(TrunelMIDINoteCreator::InputFrequency, c.frequency);
    bench.setAudioSamples(TrunelMIDINoteCreator::InputAmplitude, c.amplitude);
    bench.setAudioSamples(TrunelMIDINoteCreator::InputGate, c.gate);
    bench.setAudioSamples(TrunelMIDINoteCreator::InputTrigger, c.trigger);
    // Two blocks, because several cases depend on what a trigger does right at the block border at
    // frame 256.
    bench.run(2);
    EXPECT_EQ(sentOf(bench.midiOutput(0)), c.sent);
    // Equal lists alone would accept a badly ordered expectation, so the frames are also put
    // through the split that a receiving module makes.
    expectFrameOrder(bench.midiOutput(0), 512);
}

// The names are initialised from left to right, so gateOn can copy full.
const std::vector<float> a440 = constant(512, 440.0f), full = constant(512, 1.0f), gateOn = full,
                         noTrigger = constant(512, 0.0f);

// A note ends as 0x90 with velocity 0. Velocity is amplitude * 127, rounded and limited: 0.5 gives
// 64, 1.7 gives 127, and 0.001 gives 0 but is still sent. The gate starts a note at 1 and ends it
// at 0, and 0.5 does neither. A retrigger puts the release one frame before the new note-on, as in
// 292 and 293. At frame 256 the earlier frame belongs to a finished block, so the release goes at
// 256 and the note-on moves to 257.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteCreatorBlocks,
    ::testing::Values(
        CreatorCase{"a gate of 0.5 starts nothing", a440, full, constant(512, 0.5f), noTrigger, {}},
        CreatorCase{"gate 1 then 0 at 100",
                    a440,
                    constant(512, 0.5f),
                    gateUntil(100),
                    noTrigger,
                    {{0, 0x90, 69, 64}, {100, 0x90, 69, 0}}},
        CreatorCase{"a gate of 0.5 does not end it",
                    a440,
                    constant(512, 1.7f),
                    withAt(gateOn, {{50, 0.5f}, {51, 0.5f}}),
                    noTrigger,
                    {{0, 0x90, 69, 127}}},
        CreatorCase{"amplitude 0.001", a440, constant(512, 0.001f), gateOn, noTrigger, {{0, 0x90, 69, 0}}},
        CreatorCase{"no note for the frequency", constant(512, 7.943f), full, gateOn, noTrigger, {}},
        CreatorCase{"retrigger at frame 0 of a block",
                    a440,
                    full,
                    gateOn,
                    withAt(noTrigger, {{256, 1.0f}}),
                    {{0, 0x90, 69, 127}, {256, 0x90, 69, 0}, {257, 0x90, 69, 127}}},
        CreatorCase{"retrigger at frame 37 of a block to another note",
                    withAt(a440, {{256 + 37, 880.0f}}),
                    full,
                    gateOn,
                    withAt(noTrigger, {{256 + 37, 1.0f}}),
                    {{0, 0x90, 69, 127}, {256 + 36, 0x90, 69, 0}, {256 + 37, 0x90, 81, 127}}},
        // The release of the second retrigger would go before the note-on at 1.
        CreatorCase{"retriggers at frames 0 and 1 of a block",
                    a440,
                    full,
                    gateOn,
                    withAt(noTrigger, {{256, 1.0f}, {257, 1.0f}}),
                    {{0, 0x90, 69, 127},
                     {256, 0x90, 69, 0},
                     {257, 0x90, 69, 127},
                     {257, 0x90, 69, 0},
                     {257, 0x90, 69, 127}}},
        CreatorCase{"a retrigger without a note keeps the note on",
                    withAt(a440, {{9, 0.0f}}),
                    full,
                    gateUntil(20),
                    withAt(noTrigger, {{9, 1.0f}}),
                    {{0, 0x90, 69, 127}, {8, 0x90, 69, 0}, {20, 0x90, 69, 0}}}));

TEST(NoteCreators, MicrotonalInfoGoesInTheDetuneOfNoteOnAndNoteOff)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDINoteCreator");
    // Parameter 0 turns on the microtonal info, which puts the distance from the rounded note into
    // the event's detune.
    bench.setParameter(0, 1.0);
    bench.setAudioInput(TrunelMIDINoteCreator::InputFrequency, 445.0f);
    bench.setAudioInput(TrunelMIDINoteCreator::InputAmplitude, 0.5f);
    // The gate falls at frame 19, which gives the release expected there.
    bench.setAudioSamples(TrunelMIDINoteCreator::InputGate, withAt(constant(20, 1.0f), {{19, 0.0f}}));
    bench.run(1);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    // An assertion that stops the test, since both events are indexed below.
    ASSERT_EQ(sentOf(out), (std::vector<Sent>{{0, 0x90, 69, 64}, {19, 0x90, 69, 0}}));
    EXPECT_NEAR(out[0].detune, 19.56f, 0.01f);
    // The release must repeat the detune exactly, because a receiver may tell notes apart by it,
    // as the voice counter does in the watcher tests.
    EXPECT_EQ(out[1].detune, out[0].detune);
}

TEST(NoteCreators, NoteCreator2MakesOneMessagePerTriggeredFrame)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDINoteCreator2");
    // The frequency drops to 0 at frame 30 alone, just where the third off trigger stands.
    bench.setAudioSamples(MIDINoteCreator2::InputFrequency, withAt(constant(64, 440.0f), {{30, 0.0f}}));
    bench.setAudioInput(MIDINoteCreator2::InputAmplitude, 0.5f);
    // 0.99 at frame 4 stays under the trigger level of 1, so no second note-on follows.
    bench.setAudioSamples(MIDINoteCreator2::InputNoteOn, withAt(constant(64, 0.0f), {{3, 1.0f}, {4, 0.99f}}));
    bench.setAudioSamples(MIDINoteCreator2::InputNoteOff,
                          withAt(constant(64, 0.0f), {{3, 1.0f}, {10, 1.0f}, {30, 1.0f}}));
    bench.run(1);
    // Both at 3: the note-on wins; an off trigger at a frequency of 0 makes nothing.
    EXPECT_EQ(sentOf(bench.midiOutput(0)), (std::vector<Sent>{{3, 0x90, 69, 64}, {10, 0x90, 69, 0}}));
}

TEST(NoteExtractor2, HoldsTheNoteOfTheLastMessageAndPulsesOnAndOff)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDINoteExtractor2");
    // Velocity 127 reads as amplitude 1, and the 19.56 cents lift note 69 from 440 to 445 Hz. The
    // channel nibble is 1, so the extractor isn't tied to the first channel.
    bench.addMIDIInput(0, 5, message(0x91, 69, 127, 19.56f));
    // The release velocity of 64 must not show up: a note-off sets the amplitude to 0 whatever
    // velocity it carries.
    bench.addMIDIInput(0, 40, message(0x81, 69, 64, 19.56f));
    // The second block has no events, so its last samples show that the values are held across the
    // block border.
    bench.run(2);
    const std::vector<float>&frequency = bench.output(0), &amplitude = bench.output(1);
    const std::vector<float>&on = bench.output(2), &off = bench.output(3);
    EXPECT_EQ(frequency[4], 0.0f);
    EXPECT_NEAR(frequency[5], 445.0f, 0.01f);
    EXPECT_EQ(amplitude[5], 1.0f);
    EXPECT_NEAR(frequency.back(), 445.0f, 0.01f) << "the note-off's own note and detune";
    EXPECT_EQ(amplitude[40], 0.0f);
    for (size_t i = 0; i < 128; ++i)
    {
        ASSERT_EQ(on[i], i == 5 ? 1.0f : 0.0f) << i;
        ASSERT_EQ(off[i], i == 40 ? 1.0f : 0.0f) << i;
    }
}

TEST(NoteExtractor2, ANoteOnAndOffAtOneFramePulseBothAndHoldTheOff)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MIDINoteExtractor2");
    bench.addMIDIInput(0, 7, message(0x90, 60, 100));
    // A note-on with velocity 0 counts as a note-off. It comes second, so its note 72 (523.25 Hz)
    // and amplitude 0 are what remains, while both pulses still appear in the same frame.
    bench.addMIDIInput(0, 7, message(0x90, 72, 0));
    bench.run(1);
    EXPECT_EQ(bench.output(2)[7], 1.0f);
    EXPECT_EQ(bench.output(3)[7], 1.0f);
    EXPECT_EQ(bench.output(2)[8], 0.0f);
    EXPECT_EQ(bench.output(1)[7], 0.0f);
    EXPECT_NEAR(bench.output(0)[7], 523.25f, 0.01f);
}

// --- Round trips: one bench's output fed to another ---

TEST(RoundTrips, ANoteCreatorWithMicrotonalInfoGivesBackItsFrequency)
{
    // Both extractors must undo the creator's rounding to note 69 by adding the detune; without it
    // they would give 440 Hz.
    for (const char* extractor : {"com.zentor.MIDINoteExtractor2", "com.zentor.MIDINoteExtractor"})
    {
        ModuleBench creator(44100, 64);
        creator.create("com.zentor.MIDINoteCreator");
        creator.setParameter(0, 1.0);
        creator.setAudioInput(TrunelMIDINoteCreator::InputFrequency, 445.0f);
        creator.setAudioInput(TrunelMIDINoteCreator::InputAmplitude, 1.0f);
        creator.setAudioInput(TrunelMIDINoteCreator::InputGate, 1.0f);
        creator.run(4);

        ModuleBench back(44100, 64);
        back.create(extractor);
        if (std::string(extractor) == "com.zentor.MIDINoteExtractor")
            back.setParameter(1, 0.0); // no glide
        feed(back, creator.midiOutput(0));
        // Eight blocks are 512 frames, more than the 264 that the amplitude of the first extractor
        // takes to reach 1.
        back.run(8); // past the amplitude ramp
        EXPECT_NEAR(back.output(0).back(), 445.0f, 0.01f) << extractor;
        EXPECT_EQ(back.output(1).back(), 1.0f) << extractor;
    }
}

TEST(RoundTrips, FourteenBitControllersComeBackWithinOneStep)
{
    // 14 bits give 16383 steps, so the second value is the smallest one above zero that the format
    // can carry.
    const std::vector<float> values = {0.0f, 1.0f / 16383.0f, 0.25f, 0.3333f, 0.5f, 0.77777f, 0.999f, 1.0f};
    ModuleBench creator(44100, 64);
    creator.create("com.zentor.MIDICCCreator");
    creator.setParameter(MIDICCCreator::ParameterFourteenBit, 1.0);
    creator.setAudioInput(MIDICCCreator::InputController, 5.0f);
    // One value a block, changing at frame 10.
    auto valueAt = [&](uint64_t frame) { return values[((frame + 54) / 64) % values.size()]; };
    // The function refers to the local list, which must outlive the run. Adding 54 moves the
    // change inside the block: frames 0 to 9 read values[0], and frame 10 gives (10 + 54) / 64 =
    // 1.
    creator.setAudioInput(MIDICCCreator::InputValue, valueAt);
    creator.run(int(values.size()) + 1);
    expectFrameOrder(creator.midiOutput(0), 64 * (values.size() + 1));

    ModuleBench back(44100, 64);
    back.create("com.zentor.MIDICCExtractor");
    back.setParameter(MIDICCExtractor::ParameterFourteenBit, 1.0);
    feed(back, creator.midiOutput(0));
    back.run(int(values.size()) + 1);
    for (size_t k = 0; k + 1 < values.size(); ++k)
    {
        // Ten frames after the change, so both halves of the 14-bit value have arrived. For k = 0,
        // frame 20 reads values[1], and k = 6 reaches the last value, 1.0.
        const uint64_t frame = 64 * k + 20;
        EXPECT_EQ(back.output(0)[frame], 5.0f);
        // The original can lie between two steps, so one step of error is allowed.
        EXPECT_NEAR(back.output(1)[frame], valueAt(frame), 1.0 / 16383.0) << valueAt(frame);
    }
}

TEST(RoundTrips, PitchBendsOfZeroAndFullScaleComeBackExactly)
{
    // The centre has 8192 steps below it but only 8191 above. Dividing by 8192 both ways would
    // return 0.99988 for 1.0 and fail the exact comparison, so both ends are tested.
    const std::vector<float> values = {0.0f, 1.0f, -1.0f, 0.0f};
    ModuleBench creator(44100, 64);
    creator.create("com.zentor.MIDIPitchbendCreator");
    creator.setAudioInput(MIDIPitchbendCreator::InputValue,
                          [&](uint64_t frame) { return values[(frame / 64) % values.size()]; });
    // One value a block, each read back at the last frame of its block.
    creator.run(int(values.size()));

    ModuleBench back(44100, 64);
    back.create("com.zentor.MIDIPitchbendExtractor");
    feed(back, creator.midiOutput(0));
    back.run(int(values.size()));
    for (size_t k = 0; k < values.size(); ++k)
        EXPECT_EQ(back.output(0)[64 * k + 63], values[k]) << k;
}

} // namespace
} // namespace zentor::test
