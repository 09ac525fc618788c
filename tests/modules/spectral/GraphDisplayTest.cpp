// The graph EQ's gains and display row, and the graph analyzer's per-bin
// maxima, hold, naming and channel rows.

#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralGraphAnalyzer.h"
#include "modules/spectral/SpectralGraphEditor.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Half the 512-point FFT most benches here use. It is the length of a frame and of one row in
// getValue's flat index, so entry c * 256 + k is bin k of row c. Tests that run another FFT size
// take the count from getBinCount instead.
constexpr uint32_t kDisplayBins = 256;

// Input channel c, block n, bin k: a value that rises and falls with the
// block, so the maxima differ from the last frame.
float inputValue(int c, uint64_t block, uint32_t k)
{
    // Eighths up to 6/8 are exact in a float, so the tests can compare with ==. Bin 1 of channel 0
    // goes 1/8, 6/8, 4/8, 2/8, 0 over blocks 0 to 4.
    return float((block * 5 + k + uint64_t(c) * 3) % 7) / 8.0f;
}

// The callbacks run later, inside bench.run, so each takes its channel by value; a reference to c
// would dangle once the loop ends.
void feed(ModuleBench& bench, int channels)
{
    for (int c = 0; c < channels; ++c)
        bench.setSpectralInput(ChannelKindMagnitude, c,
                               [c](uint64_t block, uint32_t, float* bins, uint32_t count)
                               {
                                   for (uint32_t k = 0; k < count; ++k)
                                       bins[k] = inputValue(c, block, k);
                               });
}

// Copies the newest frame, so a later run or clearOutputs leaves the result alone. At least one
// frame must have been collected, or the start would lie before the buffer.
std::vector<float> lastDisplayFrame(const ModuleBench& bench, int index)
{
    const std::vector<float>& all = bench.spectralOutput(ChannelKindMagnitude, index);
    return std::vector<float>(all.end() - kDisplayBins, all.end());
}

TEST(GraphEQ, MultipliesEachBinByItsGainAndKeepsTheInputsMaxima)
{
    ModuleBench bench(44100, 256, 512, 2);
    // The cast to a reference throws when the factory returns another class, which fails the test
    // at once.
    auto& eq = dynamic_cast<SpectralGraphEditor&>(bench.create("com.zentor.SpectralGraphEditor"));
    EXPECT_EQ(eq.getTypeName(), "Magnitude EQ");
    feed(bench, 1);
    bench.run(1);
    for (float x : lastDisplayFrame(bench, 0))
        ASSERT_EQ(x, 0.0f) << "a new EQ's gains are 0";
    eq.setValue(1, 1.0f);
    eq.setValue(2, 0.5f);
    // Drops the collected output but not the module's maxima, which is why the peak below still
    // counts block 0.
    bench.clearOutputs();
    bench.run(3);
    const std::vector<float> out = lastDisplayFrame(bench, 0);
    // Block 3 gives bin 1 (15 + 1) % 7 = 2, so 0.25 passes whole; bin 2 gives 3/8, halved to
    // 0.1875; bin 3 was never given a gain.
    EXPECT_EQ(out[1], inputValue(0, 3, 1));
    EXPECT_EQ(out[2], inputValue(0, 3, 2) * 0.5f);
    EXPECT_EQ(out[3], 0.0f);
    for (uint32_t k = 0; k < kDisplayBins; ++k)
    {
        // The display row shows the input before the gains: bin 3 has a peak although its output
        // is 0. For bin 1 the peak is 0.75 from block 1, while the last frame holds 0.25.
        float peak = 0.0f;
        for (uint64_t block = 0; block < 4; ++block)
            peak = std::max(peak, inputValue(0, block, k));
        ASSERT_EQ(eq.getValue(int32_t(kDisplayBins + k)), peak) << k;
    }
    EXPECT_FALSE(eq.isCleared());
    // Clearing touches the second row alone; the gains in the first row are the user's curve and
    // must survive it.
    eq.clearDisplay();
    EXPECT_TRUE(eq.isCleared());
    EXPECT_EQ(eq.getValue(int32_t(kDisplayBins + 1)), 0.0f);
    EXPECT_EQ(eq.getValue(1), 1.0f) << "the gains stay";
    EXPECT_EQ(eq.getValue(2), 0.5f);
    bench.run(1);
    EXPECT_FALSE(eq.isCleared());
    // The maximum starts afresh with block 4, where bin 1 is (20 + 1) % 7 = 0; a peak kept from
    // before the clear would still read 0.75.
    EXPECT_EQ(eq.getValue(int32_t(kDisplayBins + 1)), inputValue(0, 4, 1));
}

