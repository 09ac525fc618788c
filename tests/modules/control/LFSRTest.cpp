// The shift register: declarations, register walks on the block path
// (blocks of 4 and 64) and the value path, the period and reset inputs,
// the length, and rebuilds handed to the processing thread whole.

#include "modules/control/LFSR.h"
#include "ControlPaths.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Drives the shift register through the bench and compares its outputs, written as texts of 0 and
// 1, with walks worked out by hand. The table test renders each case on the three paths and takes
// its frame count from the expected texts. The two rebuild tests change parameters between blocks
// or during them and watch where the walk starts again. Texts put output 0 first, so a register
// value reads with its lowest bit on the left: 4 over four bits is "0010".
TEST(LFSR, DeclaresItsPortsAndParameters)
{
    ModuleBench bench(48000, 64);
    Trunel& lfsr = bench.create("com.zentor.LFSR");
    EXPECT_EQ(lfsr.getName(), "Linear Feedback Shift Register");
    const auto& inputs = lfsr.getChannelList(ChannelDirectionInput);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].name, "Period [1, ...] in samples");
    EXPECT_EQ(inputs[1].name, "Reset Trigger");
    const auto& outputs = lfsr.getChannelList(ChannelDirectionOutput);
    ASSERT_EQ(outputs.size(), 32u);
    EXPECT_EQ(outputs[0].name, "Current LFSR bit  0");
    EXPECT_EQ(outputs[31].name, "Current LFSR bit  31");
    EXPECT_TRUE(lfsr.hasFlags(TrunelFlags::OneSampleBlock | TrunelFlags::Default));

    // The two names pin the padding: a tap number is filled to two places, while the bit outputs
    // above keep both spaces even before 31. Tap k has parameter id k, which is why the walks
    // below switch tap 0 on with {0, 1}.
    EXPECT_EQ(lfsr.getParameter(0)->getName(), "Tap Active  0");
    EXPECT_EQ(lfsr.getParameter(31)->getName(), "Tap Active 31");
    EXPECT_EQ(lfsr.getParameter(7)->getKind(), ParameterKind::Bool);
    struct
    {
        int32_t id;
        const char* name;
        double min, max, initial;
    } integers[] = {{LFSR::ParameterLength, "Length", 1, 32, 32},
                    {LFSR::ParameterDirection, "Direction", 0, 1, 0},
                    {LFSR::ParameterLeftResetValue, "LeftResetVal", 1, 2147483647, 8388600}};
    for (const auto& p : integers)
    {
        Parameter* parameter = lfsr.getParameter(p.id);
        // Asserted, because the lines after it dereference the parameter.
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getName(), p.name);
        EXPECT_EQ(parameter->getKind(), ParameterKind::Int);
        EXPECT_EQ(parameter->getDisplayCurve(), DisplayCurve::Stepped);
        EXPECT_EQ(parameter->getGuiType(), GuiType::Slider);
        EXPECT_EQ(parameter->getMin(), p.min);
        EXPECT_EQ(parameter->getMax(), p.max);
        int32_t value = 0;
        parameter->getValue(value);
        EXPECT_EQ(value, p.initial);
    }
}

// Outputs 0 .. count-1 of each sample as a text, output 0 first.
std::vector<std::string> bitTexts(const std::vector<std::vector<float>>& outputs, int count)
{
    std::vector<std::string> texts(outputs[0].size());
    // A sample that is neither exactly 0 nor exactly 1 becomes '?', which no expected text
    // contains, so it fails instead of being rounded to a bit. `count` must not exceed the number
    // of outputs, and each output must be at least as long as the first.
    for (size_t i = 0; i < texts.size(); ++i)
        for (int k = 0; k < count; ++k)
            texts[i] += outputs[k][i] == 1.0f ? '1' : (outputs[k][i] == 0.0f ? '0' : '?');
    return texts;
}

// The register's bits below `length` but `hidden` as a text, output 0 first.
std::string registerText(unsigned value, int length, unsigned hidden)
{
    std::string text;
    // Hidden bits are cleared before the shift: 9 over length 4 with 8 hidden leaves 1 and reads
    // "1000".
    for (int k = 0; k < length; ++k)
        text += ((value & ~hidden) >> k) & 1u ? '1' : '0';
    return text;
}

