// The buffer with takes: loop playback, points, the Ex variant, extremes and the view's provider.

#include "model/parameters/Parameter.h"
#include "modules/audiofile/BasicAudioBuffer2.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using B2 = BasicAudioBuffer2;

// One channel at 48 kHz: 5 ms hold 240 samples, recorded as 1000 + k in the
// first 256 frames; playback starts at frame 256 over the loop 0 to 99.
struct LoopRig
{
    // The order matters: a new size takes effect in the idle pass and makes the whole buffer the
    // loop, so points set before idle() would be replaced by 0 and 239.
    explicit LoopRig(const char* type = "com.zentor.BasicAudioBuffer2_1", int channels = 1)
        : bench(48000, 64), n(channels)
    {
        buffer = &static_cast<B2&>(bench.create(type));
        bench.setParameter(B2::ParameterSize, 5.0);
        bench.setParameter(B2::ParameterInterpolation, 0);
        bench.idle();
        bench.setParameter(B2::ParameterInPoint, 0);
        bench.setParameter(B2::ParameterOutPoint, 99);
        bench.setAudioInput(0, [](uint64_t f) { return 1000.0f + float(f); });
    }
    // The plain variant's inputs after the audio: play gate, speed, record gate.
    std::vector<float> play(ModuleBench::Signal gate, ModuleBench::Signal speed = nullptr, int frames = 320)
    {
        // The record gate is open for 240 frames, the buffer's whole count, so each index is
        // written once and index k holds 1000 + k. The 16 frames left before 256 record nothing.
        bench.setAudioInput(n + 2, [](uint64_t f) { return f < 240 ? 1.0f : 0.0f; });
        // The gate function counts from the start of playback, so its frame 0 is the bench's frame
        // 256.
        bench.setAudioInput(n, [gate](uint64_t f) { return f >= 256 ? gate(f - 256) : 0.0f; });
        // Unlike the gate, the speed function gets the bench's own frame: a change at f = 300
        // shows at frame 44 of the result. Without a function the input stays unconnected.
        if (speed)
            bench.setAudioInput(n + 1, speed);
        bench.runFrames(256 + uint64_t(frames));
        const std::vector<float>& out = bench.output(0);
        // The recording phase is cut off, so index 0 of the result is the first played frame.
        return std::vector<float>(out.begin() + 256, out.begin() + 256 + frames);
    }
    ModuleBench bench;
    int n;
    B2* buffer = nullptr;
};

// The value the rig records at input frame k, which is also index k as long as recording hasn't
// wrapped. Whole numbers this small are exact in a float, so tests can compare with EXPECT_EQ.
float sample(int k)
{
    return 1000.0f + float(k);
}

