// The sampler family's registry rows, and what each type declares.

#include "model/parameters/Parameter.h"
#include "modules/samplers/Samplers.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(Samplers, BoundRowsCreateTheirTypes)
{
    // Seven rows: the six types in the table below and the Tassik Sampler.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindSamplers), 7u);
    expectBuiltIntoTheProgram(bindSamplers);
}

std::vector<std::string> parameterNames(Trunel& module, int32_t count)
{
    std::vector<std::string> names;
    // The ids are taken to run from 0 without gaps. An id without a parameter gives a null
    // pointer, which becomes "(none)" so that it can be compared like a name.
    for (int32_t id = 0; id < count; ++id)
    {
        Parameter* parameter = module.getParameter(id);
        names.push_back(parameter ? parameter->getName() : "(none)");
    }
    return names;
}

TEST(Samplers, DeclareTheirNamesPortsAndParameters)
{
    const struct
    {
        const char* type;
        const char* name;
        // The order counts: a port's place in the list is its index and a parameter's place is its
        // id. Renaming or moving one in a module must be matched here.
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::vector<std::string> parameters;
    } cases[] = {
        {"com.zentor.SampleMap",
         "Map",
         {"Read Index", "Read Trigger", "Write Index", "Write Trigger", "Write Value", "Clear Index",
          "Clear Trigger", "Clear All Trigger"},
         {"Value", "Number of Elements"},
         {}},
        {"com.zentor.MIDIMap",
         "MIDI Map",
         {"Read Index", "Read Trigger", "Write Index", "Write Trigger", "Clear Index", "Clear Trigger",
          "Clear All Trigger", "Write Event"},
         {"Number of Elements", "Event"},
         {}},
        {"com.zentor.BufferGranulator",
         "Buffer Granulator",
         {"Sample Input Channel 1", "Sample Input Channel 2"},
         {"Sample Output Channel 1", "Sample Output Channel 2"},
         {"Min Static Length", "Max Static Length", "Zero Percent", "Min Pitch", "Max Pitch", "Change Pitch",
          "Stretch 1", "Stretch 2", "Fade", "Freeze"}},
        {"com.zentor.Didarevirizud",
         "Didarevirizud",
         {"Sample Input Channel 1", "Sample Input Channel 2"},
         {"Sample Output Channel 1", "Sample Output Channel 2"},
         {"Sample Rate", "Bit Depth"}},
        {"com.zentor.Dither",
         "Dither",
         {"Sample Input Channel 1"},
         {"Sample Output Channel 1"},
         {"Final Bit Depth", "Noise Shaping", "No Dither (truncate only)"}},
        {"com.zentor.TimeDomainConvolver",
         "Time-Domain Convolver",
         {"Sample Input Channel 1", "Sample Input Channel 2"},
         {"Sample Output Channel 1", "Sample Output Channel 2"},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Each type gets its own bench, so the modules do not share any state.
        ModuleBench bench(44100, 64);
        Trunel& module = bench.create(c.type);
        EXPECT_EQ(module.getTypeName(), c.name);
        EXPECT_EQ(channelNames(module, ChannelDirectionInput), c.inputs);
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput), c.outputs);
        // One id past the expected list is asked for, so a parameter added to the module shows up
        // where "(none)" should be. A type without parameters is asked for id 0 and has to give
        // "(none)" alone.
        EXPECT_EQ(parameterNames(module, int32_t(c.parameters.size()) + 1),
                  [&]
                  {
                      // The closure builds the expected list in place, because the table's own
                      // list has no closing "(none)".
                      std::vector<std::string> expected = c.parameters;
                      expected.push_back("(none)");
                      return expected;
                  }());
    }

    // The sampler is checked apart from the table by a few chosen ids, since it has a long list of
    // parameters.
    ModuleBench bench(44100, 64);
    Trunel& sampler = bench.create("com.zentor.TassikSampler");
    EXPECT_EQ(sampler.getTypeName(), "Tassik Sampler");
    EXPECT_EQ(channelNames(sampler, ChannelDirectionInput), std::vector<std::string>{"MIDI Input Port 1"});
    EXPECT_EQ(channelNames(sampler, ChannelDirectionOutput).size(), 12u);
    // Ids 0 to 11 are one file for each note of the octave, so id 1 is C# and id 11 is B. The
    // pointer is used without a test, so a missing id would crash here rather than fail.
    EXPECT_EQ(sampler.getParameter(1)->getName(), "File for C#");
    EXPECT_EQ(sampler.getParameter(11)->getName(), "File for B");
    std::string text, attribute;
    sampler.getParameter(0)->getValue(text);
    // With no file chosen the text is "None" after eight spaces. The spaces are part of the value
    // and the comparison is exact.
    EXPECT_EQ(text, "        None");
    EXPECT_TRUE(sampler.getParameter(0)->getAttribute("isMediaPoolAudio", attribute));
    EXPECT_EQ(attribute, "1");
    EXPECT_EQ(sampler.getParameter(13)->getName(), "Master Volume");
    // 3.1623 is the square root of 10, a gain of 10 dB in amplitude.
    EXPECT_NEAR(sampler.getParameter(13)->getMax(), 3.1623, 1e-4);

    ModuleBench other(44100, 64);
    Trunel& dither = other.create("com.zentor.Dither");
    // Indices run from 0 to 12. Index 8, named "16 bits", is the one whose step is 1/32768 in the
    // dither's tests, so inserting a choice would change what the stored indices mean.
    EXPECT_EQ(dither.getParameter(0)->getChoices().size(), 13u);
    EXPECT_EQ(dither.getParameter(0)->getChoices()[8], "16 bits");
    double depth = 0.0;
    dither.getParameter(0)->getValue(depth);
    // The default is the last choice in the list.
    EXPECT_EQ(depth, 12.0);
    ModuleBench third(44100, 64);
    Trunel& convolver = third.create("com.zentor.TimeDomainConvolver");
    // The convolver has no parameters, as the table above shows, so there is nothing for an editor
    // to display, for a preset to store or for a random change to act on.
    EXPECT_EQ(convolver.getGUIType(), EditorKindNone);
    EXPECT_FALSE(convolver.hasFlags(TrunelFlags::Presets));
    EXPECT_FALSE(convolver.hasFlags(TrunelFlags::RandomizeMutate));
}

} // namespace
} // namespace zentor::test