TEST(LFSR, RegisterWalksOnEveryPath)
{
    // The outputs show the register after each step's shift, before the
    // feedback bit enters, from the sample after the step.
    std::vector<std::string> tapped = {"0000"}, left = {"00000000"};
    // With taps 0 and 1 the parity of the two lowest bits, read before the shift, enters at bit 3.
    // From 2 (0010) it is 1, so 1 + 8 = 9; from 9 (1001) it is 1 again, so 4 + 8 = 12; from 12 it
    // is 0, which leaves 6. The list visits the 15 nonzero states and comes back to 4. Bit 3 is
    // hidden because it is the one the feedback fills.
    for (unsigned r : {4u, 2u, 9u, 12u, 6u, 11u, 5u, 10u, 13u, 14u, 15u, 7u, 3u, 1u, 8u, 4u})
        tapped.push_back(registerText(r, 4, 8u));
    // Leftward the feedback enters at bit 0, which is also the bit tap 0 reads, so the reset value
    // 1 keeps feeding ones: 2 + 1 = 3, 6 + 1 = 7, then 15 and 31.
    for (unsigned r : {3u, 7u, 15u, 31u})
        left.push_back(registerText(r, 8, 1u));
    struct
    {
        const char* label;
        std::vector<std::pair<int32_t, double>> parameters;
        std::vector<std::vector<float>> inputs;
        int shown;
        std::vector<std::string> expected;
    } cases[] = {
        {"length 4, right, no tap",
         {{LFSR::ParameterLength, 4}},
         {},
         4,
         {"0000", "0010", "0100", "1000", "0000", "0000"}},
        {"length 4, right, taps 0 and 1", {{LFSR::ParameterLength, 4}, {0, 1}, {1, 1}}, {}, 4, tapped},
        {"left, reset value 1, tap 0, length 8",
         {{LFSR::ParameterLength, 8},
          {LFSR::ParameterDirection, 1},
          {LFSR::ParameterLeftResetValue, 1},
          {0, 1}},
         {},
         8,
         left},
        {"period 3",
         {{LFSR::ParameterLength, 4}},
         {std::vector<float>(9, 3.0f)},
         4,
         {"0000", "0000", "0000", "0010", "0010", "0010", "0100", "0100", "0100"}},
        {"period 0 steps every sample", {{LFSR::ParameterLength, 4}}, {{0.0f, 0.0f}}, 4, {"0000", "0010"}},
        {"a negative period stands still",
         {{LFSR::ParameterLength, 4}},
         {std::vector<float>(5, -2.0f)},
         4,
         std::vector<std::string>(5, "0000")},
        {"a reset at 0.5 reloads, the outputs change at the next step",
         {{LFSR::ParameterLength, 4}},
         {{}, {0.0f, 0.0f, 0.5f, 0.0f, 0.0f}},
         4,
         {"0000", "0010", "0100", "0010", "0100"}},
        {"length 2 zeroes the outputs above it",
         {{LFSR::ParameterLength, 2}},
         {},
         32,
         {std::string(32, '0'), "10" + std::string(30, '0'), std::string(32, '0')}},
    };
    // Rightward walks start from the top bit of the length, 8 for length 4 and 2 for length 2, and
    // sample 0 shows zeros since no step has been shown yet. In the reset case sample 2 loads 8
    // and shifts it to 4 while still showing "0100"; sample 3 then shows "0010" where the
    // undisturbed walk would show "1000".
    for (const auto& c : cases)
    {
        Render r{"com.zentor.LFSR", c.parameters, c.inputs, c.expected.size()};
        for (Path path : allPaths)
            EXPECT_EQ(bitTexts(render(r, path), c.shown), c.expected) << c.label << ", " << pathName(path);
    }
}

