// The converter family: its registry rows, and what each type declares
// (names, ports, editor and capabilities).

#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/convert/MIDIConvertHelpers.h"
#include "modules/midi/convert/MIDIConvertModules.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The 24 rows are the 22 types in the table of declarations below plus the two multi types, which
// have a test of their own. Adding or removing a converter means changing this number, and a new
// type needs a row in the table as well, since nothing here links the two.
TEST(MIDIConverters, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMIDIConverters), 24u);
    expectBuiltIntoTheProgram(bindMIDIConverters);
}

// The rows fill this by position, and the two flags are neighbours of the same type: randomize
// comes first, then presets. Swapping them would still compile. The port lists are in port order,
// and an entry's place in the parameter list is its id.
struct Declared
{
    const char* type;
    const char* typeName;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    int32_t editor;
    bool randomize;
    bool presets;
    std::vector<std::string> parameters;
};

// Only the type id is printed for a failing case, which is enough to find its row because each id
// occurs once in the table.
std::ostream& operator<<(std::ostream& out, const Declared& d)
{
    return out << d.type;
}

class ConverterDeclarations : public ::testing::TestWithParam<Declared>
{
};

// A freshly created module is compared with its row. The vector comparisons cover the number and
// order of the ports as well as their names, so moving a port fails here even when no name
// changes.
TEST_P(ConverterDeclarations, NamePortsEditorCapabilitiesAndParameters)
{
    const Declared& d = GetParam();
    ModuleBench bench(44100, 64);
    Trunel& module = bench.create(d.type);
    EXPECT_EQ(module.getTypeId(), d.type);
    EXPECT_EQ(module.getTypeName(), d.typeName);
    // A new module's own name starts out equal to the name of its type.
    EXPECT_EQ(module.getName(), d.typeName);
    EXPECT_EQ(channelNames(module, ChannelDirectionInput), d.inputs);
    EXPECT_EQ(channelNames(module, ChannelDirectionOutput), d.outputs);
    EXPECT_EQ(module.getGUIType(), d.editor);
    EXPECT_EQ(module.hasFlags(TrunelFlags::RandomizeMutate), d.randomize);
    EXPECT_EQ(module.hasFlags(TrunelFlags::Presets), d.presets);
    // Ids are expected to run from 0 without gaps. The null check is fatal because the next line
    // uses the pointer; a missing id ends this case instead of crashing the program.
    for (size_t id = 0; id < d.parameters.size(); ++id)
    {
        Parameter* parameter = module.getParameter(int32_t(id));
        ASSERT_NE(parameter, nullptr) << id;
        EXPECT_EQ(parameter->getName(), d.parameters[id]);
    }
    // The id just past the list must give null, which catches a parameter that was added without
    // being declared here. For a row with an empty list this asks for id 0, so it proves that the
    // type has no parameter at that id.
    EXPECT_EQ(module.getParameter(int32_t(d.parameters.size())), nullptr);
}

// These two names are shared by the rows, so a renamed MIDI port is changed in one place. The
// outputs called "MIDI Passthrough" have a name of their own and are spelled out where they occur.
const std::string midiIn = "MIDI Input Port 1", midiOut = "MIDI Output Port 1";

