// The gate, the trigger-to-gate stretcher and the trigger and gate clocks:
// declarations, then tables of inputs against the outputs expected sample
// by sample, on the block and (where the module has one) the value path.

#include "modules/triggers/Gate.h"
#include "modules/triggers/PulseClocks.h"
#include "modules/triggers/TriggerToGate.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(Generators, DeclareTheirPortsParametersAndFlags)
{
    // A null parameter stands for a module that has none, as with the trigger-to-gate stretcher,
    // whose length comes in through a port. The others have one switch each, at id 0.
    struct
    {
        const char* type;
        const char* typeName;
        std::vector<std::string> inputs;
        const char* output;
        const char* parameter;
        bool oneSample;
        int32_t editor;
    } cases[] = {
        {"com.zentor.Gate", "Gate", {}, "Gate Output", "Gate", true, EditorKindContainer},
        {"com.zentor.TriggerToGate",
         "Trigger To Gate",
         {"Trigger Input", "Gate Time In Samples"},
         "Gate Output",
         nullptr,
         false,
         EditorKindNone},
        {"com.zentor.TriggerClock",
         "TriggerClock",
         {"# of samples between triggers", "Reset Clock"},
         "Trigger Output",
         "Activate",
         true,
         EditorKindContainer},
        {"com.zentor.GateClock",
         "GateClock",
         {"# of samples for the gate to be active", "Reset Clock"},
         "Gate Output",
         "Activate",
         true,
         EditorKindContainer},
    };
    for (const auto& c : cases)
    {
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(c.type);
        EXPECT_EQ(module.getTypeName(), c.typeName);
        EXPECT_EQ(channelNames(module, ChannelDirectionInput), c.inputs) << c.type;
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput), (std::vector<std::string>{c.output}))
            << c.type;
        EXPECT_EQ(module.hasFlags(TrunelFlags::OneSampleBlock), c.oneSample) << c.type;
        EXPECT_EQ(module.getGUIType(), c.editor) << c.type;
        Parameter* parameter = module.getParameter(0);
        if (!c.parameter)
        {
            // A null at id 0 is how a module without parameters answers; the checks that follow
            // need a parameter, so the row ends here.
            EXPECT_EQ(parameter, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(parameter, nullptr) << c.type;
        EXPECT_EQ(parameter->getName(), c.parameter);
        EXPECT_EQ(parameter->getKind(), ParameterKind::Bool);
        // Starts as true, the opposite of what is expected, so a getValue that wrote nothing would
        // fail the check instead of passing by luck.
        bool on = true;
        parameter->getValue(on);
        EXPECT_FALSE(on) << c.type;
    }
}

// The frames given as 1.0, the others 0.0.
std::vector<float> ones(size_t frames, std::vector<size_t> at)
{
    std::vector<float> samples(frames, 0.0f);
    // The positions are not checked against the length, so they must be below frames. With no
    // positions the result is all zeros, which is how the tables write a silent output.
    for (size_t i : at)
        samples[i] = 1.0f;
    return samples;
}

// One row of the output table: what to build, what to feed it and what must come out. The same row
// is rendered several times with different block sizes, so it holds no block size itself.
struct GeneratorCase
{
    const char* label;
    const char* type;
    // Switches parameter 0 on before the run. It has to be false for the stretcher, which has no
    // parameter to set.
    bool activate;
    // Inputs by index: samples played from frame 0; a constant when one value.
    std::vector<std::pair<int, std::vector<float>>> inputs;
    // Its length is also the number of frames rendered, so a longer check needs nothing but a
    // longer list.
    std::vector<float> expected;
    // False for the stretcher rows, which are then rendered in blocks alone.
    bool valuePath;
};

// GoogleTest finds this through the type's namespace and names a failing row by its label, where
// it would otherwise print the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const GeneratorCase& c)
{
    return out << c.label;
}

class GeneratorOutputs : public ::testing::TestWithParam<GeneratorCase>
{
protected:
    // Builds a new bench for each call, so counters left by one rendering cannot reach the next
    // and the results may be compared directly.
    static std::vector<float> render(const GeneratorCase& c, int blockSize, bool values)
    {
        ModuleBench bench(48000, blockSize);
        bench.create(c.type);
        if (c.activate)
            bench.setParameter(0, 1.0);
        // A list of one value becomes a constant input, so a signal that is high on its single
        // frame and silent afterwards has to be written out with its zeros. An input the row does
        // not name is left unset, which is how the gate clock without a length cable is made.
        for (const auto& [index, samples] : c.inputs)
            if (samples.size() == 1)
                bench.setAudioInput(index, samples[0]);
            else
                bench.setAudioSamples(index, samples);
        if (values)
            bench.runValues(c.expected.size());
        else
            bench.runFrames(c.expected.size());
        std::vector<float> out = bench.output(0);
        // Drops frames past the expected ones, as when 14 are wanted and blocks of 4 come to 16.
        // It would also fill a short output with zeros, so a missing tail shows up only where ones
        // are expected.
        out.resize(c.expected.size());
        return out;
    }
};

