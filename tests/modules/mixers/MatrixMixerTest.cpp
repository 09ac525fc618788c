// The matrix mixer: cell gains from inputs to outputs, each change ramped.

#include "modules/mixers/MatrixMixer.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Input k carries k + 1 and the cells start at gain 0, so all four outputs stay at exactly 0 until
// a cell is set.
TEST(MatrixMixer, ANewMatrixIsSilentAndACellRampsItsInputIn)
{
    ModuleBench bench(44100, 64);
    auto& matrix = dynamic_cast<MatrixMixer&>(bench.create("com.zentor.MatrixMixer_4"));
    EXPECT_EQ(matrix.getInputCount(), 4);
    EXPECT_EQ(matrix.getOutputCount(), 4);
    EXPECT_EQ(matrix.getParameterStride(), 1);
    // Cells are numbered input * 4 + output from 0, the names count from 1, and the leading space
    // belongs to the name.
    EXPECT_EQ(matrix.getParameter(1)->getName(), " In 1 Out 2");
    for (int k = 0; k < 4; ++k)
        bench.setAudioInput(k, 1.0f + k);
    bench.run(8);
    for (int j = 0; j < 4; ++j)
        for (float v : bench.output(j))
            ASSERT_EQ(v, 0.0f) << j;
    bench.clearOutputs();
    // Cell 1 feeds input 0, which carries 1.0, into output 1, so the output equals the gain: 0 at
    // frame 0, 0.5 at frame 128.
    bench.setParameter(1, 1.0);
    bench.run(8);
    const std::vector<float>& out = bench.output(1);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_NEAR(out[i], i / 256.0, 1e-5) << i;
    // From frame 256 the gain must be the target itself, so the comparison is exact.
    for (size_t i = 256; i < out.size(); ++i)
        ASSERT_EQ(out[i], 1.0f) << i;
    for (int j : {0, 2, 3})
        for (float v : bench.output(j))
            ASSERT_EQ(v, 0.0f) << j;
}

// The 256-frame ramp ends inside the 512-frame block. Input 2 adds a steady 0.25 to the same
// output and must be heard both during and after the ramp of input 0.
TEST(MatrixMixer, ARampInALongBlockKeepsTheOtherInputs)
{
    ModuleBench bench(44100, 512);
    bench.create("com.zentor.MatrixMixer_4");
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(2, 0.25f);
    bench.setParameter(2 * 4 + 0, 1.0); // input 2 into output 0
    // This block lets the first cell finish its own ramp, leaving one moving gain in the next.
    bench.run(1);
    bench.clearOutputs();
    bench.setParameter(0, 0.5); // input 0 into output 0
    bench.run(1);
    const std::vector<float>& out = bench.output(0);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_NEAR(out[i], 0.25 + 0.5 * i / 256.0, 1e-5) << i;
    for (size_t i = 256; i < 512; ++i)
        ASSERT_EQ(out[i], 0.75f) << i;
}

// One parameter drives two channels: at gain 0.5 the pair 1.0 and -0.5 arrives as 0.5 and -0.25 on
// outputs 0 and 1.
TEST(MatrixMixer, AStereoCellCarriesBothChannelsOfThePair)
{
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.MatrixMixerS_4");
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(1, -0.5f);
    bench.setParameter(0, 0.5);
    bench.run(8);
    EXPECT_EQ(bench.output(0).back(), 0.5f);
    EXPECT_EQ(bench.output(1).back(), -0.25f);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_NEAR(bench.output(1)[i], -0.25 * i / 256.0, 1e-6) << i;
    for (int j = 2; j < 8; ++j)
        EXPECT_EQ(bench.output(j).back(), 0.0f) << j;
}

TEST(MatrixMixer, CellGainsShowInDecibels)
{
    ModuleBench bench(44100, 64);
    Trunel& matrix = bench.create("com.zentor.MatrixMixer_8");
    Parameter* cell = matrix.getParameter(9);
    // The text is 20 * log10(gain), so the square root of 10 gives +10. Gain 0 has no finite
    // logarithm and gets its own text.
    const std::pair<double, const char*> texts[] = {
        {1.0, "0.000 dB"}, {std::sqrt(10.0), "+10.000 dB"}, {0.0, "-oo dB"}};
    for (const auto& [value, text] : texts)
    {
        matrix.setParameterDouble(cell, value);
        std::string shown;
        matrix.getDisplayValue(cell, shown);
        EXPECT_EQ(shown, text) << value;
    }
}

} // namespace
} // namespace zentor::test
