// The MIDI transformers as a family: their registry rows, what each type
// declares, and two properties over seeded random streams: every event
// leaves well formed and in time order, and every note let through ends.

#include "MIDITransformTestSupport.h"

#include "model/module/ChannelEntry.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/transform/MIDITransformModules.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace zentor::test
{
namespace
{

// Block size of every bench in these tests. The random streams work out their frames as block
// number times this value, so the benches and the streams must use the same one.
constexpr int kFamilyBlock = 64;

// The count is of types bound by the family. A new type changes it, and also needs a row among the
// declarations and an entry in the list of all types, neither of which is filled from the
// registry.
TEST(MIDITransforms, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMIDITransforms), 17u);
    expectBuiltIntoTheProgram(bindMIDITransforms);
}

struct ParameterRow
{
    // Rows are looked up by this id, not by their place in the list.
    int32_t id;
    const char* name;
    // The value a freshly made module holds before anything is set.
    double value;
    double min;
    double max;
    const char* unit;
};

// What one type must look like when just created. The parameter list has to be complete with ids
// from 0 up, because its length is used as the first id that must not exist.
struct TransformDeclaration
{
    const char* type;
    const char* typeName;
    int midiOutputs;
    // Names of the audio inputs alone, in channel order; the MIDI input is not listed.
    std::vector<std::string> audioInputs;
    std::vector<ParameterRow> parameters;
};

std::ostream& operator<<(std::ostream& out, const TransformDeclaration& d)
{
    return out << d.type;
}

class Declares : public ::testing::TestWithParam<TransformDeclaration>
{
};

// All types share one shape: a single MIDI input and no audio output. The number of MIDI outputs,
// the audio inputs and the parameters come from the row.
TEST_P(Declares, ItsNamePortsAndParameters)
{
    const TransformDeclaration& d = GetParam();
    ModuleBench bench(44100, kFamilyBlock);
    Trunel& module = bench.create(d.type);
    EXPECT_EQ(module.getTypeName(), d.typeName);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 1);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), d.midiOutputs);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 0);
    std::vector<std::string> audio;
    // The input list mixes MIDI and audio, so the audio names are picked out before they are
    // compared.
    for (const ChannelEntry& entry : module.getChannelList(ChannelDirectionInput))
        if (entry.kind == ChannelKindAudio)
            audio.push_back(entry.name);
    EXPECT_EQ(audio, d.audioInputs);

    for (const ParameterRow& row : d.parameters)
    {
        Parameter* parameter = module.getParameter(row.id);
        ASSERT_NE(parameter, nullptr) << row.name;
        EXPECT_EQ(parameter->getName(), row.name);
        // No row expects -1, so a getValue that wrote nothing would fail the comparison.
        double value = -1.0;
        parameter->getValue(value);
        EXPECT_EQ(value, row.value) << row.name;
        EXPECT_EQ(parameter->getMin(), row.min) << row.name;
        EXPECT_EQ(parameter->getMax(), row.max) << row.name;
        EXPECT_EQ(parameter->getUnit(), row.unit) << row.name;
    }
    // Catches a parameter added to a module but not to its row. With five rows, for example, id 5
    // must give null.
    EXPECT_EQ(module.getParameter(int32_t(d.parameters.size())), nullptr);
}