TEST_P(GeneratorOutputs, FollowTheirInputsSampleBySample)
{
    const GeneratorCase& c = GetParam();
    // Blocks of 4 put block edges inside the patterns. Stretching by 3.9 uses 3 frames: the
    // trigger on frame 1 covers 1 to 3, the one on frame 3 starts the length again and covers 3 to
    // 5, so the gate has to stay up over the edge between frames 3 and 4. With blocks of 64 each
    // row fits into a single block.
    EXPECT_EQ(render(c, 4, false), c.expected) << "blocks of 4";
    EXPECT_EQ(render(c, 64, false), c.expected) << "blocks of 64";
    if (c.valuePath)
    {
        EXPECT_EQ(render(c, 64, true), c.expected) << "values";
    }
}

// Far too large for a 64-bit integer, so a plain conversion of it to an integer count would be
// undefined. The stretcher must simply keep its gate up to the end.
const float huge = 1e30f;
// Its comparisons are false, so it slips past a limit written as a plain less-than test. The table
// expects no gate at all from the stretcher for it, but a trigger on each frame from the trigger
// clock, as for period 0.
const float nan = std::numeric_limits<float>::quiet_NaN();

// The trigger clock fires on the last frame of a period, so 4 gives 3, 7 and 11; the sign is
// ignored, and 1.5 counts as 1. A reset on frame 5 makes that frame the first of a new period,
// which moves the next triggers to 8 and 12. The gate clock opens at the start without a reset,
// here for 0 to 2, and then stays low until one comes; a reset on frame 2, while still open,
// begins the 3 frames again and extends the gate to frame 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorOutputs,
    ::testing::Values(
        GeneratorCase{"gate on", "com.zentor.Gate", true, {}, std::vector<float>(9, 1.0f), true},
        GeneratorCase{"gate off", "com.zentor.Gate", false, {}, std::vector<float>(9, 0.0f), true},
        GeneratorCase{"stretch by 1",
                      "com.zentor.TriggerToGate",
                      false,
                      {{0, ones(8, {1, 2, 6})}, {1, {1}}},
                      ones(8, {1, 2, 6}),
                      false},
        GeneratorCase{"stretch by 0",
                      "com.zentor.TriggerToGate",
                      false,
                      {{0, ones(8, {1, 6})}, {1, {0}}},
                      ones(8, {}),
                      false},
        GeneratorCase{"stretch by 3, restarted inside",
                      "com.zentor.TriggerToGate",
                      false,
                      {{0, ones(12, {1, 3})}, {1, {3.9f}}},
                      ones(12, {1, 2, 3, 4, 5}),
                      false},
        GeneratorCase{"stretch by a length that is no number",
                      "com.zentor.TriggerToGate",
                      false,
                      {{0, ones(6, {1})}, {1, {nan}}},
                      ones(6, {}),
                      false},
        GeneratorCase{"stretch by a huge length",
                      "com.zentor.TriggerToGate",
                      false,
                      {{0, ones(6, {1})}, {1, {huge}}},
                      ones(6, {1, 2, 3, 4, 5}),
                      false},
        GeneratorCase{"trigger clock period 4",
                      "com.zentor.TriggerClock",
                      true,
                      {{0, {4}}},
                      ones(14, {3, 7, 11}),
                      true},
        GeneratorCase{"trigger clock period -4",
                      "com.zentor.TriggerClock",
                      true,
                      {{0, {-4}}},
                      ones(14, {3, 7, 11}),
                      true},
        GeneratorCase{"trigger clock period 1.5",
                      "com.zentor.TriggerClock",
                      true,
                      {{0, {1.5f}}},
                      std::vector<float>(6, 1.0f),
                      true},
        GeneratorCase{"trigger clock period 0",
                      "com.zentor.TriggerClock",
                      true,
                      {{0, {0}}},
                      std::vector<float>(6, 1.0f),
                      true},
        GeneratorCase{"trigger clock reset",
                      "com.zentor.TriggerClock",
                      true,
                      {{0, {4}}, {1, ones(14, {5})}},
                      ones(14, {3, 8, 12}),
                      true},
        GeneratorCase{"trigger clock inactive",
                      "com.zentor.TriggerClock",
                      false,
                      {{0, {2}}},
                      std::vector<float>(8, 0.0f),
                      true},
        GeneratorCase{"trigger clock period no number",
                      "com.zentor.TriggerClock",
                      true,
                      {{0, {nan}}},
                      std::vector<float>(4, 1.0f),
                      true},
        GeneratorCase{"gate clock length 3, reset at 10",
                      "com.zentor.GateClock",
                      true,
                      {{0, {3}}, {1, ones(16, {10})}},
                      ones(16, {0, 1, 2, 10, 11, 12}),
                      true},
        GeneratorCase{"gate clock reset inside",
                      "com.zentor.GateClock",
                      true,
                      {{0, {3}}, {1, ones(8, {2})}},
                      ones(8, {0, 1, 2, 3, 4}),
                      true},
        GeneratorCase{"gate clock inactive",
                      "com.zentor.GateClock",
                      false,
                      {{0, {3}}, {1, ones(8, {2})}},
                      ones(8, {}),
                      true},
        GeneratorCase{"gate clock without a length cable",
                      "com.zentor.GateClock",
                      true,
                      {{1, ones(8, {2})}},
                      ones(8, {}),
                      true}));

