// The parameter modulators: what the absolute ones send to a linked
// parameter and when, the trigger variants' choice of sample, the relative
// ones' steps, the passthrough copy, mute and bypass, and which list of
// which clock their tick sits on.

#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "modules/triggers/ParameterModulators.h"
#include "support/ModuleBench.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Sample positions in the tables below are offsets into a block of this size, so they have to stay
// under 256.
constexpr int kBlock = 256;

// Parameters that follow a modulator's: 0 over -1 to 1, 1 over 0 to 10 in
// steps of 0.5. Records the values its updates bring, without allocating.
class Recorder : public TestModule
{
public:
    Recorder() : TestModule("Recorder")
    {
        addNumber(0, "Follows").range(-1.0, 1.0).step(0.01);
        addNumber(1, "Stepped").range(0.0, 10.0).step(0.5);
    }
    // The base class handles the update first. A negative id or a null parameter is left
    // unrecorded, so only real parameter values reach the list.
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        Trunel::parameterUpdate(id, parameter);
        if (id < 0 || !parameter)
            return;
        double value = 0.0;
        parameter->getValue(value);
        // The value is stored before the count is raised, so a reader that loads the count finds
        // only slots already written. Once 32 values are in, later ones are dropped and the count
        // stays at 32; the longest test here runs nine blocks.
        const int at = count.load();
        if (at < int(values.size()))
        {
            values[size_t(at)] = value;
            count.store(at + 1);
        }
    }
    std::vector<double> received() const { return {values.begin(), values.begin() + count.load()}; }
    // Reads the parameter itself, not the record, so it also tells where a parameter stands when
    // no update came. Only ids 0 and 1 exist, and the pointer is not checked.
    double value(int32_t id) const
    {
        double v = 0.0;
        getParameter(id)->getValue(v);
        return v;
    }

    std::array<double, 32> values{};
    std::atomic<int> count{0};

protected:
    // Nothing to render: the recorder serves as the far end of a link and is never put into a
    // bench.
    void render() override {}
};

// Each block as the instance runs it: the block pulled, then the post-block tick.
void runBlocks(ModuleBench& bench, int blocks)
{
    // The blocks run one by one because each tick has to follow its own block. Two blocks give
    // run, tick, run, tick; one run of both would leave a single tick for two blocks of input.
    for (int b = 0; b < blocks; ++b)
    {
        bench.run(1);
        bench.tickClock(false);
    }
}

// Updates arrive as doubles while the tables hold floats. The braces pick the iterator-pair
// constructor, which converts each element, so the vectors can be compared exactly.
std::vector<float> roundedToFloat(const std::vector<double>& values)
{
    return {values.begin(), values.end()};
}

// Nine blocks give four updates: 0.5 goes out once for three equal blocks, 5 arrives once as the
// range's end 1, -5 once as -1, the NaN block sends nothing, and 0.25 goes out as a new value.
TEST(AbsoluteModulator, SendsTheBlocksLargestSampleInTheUserRangeWhenItChanges)
{
    // Per block the input is constant; what the linked parameter receives.
    const std::vector<float> inputs = {0.5f, 0.5f, 0.5f, 5.0f, 5.0f, -5.0f, -5.0f, NAN, 0.25f};
    const std::vector<float> sent = {0.5f, 1.0f, -1.0f, 0.25f};
    for (const char* type : {"com.zentor.ParameterModulator", "com.zentor.ParameterModulator1"})
    {
        ModuleBench bench(48000, kBlock);
        Trunel& modulator = bench.create(type);
        Recorder target;
        modulator.addParameterLink(ParameterModulator::ParameterModulation, target.getParameter(0));
        int block = 0;
        // The signal reads the block index by reference, so the loop below must count with this
        // same variable. A counter declared inside the loop would leave every block at the first
        // input.
        bench.setAudioInput(0, [&](uint64_t) { return inputs[size_t(block)]; });
        for (block = 0; block < int(inputs.size()); ++block)
            runBlocks(bench, 1);
        EXPECT_EQ(roundedToFloat(target.received()), sent) << type;
        // The target is destroyed before the bench that holds the modulator, so the link is taken
        // off while both ends still exist.
        modulator.removeParameterLink(ParameterModulator::ParameterModulation, target.getParameter(0));
    }
}

TEST(AbsoluteModulator, ThePassthroughVariantsCopyTheirSignal)
{
    for (const char* type : {"com.zentor.ParameterModulator1", "com.zentor.ParameterModulator1Trigger",
                             "com.zentor.ParameterModulatorRelative1"})
    {
        ModuleBench bench(48000, kBlock);
        bench.create(type);
        // The check below evaluates the same float expression, which is what allows an exact
        // comparison. Frames count on across blocks, so output sample 256 is the first one of the
        // second block.
        bench.setAudioInput(0, [](uint64_t frame) { return std::sin(0.01f * float(frame)); });
        runBlocks(bench, 2);
        ASSERT_EQ(bench.output(0).size(), size_t(2 * kBlock)) << type;
        for (size_t i = 0; i < bench.output(0).size(); ++i)
            ASSERT_EQ(bench.output(0)[i], std::sin(0.01f * float(i))) << type << " sample " << i;
    }
}