TEST(BasicAudioBuffer2, PlainLoopRunsFromItsStartAndWrapsByItsLength)
{
    const ModuleBench::Signal on = [](uint64_t) { return 1.0f; };
    // The loop's length is end minus start, 99, although indices 0 to 99 are read. At speed 1
    // position 99 is still played, then 100 - 99 gives 1, so index 0 sounds only at the start.
    // Backwards it begins at 99, reaches 0, and -1 + 99 gives 98. At 2.5, frame 39 is at 97.5 and
    // reads index 97 as interpolation is off; frame 40 reaches 100 and wraps to 1.
    const struct
    {
        const char* name;
        ModuleBench::Signal gate;
        ModuleBench::Signal speed;
        std::vector<std::pair<int, float>> expected; // frame after the start, sample read
    } cases[] = {
        {"speed 1 unconnected",
         on,
         nullptr,
         {{0, sample(0)},
          {1, sample(1)},
          {99, sample(99)},
          {100, sample(1)},
          {198, sample(99)},
          {199, sample(1)}}},
        {"speed -1",
         on,
         [](uint64_t) { return -1.0f; },
         {{0, sample(99)}, {1, sample(98)}, {99, sample(0)}, {100, sample(98)}}},
        {"speed 0 stands",
         on,
         [](uint64_t f) { return f < 300 ? 1.0f : 0.0f; },
         {{0, sample(0)}, {43, sample(43)}, {44, sample(43)}, {200, sample(43)}}},
        {"gate off moves on",
         [](uint64_t f) { return f < 10 || f >= 20 ? 1.0f : 0.0f; },
         nullptr,
         {{9, sample(9)}, {10, 0.0f}, {19, 0.0f}, {20, sample(20)}}},
        {"speed 2.5 wraps once",
         on,
         [](uint64_t) { return 2.5f; },
         {{0, sample(0)}, {39, sample(97)}, {40, sample(1)}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh rig per case, because the record index and the play position carry over from
        // block to block.
        LoopRig looper;
        const std::vector<float> out = looper.play(c.gate, c.speed);
        for (const auto& [frame, value] : c.expected)
            EXPECT_EQ(out[size_t(frame)], value) << "frame " << frame;
        EXPECT_TRUE(looper.bench.realtimeGuard().counts().clean());
    }
}

TEST(BasicAudioBuffer2, RecordingWrapsItsIndexAtTheCountNotTheLoop)
{
    LoopRig looper;
    // 300 recorded frames: indices 0..239, then 0..59 again.
    looper.bench.setAudioInput(3, [](uint64_t f) { return f < 300 ? 1.0f : 0.0f; });
    // The loop must reach the last index here, or playback would wrap at 99 before it reaches the
    // places checked below. It still has length 239, one less than the count at which the record
    // index wraps.
    looper.bench.setParameter(B2::ParameterOutPoint, 239);
    // Playback waits for frame 320, a block boundary after the 300 recorded frames, so out[320 +
    // k] reads index k.
    looper.bench.setAudioInput(1, [](uint64_t f) { return f >= 320 ? 1.0f : 0.0f; });
    looper.bench.runFrames(320 + 240);
    const std::vector<float>& out = looper.bench.output(0);
    // Index 0 was written twice, by input frames 0 and 240, and the later one stays. Index 59 got
    // frame 299, the last recorded; index 60 still holds the value of the first pass.
    EXPECT_EQ(out[320], sample(240));
    EXPECT_EQ(out[320 + 59], sample(299));
    EXPECT_EQ(out[320 + 60], sample(60));
}

TEST(BasicAudioBuffer2, LoopPointsAreOrderedAndExOutputsFollowThem)
{
    // Equal points still give a loop one frame long, as the end moves to 101; reversed points are
    // swapped. So the end is above the start in each case.
    const struct
    {
        int in;
        int out;
        uint64_t start;
        uint64_t end;
    } cases[] = {{100, 100, 100, 101}, {300, 200, 200, 300}, {0, 99, 0, 99}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.in) + "/" + std::to_string(c.out));
        ModuleBench bench(48000, 64);
        auto& buffer = static_cast<B2&>(bench.create("com.zentor.BasicAudioBuffer2Ex_2"));
        bench.setParameter(B2::ParameterInPoint, c.in);
        bench.setParameter(B2::ParameterOutPoint, c.out);
        EXPECT_EQ(buffer.getLoopStart(), c.start);
        EXPECT_EQ(buffer.getLoopEnd(), c.end);
        bench.run(1);
        // With two audio channels the outputs that follow are the count at 2, the loop start at 3
        // and the loop end at 4. Looking at frames 0 and 63 covers both ends of the block.
        EXPECT_EQ(bench.output(3)[0], float(c.start));
        EXPECT_EQ(bench.output(4)[63], float(c.end));
        // No size was set, so this is the default count: 240000 frames, 5 s at 48 kHz.
        EXPECT_EQ(bench.output(2)[0], 240000.0f);
    }
}

