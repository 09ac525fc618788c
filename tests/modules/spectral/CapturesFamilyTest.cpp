// The captures' registry rows, and every type under extreme values.

#include "SpectralRecovery.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralCaptures.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(SpectralCaptures, BoundRowsCreateTheirTypes)
{
    // The count must agree with the eleven rows of the table below and the eleven names in the
    // extremes test. A new type has to be added in all three places, as neither list is built from
    // the registry.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSpectralCaptures), 11u);
    expectBuiltIntoTheProgram(bindSpectralCaptures);
}

// Ids are given outright because they need not be consecutive: the freeze has 0, 1, 2, 4 and 5
// here, and its parameter 3, a file name holding text, is checked in the test of the file
// parameters.
struct ParameterRow
{
    int32_t id;
    const char* name;
    double min, max, defaultValue;
    const char* unit;
    bool saved;
};

// What a newly created module must report. The type's name and the module's own name are separate,
// as in "Frequency Buffer" and "Buffer".
struct TypeRow
{
    const char* type;
    const char* typeName;
    const char* name;
    // audio, MIDI, frequency, magnitude
    int inputs[4];
    // In the same order as the inputs. {0, 0, 1, 1} means one frequency and one magnitude output.
    int outputs[4];
    std::vector<ParameterRow> parameters;
    bool editor;
};

TEST(SpectralCaptures, EachTypeDeclaresItsChannelsAndParameters)
{
    // Turning a float into a double loses nothing, so the limits of the two variables can be
    // compared exactly.
    const double most = double(FLT_MAX);
    const TypeRow rows[] = {
        {"com.zentor.SpectralFreeze",
         "Spectral Freeze",
         "Freeze",
         {2, 0, 1, 1},
         {0, 0, 1, 1},
         {{0, "Freeze Frequencies", 0, 1, 1, "", true},
          {1, "Freeze Magnitudes", 0, 1, 1, "", true},
          {2, "Force Gate", 0, 1, 0, "", false},
          {4, "Save", 0, 1, 0, "", false},
          {5, "Never overwrite files", 0, 1, 0, "", true}},
         true},
        {"com.zentor.SpectralFileLooper",
         "Spectral File Looper",
         "File Looper",
         {0, 0, 0, 0},
         {0, 0, 1, 1},
         {{1, "MediaPool Shortcut", 0, 1, 0, "", false}},
         true},
        {"com.zentor.FrequencyBuffer",
         "Frequency Buffer",
         "Buffer",
         {0, 0, 1, 0},
         {0, 0, 1, 0},
         {{0, "Buffer Mode", 0, 2, 0, "", true}, {1, "Buffer Size", 0, 5, 5, "s", true}},
         true},
        {"com.zentor.MagnitudeBuffer",
         "Magnitude Buffer",
         "Buffer",
         {0, 0, 0, 1},
         {0, 0, 0, 1},
         {{0, "Buffer Mode", 0, 2, 0, "", true}, {1, "Buffer Size", 0, 5, 5, "s", true}},
         true},
        {"com.zentor.FrequencyVariable",
         "Frequency Variable",
         "Variable",
         {0, 0, 0, 0},
         {0, 0, 1, 0},
         {{0, "Value", -most, most, 0, "", true}},
         true},
        {"com.zentor.MagnitudeVariable",
         "Magnitude Variable",
         "Variable",
         {0, 0, 0, 0},
         {0, 0, 0, 1},
         {{0, "Value", -most, most, 0, "", true}},
         true},
        {"com.zentor.SpectralInverter",
         "Spectral Inverter",
         "Inverter",
         {0, 0, 1, 1},
         {0, 0, 1, 1},
         {{0, "Invert ratio", 0, 1, 0.5, "", true}, {1, "Min mag value", 0, 0.05, 0.001, "", true}},
         true},
        {"com.zentor.SpectralResynthesizer",
         "Spectral Resynthesizer",
         "Resynthesizer",
         {0, 0, 1, 1},
         {1, 0, 0, 0},
         {{0, "Wave Type", 0, 5, 0, "", true}, {1, "Window Type", 0, 4, 3, "", true}},
         true},
        {"com.zentor.SpectralSustain",
         "Spectral Sustain",
         "Sustain",
         {2, 0, 1, 1},
         {0, 0, 1, 1},
         {{0, "Magnitude multiplier", 0, 1, 0.965, "x", true},
          {1, "Frequency multiplier", 0, 2, 1, "x", true}},
         true},
        {"com.zentor.SpectralToFreqAmp",
         "Spectral To Loudest Freq/Amp",
         "Spectral To Loudest Freq/Amp",
         {0, 0, 1, 1},
         {2, 0, 0, 0},
         {},
         false},
        {"com.zentor.SpectralToMidi",
         "Spectral To MIDI",
         "Spectral To MIDI",
         {0, 0, 1, 1},
         {0, 1, 0, 0},
         {{0, "Detection Threshold", 0, 1, 0.5, "", true},
          {1, "Add Microtonal info to notes", 0, 1, 0, "", true}},
         true},
    };
    // The order must match the four counts in a TypeRow, since the same index k goes into both.
    // Swapping two entries here would compare, say, frequency channels with the magnitude count.
    const int32_t kinds[4] = {ChannelKindAudio, ChannelKindMIDI, ChannelKindFrequency, ChannelKindMagnitude};
    for (const TypeRow& row : rows)
    {
        SCOPED_TRACE(row.type);
        // A new bench for each row, so no module or setting is left over from the type before.
        ModuleBench bench(44100, 256, 512, 2);
        Trunel& module = bench.create(row.type);
        EXPECT_EQ(module.getTypeName(), row.typeName);
        EXPECT_EQ(module.getName(), row.name);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, kinds[k]), row.inputs[k]) << kinds[k];
            EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, kinds[k]), row.outputs[k]) << kinds[k];
        }
        // The loudest-frequency type, which has no parameters, is the one row without an editor.
        EXPECT_EQ(module.getGUIType(), row.editor ? EditorKindContainer : EditorKindNone);
        for (const ParameterRow& p : row.parameters)
        {
            SCOPED_TRACE(p.name);
            Parameter* parameter = module.getParameter(p.id);
            // An ASSERT leaves the whole test at once, which is needed before the pointer is used.
            // The rows after a missing parameter are then not checked in that run.
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ(parameter->getName(), p.name);
            EXPECT_EQ(parameter->getMin(), p.min);
            EXPECT_EQ(parameter->getMax(), p.max);
            EXPECT_EQ(parameter->getUnit(), p.unit);
            EXPECT_EQ(parameter->isSaved(), p.saved);
            // None of the defaults in the table is -1, so a getValue that leaves the variable
            // alone cannot pass.
            double value = -1.0;
            parameter->getValue(value);
            EXPECT_EQ(value, p.defaultValue);
        }
    }
}

