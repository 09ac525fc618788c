// The delay and noise family: its registry rows and what each type declares.

#include "model/parameters/Parameter.h"
#include "modules/delays/Delays.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Creates the six types of the family through the registry and compares what they declare with
// literal expectations. Ports and parameters are matched as whole lists of names, so an added,
// missing or reordered entry fails, and a separate test looks at ranges and defaults. No audio is
// run here. A new type in the family needs the row count raised and a case of its own.
TEST(Delays, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindDelays), 6u);
    expectBuiltIntoTheProgram(bindDelays);
}

std::vector<std::string> parameterNames(const Trunel& module, int count)
{
    std::vector<std::string> out;
    // Ids without a parameter are skipped, so a module with fewer than count parameters simply
    // gives a shorter list, and BLIT gives an empty one. A gap between ids would not show in the
    // result.
    for (int id = 0; id < count; ++id)
        if (Parameter* parameter = module.getParameter(id))
            out.push_back(parameter->getName());
    return out;
}

// One type's expected declaration, with names in channel and parameter order. The type id tells
// the cases apart, since the display name may be shared: both delay lines are called "Delay Line",
// and both noise types "Noise".
struct DeclarationCase
{
    const char* type;
    const char* typeName;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::string> parameters;
    bool oneSampleBlock;
};

TEST(Delays, DeclareTheirPortsAndParameters)
{
    const std::string interpolation = "Interpolation", immediate = "Immediate buffer clearing";
    const std::vector<DeclarationCase> cases = {
        {"com.zentor.DelayLine",
         "Delay Line",
         {"Audio Input", "Delay Length (in samples) [0, 4194304]", "Clear Contents Trigger"},
         {"Sample Output Channel 1"},
         {interpolation, immediate},
         true},
        {"com.zentor.DelayLine2",
         "Delay Line",
         {"Audio Input", "Clear Contents Trigger"},
         {"Sample Output Channel 1"},
         {interpolation, "Delay time in ms", immediate},
         true},
        {"com.zentor.MultitapDelay",
         "Multi-tap Delay",
         {"Audio Input", "Delay for Tap 1 in samples", "Delay for Tap 2 in samples",
          "Delay for Tap 3 in samples", "Delay for Tap 4 in samples", "Clear Contents Trigger"},
         {"Tap 1 Output", "Tap 2 Output", "Tap 3 Output", "Tap 4 Output"},
         {"Size in ms", interpolation, immediate},
         false},
        {"com.zentor.Noise", "Noise", {}, {"Sample Output Channel 1"}, {"Noise Type"}, true},
        {"com.zentor.Noise.trigger",
         "Noise",
         {"Change value trigger"},
         {"Sample Output Channel 1"},
         {"Noise Type"},
         true},
        {"com.zentor.BLIT",
         "BLIT",
         {"Frequency Input (Hz) [0, 24000]", "Amplitude Input [0, 1]", "Impulse Width ]0, 1[ (0.5 default)"},
         {"Unipolar pulse output", "Bipolar pulse output"},
         {},
         false},
    };
    for (const DeclarationCase& c : cases)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(c.type);
        // Puts the type id into every failure message of this pass, as the checks below do not say
        // which case they belong to.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(module.getTypeId(), c.type);
        EXPECT_EQ(module.getTypeName(), c.typeName);
        EXPECT_EQ(channelNames(module, ChannelDirectionInput), c.inputs);
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput), c.outputs);
        // Three is the largest number of parameters in the table. If a type gains a fourth, this
        // count must grow with it, or the new name goes unnoticed.
        EXPECT_EQ(parameterNames(module, 3), c.parameters);
        EXPECT_EQ(module.hasFlags(TrunelFlags::OneSampleBlock), c.oneSampleBlock);
    }
}

TEST(Delays, ParameterRangesAndDefaults)
{
    ModuleBench bench(48000, 64);
    Trunel& delay = bench.create("com.zentor.DelayLine2");
    Parameter* interpolation = delay.getParameter(0);
    // Stops the test before the pointer is used, as do the other null checks below.
    ASSERT_NE(interpolation, nullptr);
    EXPECT_EQ(interpolation->getChoices(),
              (std::vector<std::string>{"Truncation", "Rounding", "2-point linear", "4-point spline4",
                                        "4-point hermite", "6-point spline"}));
    Parameter* time = delay.getParameter(1);
    ASSERT_NE(time, nullptr);
    // getValue writes into its argument. Starting from 0 shows that the 10 ms default really came
    // from the parameter.
    double ms = 0.0;
    time->getValue(ms);
    EXPECT_EQ(ms, 10.0);
    EXPECT_EQ(time->getMax(), 10000.0);
    EXPECT_EQ(time->getUnit(), "ms");

    ModuleBench taps(48000, 64);
    Trunel& multitap = taps.create("com.zentor.MultitapDelay");
    EXPECT_FALSE(multitap.hasFlags(TrunelFlags::RandomizeMutate));
    Parameter* size = multitap.getParameter(0);
    ASSERT_NE(size, nullptr);
    // The size must stay unexposed and be edited as text. Its range runs from 1 ms to 120000 ms,
    // which is two minutes.
    EXPECT_FALSE(size->isExposed());
    EXPECT_EQ(size->getGuiType(), GuiType::Textbox);
    EXPECT_EQ(size->getMin(), 1.0);
    EXPECT_EQ(size->getMax(), 120000.0);
    // -1 is no valid choice, so a value that was never written cannot pass for the default.
    // Counting from 0 after "Truncation" and "Rounding", index 2 is the linear interpolation.
    int kind = -1;
    multitap.getParameter(1)->getValue(kind);
    EXPECT_EQ(kind, 2) << "\"2-point linear\"";

    ModuleBench blit(48000, 64);
    // BLIT declares no parameters, and its editor kind must be none.
    EXPECT_EQ(blit.create("com.zentor.BLIT").getGUIType(), EditorKindNone);
}

} // namespace
} // namespace zentor::test
