// The spectral buffers' capacity, length and loop, their storage when it
// cannot be made, and the variables' constant frames.

#include "modules/spectral/SpectralBuffers.h"
#include "model/parameters/Parameter.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Half of the 512-point FFT that the benches here use. The tests cut the output into frames of
// this many bins, so this number and the FFT size have to change together.
constexpr uint32_t kBufferBins = 256;

// Block b carries bins of b + 1 (+ a bin's share).
float binOf(uint64_t block, uint32_t bin)
{
    // A bin's share stays below 1 (255 x 0.001 = 0.255), so cutting off the fraction gives block +
    // 1 back. The added 1 keeps block 0 apart from silence.
    return float(block + 1) + float(bin) * 1e-3f;
}

// The block whose frame an output block holds (0 for a silent one, -1 for none).
std::vector<int> blockIds(const std::vector<float>& out)
{
    std::vector<int> ids;
    // Frames lie one after another in the output; a rest shorter than a whole frame is ignored.
    for (size_t at = 0; at + kBufferBins <= out.size(); at += kBufferBins)
    {
        int id = -1;
        if (std::all_of(out.begin() + long(at), out.begin() + long(at + kBufferBins),
                        [](float x) { return x == 0.0f; }))
            id = 0;
        else
        {
            // Bin 0 has no share, so its value names the block exactly: 882.0 gives block 881 and
            // the id 882. The loop then compares the bins with that block's values until one
            // differs, so a frame mixed from two blocks becomes -1.
            const uint64_t block = uint64_t(out[at]) - 1;
            bool whole = true;
            for (uint32_t k = 0; k < kBufferBins && whole; ++k)
                whole = out[at + k] == binOf(block, k);
            id = whole ? int(block) + 1 : -1;
        }
        ids.push_back(id);
    }
    return ids;
}

// Sets the value and reports it to the module directly, as a link may do, so that numbers outside
// the parameter's range and NaN reach the module's own handling.
void setLinked(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    parameter->setValue(value);
    module.parameterUpdate(id, parameter);
}

TEST(SpectralBuffers, TheLengthIsAShareOfFiveSecondsOfPositionsAndStaysInside)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        // With a hop of 256 samples (512 / 2), five seconds at 44100 Hz are 220500 / 256 = 861.3
        // positions, cut to 861; one second gives 172.3, cut to 172. Sizes above five seconds end
        // at the capacity, and negative sizes and NaN end at 0.
        double size;
        int32_t length;
    } cases[] = {{5.0, 861}, {1.0, 172}, {0.0, 0}, {7.0, 861}, {1e30, 861}, {-1.0, 0}, {nan, 0}};
    for (const char* type : {"com.zentor.FrequencyBuffer", "com.zentor.MagnitudeBuffer"})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(c.size));
            ModuleBench bench(44100, 256, 512, 2);
            auto& buffer = dynamic_cast<SpectralBuffer&>(bench.create(type));
            EXPECT_EQ(buffer.getCapacity(), 861);
            setLinked(buffer, SpectralBuffer::ParameterSize, c.size);
            EXPECT_EQ(buffer.getLength(), c.length);
            // Capturing past the end wraps inside the storage (ASan watches).
            bench.setParameter(SpectralBuffer::ParameterMode, SpectralBuffer::ModeCapture);
            // 870 cycles are nine more than the largest length, so each of the lengths is passed
            // at least once.
            bench.runCycles(870);
            // For a length of 0 the bound is 1, which lets the position stand one past the start.
            EXPECT_LE(buffer.getPosition(), std::max(c.length, 1));
        }
}

