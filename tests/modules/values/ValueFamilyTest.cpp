// The value family: its registry rows and what each type declares.

#include "model/parameters/Parameter.h"
#include "modules/values/Values.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(ValueModules, BoundRowsCreateTheirTypes)
{
    // The number of rows bindValueModules binds. It has to change together with the rows when a
    // type is added or taken away.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindValueModules), 16u);
    expectBuiltIntoTheProgram(bindValueModules);
}

// What one registered type must declare. The port lists are compared whole, but the parameter list
// covers only the leading ids, so two names are enough for the 512 points of the lookup table.
struct DeclarationCase
{
    const char* type;
    const char* moduleName;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    // Own parameters (ids 0 and up) by name, the first few.
    std::vector<std::string> parameters;
    // This and the next field are the expected RandomizeMutate and OneSampleBlock flags. Both are
    // compared for equality, so a flag that appears where false is written fails as well.
    bool randomizeMutate;
    bool valuePath;
};

TEST(ValueModules, DeclareTheirPortsParametersAndCapabilities)
{
    // Port order is part of the contract, because links and tests address a port by its index:
    // next, reset, previous.
    const std::vector<std::string> triggers = {"Input Trigger for next entry", "Input Trigger for reset",
                                               "Input Trigger for previous entry"};
    // Two types share the module name "Value List", so the failure messages below print the type
    // id instead.
    const std::vector<DeclarationCase> cases = {
        {"com.zentor.ValueList",
         "Value List",
         triggers,
         {"Value Output"},
         {"Values", "Save position", "Use shuffled version", "Shuffle", "Shuffled version"},
         false,
         false},
        {"com.zentor.ValueList2",
         "Value List",
         triggers,
         {"Value Output", "Current Index Output", "Total Elements Output", "Wraparound Trigger Output"},
         {"Values", "Save position", "Use shuffled version", "Shuffle", "Shuffled version"},
         false,
         false},
        {"com.zentor.IndexedValueList",
         "Indexed Value List",
         {"Index [0, Number of values -1 ]"},
         {"Value Output", "Number of Values"},
         {"Values", "Use shuffled version", "Shuffle", "Shuffled version"},
         false,
         false},
        {"com.zentor.Variable", "Variable", {}, {"Sample Output Channel 1"}, {"Value"}, true, true},
        {"com.zentor.VariableInt", "Int Variable", {}, {"Sample Output Channel 1"}, {"Value"}, true, true},
        {"com.zentor.VariablesMulti2_16",
         "Variables Multi",
         {"Index of value to use [0,15]"},
         {"Sample Output Channel 1"},
         {"Value   0", "Value   1"},
         true,
         false},
        {"com.zentor.LookupTable",
         "Lookup Table",
         {"Index [0,511]"},
         {"Value"},
         {"Point 0", "Point 1"},
         true,
         false},
    };
    for (const DeclarationCase& c : cases)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(c.type);
        EXPECT_EQ(module.getName(), c.moduleName) << c.type;
        EXPECT_EQ(channelNames(module, ChannelDirectionInput), c.inputs) << c.type;
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput), c.outputs) << c.type;
        for (size_t id = 0; id < c.parameters.size(); ++id)
        {
            Parameter* parameter = module.getParameter(int32_t(id));
            // Stops before the pointer is used. An ASSERT leaves the whole test, so the types
            // further down the table are then not checked.
            ASSERT_NE(parameter, nullptr) << c.type << " " << id;
            EXPECT_EQ(parameter->getName(), c.parameters[id]) << c.type;
            EXPECT_EQ(parameter->getUnit(), "") << c.type;
        }
        EXPECT_EQ(module.hasFlags(TrunelFlags::RandomizeMutate), c.randomizeMutate) << c.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::OneSampleBlock), c.valuePath) << c.type;
    }
}

TEST(ValueModules, ListSwitchesAndTextsHaveTheirControlsAndListing)
{
    ModuleBench bench(48000, 64);
    Trunel& list = bench.create("com.zentor.ValueList");
    // The expected control and listing flags of one parameter of the list, found by its id.
    struct Row
    {
        int32_t id;
        int32_t control;
        bool exposed;
        bool saved;
        bool strict;
    };
    // Id 3, the Shuffle button, is an action: it is not saved and is the only strict bool. Id 4,
    // the shuffled version, is the reverse: it is saved so that the order travels with the patch,
    // but is not exposed.
    for (const Row& row : std::vector<Row>{{0, GuiType::Textarea, true, true, false},
                                           {1, GuiType::Checkbox, true, true, false},
                                           {2, GuiType::Checkbox, true, true, false},
                                           {3, GuiType::Button, true, false, true},
                                           {4, GuiType::Textarea, false, true, false}})
    {
        Parameter* parameter = list.getParameter(row.id);
        ASSERT_NE(parameter, nullptr) << row.id;
        EXPECT_EQ(parameter->getGuiType(), row.control) << row.id;
        EXPECT_EQ(parameter->isExposed(), row.exposed) << row.id;
        // Holds for id 4 too: a parameter can be visible without being exposed.
        EXPECT_TRUE(parameter->isVisible()) << row.id;
        EXPECT_EQ(parameter->isSaved(), row.saved) << row.id;
        EXPECT_EQ(parameter->isStrictBool(), row.strict) << row.id;
    }
}

} // namespace
} // namespace zentor::test
