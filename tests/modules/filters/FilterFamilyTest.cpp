// The filter family: its registry rows and what each type declares.

#include "model/parameters/Parameter.h"
#include "modules/filters/Filters.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Builds each of the twelve filter types by its type string in a ModuleBench and checks it from
// outside. One test takes the registry rows from bindFilters, a second compares declared names and
// the OneSampleBlock flag with a table, and the third renders audio twice and compares the two
// renders. Each case makes its own bench, so no filter state passes from one type or render to the
// next. The two tables list the same twelve types, and a new type needs a row in both.
TEST(Filters, BoundRowsCreateTheirTypes)
{
    // The count matches the twelve rows of the tables below, so adding or dropping a type in
    // bindFilters means changing it too.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindFilters), 12u);
    expectBuiltIntoTheProgram(bindFilters);
}

struct DeclarationCase
{
    const char* type;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::string> parameters;
    // The expected state of TrunelFlags::OneSampleBlock, checked in both directions: a type that
    // gains the flag fails as surely as one that loses it.
    bool valuePath;
};

TEST(Filters, DeclareTheirPortsAndParameters)
{
    const std::string out1 = "Sample Output Channel 1", in1 = "Sample Input Channel 1";
    // Whole vectors are compared, so order and exact spelling both count: the names are matched as
    // the modules declare them, odd spellings included.
    const std::vector<DeclarationCase> cases = {
        {"com.zentor.BiquadFilter",
         {"Sample Input", "Frequency Input (Hz) [0, 22050]", "Q/Bandwidth Input [0, 10]", "Gain Input (dB)"},
         {out1},
         {"Filter Type"},
         true},
        {"com.zentor.BasicFilter",
         {"Sample Input", "Frequency Input (Hz) [0, 22050]"},
         {out1},
         {"Type"},
         true},
        {"com.zentor.CrossoverFilter",
         {"Sample Input", "Crossover Frequency Input (Hz) [0, 22050]"},
         {"LP Output", "HP Output"},
         {"Crossover Type"},
         true},
        {"com.zentor.CombFilter",
         {in1, "delay time (ms) [0, 1000]"},
         {out1},
         {"Feedback", "Dampening"},
         true},
        {"com.zentor.AllpassFilter",
         {in1, "delay time (ms) [0, 1000]"},
         {out1},
         {"Allpass coefficient"},
         true},
        {"com.zentor.CombFilter2",
         {in1, "Delay Length (in samples) [0, 65535]", "Filter Frequency Input (Hz) [0, 22050]"},
         {out1},
         {"Feedback"},
         true},
        {"com.zentor.AllpassFilter2", {in1, "Delay Length (in samples) [0, 65535]"}, {out1}, {}, true},
        {"com.zentor.FIR",
         {in1},
         {"Filtered output", "Latency (samples)"},
         {"Intented SR", "Zeroes", "Gain"},
         false},
        {"com.zentor.FIRTable",
         {"Audio Input"},
         {"Audio Output", "Latency in samples"},
         {"Point 0", "Point 1", "Point 2"},
         false},
        {"com.zentor.BasicMoogVCF",
         {in1, "Cutoff Frequency Input (Hz) [0, 22050]", "Resonance [0, 1.0]"},
         {out1},
         {},
         false},
        {"com.zentor.MoogVCF", {in1}, {out1}, {"Cutoff Frequency", "Resonance"}, false},
        {"com.zentor.LadderFilter",
         {in1, "Cutoff Frequency Input (Hz) [0, 22050]", "Resonance [0, 1.0]"},
         {out1},
         {},
         false},
    };
    for (const DeclarationCase& c : cases)
    {
        ModuleBench bench(44100, 64);
        Trunel& module = bench.create(c.type);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(module.getTypeId(), c.type);
        EXPECT_EQ(channelNames(module, ChannelDirectionInput), c.inputs);
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput), c.outputs);
        std::vector<std::string> parameters;
        // Looks at ids 0 to 2 and skips those that have no parameter, so a type without parameters
        // gives an empty list. Parameters with higher ids are not seen here; a fourth name would
        // need a wider loop.
        for (int id = 0; id < 3; ++id)
            if (Parameter* parameter = module.getParameter(id))
                parameters.push_back(parameter->getName());
        EXPECT_EQ(parameters, c.parameters);
        EXPECT_EQ(module.hasFlags(TrunelFlags::OneSampleBlock), c.valuePath);
    }
}

