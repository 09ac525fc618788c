// The level meter passes its channels through and meters them; the tests
// read the meters as the monitor panel does, through getChannelCount,
// getChannelMeter and takeReading on the test's thread.

#include "engine_records/DSPInfo.h"
#include "foundation/PeakMeterState.h"
#include "modules/monitors/AudioLevelMeter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zentor::test
{
namespace
{

// Runs a stereo level meter on a bench in blocks of 64 frames and checks both the audio it passes
// and the readings it leaves for the GUI. Blocks feed the meter, then a helper polls every channel
// and collects one row each. Taking a reading consumes it, so the order of runs and polls decides
// what each poll sees. The decay test skips the polling and looks at the state's peaks directly
// between runs, counting time in blocks.
struct Reading
{
    bool taken = false;
    bool clipped = false;
    float displayMaximum = 0.0f;
    float heldPeak = 0.0f;
    float lastPeak = 0.0f;
};

// What the panel reads of every channel on one GUI idle.
std::vector<Reading> readAsThePanel(const AudioLevelMeter& meter)
{
    std::vector<Reading> readings;
    for (int32_t i = 0; i < meter.getChannelCount(); ++i)
    {
        Reading r;
        PeakMeterState* state = meter.getChannelMeter(i);
        // A channel without a meter, or without a new block, still gets a row, so index and
        // channel stay aligned.
        if (state)
            r.taken = state->takeReading(&r.clipped, &r.displayMaximum, &r.heldPeak, &r.lastPeak);
        readings.push_back(r);
    }
    return readings;
}

TEST(AudioLevelMeter, PassesBothChannelsUnchangedAndMetersEach)
{
    ModuleBench bench(48000, 64);
    auto& meter = static_cast<AudioLevelMeter&>(bench.create("com.zentor.AudioLevelMeter"));
    ASSERT_EQ(meter.getChannelCount(), 2);
    EXPECT_EQ(meter.getChannelMeter(2), nullptr);
    EXPECT_EQ(meter.getChannelMeter(-1), nullptr);
    PeakMeterState* first = meter.getChannelMeter(0);

    // The same lambda produces the input and the expected output, so exact comparison is valid:
    // any gain or rounding would show.
    auto left = [](uint64_t frame) { return std::sin(0.01f * float(frame)) * 0.5f; };
    bench.setAudioInput(0, left);
    // Frame 70 lies in the second block (64 to 127), so the held peak must survive two quieter
    // blocks to read 0.8.
    bench.setAudioInput(1, [](uint64_t frame) { return frame == 70 ? -0.8f : 0.1f; });
    bench.run(4);
    for (uint64_t frame = 0; frame < 256; ++frame)
    {
        ASSERT_EQ(bench.output(0)[frame], left(frame)) << frame;
        ASSERT_EQ(bench.output(1)[frame], frame == 70 ? -0.8f : 0.1f) << frame;
    }
    std::vector<Reading> readings = readAsThePanel(meter);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_TRUE(readings[0].taken && readings[1].taken);
    EXPECT_FLOAT_EQ(readings[1].heldPeak, 0.8f);
    EXPECT_EQ(readings[1].lastPeak, 0.1f) << "the last block's peak sample";
    EXPECT_FALSE(readings[0].clipped || readings[1].clipped);

    // No new block: nothing to take.
    for (const Reading& r : readAsThePanel(meter))
        EXPECT_FALSE(r.taken);

    // The records outlive a change of settings.
    DSPInfo other(44100, 128, 512, 2, 0, false);
    // The second call restores the bench's settings because other is destroyed before the bench
    // that owns the meter.
    meter.preDSPInfoChanged();
    ASSERT_TRUE(meter.resetDSPInfo(&other));
    EXPECT_EQ(meter.getChannelMeter(0), first);
    meter.preDSPInfoChanged();
    ASSERT_TRUE(meter.resetDSPInfo(&bench.dsp()));
}

TEST(AudioLevelMeter, PeakDecaysByHalfIn100MsAndTheHeldPeakDropsAfterASecond)
{
    ModuleBench bench(48000, 64);
    auto& meter = static_cast<AudioLevelMeter&>(bench.create("com.zentor.AudioLevelMeter"));
    std::vector<float> fullScale(64, 1.0f);
    bench.setAudioSamples(0, fullScale);
    bench.run(1);
    PeakMeterState& state = *meter.getChannelMeter(0);
    EXPECT_EQ(state.getDecayingPeak(), 1.0f);
    // 4800 / 64 = 75 blocks, 100 ms at 48000 Hz.
    bench.run(4800 / 64);
    EXPECT_NEAR(state.getDecayingPeak(), 0.5f, 1e-5f) << "4800 samples of silence";
    EXPECT_EQ(state.getHeldPeak(), 1.0f);
    // 750 blocks of 64 frames are one second; the hold ends within a block of it.
    bench.run(749 - 1 - 4800 / 64);
    // 1 + 75 + 673 = 749 blocks have run by here, one short of a second.
    EXPECT_EQ(state.getHeldPeak(), 1.0f);
    // This makes 751 blocks, one past the 750 that make 48000 frames.
    bench.run(2);
    EXPECT_EQ(state.getHeldPeak(), 0.0f);
}

TEST(AudioLevelMeter, ClipsAboveTheThreshold)
{
    struct Case
    {
        float sample;
        bool clipped;
    };
    // The flag ignores the sign and needs more than 1.0001, while lastPeak keeps the sign.
    for (const Case& c : {Case{1.0002f, true}, Case{-1.0002f, true}, Case{1.0001f, false}, Case{1.0f, false}})
    {
        ModuleBench bench(48000, 64);
        auto& meter = static_cast<AudioLevelMeter&>(bench.create("com.zentor.AudioLevelMeter"));
        bench.setAudioSamples(1, std::vector<float>(64, c.sample));
        bench.run(1);
        const std::vector<Reading> readings = readAsThePanel(meter);
        ASSERT_TRUE(readings[1].taken);
        EXPECT_EQ(readings[1].clipped, c.clipped) << c.sample;
        EXPECT_EQ(readings[1].lastPeak, c.sample);
        // The 64 samples given are used up, so this block is silent and only a leftover flag could
        // report clipping.
        bench.run(1);
        EXPECT_FALSE(readAsThePanel(meter)[1].clipped) << "a reading clears the clip flag";
    }
}

} // namespace
} // namespace zentor::test