// A new size makes the whole buffer the loop; the size it has already (an
// editor committing the value it shows) leaves the loop points alone.
TEST(BasicAudioBuffer2, ResizeMakesTheWholeBufferTheLoop)
{
    ModuleBench bench(48000, 64);
    auto& buffer = static_cast<B2&>(bench.create("com.zentor.BasicAudioBuffer2_2"));
    EXPECT_EQ(buffer.getSampleCount(), 240000);
    EXPECT_EQ(buffer.getLoopEnd(), 239999u);
    // A start other than 0 makes the reset visible: the resize has to bring it back to 0.
    bench.setParameter(B2::ParameterInPoint, 5);
    bench.setParameter(B2::ParameterSize, 10.0);
    bench.idle();
    // 10 ms at 48 kHz are 480 frames, so the last index is 479.
    EXPECT_EQ(buffer.getSampleCount(), 480);
    EXPECT_EQ(buffer.getLoopStart(), 0u);
    EXPECT_EQ(buffer.getLoopEnd(), 479u);
    EXPECT_EQ(buffer.getParameter(B2::ParameterOutPoint)->getUserMax(), 479.0);
    // The in point stops one below the out point's maximum, which leaves room for a loop of at
    // least one frame.
    EXPECT_EQ(buffer.getParameter(B2::ParameterInPoint)->getUserMax(), 478.0);

    bench.setParameter(B2::ParameterInPoint, 100);
    bench.setParameter(B2::ParameterOutPoint, 199);
    // The same size once more. If this counted as a resize, the loop would be 0 to 479 again
    // instead of 100 to 199.
    bench.setParameter(B2::ParameterSize, 10.0);
    bench.idle();
    EXPECT_EQ(buffer.getSampleCount(), 480);
    EXPECT_EQ(buffer.getLoopStart(), 100u);
    EXPECT_EQ(buffer.getLoopEnd(), 199u);
    // The parameter is read back too, since it could be reset while the buffer's own loop start
    // stayed as it was.
    int in = 0;
    buffer.getParameter(B2::ParameterInPoint)->getValue(in);
    EXPECT_EQ(in, 100);
}

TEST(BasicAudioBuffer2, ExPlaysAndRecordsAtItsPositionInputs)
{
    LoopRig looper("com.zentor.BasicAudioBuffer2Ex_1");
    ModuleBench& bench = looper.bench;
    // Ex inputs: 1 play gate, 2 play position, 3 record gate, 4 record position.
    bench.setAudioInput(3, [](uint64_t f) { return f < 64 ? 1.0f : 0.0f; });
    // Input frame f goes to index 2f, so even indices up to 126 are written and odd ones stay at
    // 0. Index 10 therefore holds input frame 5.
    bench.setAudioInput(4, [](uint64_t f) { return f < 64 ? float(f) * 2.0f : -1.0f; });
    bench.setAudioInput(1, [](uint64_t f) { return f >= 64 ? 1.0f : 0.0f; });
    bench.setAudioInput(2,
                        [](uint64_t f) {
                            return f == 64 ? 10.0f : f == 65 ? 11.0f : f == 66 ? 240.0f : -0.5f;
                        });
    // Two blocks of 64: the first records, the second plays.
    bench.run(2);
    const std::vector<float>& out = bench.output(0);
    // Position 10 reads input frame 5 and position 11 an index never written. Position 240 is one
    // past the last index and gives silence. So does -0.5, though index 0 holds 1000: a negative
    // position isn't cut to 0 and played.
    EXPECT_EQ(out[64], sample(5));
    EXPECT_EQ(out[65], 0.0f);
    EXPECT_EQ(out[66], 0.0f);
    EXPECT_EQ(out[67], 0.0f);
    // The loop points do not steer the Ex variant.
    EXPECT_EQ(bench.output(2)[64], 0.0f);
    EXPECT_EQ(bench.output(3)[64], 99.0f);
}

