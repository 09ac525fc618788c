// The unit converter: its declaration, a table of conversions at 44.1 kHz
// on the block path (blocks of 4 and 64) and the value path, the factors
// following the sample rate, and the rename after the conversion.

#include "modules/control/UnitConverter.h"
#include "ControlPaths.h"
#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the converter from three sides. ModuleBench creates it by type name and runs it in
// blocks, render plays one table row along a chosen path, and DirectModule drives the class by
// itself to read what its idle step returns. The operator parameter chooses the conversion in all
// of them. Each test builds its own module, so no state passes from one test to the next.
TEST(UnitConverter, DeclaresItsOperator)
{
    ModuleBench bench(44100, 64);
    Trunel& converter = bench.create("com.zentor.UnitConverter");
    EXPECT_EQ(converter.getName(), "Unit Converter");
    EXPECT_EQ(converter.getChannelList(ChannelDirectionInput)[0].name, "Sample Input Channel 1");
    EXPECT_EQ(converter.getChannelList(ChannelDirectionOutput)[0].name, "Sample Output Channel 1");
    EXPECT_TRUE(converter.hasFlags(TrunelFlags::OneSampleBlock));
    Parameter* choice = converter.getParameter(UnitConverter::ParameterOperator);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getName(), "Operator");
    // This must stop the test on failure, because the lines below index entries 0 and 15 directly.
    // With 16 choices the last valid index is 15, which is also the parameter's maximum.
    ASSERT_EQ(choice->getChoices().size(), 16u);
    EXPECT_EQ(choice->getChoices()[0], "ms to samples");
    EXPECT_EQ(choice->getChoices()[15], "Normalized [-1,1] to MIDI 14bit");
    EXPECT_EQ(choice->getMax(), 15.0);
}

// Distance in units of the last place of two finite floats of one sign.
int64_t ulpsApart(float a, float b)
{
    // For floats of one sign the bit patterns, read as integers, rise in the same order as the
    // magnitudes, so their difference counts the representable steps between them. 1.0f is
    // 0x3F800000 and the next float above it is 0x3F800001, one step away. Widening to 64 bits
    // first keeps the subtraction from overflowing.
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    return std::llabs(int64_t(ia) - int64_t(ib));
}

TEST(UnitConverter, TableOfConversionsOnEveryPath)
{
    // The lowest finite float is the expected decibel value for inputs of zero and below, where a
    // logarithm has no finite result.
    const float lowest = -3.4028235e38f;
    struct
    {
        int op;
        // Input and expected are parallel: sample i of the one input channel must come out as
        // expected[i]. The rows pin the rounding too: 452 Hz lies at about note 69.47 and gives
        // 69, 453 Hz at about 69.50 and gives 70, while note 69.9 is cut down to 69 and gives 440
        // Hz.
        std::vector<float> input;
        std::vector<float> expected;
        // Units in the last place allowed (the paths differ in precision).
        int64_t tolerance;
    } cases[] = {
        {UnitConverter::MsToSamples, {10.0f, 1000.0f}, {441.0f, 44100.0f}, 1},
        {UnitConverter::SamplesToMs, {441.0f, 44100.0f}, {10.0f, 1000.0f}, 1},
        {UnitConverter::PeriodToMs, {0.0f, -50.0f, 1000.0f}, {0.0f, 20.0f, 1.0f}, 0},
        {UnitConverter::MsToPeriod, {4.0f}, {250.0f}, 0},
        {UnitConverter::DecibelToLinear, {0.0f, 20.0f, -6.0206f}, {1.0f, 10.0f, 0.5f}, 8},
        {UnitConverter::LinearToDecibel, {0.0f, -1.0f, 10.0f}, {lowest, lowest, 20.0f}, 0},
        {UnitConverter::NoteToFrequency,
         {69.0f, 127.0f, 128.0f, -1.0f, 69.9f},
         {440.0f, 12543.854f, 0.0f, 0.0f, 440.0f},
         1},
        {UnitConverter::FrequencyToNote,
         {440.0f, 452.0f, 453.0f, 0.0f, 30000.0f, -5.0f},
         {69.0f, 69.0f, 70.0f, 0.0f, 127.0f, 0.0f},
         0},
        {UnitConverter::CentToRatio, {1200.0f, 0.0f, -1200.0f}, {2.0f, 1.0f, 0.5f}, 1},
        {UnitConverter::RatioToCent, {2.0f, 1.0f}, {1200.0f, 0.0f}, 1},
        {UnitConverter::Midi7ToUnit, {127.0f, 0.0f}, {1.0f, 0.0f}, 1},
        {UnitConverter::UnitToMidi7, {0.5f, 1.0f, 1.01f, -0.5f}, {64.0f, 127.0f, -128.0f, -63.0f}, 0},
        {UnitConverter::Midi14ToUnit, {16383.0f, 8191.5f}, {1.0f, 0.5f}, 1},
        {UnitConverter::Midi14ToBipolar, {8191.5f, 0.0f, 16383.0f}, {0.0f, -1.0f, 1.0f}, 1},
        {UnitConverter::UnitToMidi14, {1.0f, 0.5f}, {16383.0f, 8191.5f}, 0},
        {UnitConverter::BipolarToMidi14, {-1.0f, 0.0f, 1.0f}, {0.0f, 8191.5f, 16383.0f}, 0},
    };
    for (const auto& c : cases)
    {
        // One frame is rendered for each input value. The rate matters to the rows that convert to
        // or from samples: 10 ms times 44.1 samples per ms is 441.
        Render r{"com.zentor.UnitConverter", {{0, double(c.op)}}, {c.input}, c.input.size(), 44100};
        for (Path path : allPaths)
        {
            const std::vector<float> out = render(r, path)[0];
            for (size_t i = 0; i < c.input.size(); ++i)
            {
                // Plain equality comes first because it accepts +0 against -0, whose sign bits
                // differ. The signs must agree before the distance is taken, since ulpsApart has
                // no meaning across zero.
                const bool close = c.tolerance == 0 ? out[i] == c.expected[i]
                                                    : (out[i] == c.expected[i] ||
                                                       (std::signbit(out[i]) == std::signbit(c.expected[i]) &&
                                                        ulpsApart(out[i], c.expected[i]) <= c.tolerance));
                EXPECT_TRUE(close) << "conversion " << c.op << " of " << c.input[i] << ", " << pathName(path)
                                   << ": " << out[i] << " instead of " << c.expected[i];
            }
        }
    }
}