// A block of no numbers, then a signal: from the next block on every filter
// plays exactly what it plays after a block of silence, from a cleared
// history (and so nothing but numbers).
TEST(Filters, EveryFilterStartsFromSilenceAfterABlockOfNoNumbers)
{
    struct Case
    {
        const char* type;
        // Pairs of input index and the constant held there. Input 0 is left out because it carries
        // the test signal.
        std::vector<std::pair<int, float>> inputs;
    };
    // The delays are short so that delayed signal comes out within the render: 1 ms at 48 kHz is
    // 48 samples, against 384 rendered frames.
    const std::vector<Case> cases = {
        {"com.zentor.BiquadFilter", {{1, 1000.0f}}},
        {"com.zentor.BasicFilter", {{1, 1000.0f}}},
        {"com.zentor.CrossoverFilter", {{1, 1000.0f}}},
        {"com.zentor.CombFilter", {{1, 1.0f}}},
        {"com.zentor.AllpassFilter", {{1, 1.0f}}},
        {"com.zentor.CombFilter2", {{1, 20.0f}, {2, 5000.0f}}},
        {"com.zentor.AllpassFilter2", {{1, 20.5f}}},
        {"com.zentor.FIR", {}},
        {"com.zentor.FIRTable", {}},
        {"com.zentor.BasicMoogVCF", {{1, 2000.0f}, {2, 0.5f}}},
        {"com.zentor.MoogVCF", {}},
        {"com.zentor.LadderFilter", {{1, 2000.0f}, {2, 0.5f}}},
    };
    // The first block is the given one, then the same signal for both.
    const auto played = [](const Case& c, float firstBlock)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(c.type);
        if (std::string(c.type) == "com.zentor.FIR")
        {
            // The text is set before the command is sent, so the list is in place when the command
            // is handled.
            bench.setParameterText(1, "0.5,0.25,0.125");
            module.handleCommand("FIR_setZeroes", "");
        }
        if (std::string(c.type) == "com.zentor.FIRTable")
            bench.setParameter(1560002, 8.0);
        // The 64 here has to equal the bench's block size, so that the switch falls on a block
        // boundary. The sine depends on the frame number alone, which gives both renders identical
        // input from frame 64 on.
        bench.setAudioInput(0, [firstBlock](uint64_t n)
                            { return n < 64 ? firstBlock : std::sin(0.1f * float(n)); });
        for (const auto& [index, value] : c.inputs)
            bench.setAudioInput(index, value);
        // Six blocks of 64 are 384 frames; dropping the first block leaves 320 per output to
        // compare.
        bench.run(6);
        std::vector<std::vector<float>> outputs;
        // The first block is cut off because its output may hold no numbers. The samples are
        // copied out, since the bench ends with this call.
        for (int o = 0; o < int(module.getChannelList(ChannelDirectionOutput).size()); ++o)
            outputs.emplace_back(bench.output(o).begin() + 64, bench.output(o).end());
        return outputs;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const std::vector<std::vector<float>> afterNoNumbers = played(c, NAN);
        const std::vector<std::vector<float>> afterSilence = played(c, 0.0f);
        ASSERT_EQ(afterNoNumbers.size(), afterSilence.size());
        for (size_t o = 0; o < afterSilence.size(); ++o)
        {
            ASSERT_EQ(afterNoNumbers[o].size(), afterSilence[o].size());
            float loudest = 0.0f;
            for (size_t n = 0; n < afterSilence[o].size(); ++n)
            {
                // Checked apart from the difference, so that a failure tells a leftover NaN from a
                // wrong value. Adding 64 turns the index back into the rendered frame.
                ASSERT_TRUE(std::isfinite(afterNoNumbers[o][n])) << "output " << o << " frame " << n + 64;
                ASSERT_NEAR(afterNoNumbers[o][n], afterSilence[o][n], 1e-5f)
                    << "output " << o << " frame " << n + 64;
                // Measured on the render that began with silence, the one the other is judged by.
                loudest = std::max(loudest, std::fabs(afterSilence[o][n]));
            }
            // The signal passes: the comparison is not of two silences.
            EXPECT_GT(loudest, 0.0f) << "output " << o;
        }
    }
}

} // namespace
} // namespace zentor::test
