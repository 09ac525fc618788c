// The trigger processors: sample and hold on each edge type, the divider,
// and the sequencer forwards and backwards, as tables of inputs against the
// outputs expected sample by sample.

#include "modules/triggers/TriggerProcessors.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(TriggerProcessors, DeclareTheirPortsAndParameters)
{
    ModuleBench bench(48000, 64);
    // The cast is to a reference, so a type id that creates some other class throws std::bad_cast
    // here and ends the test.
    auto& sequencer = dynamic_cast<GateTriggerSequencer&>(bench.create("com.zentor.GateTriggerSequencer_32"));
    EXPECT_EQ(sequencer.stepCount(), 32);
    EXPECT_EQ(sequencer.currentStep(), 0);
    EXPECT_EQ(sequencer.getTypeName(), "Gate/Trigger Sequencer");
    EXPECT_FALSE(sequencer.hasFlags(TrunelFlags::OneSampleBlock));
    ASSERT_NE(sequencer.getParameter(0), nullptr);
    EXPECT_EQ(sequencer.getParameter(0)->getName(), "Step Active  0");
    EXPECT_EQ(sequencer.getParameter(31)->getName(), "Step Active 31");
    // The 32 steps take the ids 0 to 31, so the two limits follow at 32 and 33.
    EXPECT_EQ(sequencer.getParameter(32)->getName(), "Start Point");
    EXPECT_EQ(sequencer.getParameter(33)->getName(), "End Point");
    double end = 0.0;
    sequencer.getParameter(33)->getValue(end);
    // The limits count steps from one while currentStep counts from zero: 32 is the last step,
    // index 31.
    EXPECT_EQ(end, 32.0);
    EXPECT_EQ(sequencer.getParameter(33)->getMax(), 32.0);
    EXPECT_EQ(sequencer.getChannelList(ChannelDirectionInput)[1].name, "Sequence Reset Trigger Input");

    ModuleBench other(48000, 64);
    Trunel& hold = other.create("com.zentor.SampleAndHold");
    EXPECT_EQ(hold.getChannelList(ChannelDirectionInput)[0].name, "Sample Input Channel 1");
    EXPECT_EQ(hold.getChannelList(ChannelDirectionInput)[1].name, "Trigger Input");
    // The order matters, because the parameter's value is the position in this list: the cases
    // below pass 1.0 for falling and 2.0 for either edge.
    EXPECT_EQ(hold.getParameter(0)->getChoices(),
              (std::vector<std::string>{"Rising edge", "Falling edge", "Either edge"}));
    ModuleBench third(48000, 64);
    Trunel& divider = third.create("com.zentor.GateTriggerDivider");
    EXPECT_EQ(divider.getParameter(0)->getName(), "Divide by");
    EXPECT_EQ(divider.getParameter(0)->getMax(), 128.0);
    EXPECT_EQ(divider.getChannelList(ChannelDirectionOutput)[0].name, "Divided Output");
}

// One run of a processor. The length of expected also decides how many samples are rendered, so it
// has to cover all that a case wants checked.
struct ProcessorCase
{
    const char* label;
    const char* type;
    std::vector<std::pair<int32_t, double>> parameters;
    // The outer index is the input channel. Channel 1 is the trigger of the hold, but the reset of
    // the divider and the sequencer, whose cases may leave it out.
    std::vector<std::vector<float>> inputs;
    std::vector<float> expected;
    // Also run the case through runValues. Only the sample and hold cases ask for it.
    bool valuePath;
};

// GoogleTest finds this operator through the namespace of ProcessorCase and prints the label;
// without it a report would show the raw bytes of the case.
std::ostream& operator<<(std::ostream& out, const ProcessorCase& c)
{
    return out << c.label;
}

class ProcessorOutputs : public ::testing::TestWithParam<ProcessorCase>
{
protected:
    // Builds a new bench on each call, so no held value, count or step carries over between the
    // runs compared.
    static std::vector<float> render(const ProcessorCase& c, int blockSize, bool values)
    {
        ModuleBench bench(48000, blockSize);
        bench.create(c.type);
        for (const auto& [id, value] : c.parameters)
            bench.setParameter(id, value);
        for (size_t input = 0; input < c.inputs.size(); ++input)
            bench.setAudioSamples(int(input), c.inputs[input]);
        if (values)
            bench.runValues(c.expected.size());
        else
            bench.runFrames(c.expected.size());
        std::vector<float> out = bench.output(0);
        // The vectors are compared whole, so their sizes must agree: samples past the expected
        // length are cut, and a shorter output would be filled up with zeros.
        out.resize(c.expected.size());
        return out;
    }
};

TEST_P(ProcessorOutputs, FollowTheirInputsSampleBySample)
{
    const ProcessorCase& c = GetParam();
    // Blocks of 4 split every case: the holds of 6 samples break after sample 3, so a held value
    // or a count must survive into the next block. With 64 even the longest case, 20 samples, fits
    // in one block.
    EXPECT_EQ(render(c, 4, false), c.expected) << "blocks of 4";
    EXPECT_EQ(render(c, 64, false), c.expected) << "blocks of 64";
    if (c.valuePath)
    {
        EXPECT_EQ(render(c, 64, true), c.expected) << "values";
    }
}

// Single-sample triggers at the frames given.
std::vector<float> pulses(size_t frames, std::vector<size_t> at, float level = 1.0f)
{
    // Positions are written unchecked, so each one must be below frames.
    std::vector<float> samples(frames, 0.0f);
    for (size_t i : at)
        samples[i] = level;
    return samples;
}

