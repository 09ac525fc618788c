// The mixing family: its registry rows, what the types declare, and finite
// outputs on noise at extreme parameters.

#include "model/parameters/Parameter.h"
#include "modules/mixers/Mixers.h"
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

// The helper returns how many rows it went through, so adding or removing a row in bindMixers
// means changing the 33 here.
TEST(Mixers, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindMixers), 33u);
    expectBuiltIntoTheProgram(bindMixers);
}

// Each row gets a fresh bench. Port counts must match exactly, while names are compared only as
// far as the row lists them, so an empty list checks no names.
TEST(Mixers, DeclareTheirNamesPortsAndParameters)
{
    struct Declaration
    {
        // The type is the unique key for creation. The display name is not unique: two rows below
        // both show "CrossFader".
        const char* type;
        const char* displayName;
        size_t inputs, outputs;
        std::vector<std::string> firstInputs, firstOutputs, firstParameters;
        // The expected state of the OneSampleBlock flag, checked for both values, so a type that
        // gains the flag by mistake fails too.
        bool valuePath;
    };
    // Ports count channels, not strips: the stereo mixer of 32 strips has 64 inputs, and the
    // stereo matrix of size 8 has 16 inputs and 16 outputs.
    const Declaration table[] = {
        {"com.zentor.MonoMixer4",
         "Mono Mixer 4",
         4,
         2,
         {"Channel Strip 1", "Channel Strip 2"},
         {"Mix Left", "Mix Right"},
         {"Pan Channel 1", "Mute Channel 1", "Solo Channel 1", "Volume Channel 1"},
         false},
        {"com.zentor.StereoMixer32",
         "Stereo Mixer 32",
         64,
         2,
         {"Channel Strip 1 Left", "Channel Strip 1 Right"},
         {"Mix Left"},
         {"Pan Channel 1"},
         false},
        {"com.zentor.MonoITUMixer8",
         "Mono ITU Mixer 8",
         8,
         5,
         {"Channel Strip 1"},
         {"Mix Ls", "Mix Lf", "Mix C", "Mix Rf", "Mix Rs"},
         {"Pan Channel 1"},
         false},
        {"com.zentor.MultiGain16",
         "Multi Gain 16",
         16,
         16,
         {"Sample Input Channel 1"},
         {"Sample Output Channel 1"},
         {"Pan Channel 1"},
         false},
        {"com.zentor.MatrixMixerS_8",
         "Matrix Mixer",
         16,
         16,
         {"Sample Input Channel 1"},
         {},
         {" In 1 Out 1"},
         false},
        {"com.zentor.CrossFader", "CrossFader", 4, 2, {}, {}, {"Fader", "Crossfade Type"}, false},
        {"com.zentor.FaderCross", "FaderCross", 2, 4, {}, {}, {"Fader", "Crossfade Type"}, false},
        {"com.zentor.BasicCrossFader",
         "CrossFader",
         5,
         2,
         {"Left Signal L", "Left Signal R"},
         {},
         {"Crossfade Type"},
         false},
        {"com.zentor.Gain", "Gain", 2, 2, {}, {}, {"Amplitude"}, true},
        {"com.zentor.Pan", "Pan", 1, 2, {}, {}, {"Pan"}, false},
        {"com.zentor.DIV5",
         "Continuous Surround Panner",
         1,
         5,
         {},
         {"Ls", "Lf", "C", "Rf", "Rs"},
         {"angle"},
         false},
        {"com.zentor.StereoSqueezer", "Stereo Squeezer", 2, 2, {}, {}, {"Width"}, true},
    };
    for (const Declaration& d : table)
    {
        ModuleBench bench(44100, 64);
        Trunel& module = bench.create(d.type);
        EXPECT_EQ(module.getTypeName(), d.displayName) << d.type;
        const std::vector<std::string> inputs = channelNames(module, ChannelDirectionInput);
        const std::vector<std::string> outputs = channelNames(module, ChannelDirectionOutput);
        EXPECT_EQ(inputs.size(), d.inputs) << d.type;
        EXPECT_EQ(outputs.size(), d.outputs) << d.type;
        for (size_t k = 0; k < d.firstInputs.size(); ++k)
            EXPECT_EQ(inputs[k], d.firstInputs[k]) << d.type;
        for (size_t k = 0; k < d.firstOutputs.size(); ++k)
            EXPECT_EQ(outputs[k], d.firstOutputs[k]) << d.type;
        for (size_t k = 0; k < d.firstParameters.size(); ++k)
            EXPECT_EQ(module.getParameter(int32_t(k))->getName(), d.firstParameters[k]) << d.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::OneSampleBlock), d.valuePath) << d.type;
    }
}

// The parameter is the type name, which the test passes straight to the bench.
class MixerOutputsStayFinite : public ::testing::TestWithParam<const char*>
{
};

// Each type runs twice on a new bench, once with every parameter at its minimum and once with
// every one at its maximum, so no gain or ramp state carries over between the two passes.
TEST_P(MixerOutputsStayFinite, OnNoiseAndExtremeParameters)
{
    for (bool atMaximum : {false, true})
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(GetParam());
        // getParameter returns null past the last id, which ends the loop. This relies on ids
        // running from 0 without gaps, as a gap would leave the later parameters at their
        // defaults.
        for (int32_t id = 0; Parameter* parameter = module.getParameter(id); ++id)
            bench.setParameter(id, atMaximum ? parameter->getMax() : parameter->getMin());
        const int inputs = int(module.getChannelList(ChannelDirectionInput).size());
        for (int k = 0; k < inputs; ++k)
            bench.setAudioInput(k,
                                [k](uint64_t n)
                                {
                                    // The noise is computed from frame and channel alone, so a
                                    // failure repeats exactly. The cast keeps the low 32 bits of
                                    // the product, and the channel term gives each input its own
                                    // sequence.
                                    uint32_t x = uint32_t(n * 2654435761u + uint32_t(k) * 40503u);
                                    x ^= x >> 13;
                                    // The remainder lies in 0 to 20000, so samples run from -10 to
                                    // 10, well beyond full scale; a remainder of 15000 gives 5.0.
                                    return (float(x % 20001) - 10000.0f) * 0.001f;
                                });
        // These 1024 frames cover the strip mixers' 279-frame ramp at 48000 and the steady blocks
        // after it, so both ways of mixing meet the noise.
        bench.run(16);
        const int outputs = int(module.getChannelList(ChannelDirectionOutput).size());
        for (int k = 0; k < outputs; ++k)
            for (size_t i = 0; i < bench.output(k).size(); ++i)
                ASSERT_TRUE(std::isfinite(bench.output(k)[i]))
                    << GetParam() << " output " << k << " frame " << i
                    << (atMaximum ? " at maximum" : " at minimum");
    }
}

// Every type becomes a test of its own, so a failure in one does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Types, MixerOutputsStayFinite,
                         ::testing::Values("com.zentor.MonoMixer8", "com.zentor.StereoMixer4",
                                           "com.zentor.MonoITUMixer4", "com.zentor.MultiGain4",
                                           "com.zentor.MatrixMixer_4", "com.zentor.MatrixMixerS_4",
                                           "com.zentor.CrossFader", "com.zentor.FaderCross",
                                           "com.zentor.BasicCrossFader", "com.zentor.Gain", "com.zentor.Pan",
                                           "com.zentor.DIV5", "com.zentor.StereoSqueezer"));

} // namespace
} // namespace zentor::test
