// The wave viewer's rings: their length from "Size in ms", what a block
// leaves in them (plain and gated), clearing, resizing, and the lock "WVM"
// that the processing side only tries and the GUI side waits for.

#include "modules/monitors/WaveViewer.h"
#include "engine_records/DSPInfo.h"
#include "media/AudioDataProvider.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Drives wave viewers with inputs whose samples tell their own frame, then compares the rings
// sample by sample. Blocks write the rings on the processing side; idle calls apply a new size,
// carry out a clear and tell the views, so most tests alternate the two. Ring contents, write
// position and length are the shared state, guarded by one lock that several tests hold on
// purpose. The last tests use a second thread to check that a reallocation waits for the lock and
// that views and capture do not meet in the rings.
std::vector<float> ring(const WaveViewer& viewer, uint32_t channel)
{
    const AudioDataProvider& provider = *viewer.getDataProvider();
    const float* samples = provider.getChannelData(channel);
    if (!samples)
        return {};
    return std::vector<float>(samples, samples + provider.getNumFrames());
}

// Sample value of a frame on a channel, never 0.
float frameValue(uint32_t channel, uint64_t frame)
{
    // The + 1 keeps frame 0 apart from a zeroed ring, and the 1000 keeps channels apart: frame 55
    // is 56 on channel 0 and 1056 on channel 1.
    return float(frame + 1) + 1000.0f * float(channel);
}

// Counts the provider's events of kind 1, the notice of new samples. It registers for as long as
// it lives, so it has to be declared after the bench whose provider it refers to.
class DataChanges : public AudioDataProviderListener
{
public:
    explicit DataChanges(AudioDataProvider& provider) : provider(provider) { provider.addListener(this); }
    ~DataChanges() override { provider.removeListener(this); }
    void audioDataEvent(const AudioProviderEvent& event) override { count += event.kind == 1 ? 1 : 0; }
    // Returns the count and starts again from zero, so each call covers only the time since the
    // last one.
    int take()
    {
        const int taken = count;
        count = 0;
        return taken;
    }

private:
    AudioDataProvider& provider;
    int count = 0;
};

TEST(WaveViewer, RingLengthFollowsSizeInMsAndIsAtLeastOneSample)
{
    ModuleBench bench(44100, 256);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.WaveViewer_2"));
    // The default of 1000 ms makes one second of samples.
    EXPECT_EQ(viewer.getDataProvider()->getNumFrames(), 44100u);
    EXPECT_EQ(viewer.getDataProvider()->getNumChannels(), 2u);
    struct Case
    {
        double milliseconds;
        uint64_t samples;
    };
    // 0.5 ms at 44100 Hz is 22.05 samples and drops to 22. 0.01 ms is 0.441, which would be an
    // empty ring, so the length stops at 1.
    for (const Case& c : {Case{0.5, 22}, Case{0.01, 1}, Case{0.00001, 1}, Case{2000.0, 88200}})
    {
        bench.setParameter(WaveViewer::ParameterSizeInMs, c.milliseconds);
        // The parameter alone changes nothing yet; the new length is taken over in the idle call.
        bench.idle();
        EXPECT_EQ(viewer.getDataProvider()->getNumFrames(), c.samples) << c.milliseconds << " ms";
    }
}

TEST(WaveViewer, ARingOfOneSampleKeepsTheLastSampleInBothForms)
{
    for (const char* type : {"com.zentor.WaveViewer_1", "com.zentor.BasicWaveViewer_1"})
    {
        ModuleBench bench(44100, 256);
        auto& viewer = static_cast<WaveViewer&>(bench.create(type));
        bench.setParameter(WaveViewer::ParameterSizeInMs, 0.01);
        bench.idle();
        bench.setAudioInput(0, [](uint64_t frame) { return frameValue(0, frame); });
        // Only the gated form has a gate, input 1 here, and without an open gate it would capture
        // nothing.
        if (viewer.isGated())
            bench.setAudioInput(1, 1.0f);
        bench.run(2);
        // Two blocks cover frames 0 to 511, and only the last one remains.
        EXPECT_EQ(ring(viewer, 0), std::vector<float>{frameValue(0, 511)}) << type;
        // The plain form leaves its position at the ring's length and the gated one wraps to 0 at
        // once, so code that uses the position as an index must allow for the length itself.
        EXPECT_EQ(viewer.getWritePosition(), viewer.isGated() ? 0 : 1) << type;
    }
}

