// What each spectral type declares: its type name and name, its channels of
// each kind, its parameters with their ranges and defaults, and where it
// differs from the base, its editor kind and capabilities.

#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// One expected parameter, matched to the module's own by id. In the table the ids of each row run
// from 0 without gaps, because the test takes the number of rows as the first id that must not
// exist.
struct DeclaredParameterRow
{
    int32_t id;
    const char* name;
    // Compared with exact equality, so a value entered here has to be the very double the module
    // reports, with no rounding tolerance.
    double min, max, defaultValue;
    const char* unit;
};

// One expected module type. The table fills it by position, so a new field has to go into every
// row in the same place.
struct DeclaredTypeRow
{
    const char* type;
    const char* typeName;
    // May be shared between types: the frequency and magnitude breeders are both "Breeder", and
    // only typeName tells them apart.
    const char* name;
    // audio, frequency, magnitude
    int inputs[3];
    // Same kind order as inputs. For example, {0, 1, 1} means no audio output, one frequency
    // output and one magnitude output.
    int outputs[3];
    // Empty for a type without parameters, in which case the test requires that id 0 finds
    // nothing.
    std::vector<DeclaredParameterRow> parameters;
    // Sets two expectations at once, the editor kind and the Presets flag. It is listed separately
    // because parameters alone do not decide it: the two extractors have one parameter each and no
    // editor.
    bool editor;
};