// In this table the rows with parameters are the ones with a container editor and presets; the
// rows without parameters have neither. Randomizing is narrower: MIDIToValue, the two note
// creators and MIDINoteExtractor have it, while the other creators and the CC extractor have
// presets without it. The multi types do not follow the pattern, as the next test shows, so do not
// derive one column from another when adding a row. The note closer has its trigger as the first
// input and MIDI as the second.
INSTANTIATE_TEST_SUITE_P(
    Types, ConverterDeclarations,
    ::testing::Values(
        Declared{"com.zentor.MIDIToValue",
                 "MIDI To Value",
                 {midiIn},
                 {"Value Output [0, 1]"},
                 EditorKindContainer,
                 true,
                 true,
                 {"CC #", "Use Notes", "Channel #", "Smoothing", "Learn"}},
        Declared{"com.zentor.MIDICCCreator",
                 "CC Creator",
                 {"CC Number [0,127]", "CC Normalized Value [0,1]", "Trigger"},
                 {midiOut},
                 EditorKindContainer,
                 false,
                 true,
                 {"14bit CCs Mode", "Auto-detect value changes in inputs"}},
        Declared{"com.zentor.MIDIAftertouchCreator",
                 "Aftertouch Creator",
                 {"Aftertouch Note Number [0,127]", "Aftertouch Normalized Value [0,1]", "Trigger"},
                 {midiOut},
                 EditorKindContainer,
                 false,
                 true,
                 {"Auto-detect value changes in inputs"}},
        Declared{"com.zentor.MIDIChannelPressureCreator",
                 "Channel Pressure Creator",
                 {"Channel Pressure Normalized Value [0,1]", "Trigger"},
                 {midiOut},
                 EditorKindContainer,
                 false,
                 true,
                 {"Auto-detect value changes in inputs"}},
        Declared{"com.zentor.MIDIPitchbendCreator",
                 "Pitchbend Creator",
                 {"Normalized Value [-1,1]", "Trigger"},
                 {midiOut},
                 EditorKindContainer,
                 false,
                 true,
                 {"Auto-detect value changes in inputs"}},
        Declared{"com.zentor.MIDIProgramChangeCreator",
                 "Program Change Creator",
                 {"Program Change Number [0,127]", "Trigger"},
                 {midiOut},
                 EditorKindContainer,
                 false,
                 true,
                 {"Auto-detect value changes in inputs"}},
        Declared{"com.zentor.MIDIMessageCreator",
                 "Message Creator",
                 {"MIDI data0 [0,255]", "MIDI data1 [0,127]", "MIDI data2 [0,127]", "Trigger"},
                 {midiOut},
                 EditorKindContainer,
                 false,
                 true,
                 {"Auto-detect value changes in inputs"}},
        Declared{"com.zentor.MIDICCExtractor",
                 "CC Extractor",
                 {midiIn},
                 {"CC Number [0, 127]", "Normalized Value Output [0, 1]"},
                 EditorKindContainer,
                 false,
                 true,
                 {"14bit CCs Mode"}},
        Declared{"com.zentor.MIDIAftertouchExtractor",
                 "Aftertouch Extractor",
                 {midiIn},
                 {"Note Number [0, 127]", "Normalized Value Output [0, 1]"},
                 EditorKindNone,
                 false,
                 false,
                 {}},
        Declared{"com.zentor.MIDIChannelPressureExtractor",
                 "Channel Pressure Extractor",
                 {midiIn},
                 {"Normalized Value Output [0, 1]"},
                 EditorKindNone,
                 false,
                 false,
                 {}},
        Declared{"com.zentor.MIDIPitchbendExtractor",
                 "Pitchbend Extractor",
                 {midiIn},
                 {"Normalized Value [-1,1]"},
                 EditorKindNone,
                 false,
                 false,
                 {}},
        Declared{"com.zentor.MIDIProgramChangeExtractor",
                 "Program Change Extractor",
                 {midiIn},
                 {"Program Number [0, 127]"},
                 EditorKindNone,
                 false,
                 false,
                 {}},
        Declared{"com.zentor.MIDIChannelExtractor",
                 "Channel Extractor",
                 {midiIn},
                 {"Channel Number [0, 15]"},
                 EditorKindNone,
                 false,
                 false,
                 {}},
        Declared{"com.zentor.MIDIMessageExtractor",
                 "Message Extractor",
                 {midiIn},
                 {"MIDI data0 [0,255]", "MIDI data1 [0,127]", "MIDI data2 [0,127]"},
                 EditorKindNone,
                 false,
                 false,
                 {}},
        Declared{"com.zentor.MIDINoteCreator",
                 "Note Creator",
                 {"Frequency Input (Hz) [7.943, 12911.417]", "Amplitude Input [0, 1]", "Gate", "Trigger"},
                 {midiOut},
                 EditorKindContainer,
                 true,
                 true,
                 {"Add Microtonal info to notes"}},
        Declared{"com.zentor.MIDINoteCreator2",
                 "Note Creator 2",
                 {"Frequency Input (Hz) [7.943, 12911.417]", "Amplitude Input [0, 1]", "Note On Trigger",
                  "Note Off Trigger"},
                 {midiOut},
                 EditorKindContainer,
                 true,
                 true,
                 {"Add Microtonal info to notes"}},
        Declared{
            "com.zentor.MIDINoteExtractor2",
            "Note Extractor 2",
            {midiIn},
            {"Frequency (Hz) [7.943, 12911.417]", "Amplitude [0, 1]", "Note On Trigger", "Note Off Trigger"},
            EditorKindNone,
            false,
            false,
            {}},
        Declared{"com.zentor.MIDINoteExtractor",
                 "Note Extractor",
                 {midiIn},
                 {"Frequency Output (Hz) [7.943, 12911.417]", "Amplitude Output [0, 1]", "Gate", "Trigger"},
                 EditorKindContainer,
                 true,
                 true,
                 {"Stealing Mode", "Glide Time", "Wheel Range", "Always Retrig", "Smooth amplitude changes"}},
        Declared{"com.zentor.MIDIActivity",
                 "MIDI Activity",
                 {midiIn},
                 {"MIDI Event trigger", "MIDI Passthrough"},
                 EditorKindNone,
                 false,
                 false,
                 {}},
        Declared{"com.zentor.MIDINoteCloser",
                 "MIDI Note Closer",
                 {"Send Notes Off Trigger", midiIn},
                 {midiOut},
                 EditorKindNone,
                 false,
                 false,
                 {}},
        Declared{"com.zentor.MIDITimeDelta",
                 "Time Delta",
                 {midiIn},
                 {"Time in samples between last 2 events", "MIDI Passthrough"},
                 EditorKindNone,
                 false,
                 false,
                 {}},
        Declared{"com.zentor.MIDIVoiceCounter",
                 "Voice Counter",
                 {midiIn},
                 {"Current number of voices", "MIDI Passthrough"},
                 EditorKindNone,
                 false,
                 false,
                 {}}));