TEST(WaveViewer, APlainBlockLongerThanTheRingsLeavesItsLastSamples)
{
    // 3.125 ms at 32000 Hz: rings of 100 samples.
    ModuleBench bench(32000, 256);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.WaveViewer_2"));
    bench.setParameter(WaveViewer::ParameterSizeInMs, 3.125);
    bench.idle();
    ASSERT_EQ(viewer.getLength(), 100);
    for (uint32_t c = 0; c < 2; ++c)
        bench.setAudioInput(int(c), [c](uint64_t frame) { return frameValue(c, frame); });
    DataChanges changes(*viewer.getDataProvider());
    bench.run(1);
    for (uint32_t c = 0; c < 2; ++c)
    {
        // Of 256 frames the last 100, 156 to 255, remain, each at its frame number modulo 100.
        // Index 55 holds frame 255 and index 56 holds frame 156, so the oldest sample sits at the
        // write position.
        const std::vector<float> samples = ring(viewer, c);
        for (uint64_t i = 0; i < 100; ++i)
            ASSERT_EQ(samples[i], frameValue(c, i < 56 ? 200 + i : 100 + i))
                << "channel " << c << " index " << i;
        for (uint64_t frame = 0; frame < 256; ++frame)
            ASSERT_EQ(bench.output(int(c))[frame], frameValue(c, frame));
    }
    // 256 modulo 100.
    EXPECT_EQ(viewer.getWritePosition(), 56);
    // GUI time adds up over the calls: 30 ms is too soon for a notice, 60 ms is enough.
    bench.guiIdle(30.0);
    EXPECT_EQ(changes.take(), 0) << "30 ms of GUI idle";
    bench.guiIdle(30.0);
    EXPECT_EQ(changes.take(), 1) << "60 ms: the view hears of the new samples";
}

TEST(WaveViewer, TheGateRestartsTheCaptureAtEachOpening)
{
    ModuleBench bench(32000, 256);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.BasicWaveViewer_1"));
    bench.setParameter(WaveViewer::ParameterSizeInMs, 3.125);
    bench.idle();
    bench.setAudioInput(0, [](uint64_t frame) { return frameValue(0, frame); });
    // Open for frames 0 to 9, 0.5 for 10 to 19, open again for 20 to 24.
    bench.setAudioInput(1,
                        [](uint64_t frame) {
                            // 0.5 counts as closed, which makes frame 20 a new opening.
                            return frame < 10 ? 1.0f : frame < 20 ? 0.5f : frame < 25 ? 1.0f : 0.0f;
                        });
    bench.run(1);
    std::vector<float> expected(100, 0.0f);
    // The first opening fills indices 0 to 9 and the second starts at 0 again. Index 3 therefore
    // holds frame 23, index 7 still holds frame 7, and all from 10 on stay zero.
    for (uint64_t i = 0; i < 10; ++i)
        expected[i] = frameValue(0, i < 5 ? 20 + i : i);
    EXPECT_EQ(ring(viewer, 0), expected);
    EXPECT_EQ(viewer.getWritePosition(), 5);
    EXPECT_EQ(bench.output(0)[30], frameValue(0, 30)) << "the audio passes whatever the gate";
}

TEST(WaveViewer, AGateNotExactlyOneCapturesNothing)
{
    ModuleBench bench(32000, 256);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.BasicWaveViewer_1"));
    bench.setAudioInput(0, 0.5f);
    // Just below one, to show that the gate is compared exactly and not against a threshold.
    bench.setAudioInput(1, 0.999f);
    DataChanges changes(*viewer.getDataProvider());
    bench.run(4);
    bench.idle();
    bench.guiIdle(100.0);
    // Where nothing was captured there must be no notice either, even after ample GUI time.
    EXPECT_EQ(changes.take(), 0);
    EXPECT_EQ(ring(viewer, 0), std::vector<float>(32000, 0.0f));
}

TEST(WaveViewer, AClearOfExactlyOneZeroesTheRingsAtALaterIdleCall)
{
    struct Case
    {
        float clear;
        bool zeroed;
    };
    for (const Case& c : {Case{1.0f, true}, Case{0.9f, false}})
    {
        ModuleBench bench(32000, 256);
        auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.BasicWaveViewer_1"));
        bench.setParameter(WaveViewer::ParameterSizeInMs, 3.125);
        bench.idle();
        bench.setAudioInput(0, 0.5f);
        bench.setAudioInput(1, 1.0f);
        // Input 2 is the clear trigger. One sample in the middle of the block must be enough, so
        // the whole block has to be searched.
        bench.setAudioSamples(2, {0.0f, 0.0f, c.clear});
        bench.run(1);
        // This idle call has new samples to report and leaves the clear pending, so the ring still
        // shows 0.5.
        bench.idle();
        EXPECT_EQ(ring(viewer, 0), std::vector<float>(100, 0.5f)) << "new data goes first";
        // Closing the gate keeps the next block from bringing new data, which leaves the idle call
        // free for the clear.
        bench.setAudioInput(1, 0.0f);
        bench.run(1);
        bench.idle();
        EXPECT_EQ(ring(viewer, 0), std::vector<float>(100, c.zeroed ? 0.0f : 0.5f)) << c.clear;
    }
}