// The operator is left at its initial ms to samples, so 10 ms must give 441 samples at 44.1 kHz
// and 480 at 48 kHz.
TEST(UnitConverter, FactorsFollowTheSampleRate)
{
    ModuleBench bench(44100, 4);
    Trunel& converter = bench.create("com.zentor.UnitConverter");
    bench.setAudioInput(0, 10.0f);
    bench.run(1);
    EXPECT_EQ(bench.output(0).back(), 441.0f);
    DSPInfo faster(48000, 4, 512, 2, 0, false);
    ASSERT_TRUE(converter.resetDSPInfo(&faster));
    // Outputs pile up from run to run. Without clearing, the four samples of 441 would still stand
    // before the new block and the comparison with exactly four values would fail.
    bench.clearOutputs();
    bench.run(1);
    EXPECT_EQ(bench.output(0), std::vector<float>(4, 480.0f));
    // The bench outlives the local record, so the converter is handed the bench's own one again
    // before the local goes out of scope.
    ASSERT_TRUE(converter.resetDSPInfo(&bench.dsp()));
}

TEST(UnitConverter, RenamesAfterTheConversionOnlyWhenItChanges)
{
    DirectModule<UnitConverter> converter;
    EXPECT_TRUE(converter.idle().empty()) << "initialisation renames nothing";
    // No entry may equal the one before it, or there would be no change to report. Ending on ms to
    // samples, the initial operator, shows that going back counts as a change as well.
    const std::pair<int, const char*> renames[] = {
        {UnitConverter::FrequencyToNote, "freq to MIDI note"},
        {UnitConverter::Midi7ToUnit, "MIDI to normalized"},
        {UnitConverter::Midi14ToBipolar, "MIDI 14bit to normalized"},
        {UnitConverter::BipolarToMidi14, "Normalized to MIDI 14bit"},
        {UnitConverter::MsToSamples, "ms to samples"}};
    for (const auto& [op, name] : renames)
    {
        converter.set(UnitConverter::ParameterOperator, op);
        // Comparing the whole list demands exactly one name per idle call, so a rename that came
        // twice, or was left over from the previous operator, fails here.
        EXPECT_EQ(converter.idle(), std::vector<std::string>{name});
    }
}

} // namespace
} // namespace zentor::test