TEST(SpectralCaptures, FileParametersCarryTheirAttributes)
{
    // File names are text, so they are read through the string form of getValue and kept out of
    // the table above, whose limits and defaults are numbers.
    const struct
    {
        const char* type;
        int32_t id;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::string value;
    } cases[] = {
        {"com.zentor.SpectralFreeze",
         3,
         {{"fileOperation", "save"}, {"fileType", "PVOC"}, {"isFilename", "1"}, {"isDisabled", "1"}},
         ""},
        {"com.zentor.SpectralFileLooper", 0, {{"isFilename", "1"}, {"isMediaPoolPVOC", "1"}}, "        None"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ModuleBench bench(44100, 256, 512, 2);
        const Parameter* file = bench.create(c.type).getParameter(c.id);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getName(), "PVOC File");
        for (const auto& [key, expected] : c.attributes)
        {
            std::string value;
            // Checked apart from the value, so the output tells an attribute that is absent from
            // one with other contents.
            EXPECT_TRUE(file->getAttribute(key, value)) << key;
            EXPECT_EQ(value, expected) << key;
        }
        std::string text;
        file->getValue(text);
        // Spaces count in this comparison: the looper's text for no selection has eight of them
        // before "None".
        EXPECT_EQ(text, c.value);
    }
    ModuleBench bench(44100, 256, 512, 2);
    const Parameter* save = bench.create("com.zentor.SpectralFreeze").getParameter(4);
    // The save parameter's range of 0 to 1 in the table would also suit a continuous value, so its
    // being a strict on/off parameter is checked here.
    EXPECT_TRUE(save->isStrictBool());
}

