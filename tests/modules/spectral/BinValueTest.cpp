// The bin read-outs: which bin the audio input picks, the display's rename
// on a change, the extractor's parameter and audio, and when a terminal
// updates.

#include "model/parameters/Parameter.h"
#include "modules/spectral/BinValueModules.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The start value of -1 is none of the results expected in these tests, so a parameter that writes
// nothing into it shows up as a mismatch.
double valueOf(const Trunel& module)
{
    double value = -1.0;
    module.getParameter(0)->getValue(value);
    return value;
}

// Bin k holds k + 0.25.
void binNumbers(uint64_t, uint32_t, float* bins, uint32_t count)
{
    // The quarter tells a bin's value from its index, and a float holds it exactly for these small
    // numbers, so the tests can compare with EXPECT_EQ.
    for (uint32_t k = 0; k < count; ++k)
        bins[k] = float(k) + 0.25f;
}

TEST(BinValue, TheAudioInputPicksAClampedBin)
{
    struct Case
    {
        float binInput;
        int32_t bin;
    };
    // The fraction is dropped, not rounded: 12.9 picks bin 12. 255 and 256 stand on either side of
    // the upper limit, both giving 255, and NaN gives bin 0. 1e30 lies far outside what an int32_t
    // can hold, so the limiting has to work for values that cannot be converted first.
    const Case cases[] = {{300.0f, 255}, {-3.0f, 0},    {12.9f, 12},
                          {255.0f, 255}, {256.0f, 255}, {std::numeric_limits<float>::quiet_NaN(), 0},
                          {1e30f, 255},  {-1e30f, 0}};
    for (const char* type :
         {"com.zentor.MagnitudeValueExtractor", "com.zentor.FrequencyValueDisplay.Terminal"})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(type) + " bin input " + std::to_string(c.binInput));
            ModuleBench bench(44100, 256, 512, 2);
            // A static_cast checks nothing at run time, so a type added to the list above must
            // derive from BinValueModule.
            BinValueModule& module = static_cast<BinValueModule&>(bench.create(type));
            // The upper limit in the name is the last bin, 512 / 2 - 1 = 255.
            ASSERT_EQ(module.getChannelList(ChannelDirectionInput)[0].name, "Bin Number  [0, 255]");
            bench.setAudioInput(0, c.binInput);
            // Decides which kind of spectral input is fed. The frequency type is a display's
            // terminal, for which only the picked bin is compared.
            const bool magnitude = std::string(type).find("Magnitude") != std::string::npos;
            bench.setSpectralInput(magnitude ? ChannelKindMagnitude : ChannelKindFrequency, 0, binNumbers);
            bench.runCycles(1);
            EXPECT_EQ(module.getBinIndex(), c.bin);
            if (magnitude)
            {
                EXPECT_EQ(valueOf(module), c.bin + 0.25);
                // The last sample of the block, so the value must have been written right to its
                // end.
                EXPECT_EQ(bench.output(0).back(), float(c.bin) + 0.25f);
            }
        }
}

TEST(BinValue, ADisplayRenamesToTheValueOnlyWhenItChanges)
{
    ModuleBench bench(44100, 256, 512, 2);
    bench.create("com.zentor.FrequencyValueDisplay");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The value of bin 5 in each block, and the rename it gives.
    const std::vector<std::pair<float, std::string>> steps = {{0.0f, ""},
                                                              {440.125f, "440.125000"},
                                                              {440.125f, ""},
                                                              {nan, ""},
                                                              {440.125f, ""},
                                                              {0.0f, "0.0"},
                                                              {1e13f, "9.9999998279680000e+12"},
                                                              {2e-7f, "2.0000000233721948e-07"}};
    size_t step = 0;
    bench.setAudioInput(0, 5.0f);
    // The lambda reads step by reference when a block runs, so the loop below changes the input
    // just by counting on. The other bins hold 1, so reading a wrong bin would give a rename to 1.
    bench.setSpectralInput(ChannelKindFrequency, 0,
                           [&](uint64_t, uint32_t, float* bins, uint32_t count)
                           {
                               std::fill_n(bins, count, 1.0f);
                               bins[5] = steps[step].first;
                           });
    // Empties the list first, so that renames made while creating the module are not counted for
    // step 0.
    bench.context().takeRenames();
    for (step = 0; step < steps.size(); ++step)
    {
        bench.runCycles(1);
        // The rename is looked for only after the GUI's idle call, not straight after the audio
        // block.
        bench.guiIdle();
        const std::vector<std::string> renames = bench.context().takeRenames();
        if (steps[step].second.empty())
            EXPECT_TRUE(renames.empty()) << "step " << step;
        else
            EXPECT_EQ(renames, std::vector<std::string>{steps[step].second}) << "step " << step;
    }
    // Passed on unchanged.
    const std::vector<float>& passed = bench.spectralOutput(ChannelKindFrequency, 0);
    // One frame of 256 bins a step, so step 1 starts at index 256 and its bin 5 is at 261.
    ASSERT_EQ(passed.size(), steps.size() * 256);
    EXPECT_EQ(passed[5], 0.0f);
    EXPECT_EQ(passed[256 + 5], 440.125f);
    EXPECT_EQ(passed[256 + 6], 1.0f);
}