TEST(BasicAudioBuffer2, ExtremeSizesPointsAndSpeedsStayInsideTheStorage)
{
    // At 48 kHz 0.00001 ms is far less than one frame and 0.03 ms is 1.44 frames. Equal points
    // push the end up by one, and 2147483646 + 1 is still the largest 32-bit int.
    const struct
    {
        const char* type;
        double sizeMs;
        int in;
        int out;
        float speed;
    } cases[] = {
        {"com.zentor.BasicAudioBuffer2_2", 0.00001, 0, 1, 1.0f},
        {"com.zentor.BasicAudioBuffer2Ex_2", 0.00001, 0, 1, 1.0f},
        {"com.zentor.BasicAudioBuffer2_2", 0.03, 0, 1, 1.0f},
        {"com.zentor.BasicAudioBuffer2_2", 5.0, 2147483646, 2147483646, 1.0f},
        {"com.zentor.BasicAudioBuffer2_2", 5.0, 2147483646, 2147483647, -1.0f},
        {"com.zentor.BasicAudioBuffer2_2", 5.0, 0, 99, 1e6f},
        {"com.zentor.BasicAudioBuffer2_2", 5.0, 10, 99, -1e6f},
        {"com.zentor.BasicAudioBuffer2_2", 5.0, 0, 99, std::numeric_limits<float>::quiet_NaN()},
        {"com.zentor.BasicAudioBuffer2_2", 5.0, 0, 99, std::numeric_limits<float>::infinity()},
        {"com.zentor.BasicAudioBuffer2Ex_2", 5.0, 2147483646, 2147483647, 1e6f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.sizeMs) + " " + std::to_string(c.in) + " " +
                     std::to_string(c.speed));
        ModuleBench bench(48000, 64);
        auto& buffer = static_cast<B2&>(bench.create(c.type));
        bench.setParameter(B2::ParameterSize, c.sizeMs);
        // The size is applied before the points are set, as a resize in the idle pass would
        // replace them.
        bench.idle();
        bench.setParameter(B2::ParameterInPoint, c.in);
        bench.setParameter(B2::ParameterOutPoint, c.out);
        for (int i = 0; i < 2; ++i)
            bench.setAudioInput(i, [](uint64_t f) { return float(f); });
        // Every gate on; the speed, or the Ex positions, run wild.
        bench.setAudioInput(2, 1.0f);
        // With two channels input 3 is the plain variant's speed and the Ex variant's play
        // position. Input 4 is the record gate of both, and input 5 exists as the record position
        // for Ex.
        bench.setAudioInput(3, c.speed);
        bench.setAudioInput(4, 1.0f);
        if (std::string(c.type).find("Ex") != std::string::npos)
            bench.setAudioInput(5, c.speed);
        // 512 frames, so a buffer of 240 wraps its record index at least twice while it plays.
        bench.run(8);
        for (int channel = 0; channel < 2; ++channel)
            for (float v : bench.output(channel))
                ASSERT_TRUE(std::isfinite(v));
        // A buffer of fewer than two frames has nothing to loop over, so it has to stay silent
        // even with its gates open.
        if (c.sizeMs < 0.001)
        {
            EXPECT_LT(buffer.getSampleCount(), 2);
            for (float v : bench.output(0))
                ASSERT_EQ(v, 0.0f);
        }
        EXPECT_TRUE(bench.realtimeGuard().counts().clean());
    }
}

TEST(BasicAudioBuffer2, SpeedBeyondTheLoopComesBackModuloItsLength)
{
    // However large the step, what is left after whole loop lengths is what moves the position:
    // 199 = 2 * 99 + 1 acts as 1. A negative speed restarts at the end, so -1e6 goes from 99 to
    // 98. NaN restarts at the loop start and then doesn't move.
    const struct
    {
        float speed;
        float first;  // the restart
        float second; // one step later
    } cases[] = {
        // Loop 0..99, length 99: 1e6 = 99 * 10101 + 1.
        {1e6f, sample(0), sample(1)},
        {-1e6f, sample(99), sample(98)},
        {199.0f, sample(0), sample(1)},
        {std::numeric_limits<float>::quiet_NaN(), sample(0), sample(0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        LoopRig looper;
        const std::vector<float> out =
            looper.play([](uint64_t) { return 1.0f; }, [&](uint64_t) { return c.speed; });
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], c.second);
    }
}

