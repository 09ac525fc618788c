// The envelope family: its registry rows and what each type declares.

#include "model/editors/CurveDB.h"
#include "model/parameters/Parameter.h"
#include "modules/envelopes/Envelopes.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(Envelopes, BoundRowsCreateTheirTypes)
{
    // The same thirteen types appear in the declaration table and in the list for the
    // finite-output test. A new type has to be added in all three places, since neither list is
    // filled from the bound rows.
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindEnvelopes), 13u);
    expectBuiltIntoTheProgram(bindEnvelopes);
}

std::vector<std::string> parameterNames(const Trunel& module)
{
    std::vector<std::string> out;
    // The first id without a parameter ends the list, so ids have to run from 0 without gaps; a
    // parameter after a gap would be missed.
    for (int32_t id = 0; module.getParameter(id); ++id)
        out.push_back(module.getParameter(id)->getName());
    return out;
}

// The name lists are in index order, and other tests address ports and parameters by these
// indices: parameter 4 of the ADSR type is its zero switch, and input 5 of the basic AHDSR type is
// its gate. Reordering a row means changing those tests too.
struct Declaration
{
    const char* type;
    const char* displayName;
    std::vector<std::string> inputs, outputs, parameters;
    // The two are independent: the basic ADSR has only the value path, the graphical types only
    // presets. presets stands for two module flags, Presets and RandomizeMutate, which are
    // expected to agree.
    bool valuePath, presets;
    // 2 for the basic smoother and the basic exponential envelope, 0 for the rest. The basic ADSR
    // types are among the zeros, so the value does not follow from the name.
    int32_t editor;
};

TEST(Envelopes, DeclareTheirPortsParametersAndFlags)
{
    using V = std::vector<std::string>;
    const V gateRetrigger = {"Gate Input", "Retrigger Input"};
    // Names are compared letter by letter. Here gate is in lower case, while the exponential and
    // attack-release types write Activity Gate and therefore spell out their own lists.
    const V envelopeOutputs = {"Envelope Output", "Activity gate"};
    // The basic types use this list whole, as they have no other parameters. The ADSR and AHDSR
    // rows append its entries after their times and sustain.
    const V switches = {"Zero on Retrigger", "Smooth Zero on Retrigger", "Release time from current value"};
    const Declaration table[] = {
        {"com.zentor.ADSREnvelope",
         "ADSR",
         gateRetrigger,
         envelopeOutputs,
         {"Attack", "Decay", "Sustain", "Release", switches[0], switches[1], switches[2]},
         true,
         true,
         0},
        {"com.zentor.AHDSREnvelope",
         "AHDSR",
         gateRetrigger,
         envelopeOutputs,
         {"Attack", "Hold", "Decay", "Sustain", "Release", switches[0], switches[1], switches[2]},
         true,
         true,
         0},
        {"com.zentor.BasicADSREnvelope",
         "Basic ADSR",
         {"Attack Time (ms) [0,...]", "Decay Time (ms) [0,...]", "Sustain (%) [0,...]",
          "Release Time (ms) [0,...]", "Gate Input", "Retrigger Input"},
         envelopeOutputs,
         switches,
         true,
         false,
         0},
        {"com.zentor.BasicAHDSREnvelope",
         "Basic AHDSR",
         {"Attack Time (ms) [0,...]", "Hold Time (ms) [0,...]", "Decay Time (ms) [0,...]",
          "Sustain (%) [0,...]", "Release Time (ms) [0,...]", "Gate Input", "Retrigger Input"},
         envelopeOutputs,
         switches,
         true,
         false,
         0},
        {"com.zentor.GraphicalTriggeredEnvelope",
         "Graphical Envelope",
         {"Trigger Input"},
         envelopeOutputs,
         {"Speed", "Force back to zero on retrigger"},
         false,
         true,
         0},
        {"com.zentor.basic.GraphicalEnvelope_4",
         "Graphical Envelope",
         {"Envelope position #1", "Envelope position #2", "Envelope position #3", "Envelope position #4"},
         {"Envelope Output #1", "Envelope Output #2", "Envelope Output #3", "Envelope Output #4"},
         {},
         false,
         true,
         0},
        {"com.zentor.GraphicalTriggeredEnvelopeSynced",
         "Synced Graphical Envelope",
         {"Trigger Input"},
         envelopeOutputs,
         {"Speed", "Force back to zero on retrigger"},
         false,
         true,
         0},
        {"com.zentor.EnvelopeFollower",
         "Envelope Follower",
         {"Sample Input Channel 1"},
         envelopeOutputs,
         {"Attack", "Release"},
         true,
         true,
         0},
        {"com.zentor.Smoother",
         "Smoother",
         {"Sample Input Channel 1"},
         {"Sample Output Channel 1"},
         {"Time"},
         true,
         true,
         0},
        {"com.zentor.Smoother.basic",
         "Smoother (basic)",
         {"Sample Input Channel 1", "Smooth time in samples"},
         {"Sample Output Channel 1"},
         {},
         true,
         true,
         2},
        {"com.zentor.ExpEnvelope",
         "Exponential Envelope",
         {"Trigger Input"},
         {"Envelope Output", "Activity Gate"},
         {"Decay"},
         true,
         true,
         0},
        {"com.zentor.BasicExpEnvelope",
         "Basic Exponential Envelope",
         {"Trigger Input", "Decay Time (ms) [0,...]"},
         {"Envelope Output", "Activity Gate"},
         {},
         true,
         false,
         2},
        {"com.zentor.TrunelAR",
         "Attack Release",
         {"Attack time in samples", "Release time in samples", "Gate", "Trigger Input"},
         {"Envelope Output", "Activity Gate", "End Of Attack Trigger", "End Of Release Trigger"},
         {"Attack Curve Type", "Release Curve Type", "Cycle Mode"},
         false,
         true,
         0},
    };
    for (const Declaration& d : table)
    {
        ModuleBench bench(44100, 64);
        Trunel& module = bench.create(d.type);
        EXPECT_EQ(module.getTypeName(), d.displayName) << d.type;
        EXPECT_EQ(channelNames(module, ChannelDirectionInput), d.inputs) << d.type;
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput), d.outputs) << d.type;
        EXPECT_EQ(parameterNames(module), d.parameters) << d.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::OneSampleBlock), d.valuePath) << d.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::Presets), d.presets) << d.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::RandomizeMutate), d.presets) << d.type;
        EXPECT_EQ(module.getGUIType(), d.editor) << d.type;
    }
}