TEST(GraphEQ, GivesTheLoopsMaximaAndProductsBitForBitForEveryKindOfValue)
{
    // Eight bins at a time where the processor allows: each result the
    // plain loop's, NaN, signed zeros, infinities and subnormals included.
    const float inputs[] = {0.25f,
                            -0.0f,
                            0.0f,
                            -1.0f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1.0e-40f,
                            3.0e38f,
                            0.75f,
                            -1.0e-40f};
    // Seven gains against eleven inputs: the lengths share no factor, so all 77 pairs occur within
    // the first 77 bins of a block. Among them are 0 times infinity, which is NaN, and 3e38 times
    // 2, which overflows to infinity.
    const float gains[] = {0.0f, 0.5f, 1.0f, 2.0f, 1.0e-40f, 3.0e38f, std::numeric_limits<float>::infinity()};
    // Each block moves the pattern on by one bin, so a bin sees three neighbouring values in turn,
    // in a known order.
    auto input = [&](uint64_t block, uint32_t k) { return inputs[(block + k) % std::size(inputs)]; };
    ModuleBench bench(44100, 256, 512, 2);
    auto& eq = dynamic_cast<SpectralGraphEditor&>(bench.create("com.zentor.SpectralGraphEditor"));
    for (uint32_t k = 0; k < kDisplayBins; ++k)
        eq.setValue(int32_t(k), gains[k % std::size(gains)]);
    // Capturing by reference works because input and its table are declared before the bench and
    // so outlive it.
    bench.setSpectralInput(ChannelKindMagnitude, 0,
                           [&](uint64_t block, uint32_t, float* bins, uint32_t count)
                           {
                               for (uint32_t k = 0; k < count; ++k)
                                   bins[k] = input(block, k);
                           });
    constexpr uint64_t kBlocks = 3;
    bench.run(int(kBlocks));
    const std::vector<float> out = lastDisplayFrame(bench, 0);
    // Compares bit patterns, since == would call NaN unequal to itself and -0.0 equal to 0.0. The
    // memcpy reads the bits without breaking the aliasing rules.
    auto bits = [](float value)
    {
        uint32_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    for (uint32_t k = 0; k < kDisplayBins; ++k)
    {
        float peak = 0.0f;
        for (uint64_t block = 0; block < kBlocks; ++block)
        {
            const float value = input(block, k);
            // The order of the comparison matters: NaN > peak is false, so NaN never becomes the
            // maximum, and -0.0 > 0.0 is false too. Bin 1 sees -0.0, 0.0 and -1.0 and must end at
            // +0.0.
            peak = value > peak ? value : peak;
        }
        const float gain = gains[k % std::size(gains)];
        ASSERT_EQ(bits(out[k]), bits(gain * input(kBlocks - 1, k))) << k;
        ASSERT_EQ(bits(eq.getValue(int32_t(kDisplayBins + k))), bits(peak)) << k;
    }
}

TEST(GraphAnalyzer, PassesItsInputsAndKeepsPerBinMaximaSinceTheLastClear)
{
    ModuleBench bench(44100, 256, 512, 2);
    auto& analyzer = dynamic_cast<SpectralGraphAnalyzer&>(bench.create("com.zentor.SpectralGraphAnalyzer_2"));
    feed(bench, 2);
    bench.run(2);
    // Without this clear, bin 1 of channel 0 would keep 6/8 from block 1; blocks 2 to 4 reach just
    // 4/8.
    analyzer.clearDisplay();
    bench.run(3); // blocks 2 to 4
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        const std::vector<float> out = lastDisplayFrame(bench, c);
        for (uint32_t k = 0; k < kDisplayBins; ++k)
        {
            ASSERT_EQ(out[k], inputValue(c, 4, k)) << k;
            float peak = 0.0f;
            for (uint64_t block = 2; block < 5; ++block)
                peak = std::max(peak, inputValue(c, block, k));
            // Rows are packed by the bins in use, so channel 1 starts at entry 256 here, although
            // its parameter ids start at 8192.
            ASSERT_EQ(analyzer.getValue(int32_t(uint32_t(c) * kDisplayBins + k)), peak) << k;
        }
    }
}

TEST(GraphAnalyzer, HoldPlaysTheFrozenRowsAndIgnoresClearing)
{
    // A hop of 512 / 4 = 128 samples puts several frames in a block, so the hold is checked on
    // each frame and not just on one per block.
    ModuleBench bench(44100, 512, 512, 4);
    auto& analyzer = dynamic_cast<SpectralGraphAnalyzer&>(bench.create("com.zentor.SpectralGraphAnalyzer_1"));
    feed(bench, 1);
    bench.run(2);
    std::vector<float> frozen(kDisplayBins);
    for (uint32_t k = 0; k < kDisplayBins; ++k)
        frozen[k] = analyzer.getValue(int32_t(k));
    // Hold comes before the clear on purpose: while it is on, clearDisplay must leave the rows and
    // isCleared as they were.
    analyzer.setHold(true);
    analyzer.clearDisplay();
    EXPECT_FALSE(analyzer.isCleared());
    // Removes the two blocks that were passed through before the hold, so all that follows is held
    // output.
    bench.clearOutputs();
    bench.run(3);
    const std::vector<float>& all = bench.spectralOutput(ChannelKindMagnitude, 0);
    ASSERT_EQ(all.size() % kDisplayBins, 0u);
    ASSERT_GT(all.size() / kDisplayBins, 3u);
    for (size_t frame = 0; frame < all.size() / kDisplayBins; ++frame)
        for (uint32_t k = 0; k < kDisplayBins; ++k)
            ASSERT_EQ(all[frame * kDisplayBins + k], frozen[k]) << frame << " " << k;
    for (uint32_t k = 0; k < kDisplayBins; ++k)
        ASSERT_EQ(analyzer.getValue(int32_t(k)), frozen[k]);
    // With the hold released the same clear takes effect; bin 7 held 5/8 from block 1 until now.
    analyzer.setHold(false);
    analyzer.clearDisplay();
    EXPECT_TRUE(analyzer.isCleared());
    EXPECT_EQ(analyzer.getValue(7), 0.0f);
}