// Counts the events of kind 1 and ignores other kinds. The two counters are kept apart so that a
// test can tell a refresh of the samples from one of the cursors.
struct CountingListener : AudioDataProviderListener, AudioContextProviderListener
{
    void audioDataEvent(const AudioProviderEvent& event) override { data += event.kind == 1 ? 1 : 0; }
    void audioContextEvent(const AudioProviderEvent& event) override { context += event.kind == 1 ? 1 : 0; }
    int data = 0;
    int context = 0;
};

TEST(BasicAudioBuffer2, ProviderShowsTheSamplesAndCursorsAndRefreshesEvery50Ms)
{
    LoopRig looper("com.zentor.BasicAudioBuffer2_2", 2);
    B2::Provider& provider = *looper.buffer->getProvider();
    CountingListener listener;
    // addListener comes from both provider bases, so the cast names the one that is meant.
    static_cast<AudioDataProvider&>(provider).addListener(&listener);
    static_cast<AudioContextProvider&>(provider).addListener(&listener);
    EXPECT_EQ(provider.getNumFrames(), 240u);
    EXPECT_EQ(provider.getNumChannels(), 2u);
    EXPECT_EQ(provider.getNumCursors(), 2u);
    // 64 frames at speed 1 end on position 63, which the cursor check below relies on.
    looper.play([](uint64_t) { return 1.0f; }, nullptr, 64);
    EXPECT_EQ(provider.getChannelData(0)[7], sample(7));
    EXPECT_EQ(provider.getChannelData(2), nullptr);
    // Played in the last block at position 63 of 240; nothing recorded in it.
    EXPECT_FLOAT_EQ(provider.getCursorPosition(0), 63.0f / 240.0f);
    EXPECT_EQ(provider.getCursorPosition(1), 0.0f);
    // The interval adds up over calls: 30 ms is too early, 60 ms passes 50 and brings the data
    // event. The context event comes with the next interval. No block runs in between, so a
    // further 50 ms adds nothing and the sum stays at 2.
    looper.bench.guiIdle(30.0);
    EXPECT_EQ(listener.data + listener.context, 0);
    looper.bench.guiIdle(30.0);
    EXPECT_EQ(listener.data, 1);
    EXPECT_EQ(listener.context, 0);
    looper.bench.guiIdle(50.0);
    EXPECT_EQ(listener.context, 1);
    looper.bench.guiIdle(50.0);
    EXPECT_EQ(listener.data + listener.context, 2);
    // The listener is destroyed before the rig, so the provider must let go of it first or it
    // would keep a dangling pointer.
    static_cast<AudioDataProvider&>(provider).removeListener(&listener);
    static_cast<AudioContextProvider&>(provider).removeListener(&listener);
}

TEST(BasicAudioBuffer2, BusyLockGivesASilentBlockWithCountsAndInactiveCursors)
{
    LoopRig looper("com.zentor.BasicAudioBuffer2Ex_1");
    looper.bench.setAudioInput(1, 1.0f);
    looper.bench.setAudioInput(2, 3.0f);
    {
        // Held for just this one block; the scope ends before the outputs are read.
        HeldLock held(looper.buffer->getBufferLock());
        looper.bench.run(1);
    }
    EXPECT_EQ(looper.bench.output(0)[0], 0.0f);
    // The count and the loop end are still put out while the samples can't be reached, so modules
    // connected to them see no drop to 0.
    EXPECT_EQ(looper.bench.output(1)[0], 240.0f);
    EXPECT_EQ(looper.bench.output(3)[0], 99.0f);
    // The play gate is open at position 3, so a played block would show 3 / 240 here.
    EXPECT_EQ(looper.buffer->getProvider()->getCursorPosition(0), 0.0f);
}

} // namespace
} // namespace zentor::test
