/*
 * Checks the counter that turns audio blocks into FFT frame boundaries. The number of blocks per
 * frame comes from FFT size, overlap and block size, tick counts blocks, and the tick that
 * completes a frame passes its own sample position to the listeners and returns the count to zero.
 * The tests drive it by direct ticks and then through a clock's post-block list.
 */
#include "engine/FFTSync.h"
#include "engine_records/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor
{
namespace
{

class BoundaryRecorder : public FFTSyncListener
{
public:
    void onFrameBoundary(uint64_t samplePosition) override { positions.push_back(samplePosition); }
    std::vector<uint64_t> positions;
};

TEST(FFTSync, BlocksPerFrameFollowsSizeOverlapAndBlock)
{
    struct Case
    {
        int fftSize, overlap, blockSize, expected;
    };
    // The expected value is size / overlap / block, rounded, and at least 1. For 2048/2/256 that
    // is 1024 / 256 = 4; for 512/4/512 it is 0.25, raised to 1. A zero size or overlap also gives
    // 1.
    const Case cases[] = {
        {512, 2, 256, 1},      {2048, 2, 256, 4}, {4096, 8, 256, 2}, {1024, 4, 1024, 1},
        {512, 4, 512, 1},      {1024, 1, 64, 16}, {768, 2, 256, 2}, // 1.5 rounds up
        {131072, 1, 32, 4096}, {512, 0, 256, 1},  {0, 2, 256, 1},
    };
    for (const Case& c : cases)
    {
        FFTSync sync(c.fftSize, c.overlap, c.blockSize);
        EXPECT_EQ(sync.getBlocksPerFrame(), c.expected)
            << c.fftSize << "/" << c.overlap << "/" << c.blockSize;
    }
}

TEST(FFTSync, CallsListenersAfterEveryNthBlock)
{
    FFTSync sync(2048, 2, 256); // every fourth block
    BoundaryRecorder recorder;
    sync.addListener(&recorder);
    for (uint64_t block = 1; block <= 12; ++block)
        sync.tick(block * 256, false);
    EXPECT_EQ(recorder.positions, (std::vector<uint64_t>{1024, 2048, 3072}));
    EXPECT_EQ(sync.getBlockCount(), 0u);
}

TEST(FFTSync, CountsAndResetsWithoutListeners)
{
    FFTSync sync(4096, 8, 256); // every second block
    sync.tick(0, false);
    EXPECT_EQ(sync.getBlockCount(), 1u);
    sync.tick(0, false);
    EXPECT_EQ(sync.getBlockCount(), 0u);
    // A tick with the reset flag still counts its own block, so the count is 1 and not 0.
    sync.tick(0, true);
    EXPECT_EQ(sync.getBlockCount(), 1u);
}

TEST(FFTSync, DuplicateListenersAreCalledTwiceAndRemovedTwice)
{
    // 512 / 2 is one block of 256, so every tick is a boundary and the positions show directly who
    // was called.
    FFTSync sync(512, 2, 256);
    BoundaryRecorder recorder, stranger;
    sync.addListener(&recorder);
    sync.addListener(&recorder);
    sync.addListener(nullptr);
    EXPECT_EQ(sync.listenerCount(), 2u);

    sync.tick(5, false);
    EXPECT_EQ(recorder.positions.size(), 2u);

    EXPECT_FALSE(sync.removeListener(&stranger));
    EXPECT_FALSE(sync.removeListener(nullptr));
    // Removes one of the two registrations, so position 6 arrives once where 5 arrived twice.
    EXPECT_TRUE(sync.removeListener(&recorder));
    sync.tick(6, false);
    EXPECT_EQ(recorder.positions, (std::vector<uint64_t>{5, 5, 6}));
    EXPECT_TRUE(sync.removeListener(&recorder));
    EXPECT_FALSE(sync.removeListener(&recorder));
    sync.tick(7, false);
    EXPECT_EQ(recorder.positions.size(), 3u);
}

TEST(FFTSync, RunsFromTheClocksPostBlockList)
{
    Clock clock;
    FFTSync sync(1024, 2, 256); // every second block
    BoundaryRecorder recorder;
    sync.addListener(&recorder);
    clock.addPostClockListener(&sync);
    // Positions here are block starts, beginning at 0. Every second block closes a frame, so the
    // second, fourth and sixth report 256, 768 and 1280.
    for (uint64_t position = 0; position < 6 * 256; position += 256)
    {
        clock.firePreClock(position);
        clock.firePostClock(position);
    }
    EXPECT_EQ(recorder.positions, (std::vector<uint64_t>{256, 768, 1280}));
    // sync is declared after clock and so destroyed first; it is taken off the list while both
    // still exist.
    EXPECT_TRUE(clock.removePostClockListener(&sync));
}

} // namespace
} // namespace zentor