TEST(BinValue, AnExtractorHoldsTheBinValueBeyondItsRangeAndPlaysIt)
{
    ModuleBench bench(44100, 64, 512, 2);
    Trunel& extractor = bench.create("com.zentor.FrequencyValueExtractor");
    EXPECT_EQ(extractor.getParameter(0)->getName(), "Frequency Value");
    // The range ends at 1, yet the values expected below are 440 and 441.5: the extractor's own
    // values are not limited to the parameter's range.
    EXPECT_EQ(extractor.getParameter(0)->getMax(), 1.0);
    bench.setAudioInput(0, 5.0f);
    bench.setSpectralInput(ChannelKindFrequency, 0,
                           [](uint64_t block, uint32_t, float* bins, uint32_t count)
                           {
                               std::fill_n(bins, count, 0.0f);
                               // The value changes at block 2, which begins at sample 2 * 64 =
                               // 128. Blocks 1 and 3 repeat the value of the block before.
                               bins[5] = block < 2 ? 440.0f : 441.5f;
                           });
    bench.runCycles(1);
    EXPECT_EQ(valueOf(extractor), 440.0);
    bench.runCycles(3);
    EXPECT_EQ(valueOf(extractor), 441.5);
    // Every sample of every block, changed or not.
    const std::vector<float>& audio = bench.output(0);
    ASSERT_EQ(audio.size(), 4u * 64);
    // Blocks with an unchanged value must be filled as well. An output written only on a change
    // would fail at sample 64, the start of block 1.
    for (size_t i = 0; i < audio.size(); ++i)
        ASSERT_EQ(audio[i], i < 128 ? 440.0f : 441.5f) << i;
}

TEST(BinValue, ATerminalUpdatesEveryBlockButNotBypassedOrWithoutItsCable)
{
    ModuleBench bench(44100, 256, 512, 2);
    Trunel& terminal = bench.create("com.zentor.MagnitudeValueExtractor.Terminal");
    EXPECT_TRUE(terminal.getChannelList(ChannelDirectionOutput).empty());
    bench.setAudioInput(0, 3.0f);
    bench.setSpectralInput(ChannelKindMagnitude, 0,
                           [](uint64_t block, uint32_t, float* bins, uint32_t count)
                           {
                               std::fill_n(bins, count, 0.0f);
                               // Block n carries n + 1, so the value held tells which block was
                               // read last.
                               bins[3] = float(block + 1);
                           });
    for (int block = 0; block < 3; ++block)
    {
        bench.runCycles(1);
        EXPECT_EQ(valueOf(terminal), block + 1.0);
    }
    // The input counts on during the bypass: blocks 3 and 4 carry 4 and 5, but the value stays at
    // 3. The next processed block is number 5 and gives 6, not 4.
    terminal.setMode(ProcessingModeBypass, false);
    bench.runCycles(2);
    EXPECT_EQ(valueOf(terminal), 3.0) << "bypassed";
    terminal.setMode(ProcessingModeProcess, false);
    bench.runCycles(1);
    EXPECT_EQ(valueOf(terminal), 6.0);
    // The cable into the spectral input goes: the last value stays.
    terminal.channelConnectionOperation(ChannelDirectionInput, 1, 1);
    bench.runCycles(2);
    EXPECT_EQ(valueOf(terminal), 6.0) << "without a cable";
}

} // namespace
} // namespace zentor::test