TEST(TriggeredModulator, TakesTheSignalAtTheBlocksLastSampleWhoseTriggerTruncatesToOne)
{
    // In the first row both triggers truncate to 1 and the later one, at 100, wins. 1.5 also
    // truncates to 1 and selects, whereas 0.99 gives 0, 2.0 gives 2 and NaN selects nothing, so
    // the third row stays at sample 20. Rows without a selecting trigger expect no update at all.
    struct
    {
        std::vector<std::pair<int, float>> triggers; // sample in the block, value
        std::vector<float> sent;                     // per block of two
    } cases[] = {
        {{{10, 1.0f}, {100, 1.0f}}, {100 / 1024.0f, 100 / 1024.0f}},
        {{{20, 1.5f}}, {20 / 1024.0f, 20 / 1024.0f}},
        {{{20, 1.5f}, {30, 0.99f}, {40, 2.0f}, {50, NAN}}, {20 / 1024.0f, 20 / 1024.0f}},
        {{{30, 0.99f}, {40, 2.0f}}, {}},
        {{}, {}},
    };
    for (const char* type : {"com.zentor.ParameterModulatorTrigger", "com.zentor.ParameterModulator1Trigger"})
        for (const auto& c : cases)
        {
            ModuleBench bench(48000, kBlock);
            Trunel& modulator = bench.create(type);
            Recorder target;
            modulator.addParameterLink(ParameterModulator::ParameterModulation, target.getParameter(0));
            // The ramp restarts in each block, so the value sent names the sample it was taken
            // from: position 100 gives 100/1024. Division by a power of two keeps these values
            // exact in float.
            bench.setAudioInput(0, [](uint64_t frame) { return float(frame % kBlock) / 1024.0f; });
            const auto triggers = c.triggers;
            bench.setAudioInput(1,
                                [triggers](uint64_t frame)
                                {
                                    for (const auto& [at, value] : triggers)
                                        if (int(frame % kBlock) == at)
                                            return value;
                                    return 0.0f;
                                });
            runBlocks(bench, 2);
            // Every selecting block sends, the same value again included.
            EXPECT_EQ(roundedToFloat(target.received()), c.sent) << type << " " << c.triggers.size();
            modulator.removeParameterLink(ParameterModulator::ParameterModulation, target.getParameter(0));
        }
}

TEST(RelativeModulator, StepsEachLinkedParameterByTheTruncatedLargestMagnitudeEveryBlock)
{
    // An input of 2.7 truncates to 2 steps of 0.5, so two blocks move 5.0 to 7.0, and -2.7 moves
    // it down to 3.0. Magnitudes below 1 truncate to no step, 100 stops at the range's upper end
    // 10, and NaN leaves the value alone.
    struct
    {
        float input;
        double afterTwoBlocks; // from 5.0, steps of 0.5
    } cases[] = {{2.7f, 7.0}, {-0.5f, 5.0},   {0.99f, 5.0}, {-2.7f, 3.0},
                 {1.0f, 6.0}, {100.0f, 10.0}, {NAN, 5.0}};
    for (const char* type :
         {"com.zentor.ParameterModulatorRelative", "com.zentor.ParameterModulatorRelative1"})
        for (const auto& c : cases)
        {
            ModuleBench bench(48000, kBlock);
            Trunel& modulator = bench.create(type);
            Recorder target;
            // The start lies in the middle of the range, which leaves room for steps both ways.
            target.setParameterDouble(target.getParameter(1), 5.0);
            modulator.addParameterLink(ParameterModulator::ParameterModulation, target.getParameter(1));
            // The largest magnitude wins over a smaller sample of the other sign.
            const float input = c.input;
            // For -2.7 a plain maximum would pick 0.3 and step nowhere; comparing magnitudes picks
            // -2.7 with its sign.
            bench.setAudioInput(0, [input](uint64_t frame) { return frame % 7 == 3 ? input : 0.3f; });
            runBlocks(bench, 2);
            EXPECT_EQ(target.value(1), c.afterTwoBlocks) << type << " input " << c.input;
            // Starts at a value other than the expected 0, so a read that left it untouched would
            // fail the check.
            double own = -1.0;
            modulator.getParameter(ParameterModulator::ParameterModulation)->getValue(own);
            EXPECT_EQ(own, 0.0) << "its own parameter stays";
            modulator.removeParameterLink(ParameterModulator::ParameterModulation, target.getParameter(1));
        }
}