// Long and changing periods, resets now and then and a period that is no
// number: blocks of every size give the frames the value path gives.
TEST(Generators, TheTriggerClocksBlocksMatchItsValuesOverChangingInputs)
{
    const size_t frames = 3000;
    std::vector<float> period(frames), reset(frames, 0.0f);
    for (size_t n = 0; n < frames; ++n)
    {
        const size_t stretch = n / 250;
        // Works in stretches of 250 frames. In stretches 3, 7 and 11 the period changes on each
        // frame, from -3 to 3 and so through 0; in the others it stays put, for example 34.5 in
        // stretch 2 and 108.5 in stretch 4. The casts to int come before the subtraction, because
        // an unsigned value would wrap around below zero.
        period[n] = stretch % 4 == 3 ? float(int(n % 7) - 3) : float(int(stretch * 37 % 150) - 40) + 0.5f;
        // Frames 500, 1497 and 2494, all within stretches of constant period, so the bad value
        // stands alone between good ones.
        if (n % 997 == 500)
            period[n] = nan;
        // The two rhythms put resets at changing distances, from 3 frames apart (1999 and 2003 are
        // 4, 2996 and 2999 are 3) to some hundreds, so they fall at different places within a
        // period and within a block.
        if (n % 331 == 17 || n % 1000 == 999)
            reset[n] = 1.0f;
    }
    auto render = [&](int blockSize, bool values)
    {
        ModuleBench bench(48000, blockSize);
        bench.create("com.zentor.TriggerClock");
        bench.setParameter(TriggerClock::ParameterActivate, 1.0);
        bench.setAudioSamples(TriggerClock::InputLength, period);
        bench.setAudioSamples(TriggerClock::InputReset, reset);
        if (values)
            bench.runValues(frames);
        else
            bench.runFrames(frames);
        std::vector<float> out = bench.output(0);
        // 3000 is not a multiple of 7, 64 or 256, so an output made of whole blocks would be
        // longer than the frames compared.
        out.resize(frames);
        return out;
    };
    // The value path serves as the reference, so this test shows that the two paths agree; the
    // table above is what ties them to fixed results.
    const std::vector<float> expected = render(64, true);
    // Guards against an empty comparison: two silent outputs would match as well. The inputs have
    // to give more than 40 triggers.
    EXPECT_GT(std::count(expected.begin(), expected.end(), 1.0f), 40);
    for (int blockSize : {7, 64, 256})
        EXPECT_EQ(render(blockSize, false), expected) << "blocks of " << blockSize;
}

TEST(Generators, StoppingRestartsTheClocksCount)
{
    ModuleBench bench(48000, 4);
    bench.create("com.zentor.TriggerClock");
    bench.setParameter(TriggerClock::ParameterActivate, 1.0);
    bench.setAudioInput(TriggerClock::InputLength, 4.0f);
    bench.runFrames(6);
    // The switch and the length are set once, before the stop, and are not set again: the triggers
    // expected below also need both to outlast it.
    bench.stop();
    bench.start();
    // Without this the frames from before the stop would stand in front of the new ones in the
    // comparison.
    bench.clearOutputs();
    bench.runFrames(8);
    // With a period of 4, triggers on 3 and 7 are those of a count begun at zero. A count that
    // came back with two frames already in it would fire on 1 and 5. The output needs no cutting
    // here, as 8 frames are exactly two blocks.
    EXPECT_EQ(bench.output(0), ones(8, {3, 7}));
}

} // namespace
} // namespace zentor::test