// These types have one port for each controller number from 0 to 127, with the port's index being
// the number. The number is padded with spaces to three places: "CC   7", "CC  20", "CC 127". The
// size checks are fatal because the lines after them index into the lists.
TEST(MIDIConverters, TheMultiTypesNameTheirPortsByNumber)
{
    ModuleBench bench(44100, 64);
    Trunel& creator = bench.create("com.zentor.MIDICCCreatorMulti");
    const std::vector<std::string> inputs = channelNames(creator, ChannelDirectionInput);
    ASSERT_EQ(inputs.size(), 128u);
    EXPECT_EQ(inputs[7], "CC   7 Normalized Value [0, 1]");
    EXPECT_EQ(inputs[127], "CC 127 Normalized Value [0, 1]");
    EXPECT_EQ(creator.getGUIType(), EditorKindNone);
    EXPECT_FALSE(creator.hasFlags(TrunelFlags::RandomizeMutate));

    ModuleBench other(44100, 64);
    Trunel& extractor = other.create("com.zentor.MIDICCExtractorMulti");
    const std::vector<std::string> outputs = channelNames(extractor, ChannelDirectionOutput);
    ASSERT_EQ(outputs.size(), 128u);
    EXPECT_EQ(outputs[20], "CC  20 Normalized Value Output [0, 1]");
    // The extractor has presets here, unlike the plain extractors without parameters in the table
    // above.
    EXPECT_TRUE(extractor.hasFlags(TrunelFlags::Presets));
}

