// The OSC family's registry rows, and what each type declares.

#include "model/parameters/Parameter.h"
#include "modules/osc/OSCModules.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

// Checks the family from two sides. The shared helpers take bindOSCModules and test the registry
// rows it binds, and a table of types is then created one by one on a bench and compared with what
// each module reports about itself. The last part looks past the table, at the choices offered by
// the type parameters and at the largest extractor used here, where the numbering of parameters
// and ports shows best.
TEST(OSCModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindOSCModules), 29u);
    expectBuiltIntoTheProgram(bindOSCModules);
}

// Keeps the order of collection and leaves out parameters with a negative id, so the expected
// lists hold only the remaining ones and a changed order fails as well.
std::vector<std::string> parameterNames(Trunel& module)
{
    std::vector<Parameter*> all;
    module.collectParameters(all);
    std::vector<std::string> names;
    for (Parameter* parameter : all)
        if (parameter->getId() >= 0)
            names.push_back(parameter->getName());
    return names;
}

TEST(OSCModules, DeclareTheirNamesPortsParametersAndMethods)
{
    const struct
    {
        // The number after the underscore sets how many value ports the module gets: "_2" gives
        // "Parameter 1" and "Parameter 2", with the trigger port after them.
        const char* type;
        const char* name;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::vector<std::string> parameters;
        // Expected as the last entry of the module's method list, not merely somewhere in it.
        const char* method;
        bool randomize;
    } cases[] = {
        {"com.zentor.OSCExtractor_2",
         "OSC Extractor",
         {},
         {"Parameter 1", "Parameter 2", "Trigger on message received"},
         {"OSC Address", "Force distinct triggers"},
         "address_set",
         false},
        {"com.zentor.OSCExtractor2_1",
         "OSC Extractor",
         {},
         {"Parameter 1", "Trigger on message received"},
         {"OSC Address", "Force distinct triggers", "OSC Parameter 1 Type", "OSC Parameter 1 Value"},
         "address_set",
         false},
        {"com.zentor.OSCCreator_1",
         "OSC Creator",
         {"Parameter 1", "Trigger to send message"},
         {},
         {"OSC Address", "Force int parameters"},
         "address_set",
         false},
        {"com.zentor.OSCCreator2_2",
         "OSC Creator",
         {"Parameter 1", "Parameter 2", "Trigger to send message"},
         {},
         {"OSC Address", "OSC Parameter 1 Type", "OSC Parameter 1 Value", "OSC Parameter 2 Type",
          "OSC Parameter 2 Value"},
         "osc_parameter_set",
         false},
        {"com.zentor.OSCMIDI",
         "OSC MIDI",
         {"MIDI Input Port 1"},
         {"MIDI Output Port 1"},
         {"Send detune parameter"},
         "MIDI",
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // A new bench for each row, so no module shares one with the row before.
        ModuleBench bench(44100, 64);
        Trunel& module = bench.create(c.type);
        EXPECT_EQ(module.getTypeName(), c.name);
        EXPECT_EQ(channelNames(module, ChannelDirectionInput), c.inputs);
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput), c.outputs);
        EXPECT_EQ(parameterNames(module), c.parameters);
        EXPECT_EQ(module.hasFlags(TrunelFlags::RandomizeMutate), c.randomize);
        std::vector<std::string> methods;
        module.getOSCMethods(methods);
        // Stops the test here on an empty list, because back() on an empty vector is undefined.
        ASSERT_FALSE(methods.empty());
        EXPECT_EQ(methods.back(), c.method);
        std::string help;
        EXPECT_TRUE(module.getOSCMethodDescription(c.method, help));
        EXPECT_EQ(help.back(), ']');
        // The MIDI row has another first parameter and so skips the check of the address box.
        if (Parameter* address = module.getParameter(0); address && c.parameters[0] == "OSC Address")
        {
            EXPECT_TRUE(address->hasAttribute("useLargeTextBox"));
        }
    }

    ModuleBench bench(44100, 64);
    Trunel& creator = bench.create("com.zentor.OSCCreator2");
    // Compared as a whole list, so a choice that moves fails just like one that is missing.
    EXPECT_EQ(creator.getParameter(1)->getChoices(),
              (std::vector<std::string>{"Float from input", "Int from input", "String",
                                        "Format string with float input", "Format string with int input",
                                        "Indexed String"}));
    std::vector<std::string> methods;
    creator.getOSCMethods(methods);
    // "osc_parameter_set" is the last method of this type, which puts "address_set" one before it.
    EXPECT_EQ(methods[methods.size() - 2], "address_set");
    ModuleBench other(44100, 64);
    Trunel& extractor = other.create("com.zentor.OSCExtractor2_32");
    EXPECT_EQ(extractor.getParameter(2)->getChoices(),
              (std::vector<std::string>{"As is", "Format string with float output",
                                        "Format string with int output", "Index from string list"}));
    // Address and trigger option take positions 0 and 1, then each value n has its type at 2n and
    // its value at 2n + 1: for n = 32 that is 65.
    EXPECT_EQ(extractor.getParameter(65)->getName(), "OSC Parameter 32 Value");
    // 32 value outputs and the trigger output.
    EXPECT_EQ(extractor.getChannelList(ChannelDirectionOutput).size(), 33u);
}

} // namespace
} // namespace zentor::test