TEST(Envelopes, ParameterRangesAndDefaults)
{
    struct Range
    {
        const char* type;
        int32_t id;
        double defaultValue, minimum, maximum;
        const char* unit;
    };
    // A selection, not the full set of parameters. The AHDSR rows also catch a shift of ids: its
    // id 1 is the hold, with a minimum of 0.2 ms, where id 1 of the ADSR type is the decay, with a
    // minimum of 1 ms.
    const Range table[] = {
        {"com.zentor.ADSREnvelope", 0, 5.0, 0.2, 60000, "ms"},
        {"com.zentor.ADSREnvelope", 1, 5.0, 1.0, 60000, "ms"},
        {"com.zentor.ADSREnvelope", 2, 75.0, 0.0, 100, "%"},
        {"com.zentor.ADSREnvelope", 3, 10.0, 10.0, 60000, "ms"},
        {"com.zentor.AHDSREnvelope", 1, 5.0, 0.2, 60000, "ms"},
        {"com.zentor.AHDSREnvelope", 4, 10.0, 10.0, 60000, "ms"},
        {"com.zentor.GraphicalTriggeredEnvelope", 0, 1.0, 0.01, 4.0, "x"},
        {"com.zentor.EnvelopeFollower", 0, 500.0, 1.0, 60000, "ms"},
        {"com.zentor.EnvelopeFollower", 1, 500.0, 1.0, 60000, "ms"},
        {"com.zentor.Smoother", 0, 10.0, 1.0, 60000, "ms"},
        {"com.zentor.ExpEnvelope", 0, 100.0, 0.0, 60000, "ms"},
        {"com.zentor.TrunelAR", 0, 0.0, 0.0, 2, ""},
    };
    for (const Range& r : table)
    {
        ModuleBench bench(44100, 64);
        Parameter* parameter = bench.create(r.type).getParameter(r.id);
        ASSERT_NE(parameter, nullptr) << r.type << " " << r.id;
        // No default in the table is -1, so a getValue that leaves the variable alone fails the
        // check.
        double value = -1.0;
        parameter->getValue(value);
        EXPECT_EQ(value, r.defaultValue) << r.type << " " << r.id;
        // The limits are compared exactly as doubles. 0.2 and 0.01 have no exact binary form, so
        // the same limits kept as float would not be equal.
        EXPECT_EQ(parameter->getMin(), r.minimum) << r.type << " " << r.id;
        EXPECT_EQ(parameter->getMax(), r.maximum) << r.type << " " << r.id;
        EXPECT_EQ(parameter->getUnit(), r.unit) << r.type << " " << r.id;
        EXPECT_TRUE(parameter->isExposed()) << r.type << " " << r.id;
    }
}