// The types with "Basic" in their identifier take their amounts from audio inputs and keep only
// the wrap switches as parameters, while their counterparts have the amounts as parameters. For
// the key switch, the default of 128 lies one above the highest note number, so no note can equal
// it.
INSTANTIATE_TEST_SUITE_P(
    Types, Declares,
    ::testing::Values(
        TransformDeclaration{"com.zentor.MIDITranspose",
                             "Note Transposer",
                             1,
                             {},
                             {{0, "Note Transpose", 0, -127, 127, "semitones"},
                              {1, "Note Detune", 0, -50, 50, "cents"},
                              {2, "Note Wrap Around", 1, 0, 1, ""},
                              {3, "Velocity Transpose", 0, -127, 127, ""},
                              {4, "Velocity Wrap Around", 0, 0, 1, ""}}},
        TransformDeclaration{
            "com.zentor.BasicMIDINoteTranspose",
            "Note Transposer",
            1,
            {"Note Number transpose in semitones [-127, 127]", "Detune transpose in cents [-50.0, 50.0]",
             "Velocity value transpose [-127, 127]"},
            {{0, "Note Wrap Around", 1, 0, 1, ""}, {1, "Velocity Wrap Around", 0, 0, 1, ""}}},
        TransformDeclaration{"com.zentor.MIDICCTransposer",
                             "CC Transposer",
                             1,
                             {},
                             {{0, "Offset for Number", 0, -127, 127, ""},
                              {1, "Wrap Around", 1, 0, 1, ""},
                              {2, "Offset for Value", 0, -127, 127, ""},
                              {3, "Wrap Around", 1, 0, 1, ""}}},
        TransformDeclaration{"com.zentor.MIDIAftertouchTransposer",
                             "Aftertouch Transposer",
                             1,
                             {},
                             {{0, "Offset for Number", 0, -127, 127, ""},
                              {1, "Wrap Around", 1, 0, 1, ""},
                              {2, "Offset for Value", 0, -127, 127, ""},
                              {3, "Wrap Around", 1, 0, 1, ""}}},
        TransformDeclaration{"com.zentor.MIDIPCTransposer",
                             "PC Transposer",
                             1,
                             {},
                             {{0, "Offset", 0, -127, 127, ""}, {1, "Wrap Around", 1, 0, 1, ""}}},
        TransformDeclaration{"com.zentor.BasicMIDICCTransposer",
                             "CC Transposer",
                             1,
                             {"Number transpose [-127, 127]", "Value transpose [-127, 127]"},
                             {{0, "Wrap Around Number", 1, 0, 1, ""}, {1, "Wrap Around Value", 1, 0, 1, ""}}},
        TransformDeclaration{"com.zentor.BasicMIDIAftertouchTransposer",
                             "Aftertouch Transposer",
                             1,
                             {"Number transpose [-127, 127]", "Value transpose [-127, 127]"},
                             {{0, "Wrap Around Number", 1, 0, 1, ""}, {1, "Wrap Around Value", 1, 0, 1, ""}}},
        TransformDeclaration{"com.zentor.MIDIBasicPCTransposer",
                             "PC Transposer",
                             1,
                             {"Number transpose [-127, 127]"},
                             {{0, "Wrap Around", 1, 0, 1, ""}}},
        TransformDeclaration{"com.zentor.MIDICCValueScaler",
                             "CC Value Scaler",
                             1,
                             {},
                             {{0, "Lowest Value", 0, 0, 127, ""}, {1, "Highest Value", 127, 0, 127, ""}}},
        TransformDeclaration{"com.zentor.MidiVelocityScaler",
                             "Velocity Scaler",
                             1,
                             {},
                             {{0, "Lowest Velocity", 0, 0, 127, ""},
                              {1, "Highest Velocity", 127, 0, 127, ""},
                              {2, "Master Attenuation", 1, 0, 2, ""}}},
        TransformDeclaration{"com.zentor.MidiNoteShuffler",
                             "Note Shuffler",
                             1,
                             {},
                             {{0, "Lowest Note", 0, 0, 127, ""}, {1, "Highest Note", 127, 0, 127, ""}}},
        TransformDeclaration{"com.zentor.MIDINoteLatch", "Note Latch", 1, {}, {}},
        TransformDeclaration{
            "com.zentor.MIDICCLatch", "CC Latch", 1, {}, {{0, "Reset all CCs", 0, 0, 1, ""}}},
        TransformDeclaration{"com.zentor.MIDICCSplitter", "CC Splitter", 128, {}, {}},
        TransformDeclaration{"com.zentor.MIDINoteSplitter", "Note Splitter", 128, {}, {}},
        TransformDeclaration{"com.zentor.MidiSplitter",
                             "MIDI Splitter",
                             16,
                             {},
                             {{0, "Split By", 0, 0, 2, ""},
                              {1, "Close Notes on Program Changes", 1, 0, 1, ""},
                              {2, "Close Sustain Pedal on Program Changes", 0, 0, 1, ""}}},
        TransformDeclaration{"com.zentor.MIDIKeySwitch",
                             "MIDI Key Switch",
                             1,
                             {},
                             {{0, "KS Channel  1", 128, 0, 128, ""},
                              {1, "KS Channel  2", 128, 0, 128, ""},
                              {2, "KS Channel  3", 128, 0, 128, ""},
                              {3, "KS Channel  4", 128, 0, 128, ""},
                              {4, "KS Channel  5", 128, 0, 128, ""},
                              {5, "KS Channel  6", 128, 0, 128, ""},
                              {6, "KS Channel  7", 128, 0, 128, ""},
                              {7, "KS Channel  8", 128, 0, 128, ""},
                              {8, "KS Channel  9", 128, 0, 128, ""},
                              {9, "KS Channel 10", 128, 0, 128, ""},
                              {10, "KS Channel 11", 128, 0, 128, ""},
                              {11, "KS Channel 12", 128, 0, 128, ""},
                              {12, "KS Channel 13", 128, 0, 128, ""},
                              {13, "KS Channel 14", 128, 0, 128, ""},
                              {14, "KS Channel 15", 128, 0, 128, ""},
                              {15, "KS Channel 16", 128, 0, 128, ""},
                              {16, "Close Notes On Key Switch", 0, 0, 1, ""},
                              {17, "Close Sustain Pedal On Key Switch", 0, 0, 1, ""}}}));