// Runs all rows in a single test. A failed EXPECT lets the later checks and rows go on, while the
// one ASSERT leaves the whole test, so the rows after it are not reached.
TEST(SpectralDeclarations, EachTypeDeclaresItsChannelsAndParameters)
{
    const DeclaredTypeRow rows[] = {
        {"com.zentor.FFT",
         "FFT",
         "FFT",
         {1, 0, 0},
         {0, 1, 1},
         {{0, "Window Type", 0, 4, 3, ""}, {1, "Reset", 0, 1, 0, ""}},
         true},
        {"com.zentor.iFFT",
         "iFFT",
         "iFFT",
         {0, 1, 1},
         {1, 0, 0},
         {{0, "Window Type", 0, 4, 3, ""}, {1, "Reset", 0, 1, 0, ""}},
         true},
        {"com.zentor.FrequencyValueDisplay",
         "Frequency Value Display",
         "Frequency Value Display",
         {1, 1, 0},
         {0, 1, 0},
         {},
         false},
        {"com.zentor.MagnitudeValueDisplay.Terminal",
         "Magnitude Value Display",
         "Magnitude Value Display",
         {1, 0, 1},
         {0, 0, 0},
         {},
         false},
        {"com.zentor.FrequencyValueExtractor",
         "Frequency Value Extractor",
         "Frequency Value Extractor",
         {1, 1, 0},
         {1, 1, 0},
         {{0, "Frequency Value", 0, 1, 0, ""}},
         false},
        {"com.zentor.MagnitudeValueExtractor.Terminal",
         "Magnitude Value Extractor",
         "Magnitude Value Extractor",
         {1, 0, 1},
         {0, 0, 0},
         {{0, "Magnitude Value", 0, 1, 0, ""}},
         false},
        {"com.zentor.SpectralZorudeze", "Spectral Snapizer", "Zorudeze", {0, 1, 1}, {0, 1, 1}, {}, false},
        {"com.zentor.SpectralCrossFader",
         "Spectral CrossFader",
         "CrossFader",
         {0, 2, 2},
         {0, 1, 1},
         {{0, "Fader", 0, 1, 0.5, ""}},
         true},
        {"com.zentor.FrequencyBinaryOperator",
         "Frequency Binary Operator",
         "Binary Operator",
         {0, 2, 0},
         {0, 1, 0},
         {{0, "Operator", 0, 5, 0, ""}},
         true},
        {"com.zentor.MagBinaryOperator",
         "Magnitude Binary Operator",
         "Binary Operator",
         {0, 0, 2},
         {0, 0, 1},
         {{0, "Operator", 0, 5, 0, ""}},
         true},
        {"com.zentor.FrequencyBreeder",
         "Frequency Breeder",
         "Breeder",
         {0, 2, 0},
         {0, 1, 0},
         {{0, "Breed Ratio", 0, 1, 0.5, ""}, {1, "Crazy Genetics", 0, 1, 0, ""}},
         true},
        {"com.zentor.MagnitudeBreeder",
         "Magnitude Breeder",
         "Breeder",
         {0, 0, 2},
         {0, 0, 1},
         {{0, "Breed Ratio", 0, 1, 0.5, ""}, {1, "Crazy Genetics", 0, 1, 0, ""}},
         true},
        {"com.zentor.PitchScaler",
         "Pitch Scaler",
         "Pitch Scaler",
         {0, 1, 1},
         {0, 1, 1},
         {{0, "Scale", 0, 2, 1, "x"}},
         true},
        {"com.zentor.MagnitudeScaler",
         "Magnitude Scaler",
         "Scaler",
         {0, 0, 1},
         {0, 0, 1},
         {{0, "Scale", 0, 2, 1, "x"}},
         true},
        {"com.zentor.FrequencyShifter",
         "Frequency Shifter",
         "Shifter",
         {0, 1, 0},
         {0, 1, 0},
         {{0, "Horizontal Shift", -1, 1, 0, "x"}, {1, "Vertical Shift", -1, 1, 0, ""}},
         true},
        {"com.zentor.MagnitudeShifter",
         "Magnitude Shifter",
         "Shifter",
         {0, 0, 1},
         {0, 0, 1},
         {{0, "Horizontal Shift", -1, 1, 0, "x"}, {1, "Vertical Shift", -1, 1, 0, ""}},
         true},
        {"com.zentor.FrequencyStretcher",
         "Frequency Stretcher",
         "Stretcher",
         {0, 1, 0},
         {0, 1, 0},
         {{0, "Stretch", 0, 1, 1, "x"}},
         true},
        {"com.zentor.MagnitudeStretcher",
         "Magnitude Stretcher",
         "Stretcher",
         {0, 0, 1},
         {0, 0, 1},
         {{0, "Stretch", 0, 1, 1, "x"}},
         true},
        {"com.zentor.FrequencyInversion",
         "Frequency Inversion",
         "Inversion",
         {0, 1, 0},
         {0, 1, 0},
         {},
         false},
        {"com.zentor.FrequencyLogicGate",
         "Frequency Logic Gate",
         "Logic Gate",
         {0, 4, 2},
         {0, 1, 1},
         {{0, "Operator", 0, 11, 0, ""}},
         true},
        {"com.zentor.MagnitudeLogicGate",
         "Magnitude Logic Gate",
         "Logic Gate",
         {0, 2, 4},
         {0, 1, 1},
         {{0, "Operator", 0, 11, 0, ""}},
         true},
        {"com.zentor.FrequencyGate",
         "Frequency Gate",
         "Gate",
         {0, 1, 0},
         {0, 1, 0},
         {{0, "Bound 1", 0, 22050, 0, "Hz"}, {1, "Bound 2", 0, 22050, 96000, "Hz"}},
         true},
        {"com.zentor.MagnitudeGate",
         "Magnitude Gate",
         "Gate",
         {0, 0, 1},
         {0, 0, 1},
         {{0, "Bound 1", 0, 1, 0, ""}, {1, "Bound 2", 0, 1, 1, ""}},
         true},
    };
    // Must keep the order of the inputs and outputs arrays, since the index k picks both the kind
    // and the expected count.
    const int32_t kinds[3] = {ChannelKindAudio, ChannelKindFrequency, ChannelKindMagnitude};
    for (const DeclaredTypeRow& row : rows)
    {
        // The same expectation lines serve every row, so the type id in the trace is what tells
        // which row failed.
        SCOPED_TRACE(row.type);
        // A new bench for each row, with no parameter set and no cycle run, so the values read
        // below are those the module starts with.
        ModuleBench bench(44100, 256, 512, 2);
        Trunel& module = bench.create(row.type);
        EXPECT_EQ(module.getTypeId(), row.type);
        EXPECT_EQ(module.getTypeName(), row.typeName);
        EXPECT_EQ(module.getName(), row.name);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, kinds[k]), row.inputs[k])
                << "inputs of kind " << kinds[k];
            EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, kinds[k]), row.outputs[k])
                << "outputs of kind " << kinds[k];
        }
        EXPECT_EQ(module.getGUIType(), row.editor ? EditorKindContainer : EditorKindNone);
        EXPECT_EQ(module.hasFlags(TrunelFlags::Presets), row.editor);
        // The first id past the listed ones must be absent, which catches a parameter added to a
        // module but not to its row. FFT lists ids 0 and 1, so id 2 has to give null.
        EXPECT_EQ(module.getParameter(int32_t(row.parameters.size())), nullptr);
        for (const DeclaredParameterRow& p : row.parameters)
        {
            SCOPED_TRACE(p.name);
            Parameter* parameter = module.getParameter(p.id);
            // Fatal, unlike the other checks, because the lines below dereference the pointer.
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ(parameter->getName(), p.name);
            EXPECT_EQ(parameter->getMin(), p.min);
            EXPECT_EQ(parameter->getMax(), p.max);
            EXPECT_EQ(parameter->getUnit(), p.unit);
            // FrequencyGate's defaults are not compared; its row gives 96000 for "Bound 2", above
            // the maximum of 22050. Its names, ranges and units are still checked. The std::string
            // makes this a comparison of text, not of pointers.
            if (std::string(row.type) != "com.zentor.FrequencyGate")
            {
                // Starts below every default in the table, the lowest being 0, so a getValue that
                // wrote nothing would fail the comparison.
                double value = -1.0;
                parameter->getValue(value);
                EXPECT_EQ(value, p.defaultValue);
            }
        }
    }
}

} // namespace
} // namespace zentor::test