TEST(LFSR, ARebuildRestartsTheRegisterAtTheNextBlock)
{
    ModuleBench bench(48000, 4);
    Trunel& lfsr = bench.create("com.zentor.LFSR");
    bench.setParameter(LFSR::ParameterLength, 4);
    bench.setParameter(LFSR::ParameterLeftResetValue, 1);
    // Runs one block of the rightward walk, so the change of direction below meets a register
    // already in motion.
    bench.run(1);
    // Left uses the reset value 1 each time it is chosen.
    for (int round = 0; round < 2; ++round)
    {
        bench.setParameter(LFSR::ParameterDirection, 1);
        // Drops the earlier samples, which leaves the four frames of the next block to compare.
        bench.clearOutputs();
        bench.run(1);
        std::vector<std::vector<float>> outputs;
        for (int k = 0; k < 4; ++k)
            outputs.push_back(bench.output(k));
        EXPECT_EQ(bitTexts(outputs, 4), (std::vector<std::string>{"0000", "0100", "0010", "0001"})) << round;
        // Going right in between makes the second round load the register anew: it must start from
        // 1 again and show 2, 4 and 8.
        bench.setParameter(LFSR::ParameterDirection, 0);
        bench.run(1);
    }
    (void)lfsr;
}

TEST(LFSR, RebuildsOnAnotherThreadReachTheProcessingThreadWhole)
{
    // Two settings whose walks share no state: right over 4 bits (a bit
    // walks down from output 2 to 0) and left over 8 bits from 16 (a bit
    // walks up from output 5 to 7). A rebuild seen half-made mixes one's
    // direction or length with the other's register or reset value, which
    // shows a state or a step neither walk makes.
    ModuleBench bench(48000, 4);
    Trunel& lfsr = bench.create("com.zentor.LFSR");
    bench.setParameter(LFSR::ParameterLeftResetValue, 16);
    bench.setParameter(LFSR::ParameterLength, 4);
    std::atomic<bool> done{false};
    // The thread uses `lfsr` and `done` by reference and must be joined before they go out of
    // scope. Keep ASSERTs out of the lines up to the join: their early return would destroy a
    // joinable std::thread, which terminates the program.
    std::thread writer(
        [&]
        {
            Parameter* direction = lfsr.getParameter(LFSR::ParameterDirection);
            Parameter* length = lfsr.getParameter(LFSR::ParameterLength);
            for (int i = 0; !done.load(); ++i)
            {
                // Both values are stored before the single update is fired, so the pair is 4 with
                // right or 8 with left at that moment.
                lfsr.setParameterInt(length, i & 1 ? 8 : 4);
                lfsr.setParameterInt(direction, i & 1);
                lfsr.fireParameterUpdate(direction, true);
            }
        });
    bench.run(1000);
    done = true;
    writer.join();
    std::vector<std::vector<float>> outputs;
    for (int k = 0; k < 8; ++k)
        outputs.push_back(bench.output(k));
    const std::vector<std::string> texts = bitTexts(outputs, 8);
    const std::vector<std::string> right = {"00000000", "00100000", "01000000", "10000000", "00000000"};
    const std::vector<std::string> left = {"00000000", "00000100", "00000010", "00000001", "00000000"};
    // True when the two texts are neighbours in the walk. Each walk begins and ends with zeros, so
    // the start and the last bit's leaving count as steps too.
    const auto steps =
        [](const std::vector<std::string>& walk, const std::string& now, const std::string& next)
    {
        for (size_t s = 0; s + 1 < walk.size(); ++s)
            if (walk[s] == now && walk[s + 1] == next)
                return true;
        return false;
    };
    for (size_t i = 0; i + 1 < texts.size(); ++i)
    {
        const std::string& now = texts[i];
        const std::string& next = texts[i + 1];
        // Zeros may follow any state, because a rebuild can cut a walk short. A mixture shows up:
        // right over 8 bits would start at 128 and go from zeros to "00000010", a step found in
        // neither walk.
        ASSERT_TRUE(next == "00000000" || steps(right, now, next) || steps(left, now, next))
            << "sample " << i << ": " << now << " then " << next;
    }
}

} // namespace
} // namespace zentor::test