// Each value tells the sample it was taken at: a trigger that rises at samples 2 and 5 gives 12
// and then 15. In the either edge case 0 counts with the positive side: 0, 1, 0 takes nothing new
// after the 10 at sample 0, the drop to -1 takes 13 and the return to 1 takes 15.
const std::vector<float> ramp = {10, 11, 12, 13, 14, 15};
// Gates on every even frame.
const std::vector<float> gates = pulses(12, {0, 2, 4, 6, 8, 10});

// Dividing by 3 passes the third, sixth and ninth pulse, at samples 4, 10 and 16. A passed gate
// keeps its first level: 0.8, 0.9 comes out as 0.8, 0.8. A reset at sample 2 makes that pulse
// number one, so dividing by 2 passes sample 4 and not 2. In the sequencer a reset on a gate plays
// the start point: 1 to 3 gives steps 0, 1, 2, 0, 1, 2, and 4 to 2 gives 3, 2, 1, 3, 2, 1. Without
// a reset the first gate moves on from step 0 to 1.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessorOutputs,
                         ::testing::Values(ProcessorCase{"hold on a rising edge",
                                                         "com.zentor.SampleAndHold",
                                                         {},
                                                         {ramp, {0, 0, 1, 1, 0, 1}},
                                                         {0, 0, 12, 12, 12, 15},
                                                         true},
                                           ProcessorCase{"hold on a falling edge",
                                                         "com.zentor.SampleAndHold",
                                                         {{0, 1.0}},
                                                         {ramp, {0, -1, -1, 0, 0, -0.5f}},
                                                         {0, 11, 11, 11, 11, 15},
                                                         true},
                                           ProcessorCase{"hold on either edge",
                                                         "com.zentor.SampleAndHold",
                                                         {{0, 2.0}},
                                                         {ramp, {0, 1, 0, -1, -1, 1}},
                                                         {10, 10, 10, 13, 13, 15},
                                                         true},
                                           ProcessorCase{"divide by 3",
                                                         "com.zentor.GateTriggerDivider",
                                                         {{0, 3.0}},
                                                         {pulses(20, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18})},
                                                         pulses(20, {4, 10, 16}),
                                                         false},
                                           ProcessorCase{"divide by 1",
                                                         "com.zentor.GateTriggerDivider",
                                                         {},
                                                         {pulses(8, {1, 3, 5})},
                                                         pulses(8, {1, 3, 5}),
                                                         false},
                                           ProcessorCase{
                                               "divide gates by 2 at their first level",
                                               "com.zentor.GateTriggerDivider",
                                               {{0, 2.0}},
                                               {{0.5f, 0.7f, 0, 0.8f, 0.9f, 0, 0.3f, 0, 0.6f, 0.2f}},
                                               {0, 0, 0, 0.8f, 0.8f, 0, 0, 0, 0.6f, 0.6f},
                                               false},
                                           ProcessorCase{"a reset on an edge counts it as the first",
                                                         "com.zentor.GateTriggerDivider",
                                                         {{0, 2.0}},
                                                         {pulses(10, {0, 2, 4, 6}), pulses(10, {2})},
                                                         pulses(10, {4}),
                                                         false},
                                           ProcessorCase{"sequence steps 0 and 2 of 1 to 3",
                                                         "com.zentor.GateTriggerSequencer_32",
                                                         {{0, 1.0}, {2, 1.0}, {32, 1.0}, {33, 3.0}},
                                                         {gates, pulses(12, {0})},
                                                         pulses(12, {0, 4, 6, 10}),
                                                         false},
                                           ProcessorCase{"sequence backwards from 4 to 2",
                                                         "com.zentor.GateTriggerSequencer_32",
                                                         {{1, 1.0}, {3, 1.0}, {32, 4.0}, {33, 2.0}},
                                                         {gates, pulses(12, {0})},
                                                         pulses(12, {0, 4, 6, 10}),
                                                         false},
                                           ProcessorCase{"sequence at the gates' levels",
                                                         "com.zentor.GateTriggerSequencer_32",
                                                         {{1, 1.0}},
                                                         {{0.5f, 0.4f, 0, 0.7f, 0.9f, 0, 0.2f}},
                                                         {0.5f, 0.5f, 0, 0, 0, 0, 0},
                                                         false}));

TEST(TriggerProcessors, TheSequencerTellsTheStepPlayedLast)
{
    ModuleBench bench(48000, 4);
    auto& sequencer = dynamic_cast<GateTriggerSequencer&>(bench.create("com.zentor.GateTriggerSequencer_32"));
    bench.setParameter(32, 4.0);
    bench.setParameter(33, 2.0);
    // One gate at the first sample of each block of 4, so the step read after a block is the one
    // that block's gate played.
    bench.setAudioSamples(0, pulses(16, {0, 4, 8, 12}));
    bench.setAudioSamples(1, pulses(16, {0}));
    std::vector<int> played;
    for (int block = 0; block < 4; ++block)
    {
        bench.run(1);
        played.push_back(sequencer.currentStep());
    }
    // The reset makes the first gate play the start point. Points 4 and 2 are the indexes 3 and 1:
    // the steps run down and the fourth gate wraps back to 3.
    EXPECT_EQ(played, (std::vector<int>{3, 2, 1, 3}));
}

} // namespace
} // namespace zentor::test