// Parameters are fetched by id, in the order the declarations table lists them: 0 is the
// controller, 2 the channel, 3 the smoothing and 4 the learn switch.
TEST(MIDIConverters, ParameterRangesAndDefaults)
{
    ModuleBench bench(44100, 64);
    Trunel& toValue = bench.create("com.zentor.MIDIToValue");
    Parameter* channel = toValue.getParameter(2);
    // The value counts from 0 but the labels count from 1, so the highest value, 15, goes with the
    // label "16". The controller labels have no such shift: the last one is "127".
    EXPECT_EQ(channel->getMax(), 15.0);
    EXPECT_EQ(channel->getChoices().front(), "1");
    EXPECT_EQ(channel->getChoices().back(), "16");
    EXPECT_EQ(toValue.getParameter(0)->getChoices().back(), "127");
    Parameter* smoothing = toValue.getParameter(3);
    // The default is read through an out parameter. Starting from 0, which is neither the default
    // nor within the range of 1 to 60000, a read that wrote nothing would fail the check.
    double ms = 0.0;
    smoothing->getValue(ms);
    EXPECT_EQ(ms, 500.0);
    EXPECT_EQ(smoothing->getMin(), 1.0);
    EXPECT_EQ(smoothing->getMax(), 60000.0);
    EXPECT_EQ(smoothing->getUnit(), "ms");
    EXPECT_TRUE(toValue.getParameter(4)->isStrictBool());

    ModuleBench other(44100, 64);
    Trunel& voice = other.create("com.zentor.MIDINoteExtractor");
    Parameter* wheel = voice.getParameter(2);
    double range = 0.0;
    wheel->getValue(range);
    // 1200 cents are one octave and the maximum of 14400 is twelve. The MIDI file test relies on
    // this default when a full downward bend halves the frequency.
    EXPECT_EQ(range, 1200.0);
    EXPECT_EQ(wheel->getMax(), 14400.0);
    EXPECT_EQ(wheel->getUnit(), "cents");
    EXPECT_EQ(wheel->getGuiType(), GuiType::Textbox);
    EXPECT_FALSE(wheel->isExposed()) << "neither linked nor exported";
    EXPECT_TRUE(voice.getParameter(1)->isExposed());
    // The whole list is compared, so the order counts too: a choice's index is its place here,
    // with "Use Lowest" at 1.
    EXPECT_EQ(voice.getParameter(0)->getChoices(),
              (std::vector<std::string>{"Always Steal", "Use Lowest", "Use Highest", "Use Newest"}));
    // Starting from false makes the check prove that the default was really written.
    bool smooth = false;
    voice.getParameter(4)->getValue(smooth);
    EXPECT_TRUE(smooth);
}

// Port samples can be any float, and a plain cast of NaN or of a value outside the integer's range
// is undefined in C++. These conversions must therefore give a defined result for each: NaN
// becomes 0 and values that are too large or too small stop at the nearest limit.
TEST(MIDIConverters, SamplesBecomeIntegersForEveryFloat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float sample;
        // Cut toward zero, so -0.5 gives 0 and 127.9 gives 127, and held at the int32 limits.
        int32_t truncated;
        int data;   // trunc(x * 127 + 0.5) in 0..127
        int number; // trunc(x) in 0..127
    };
    // Three columns show how the functions differ. For 0.5, truncation gives 0, but the data byte
    // is 0.5 * 127 + 0.5 = 64. For 2.02 the data byte works out at about 257.04 and is held at 127
    // rather than wrapping round to 1. For 200 the plain truncation keeps 200 while the number is
    // held at 127, and for -5 it keeps -5 while both MIDI values are 0. 3e9 is finite but above
    // the int32 maximum of 2147483647, so it is treated like infinity.
    for (const Case& c :
         {Case{0.0f, 0, 0, 0}, Case{1.0f, 1, 127, 1}, Case{-0.5f, 0, 0, 0}, Case{2.02f, 2, 127, 2},
          Case{0.5f, 0, 64, 0}, Case{127.9f, 127, 127, 127}, Case{200.0f, 200, 127, 127},
          Case{-5.0f, -5, 0, 0}, Case{nan, 0, 0, 0}, Case{inf, std::numeric_limits<int32_t>::max(), 127, 127},
          Case{-inf, std::numeric_limits<int32_t>::min(), 0, 0},
          Case{3e9f, std::numeric_limits<int32_t>::max(), 127, 127},
          Case{-3e9f, std::numeric_limits<int32_t>::min(), 0, 0}})
    {
        EXPECT_EQ(truncateSample(c.sample), c.truncated) << c.sample;
        EXPECT_EQ(dataByteOf(c.sample), c.data) << c.sample;
        EXPECT_EQ(numberOf(c.sample), c.number) << c.sample;
    }
    EXPECT_EQ(truncateSample64(nan), 0);
    // Both magnitudes lie beyond the int64 range, which ends near 9.22e18, so they stop at its
    // limits; -2.5 is again cut toward zero.
    EXPECT_EQ(truncateSample64(-3e38f), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(truncateSample64(1e19f), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(truncateSample64(-2.5f), -2);
    // Amplitudes outside 0 to 1 are held at the ends of the velocity range, and 0.5 gives 64, the
    // same as for a data byte.
    EXPECT_EQ(velocityOfAmplitude(1.7f), 127);
    EXPECT_EQ(velocityOfAmplitude(0.5f), 64);
    EXPECT_EQ(velocityOfAmplitude(-3.0f), 0);
    EXPECT_EQ(velocityOfAmplitude(nan), 0);
}

} // namespace
} // namespace zentor::test