TEST(GraphAnalyzer, NamesTheParametersOfEachChannelsBinsInUse)
{
    ModuleBench bench(44100, 256, 512, 2);
    Trunel& analyzer = bench.create("com.zentor.SpectralGraphAnalyzer_2");
    EXPECT_EQ(analyzer.getTypeName(), "Spectral Graph Analyzer");
    struct Case
    {
        int32_t id;
        const char* name;
    };
    // Ids come in runs of 8192 per channel, whatever the FFT size. Bins are 44100 / 512 = 86.1328
    // Hz apart, so id 255 is 21963.9 Hz and 256 to 8191 name nothing; 8193 is bin 1 of the second
    // channel and has the same name as id 1.
    for (const Case& c :
         {Case{1, "Mag for  86.1328 Hz"}, Case{255, "Mag for  21963.9 Hz"}, Case{256, "unused"},
          Case{8191, "unused"}, Case{8193, "Mag for  86.1328 Hz"}, Case{8192 + 255, "Mag for  21963.9 Hz"},
          Case{8192 + 256, "unused"}, Case{16383, "unused"}})
    {
        SCOPED_TRACE(c.id);
        ASSERT_NE(analyzer.getParameter(c.id), nullptr);
        EXPECT_EQ(analyzer.getParameter(c.id)->getName(), c.name);
    }
    // Two channels of 8192 ids end at 16383.
    EXPECT_EQ(analyzer.getParameter(16384), nullptr);
}

TEST(GraphAnalyzer, AChannelsParameterReachesItsOwnRow)
{
    struct Case
    {
        const char* type;
        int fftSize;
        int32_t id;
        int32_t row; // -1: no row
        int32_t bin;
    };
    // The id divides by 8192 into row and bin, while the entry uses the bins in use. With an
    // 8192-point FFT, id 8195 is row 1, bin 3, entry 4096 + 3 = 4099; bin 4096 is the first one
    // past the row and must change nothing.
    for (const Case& c : {Case{"com.zentor.SpectralGraphAnalyzer_4", 8192, 8195, 1, 3},
                          Case{"com.zentor.SpectralGraphAnalyzer_4", 8192, 3 * 8192 + 4095, 3, 4095},
                          Case{"com.zentor.SpectralGraphAnalyzer_4", 8192, 8192 + 4096, -1, 0},
                          Case{"com.zentor.SpectralGraphAnalyzer_2", 512, 8192 + 300, -1, 0},
                          Case{"com.zentor.SpectralGraphAnalyzer_2", 16384, 8192 + 8191, 1, 8191}})
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
        ModuleBench bench(44100, 256, c.fftSize, 2);
        auto& analyzer = dynamic_cast<SpectralGraphAnalyzer&>(bench.create(c.type));
        bench.setParameter(c.id, 0.5);
        const int32_t bins = analyzer.getBinCount();
        int32_t changed = 0;
        // Looks through all rows, so a value that lands in another channel's row is found as well.
        for (int32_t i = 0; i < bins * analyzer.getGraphCount(); ++i)
            if (analyzer.getValue(i) != 0.0f)
            {
                ++changed;
                // For row -1 the expected index is negative, so any changed entry fails here.
                EXPECT_EQ(i, c.row * bins + c.bin);
            }
        // Catches the case where nothing was written, in which the check inside the loop never
        // runs.
        EXPECT_EQ(changed, c.row < 0 ? 0 : 1);
    }
}

TEST(GraphAnalyzer, RowsRestartAtZeroAfterAnFFTSizeChange)
{
    ModuleBench bench(44100, 256, 512, 2);
    auto& analyzer = dynamic_cast<SpectralGraphAnalyzer&>(bench.create("com.zentor.SpectralGraphAnalyzer_1"));
    feed(bench, 1);
    bench.run(2);
    // Makes sure there is something to lose: zeros after the change would prove nothing if the row
    // were already 0.
    ASSERT_NE(analyzer.getValue(1), 0.0f);
    bench.changeSettings(44100, 256, 1024, 2, false);
    ASSERT_EQ(analyzer.getBinCount(), 512);
    for (int32_t k = 0; k < 512; ++k)
        ASSERT_EQ(analyzer.getValue(k), 0.0f) << k;
    // Id 300 was past the 256 bins of the old size; now it is a bin in use, at 300 * 44100 / 1024
    // = 12919.9 Hz.
    EXPECT_EQ(analyzer.getParameter(300)->getName(), "Mag for  12919.9 Hz");
}

} // namespace
} // namespace zentor::test