// The latch has no parameters at all, as its row above states, but it still has a processing mode.
TEST(MIDITransforms, TheNoteLatchHasNoEditorPresetsOrRandomising)
{
    ModuleBench bench(44100, kFamilyBlock);
    Trunel& latch = bench.create("com.zentor.MIDINoteLatch");
    EXPECT_EQ(latch.getGUIType(), EditorKindNone);
    EXPECT_FALSE(latch.hasFlags(TrunelFlags::Presets));
    EXPECT_FALSE(latch.hasFlags(TrunelFlags::RandomizeMutate));
    EXPECT_TRUE(latch.hasFlags(TrunelFlags::ProcessingMode));
}

// Written out by hand; the random stream test covers just the types named here.
const std::vector<std::string> kAllTypes = {"com.zentor.MIDITranspose",
                                            "com.zentor.BasicMIDINoteTranspose",
                                            "com.zentor.MIDICCTransposer",
                                            "com.zentor.MIDIAftertouchTransposer",
                                            "com.zentor.MIDIPCTransposer",
                                            "com.zentor.BasicMIDICCTransposer",
                                            "com.zentor.BasicMIDIAftertouchTransposer",
                                            "com.zentor.MIDIBasicPCTransposer",
                                            "com.zentor.MIDICCValueScaler",
                                            "com.zentor.MidiVelocityScaler",
                                            "com.zentor.MidiNoteShuffler",
                                            "com.zentor.MIDINoteLatch",
                                            "com.zentor.MIDICCLatch",
                                            "com.zentor.MIDICCSplitter",
                                            "com.zentor.MIDINoteSplitter",
                                            "com.zentor.MidiSplitter",
                                            "com.zentor.MIDIKeySwitch"};

// A random event with data bytes in 0..127: mostly channel messages, now
// and then a system message.
MIDIEvent randomEvent(std::mt19937& random)
{
    // Both ends of each range are included, so kind gives 20 equally likely values.
    std::uniform_int_distribution<int> byte(0, 127), kind(0, 19), channel(0, 15);
    const int k = kind(random);
    // Two of the 20 kinds give a system message, one event in ten on average. The other 18 are
    // spread over the seven channel kinds: k of 8 gives 8 % 7 = 1 and so 0x90 plus the channel.
    // The highest result is 0x80 + 6 * 16 + 15 = 0xEF, so this branch cannot run into the system
    // range.
    const uint8_t status =
        k < 2 ? uint8_t(k == 0 ? 0xF8 : 0xFA) : uint8_t(0x80 + (k % 7) * 16 + channel(random));
    // No detune, one upward and one downward, so that events differ in more than their bytes.
    const float detunes[] = {0.0f, 25.0f, -30.0f};
    return midi(status, uint8_t(byte(random)), uint8_t(byte(random)), detunes[byte(random) % 3]);
}