TEST(WaveViewer, RaisingTheSizeZeroesLoweringKeeps)
{
    ModuleBench bench(32000, 64);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.WaveViewer_1"));
    bench.setParameter(WaveViewer::ParameterSizeInMs, 3.125);
    bench.idle();
    bench.setAudioInput(0, [](uint64_t frame) { return frameValue(0, frame); });
    bench.run(1);
    // One block into a ring of 100, so the position is still short of the end.
    ASSERT_EQ(viewer.getWritePosition(), 64);

    // 1.5625 ms: 50 samples; the write position lay beyond them.
    bench.setParameter(WaveViewer::ParameterSizeInMs, 1.5625);
    bench.idle();
    EXPECT_EQ(viewer.getLength(), 50);
    // Position 64 is outside the 50 samples and must return to 0, or the next write would start
    // past the ring's end.
    EXPECT_EQ(viewer.getWritePosition(), 0);
    EXPECT_EQ(ring(viewer, 0)[49], frameValue(0, 49)) << "lowering keeps the samples";
    bench.run(1);
    // 64 frames from position 0 go once around the 50 samples and end at 14.
    EXPECT_EQ(viewer.getWritePosition(), 14);
    // Back up to the allocated size: still the same samples, position kept.
    bench.setParameter(WaveViewer::ParameterSizeInMs, 3.125);
    bench.idle();
    EXPECT_EQ(viewer.getLength(), 100);
    EXPECT_EQ(viewer.getWritePosition(), 14);
    // The block run at the smaller size wrote only indices 0 to 49, so index 60 still holds frame
    // 60 from the first block. Lowering the size shortens the used part and frees nothing.
    EXPECT_EQ(ring(viewer, 0)[60], frameValue(0, 60));

    // Above the 1000 ms allocated at the start: new rings.
    bench.setParameter(WaveViewer::ParameterSizeInMs, 2000.0);
    bench.idle();
    // 2000 ms at 32000 Hz is more than was allocated, so this is the one step that needs new
    // memory.
    EXPECT_EQ(viewer.getLength(), 64000);
    EXPECT_EQ(ring(viewer, 0), std::vector<float>(64000, 0.0f)) << "raising zeroes";
    // The position is kept even though the samples are not, as it is still inside the longer ring.
    EXPECT_EQ(viewer.getWritePosition(), 14);

    // Outside the range: back to the allocated size.
    bench.setParameter(WaveViewer::ParameterSizeInMs, 400000.0);
    bench.idle();
    double size = 0.0;
    viewer.getParameter(WaveViewer::ParameterSizeInMs)->getValue(size);
    // The parameter itself is set back as well, so it agrees with the length in use.
    EXPECT_EQ(size, 2000.0);
    EXPECT_EQ(viewer.getLength(), 64000);
}

TEST(WaveViewer, AHeldLockPassesTheAudioUncaptured)
{
    ModuleBench bench(32000, 64);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.WaveViewer_1"));
    bench.setAudioInput(0, 0.25f);
    {
        // Processing may not wait for the lock, so both blocks must run through with their audio
        // intact and skip the capture.
        HeldLock held(viewer.captureLock());
        bench.run(2);
    }
    EXPECT_EQ(bench.output(0), std::vector<float>(128, 0.25f));
    // Skipped blocks do not move the position, so the next capture continues where the last one
    // ended.
    EXPECT_EQ(viewer.getWritePosition(), 0);
    EXPECT_EQ(ring(viewer, 0)[0], 0.0f);
    bench.run(1);
    EXPECT_EQ(ring(viewer, 0)[0], 0.25f);
}

TEST(WaveViewer, ASettingsChangeReallocatesOnlyOnceTheLockIsFree)
{
    // Declared before the bench, so it outlives the viewer that is given these settings.
    DSPInfo other(48000, 64, 512, 2, 0, false);
    ModuleBench bench(32000, 64);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.WaveViewer_1"));
    bench.setAudioInput(0, 0.25f);
    bench.run(1);
    // This pointer is only good until the rings are reallocated, so it is read again only while
    // the lock is held below.
    const float* before = viewer.getDataProvider()->getChannelData(0);
    std::atomic<bool> done{false};
    std::thread change;
    {
        HeldLock held(viewer.captureLock());
        change = std::thread(
            [&]
            {
                viewer.preDSPInfoChanged();
                viewer.resetDSPInfo(&other);
                done = true;
            });
        // Gives the other thread time to reach the lock; without the pause the check could pass
        // before it had even started.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_FALSE(done.load()) << "the change waits for the lock";
        EXPECT_EQ(viewer.getDataProvider()->getChannelData(0), before);
        EXPECT_EQ(before[0], 0.25f) << "the rings are not freed under a holder";
    }
    // The lock was released at the end of the block above, so the change can finish. Everything
    // after this reads the viewer from one thread again.
    change.join();
    // 1000 ms at the new rate of 48000 Hz, in new and zeroed rings.
    EXPECT_EQ(viewer.getLength(), 48000);
    EXPECT_EQ(ring(viewer, 0)[0], 0.0f);
    viewer.preDSPInfoChanged();
    ASSERT_TRUE(viewer.resetDSPInfo(&bench.dsp()));
}