TEST(ParameterModulators, MutedOrBypassedTheTickChangesNothing)
{
    for (const char* type : {"com.zentor.ParameterModulator", "com.zentor.ParameterModulatorTrigger",
                             "com.zentor.ParameterModulatorRelative"})
        for (int32_t mode : {ProcessingModeMute, ProcessingModeBypass})
        {
            ModuleBench bench(48000, kBlock);
            Trunel& modulator = bench.create(type);
            Recorder target;
            target.setParameterDouble(target.getParameter(1), 5.0);
            // The relative variant is linked to the stepped parameter, where 1.5 truncates to one
            // step of 0.5. The absolute ones are linked to parameter 0.
            const int32_t linked = std::string(type).find("Relative") != std::string::npos ? 1 : 0;
            modulator.addParameterLink(ParameterModulator::ParameterModulation, target.getParameter(linked));
            bench.setAudioInput(0, 1.5f);
            // Only the trigger variant has a second input. A constant 1 puts a trigger on every
            // sample, so without the mode each block would select a value.
            if (modulator.getChannelList(ChannelDirectionInput).size() > 1)
                bench.setAudioInput(1, 1.0f);
            modulator.setMode(mode, false);
            runBlocks(bench, 2);
            // The count also has to be zero after the direct set to 5.0 above, which must not show
            // up as a recorded update.
            EXPECT_EQ(target.count.load(), 0) << type << " mode " << mode;
            EXPECT_EQ(target.value(1), 5.0) << type;
            // The single update after the return to processing shows that the link worked all
            // along and that the mode alone held the values back. For the variant that sends only
            // changes, it also shows that the idle blocks did not use up the change.
            modulator.setMode(ProcessingModeProcess, false);
            runBlocks(bench, 1);
            EXPECT_EQ(target.count.load(), 1) << type << " processing again";
            modulator.removeParameterLink(ParameterModulator::ParameterModulation,
                                          target.getParameter(linked));
        }
}

TEST(ParameterModulators, OnlyTheVariantsWithoutOutputTickOnTheirClocksPostBlockList)
{
    struct
    {
        const char* type;
        bool relative;
        uint32_t outputs;
        bool trigger;
    } cases[] = {
        {"com.zentor.ParameterModulator", false, 0, false},
        {"com.zentor.ParameterModulatorTrigger", false, 0, true},
        {"com.zentor.ParameterModulatorRelative", true, 0, false},
        {"com.zentor.ParameterModulator1", false, 1, false},
        {"com.zentor.ParameterModulator1Trigger", false, 1, true},
        {"com.zentor.ParameterModulatorRelative1", true, 1, false},
    };
    for (const auto& c : cases)
    {
        // The settings and the context are declared before the modulator, so they outlive it even
        // if an assertion leaves the loop body early.
        DSPInfo instanceSettings(48000, kBlock, 512, 2, 0, false);
        DSPInfo adapted(96000, 64, 512, 2, 0, true);
        BenchContext context(&instanceSettings);
        std::unique_ptr<Trunel> modulator;
        // Built directly instead of by type name, so the type id checked next has to follow from
        // the constructor arguments: no output and a trigger must give the Trigger name.
        if (c.relative)
            modulator = std::make_unique<ParameterModulatorRelative>(c.outputs, 0);
        else
            modulator = std::make_unique<ParameterModulator>(c.outputs, c.trigger);
        EXPECT_EQ(modulator->getTypeId(), c.type);
        const size_t ticks = c.outputs == 0 ? 1 : 0;
        ASSERT_TRUE(modulator->init(&context, &instanceSettings));
        EXPECT_EQ(context.postClockListeners.size(), ticks) << c.type;
        EXPECT_TRUE(context.preClockListeners.empty());
        // Each change of settings is a pair, the announcement first and then the reset. For a
        // variant without output the listener counts on the context and on the adapted clock go
        // from 1 and 0 to 0 and 1, then back to 1 and 0; for the others both stay 0.
        modulator->preDSPInfoChanged();
        ASSERT_TRUE(modulator->resetDSPInfo(&adapted));
        EXPECT_TRUE(context.postClockListeners.empty()) << c.type;
        EXPECT_EQ(adapted.ownClock->postClockListenerCount(), ticks) << c.type;
        modulator->preDSPInfoChanged();
        ASSERT_TRUE(modulator->resetDSPInfo(&instanceSettings));
        EXPECT_EQ(context.postClockListeners.size(), ticks) << c.type;
        EXPECT_EQ(adapted.ownClock->postClockListenerCount(), 0u) << c.type;
        // Destruction alone must take the listener off, as the context and its list live on.
        modulator.reset();
        EXPECT_TRUE(context.postClockListeners.empty()) << c.type;
    }
}

} // namespace
} // namespace zentor::test