// Every parameter to a random value of its range, every audio input to a
// random signal, events fed at random frames: whatever leaves is in time
// order within its block and has 7-bit data bytes.
TEST(MIDITransforms, EveryTypeSendsWellFormedEventsInTimeOrder)
{
    // Each type gets a new bench and the same seeds, so a failure repeats on its own, whatever ran
    // before it.
    for (const std::string& type : kAllTypes)
    {
        SCOPED_TRACE(type);
        std::mt19937 random(74);
        // Seeds the bench's randomness apart from the local generator, which makes only the stream
        // and the parameter values.
        ModuleBench::seedRandom(74);
        ModuleBench bench(44100, kFamilyBlock);
        Trunel& module = bench.create(type);
        const int audio = module.getChannelCount(ChannelDirectionInput, ChannelKindAudio);
        // Swings to 160 either way, past the 127 and 50 limits that the transposers name for their
        // inputs, so amounts out of range are covered too. Adding k shifts the phase, so the
        // inputs of one module differ.
        for (int k = 0; k < audio; ++k)
            bench.setAudioInput(k, [k](uint64_t frame)
                                { return float(std::sin(0.37 * double(frame) + k) * 160.0); });
        constexpr int kBlocks = 60;
        for (int b = 0; b < kBlocks; ++b)
        {
            // A set drops repeated frames and sorts the rest, so a block gets at most 24 events,
            // one to a frame, fed in time order. All blocks are queued before the first one runs.
            std::set<uint64_t> frames;
            for (int e = 0; e < 24; ++e)
                frames.insert(uint64_t(b) * kFamilyBlock + random() % kFamilyBlock);
            for (uint64_t frame : frames)
                bench.addMIDIInput(0, frame, randomEvent(random));
        }
        for (int b = 0; b < kBlocks; ++b)
        {
            // Ends at the first id without a parameter, so it relies on ids running from 0 without
            // a gap. Each parameter has a one in four chance of changing before a block; the
            // others keep their value, which mixes old and new settings.
            for (int32_t id = 0; Parameter* parameter = module.getParameter(id); ++id)
                if (random() % 4 == 0)
                {
                    std::uniform_real_distribution<double> within(parameter->getMin(), parameter->getMax());
                    // Rounding keeps the values whole, which on and off switches and choices need:
                    // a draw of 0.7 for a switch becomes 1.
                    bench.setParameter(id, std::round(within(random)));
                }
            bench.run(1);
        }
        const int outputs = module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI);
        size_t total = 0;
        for (int k = 0; k < outputs; ++k)
        {
            // Starts below 0 so that an event at frame 0 passes and a negative frame fails. It is
            // not reset between blocks, so the order is checked over the whole run of 60 * 64 =
            // 3840 frames, separately for each output.
            int previous = -1;
            for (const MIDIEvent& event : bench.midiOutput(k))
            {
                // Below 0x80 a byte is data in MIDI, not a status.
                ASSERT_GE(event.status, 0x80) << "output " << k;
                ASSERT_LE(event.data1, 127) << bytesOf(event);
                // A transposed value that was neither wrapped nor held would show here, for
                // instance 100 + 60 = 160.
                ASSERT_LE(event.data2, 127) << bytesOf(event);
                ASSERT_GE(event.frame, previous) << bytesOf(event);
                ASSERT_LT(event.frame, kBlocks * kFamilyBlock);
                previous = event.frame;
                ++total;
            }
        }
        // The checks above run per event, so a module that sent nothing would pass them all
        // without this one.
        EXPECT_GT(total, 0u);
    }
}

// A balanced stream: a note-on only of a (channel, note, detune) not
// sounding, its note-off later; everything ended by the last block.
struct TransformNoteCase
{
    // Printed when the case fails; several cases may share one type, so the type alone would not
    // tell them apart.
    const char* what;
    const char* type;
    // Parameters set once, then parameters that change at random each block.
    std::vector<std::pair<int32_t, double>> settings;
    // Ids, each moved to a random whole value before every block, while notes are held.
    std::vector<int32_t> changing;
    // Program changes 0 to 15 among the notes.
    bool programChanges;
};

std::ostream& operator<<(std::ostream& out, const TransformNoteCase& c)
{
    return out << c.what;
}

class EndsEveryNote : public ::testing::TestWithParam<TransformNoteCase>
{
};

