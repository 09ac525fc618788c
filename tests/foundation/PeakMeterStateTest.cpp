#include "foundation/PeakMeterState.h"
#include "foundation/MidiActivityFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zentor
{
namespace
{

struct Reading
{
    bool taken = false;
    bool clip = false;
    float maximum = -1, held = -1, last = -1;
};

Reading take(PeakMeterState& meter)
{
    Reading r;
    r.taken = meter.takeReading(&r.clip, &r.maximum, &r.held, &r.last);
    return r;
}

// 32768 Hz and 1024-frame blocks: 1/32 s per block, exact in binary.
constexpr double rate = 32768.0;
constexpr int frames = 1024;
constexpr double blockSeconds = 1.0 / 32;

void feed(PeakMeterState& meter, float value, int position = 0)
{
    std::vector<float> block(frames, 0.0f);
    block[position] = value;
    meter.update(block.data(), frames, rate, blockSeconds);
}

TEST(PeakMeterState, BlockPeakClipAndSignedSample)
{
    struct Case
    {
        std::vector<float> samples;
        bool clip;
        float maximum, last;
    };
    const float top = std::numeric_limits<float>::max();
    const Case cases[] = {
        {{0.5f, 1.0001f, -0.2f}, false, 1.0001f, 1.0001f},
        {{1.0002f}, true, 1.0002f, 1.0002f},
        {{-0.9f, 0.9f}, false, 0.9f, -0.9f},
        {{0.1f, -3.0f, 3.0f}, true, 3.0f, -3.0f},
        {{}, false, 0.0f, 0.0f},
        {{std::numeric_limits<float>::infinity()}, true, top, std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases)
    {
        PeakMeterState meter;
        meter.update(c.samples.data(), static_cast<int>(c.samples.size()), rate, blockSeconds);
        const Reading r = take(meter);
        ASSERT_TRUE(r.taken);
        EXPECT_EQ(r.clip, c.clip) << c.maximum;
        EXPECT_EQ(r.maximum, c.maximum);
        EXPECT_EQ(r.held, c.maximum);
        EXPECT_EQ(r.last, c.last);
    }
}

TEST(PeakMeterState, ReadingClearsClipMaximumAndFlag)
{
    PeakMeterState meter;
    Reading none = take(meter);
    EXPECT_FALSE(none.taken);
    EXPECT_EQ(none.maximum, -1.0f); // left alone

    feed(meter, 2.0f);
    feed(meter, 0.25f);
    Reading first = take(meter);
    EXPECT_TRUE(first.taken);
    EXPECT_TRUE(first.clip);
    EXPECT_EQ(first.maximum, 2.0f); // the largest decaying peak since the last reading
    EXPECT_EQ(first.held, 2.0f);
    EXPECT_EQ(first.last, 0.25f);
    EXPECT_FALSE(take(meter).taken);

    feed(meter, 0.25f);
    Reading second = take(meter);
    EXPECT_TRUE(second.taken);
    EXPECT_FALSE(second.clip);
    EXPECT_LT(second.maximum, 2.0f); // restarted from the falling peak
    EXPECT_NEAR(second.maximum, 2.0f * std::pow(0.5, 2 * frames / (0.1 * rate)), 1e-6);
    EXPECT_EQ(second.held, 2.0f);
}

TEST(PeakMeterState, DecayHalvesEvery100MsAndHoldLastsOneSecond)
{
    PeakMeterState meter;
    feed(meter, 0.8f);
    EXPECT_EQ(meter.getDecayingPeak(), 0.8f);

    // 3.2 blocks per 100 ms: after 16 silent blocks (500 ms) five halvings.
    for (int block = 0; block < 16; ++block)
        feed(meter, 0.0f);
    EXPECT_NEAR(meter.getDecayingPeak(), 0.8f / 32, 1e-6);

    // The held peak stays until 1 s after it was raised, then drops to 0.
    for (int block = 16; block < 30; ++block)
        feed(meter, 0.0f);
    EXPECT_EQ(meter.getHeldPeak(), 0.8f);
    EXPECT_EQ(meter.getHoldTime(), 31.0 / 32);
    feed(meter, 0.0f);
    EXPECT_EQ(meter.getHoldTime(), 1.0);
    EXPECT_EQ(meter.getHeldPeak(), 0.0f);
    feed(meter, 0.0f);
    EXPECT_EQ(meter.getHeldPeak(), 0.0f);
    EXPECT_GT(meter.getHoldTime(), 1.0); // keeps counting

    // The next block with any signal takes the hold at once.
    feed(meter, 0.01f);
    EXPECT_EQ(meter.getHeldPeak(), 0.01f);
    EXPECT_EQ(meter.getHoldTime(), blockSeconds);

    // A smaller peak does not restart the hold of a larger one.
    feed(meter, 0.005f);
    EXPECT_EQ(meter.getHeldPeak(), 0.01f);
    EXPECT_EQ(meter.getHoldTime(), 2 * blockSeconds);
}

TEST(MidiActivityFlags, MarksChannelsAndReadsOnce)
{
    MidiActivityFlags flags;
    uint8_t channels[16];
    EXPECT_FALSE(takeMidiActivity(flags, channels));

    const std::vector<MIDIEvent> events = {
        makeMIDIEvent(0x90, 60, 100, 0), // channel 1
        makeMIDIEvent(0x8F, 60, 0, 3),   // channel 16
        makeMIDIEvent(0xE4, 0, 64, 5),   // channel 5
        makeMIDIEvent(0xF8, 0, 0, 9),    // clock: counts as channel 1
        makeMIDIEvent(0xF0, 1, 2, 9),    // system exclusive: channel 1
    };
    markMidiChannelsUsed(flags, events);
    ASSERT_TRUE(takeMidiActivity(flags, channels));
    const uint8_t expected[16] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(channels[i], expected[i]) << "channel " << i + 1;
    EXPECT_FALSE(takeMidiActivity(flags, channels));

    // A port without events still reports every block, with 16 zero bytes.
    markMidiChannelsUsed(flags, std::vector<MIDIEvent>());
    std::fill(channels, channels + 16, 7);
    ASSERT_TRUE(takeMidiActivity(flags, channels));
    for (uint8_t byte : channels)
        EXPECT_EQ(byte, 0);

    // Only a system message: channel 1.
    const MIDIEvent onlyClock = makeMIDIEvent(0xFA, 0, 0, 0);
    markMidiChannelsUsed(flags, &onlyClock, 1);
    ASSERT_TRUE(takeMidiActivity(flags, channels));
    EXPECT_EQ(channels[0], 1);
    EXPECT_EQ(channels[1], 0);
}

} // namespace
} // namespace zentor