// Its views rebuild their peaks from the rings when told: a capture under
// way (the lock held) puts the notice off to a later idle call, and a view
// reading samples itself takes the same lock by trying.
TEST(WaveViewer, ViewsAreToldOfNewDataOnlyWithTheLockFree)
{
    struct Counter : AudioDataProviderListener
    {
        void audioDataEvent(const AudioProviderEvent& event) override { changes += event.kind == 1; }
        int changes = 0;
    } views;
    ModuleBench bench(32000, 64);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.WaveViewer_1"));
    viewer.getDataProvider()->addListener(&views);
    bench.setAudioInput(0, 0.25f);
    bench.run(1);
    {
        HeldLock held(viewer.captureLock());
        // With the lock taken, the idle call must neither wait nor tell the views, but keep the
        // notice for later.
        viewer.onIdle();
        EXPECT_EQ(views.changes, 0);
        // A view reading samples goes through the same lock, so its attempt fails while a capture
        // could be writing.
        EXPECT_FALSE(viewer.getDataProvider()->tryLockSamples());
    }
    viewer.onIdle();
    EXPECT_EQ(views.changes, 1) << "told at the next idle call";
    // The notice was used up by the call before, so idling without a new block tells nothing.
    viewer.onIdle();
    EXPECT_EQ(views.changes, 1);
    // The notice leaves the lock free again. A successful try has to be paired with the unlock.
    ASSERT_TRUE(viewer.getDataProvider()->tryLockSamples());
    viewer.getDataProvider()->unlockSamples();
    viewer.getDataProvider()->removeListener(&views);
}

// A capture on a thread of its own while the GUI thread tells the views
// (which rebuild their peaks from the rings) and reads samples as a zoomed
// in view does: the rings are shared only under the capture lock.
TEST(WaveViewer, ACaptureRunningWhileItsViewsReadSharesTheRingsOnlyUnderTheLock)
{
    // Behaves like a real view: it gives its peaks back on an event of kind 0 and asks for them
    // again on kind 1. The flag records whether it has them, so that each successful request is
    // matched by one release.
    struct View : AudioDataProviderListener
    {
        void audioDataEvent(const AudioProviderEvent& event) override
        {
            if (event.kind == 0 && held)
                provider->releasePeaksModel(0);
            if (event.kind == 0)
                held = false;
            if (event.kind == 1)
                held = provider->getPeaksModel(0) != nullptr;
        }
        AudioDataProvider* provider = nullptr;
        bool held = false;
    } view;
    ModuleBench bench(48000, 64);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.WaveViewer_1"));
    // 960 samples at 48000 Hz. A ring this short is overwritten every 15 blocks, which makes the
    // two threads meet often.
    bench.setParameter(WaveViewer::ParameterSizeInMs, 20.0);
    // Applies the size directly, before the capture thread exists.
    viewer.resizeCapture();
    bench.setAudioInput(0, [](uint64_t frame) { return float(std::sin(double(frame) * 0.05)); });
    AudioDataProvider& provider = *viewer.getDataProvider();
    view.provider = &provider;
    provider.addListener(&view);
    std::atomic<bool> running{true};
    std::thread capture(
        [&]
        {
            while (running.load())
            {
                bench.run(4);
                // The thread runs for 1.5 seconds, and without this the collected output would
                // grow all the while.
                bench.clearOutputs();
            }
        });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int reads = 0;
    float sum = 0.0f;
    while (std::chrono::steady_clock::now() < end)
    {
        viewer.onIdle();
        if (provider.tryLockSamples())
        {
            // The pointer and the length are both fetched under the lock, so they belong to the
            // same rings.
            const float* samples = provider.getChannelData(0);
            for (uint32_t i = 0; samples && i < provider.getNumFrames(); ++i)
                sum += samples[i];
            provider.unlockSamples();
            ++reads;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The capture thread is stopped and joined before anything is released, so the clean-up below
    // runs alone.
    running.store(false);
    capture.join();
    // Had every attempt found the lock taken, the test would have shown nothing about shared
    // reading.
    EXPECT_GT(reads, 0);
    EXPECT_TRUE(std::isfinite(sum));
    // The view may end with its peaks still in hand, and they go back before it stops listening.
    if (view.held)
        provider.releasePeaksModel(0);
    provider.removeListener(&view);
}

} // namespace
} // namespace zentor::test