// Feeds a stream in which each note-on gets exactly one note-off, while settings move under the
// held notes, and then asks that no output be left with a sounding note. A transformer that worked
// out the note-off from the present settings, not from those at the note-on, would send it to
// another note and fail.
TEST_P(EndsEveryNote, ItLetsThrough)
{
    const TransformNoteCase& c = GetParam();
    std::mt19937 random(1974);
    ModuleBench::seedRandom(1974);
    ModuleBench bench(44100, kFamilyBlock);
    Trunel& module = bench.create(c.type);
    for (const auto& [id, value] : c.settings)
        bench.setParameter(id, value);
    const int audio = module.getChannelCount(ChannelDirectionInput, ChannelKindAudio);
    // One cycle takes about 126 frames, nearly two blocks, so the amounts usually move between a
    // note-on and its note-off. The peak of 130 goes slightly past the 127 limit.
    for (int k = 0; k < audio; ++k)
        bench.setAudioInput(k, [k](uint64_t frame)
                            { return float(std::sin(0.05 * double(frame) + k) * 130.0); });

    // Channel, note and index into detunes. The detune is part of the key, so the same note may
    // sound twice on one channel with different detunes, and each needs its own note-off.
    std::set<std::tuple<int, int, int>> sounding;
    const float detunes[] = {0.0f, 40.0f, -45.0f};
    // Ends one held note picked at random. It must not be called with nothing sounding, because
    // the remainder by a size of 0 is undefined; both callers test for that first.
    auto noteOff = [&](uint64_t frame)
    {
        auto it = sounding.begin();
        std::advance(it, long(random() % sounding.size()));
        // A copy, not a reference, since the element is erased on the next line and its values are
        // still needed.
        const auto [channel, note, detune] = *it;
        sounding.erase(it);
        // Half of the endings are note-ons of velocity 0, which MIDI treats as note-offs, so both
        // forms must be recognised.
        const uint8_t status = uint8_t((random() % 2 == 0 ? 0x90 : 0x80) | channel);
        bench.addMIDIInput(0, frame, midi(status, uint8_t(note), 0, detunes[detune]));
    };
    constexpr int kBlocks = 80;
    for (int b = 0; b < kBlocks; ++b)
    {
        for (int e = 0; e < 12; ++e)
        {
            // Twelve steps of 5 frames reach at most frame 55, so every event stays inside its own
            // 64-frame block and no two share a frame.
            const uint64_t frame = uint64_t(b) * kFamilyBlock + uint64_t(e) * 5;
            if (c.programChanges && random() % 8 == 0)
                bench.addMIDIInput(0, frame, midi(uint8_t(0xC0 | random() % 16), uint8_t(random() % 16), 0));
            else if (!sounding.empty() && (sounding.size() >= 20 || random() % 2 == 0))
                noteOff(frame);
            else
            {
                // Forty notes from 20 to 59 on three channels: few enough that notes often overlap
                // across channels and detunes.
                const int channel = int(random() % 3), note = int(20 + random() % 40),
                          detune = int(random() % 3);
                // If that exact note is already held, insert fails and nothing is sent. A second
                // note-on would have no note-off of its own and break the balance. The velocity is
                // 1 to 127, never 0, since 0 would end the note instead.
                if (sounding.insert({channel, note, detune}).second)
                    bench.addMIDIInput(0, frame,
                                       midi(uint8_t(0x90 | channel), uint8_t(note),
                                            uint8_t(1 + random() % 127), detunes[detune]));
            }
        }
        // Done before the block runs, so the new settings apply to events that end notes begun
        // under the old ones.
        for (int32_t id : c.changing)
            if (Parameter* parameter = module.getParameter(id))
            {
                std::uniform_real_distribution<double> within(parameter->getMin(), parameter->getMax());
                bench.setParameter(id, std::round(within(random)));
            }
        bench.run(1);
    }
    // The stream itself ends every note.
    for (uint64_t frame = bench.samplePosition(); !sounding.empty(); ++frame)
        noteOff(frame);
    bench.run(1);
    const int outputs = module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI);
    size_t notes = 0;
    for (int k = 0; k < outputs; ++k)
    {
        // Checked for each output on its own: a splitter that sent a note-on to one output and its
        // note-off to another would fail, even though the totals match.
        EXPECT_TRUE(stillSounding(bench.midiOutput(k)).empty()) << "output " << k + 1;
        notes += bench.midiOutput(k).size();
    }
    // Keeps a module from passing by dropping the notes. The count covers every event sent,
    // note-offs and program changes included.
    EXPECT_GT(notes, 100u);
}

// The splitter cases fix how the stream is split, and the program change case leaves the closing
// of notes at its default of on. The key switch notes 24, 30, 36 and 48 lie within the stream's
// range of 20 to 59, so the random notes do hit them; setting 16 makes a switch close the notes it
// leaves behind, while the sustain pedal option moves at random.
INSTANTIATE_TEST_SUITE_P(
    Types, EndsEveryNote,
    ::testing::Values(
        TransformNoteCase{
            "note transposer with amounts moving", "com.zentor.MIDITranspose", {}, {0, 1, 2, 3, 4}, false},
        TransformNoteCase{
            "note transpose building block", "com.zentor.BasicMIDINoteTranspose", {}, {0, 1}, false},
        TransformNoteCase{"velocity scaler", "com.zentor.MidiVelocityScaler", {}, {0, 1, 2}, false},
        TransformNoteCase{"note shuffler", "com.zentor.MidiNoteShuffler", {}, {0, 1}, false},
        TransformNoteCase{"splitter by note", "com.zentor.MidiSplitter", {{0, 2}}, {}, false},
        TransformNoteCase{"splitter by program change", "com.zentor.MidiSplitter", {{0, 1}}, {2}, true},
        TransformNoteCase{"key switch closing notes",
                          "com.zentor.MIDIKeySwitch",
                          {{1, 24}, {2, 36}, {0, 48}, {5, 30}, {16, 1}},
                          {17},
                          false}));

} // namespace
} // namespace zentor::test