// Every type, with each number parameter at its minimum and then at its
// maximum, on inputs that mix exact 1.0 gates with large noise of both
// signs: every output stays a finite number.
class EnvelopeOutputsStayFinite : public ::testing::TestWithParam<const char*>
{
};

TEST_P(EnvelopeOutputsStayFinite, OnNoiseAndExtremeParameters)
{
    for (bool atMaximum : {false, true})
    {
        // Created anew for both passes, so the state reached at the minimum does not carry over to
        // the maximum.
        ModuleBench bench(44100, 64);
        Trunel& module = bench.create(GetParam());
        // Types with a curve get four points on a straight diagonal, three of them only 0.001
        // apart, so that very short segments are met as well. For other types the cast gives null
        // and no points are added.
        if (auto* envelope = dynamic_cast<CurveDB*>(&module))
            for (double x : {0.0, 0.001, 0.002, 0.5})
                envelope->addPoint(x, x);
        // Parameters that are not numbers get 1.0 in both passes, so the passes differ only in the
        // number parameters.
        for (int32_t id = 0; Parameter* parameter = module.getParameter(id); ++id)
            if (parameter->getKind() == ParameterKind::Number)
                bench.setParameter(id, atMaximum ? parameter->getMax() : parameter->getMin());
            else
                bench.setParameter(id, 1.0);
        const int inputs = int(module.getChannelList(ChannelDirectionInput).size());
        for (int k = 0; k < inputs; ++k)
            bench.setAudioInput(k,
                                [k](uint64_t n)
                                {
                                    // The value depends on n and k alone, so a failure repeats on
                                    // the next run. k is mixed in so that the inputs do not all
                                    // carry the same signal. The arithmetic wraps around, which is
                                    // well defined for unsigned types.
                                    uint32_t x = uint32_t(n * 2654435761u + uint32_t(k) * 40503u);
                                    x ^= x >> 13;
                                    x *= 0x5bd1e995u;
                                    x ^= x >> 15;
                                    // About a third of the samples are exactly 1.0, because the
                                    // ADSR gates accept nothing else and the noise alone would
                                    // rarely open them.
                                    if (x % 3 == 0)
                                        return 1.0f;
                                    // Reached only when x is not a multiple of 3, so about 2 in 21
                                    // samples are 0.
                                    if (x % 7 == 0)
                                        return 0.0f;
                                    // 0 to 20000 becomes -1000 to 1000 in steps of 0.1. Inputs
                                    // that take a time or a percentage get these values too,
                                    // negative ones included.
                                    return (float(x % 20001) - 10000.0f) * 0.1f;
                                });
        bench.run(64);
        const int outputs = int(module.getChannelList(ChannelDirectionOutput).size());
        for (int k = 0; k < outputs; ++k)
            for (size_t i = 0; i < bench.output(k).size(); ++i)
                ASSERT_TRUE(std::isfinite(bench.output(k)[i]))
                    << GetParam() << " output " << k << " frame " << i
                    << (atMaximum ? " at maximum" : " at minimum");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, EnvelopeOutputsStayFinite,
    ::testing::Values("com.zentor.ADSREnvelope", "com.zentor.AHDSREnvelope", "com.zentor.BasicADSREnvelope",
                      "com.zentor.BasicAHDSREnvelope", "com.zentor.GraphicalTriggeredEnvelope",
                      "com.zentor.basic.GraphicalEnvelope_4", "com.zentor.GraphicalTriggeredEnvelopeSynced",
                      "com.zentor.EnvelopeFollower", "com.zentor.Smoother", "com.zentor.Smoother.basic",
                      "com.zentor.ExpEnvelope", "com.zentor.BasicExpEnvelope", "com.zentor.TrunelAR"));

} // namespace
} // namespace zentor::test