// Gives the eight values in turn, starting again after the last: 0 gives NaN, 1 infinity, 8 NaN
// again. 3e9 is an ordinary finite float, but above 2147483647, so it does not fit an int32_t, and
// 1e30 fits no integer type. Zero and one are mixed in so that ordinary values stand next to the
// extreme ones.
float extreme(uint64_t at)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f,
                            -1e30f,
                            0.0f,
                            3e9f,
                            1.0f};
    return values[at % 8];
}

// Every type under inputs of NaN, infinities and huge numbers and
// parameters set as links may set them (no range check), with one and
// several frames a block: clean under the sanitizers and the real-time
// guard, and afterwards, given ordinary inputs and its parameters back,
// every output is finite.
TEST(SpectralCaptures, EveryTypeSurvivesExtremeInputsAndLinkedParameters)
{
    const char* const types[] = {
        "com.zentor.SpectralFreeze",    "com.zentor.SpectralFileLooper",    "com.zentor.FrequencyBuffer",
        "com.zentor.MagnitudeBuffer",   "com.zentor.FrequencyVariable",     "com.zentor.MagnitudeVariable",
        "com.zentor.SpectralInverter",  "com.zentor.SpectralResynthesizer", "com.zentor.SpectralSustain",
        "com.zentor.SpectralToFreqAmp", "com.zentor.SpectralToMidi"};
    for (const char* type : types)
        for (int blockSize : {64, 1024})
        {
            SCOPED_TRACE(std::string(type) + " B " + std::to_string(blockSize));
            ModuleBench bench(44100, blockSize, 512, 4);
            Trunel& module = bench.create(type);
            // The counts come from the module itself, so types without audio or spectral inputs
            // simply skip these loops.
            for (int i = 0; i < module.getChannelCount(ChannelDirectionInput, ChannelKindAudio); ++i)
                bench.setAudioInput(i, ModuleBench::Signal(extreme));
            for (int32_t kind : {ChannelKindMagnitude, ChannelKindFrequency})
                for (int i = 0; i < module.getChannelCount(ChannelDirectionInput, kind); ++i)
                    bench.setSpectralInput(kind, i,
                                           [i](uint64_t block, uint32_t, float* bins, uint32_t count)
                                           {
                                               for (uint32_t k = 0; k < count; ++k)
                                                   bins[k] = extreme(block + k + uint64_t(i));
                                           });
            // Must be taken before the loop below overwrites the parameters. The recovery check at
            // the end needs the earlier values.
            const auto kept = keptParameters(module, {0, 1});
            // Some of these parameters are choices, such as the buffer mode with 0 to 2 or the
            // wave type with 0 to 5. For them 3e9 and -3 lie outside the choices, and NaN compares
            // false with both limits. The last value, 1, is an ordinary one.
            for (double value : {1e30, -1e30, std::numeric_limits<double>::quiet_NaN(), 3e9, -3.0, 1.0})
            {
                // The file name and the save are left alone: they write files.
                for (int32_t id = 0; id < 2; ++id)
                    if (Parameter* parameter = module.getParameter(id))
                    {
                        parameter->setValue(value);
                        // Setting the value and telling the module are two steps here, so the
                        // module is handed the value just as it was set.
                        module.parameterUpdate(id, parameter);
                    }
                // Enough blocks for more than 2048 samples, four transform lengths, at either
                // size: 33 blocks of 64 make 2112 samples, and 3 blocks of 1024 make 3072.
                bench.runCycles(2048 / blockSize + 1);
                // Both idle calls stand inside the loop, so what they do is also run while the
                // extreme value is still set.
                bench.guiIdle();
                bench.idle();
            }
            // Runs on the same module, with whatever state the extremes have left in it. A new one
            // would show nothing about recovery.
            expectRecoversFromExtremes(bench, module, kept);
        }
}

} // namespace
} // namespace zentor::test