TEST(SpectralBuffers, PlaybackLoopsOverTheCapturedBlocksAndZeroedStorage)
{
    for (int32_t kind : {ChannelKindFrequency, ChannelKindMagnitude})
    {
        SCOPED_TRACE(kind);
        ModuleBench bench(44100, 256, 512, 2);
        bench.create(kind == ChannelKindFrequency ? "com.zentor.FrequencyBuffer"
                                                  : "com.zentor.MagnitudeBuffer");
        bench.setSpectralInput(kind, 0,
                               [](uint64_t block, uint32_t, float* bins, uint32_t count)
                               {
                                   for (uint32_t k = 0; k < count; ++k)
                                       bins[k] = binOf(block, k);
                               });
        bench.setParameter(SpectralBuffer::ParameterMode, SpectralBuffer::ModeCapture);
        bench.runCycles(10);
        // Capturing also passes the input on, so the output already shows blocks 1 to 10 while
        // they are being stored.
        EXPECT_EQ(blockIds(bench.spectralOutput(kind, 0)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        bench.clearOutputs();
        bench.setParameter(SpectralBuffer::ParameterMode, SpectralBuffer::ModePlayback);
        // One full loop of 861 positions and ten more, enough to see the captured blocks come
        // round a second time.
        bench.runCycles(861 + 10);
        std::vector<int> expected;
        for (int round = 0; round < 2; ++round)
        {
            for (int b = 1; b <= 10; ++b)
                expected.push_back(b);
            // 861 - 10 = 851 positions were never captured. They must play as silence, which holds
            // only if the storage starts out zeroed.
            if (round == 0)
                expected.insert(expected.end(), 851, 0);
        }
        EXPECT_EQ(blockIds(bench.spectralOutput(kind, 0)), expected);
        // Bypass passes the input and a new playback starts again at 0.
        bench.clearOutputs();
        bench.setParameter(SpectralBuffer::ParameterMode, SpectralBuffer::ModeBypass);
        bench.runCycles(1);
        bench.setParameter(SpectralBuffer::ParameterMode, SpectralBuffer::ModePlayback);
        bench.runCycles(2);
        // The input kept counting during playback: 10 + 871 = 881 blocks have gone by, so the
        // bypassed block has index 881 and the id 882. Playback then starts at the first stored
        // blocks instead of going on from position 10.
        EXPECT_EQ(blockIds(bench.spectralOutput(kind, 0)), (std::vector<int>{882, 1, 2}));
    }
}

// A buffer whose storage cannot be made.
class StarvedBuffer : public FrequencyBuffer
{
protected:
    // Reporting failure here drives the path for missing storage without having to exhaust any
    // memory.
    bool allocateStorage(size_t) override { return false; }
};

TEST(SpectralBuffers, WithoutStorageCaptureAndPlaybackAreSilent)
{
    ModuleBench bench(44100, 256, 512, 2);
    // The capture has to exist before the buffer is adopted, because the one expected line is
    // checked right after that, before any cycle has run.
    LogCapture log;
    auto& buffer = dynamic_cast<SpectralBuffer&>(bench.adopt(std::make_unique<StarvedBuffer>()));
    EXPECT_EQ(log.lines().size(), 1u) << log.text();
    EXPECT_FALSE(buffer.hasStorage());
    bench.setSpectralInput(ChannelKindFrequency, 0,
                           [](uint64_t block, uint32_t, float* bins, uint32_t count)
                           {
                               for (uint32_t k = 0; k < count; ++k)
                                   bins[k] = binOf(block, k);
                           });
    for (int mode : {SpectralBuffer::ModeCapture, SpectralBuffer::ModePlayback, SpectralBuffer::ModeBypass})
    {
        bench.setParameter(SpectralBuffer::ParameterMode, mode);
        bench.runCycles(2);
    }
    // Two blocks per mode: capture and playback give silence although the input is running, and
    // bypass, which needs no storage, passes blocks 4 and 5 as the ids 5 and 6.
    EXPECT_EQ(blockIds(bench.spectralOutput(ChannelKindFrequency, 0)), (std::vector<int>{0, 0, 0, 0, 5, 6}));
}

TEST(SpectralVariables, EveryBinOfEveryFrameHoldsTheValue)
{
    const struct
    {
        const char* type;
        int32_t kind;
        double userMaximum;
    } cases[] = {{"com.zentor.FrequencyVariable", ChannelKindFrequency, 10000.0},
                 {"com.zentor.MagnitudeVariable", ChannelKindMagnitude, 1.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // A block of 512 with a hop of 256 holds two frames, so this also covers the second frame
        // within one block.
        ModuleBench bench(44100, 512, 512, 2);
        Trunel& variable = bench.create(c.type);
        const Parameter* value = variable.getParameter(0);
        EXPECT_EQ(value->getUserMin(), 0.0);
        EXPECT_EQ(value->getUserMax(), c.userMaximum);
        EXPECT_EQ(value->getDefaultUserMin(), 0.0);
        EXPECT_EQ(value->getDefaultUserMax(), c.userMaximum);
        // 440 lies far above the magnitude variable's user maximum of 1, yet it must arrive
        // unchanged: the user range does not limit the value.
        bench.setParameter(0, 440.0);
        bench.runCycles(2);
        const std::vector<float>& out = bench.spectralOutput(c.kind, 0);
        // Two cycles of two frames each. The size is checked first because all_of would also be
        // true for an empty output.
        ASSERT_EQ(out.size(), 2u * 2u * kBufferBins);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 440.0f; }));
    }
}

} // namespace
} // namespace zentor::test
