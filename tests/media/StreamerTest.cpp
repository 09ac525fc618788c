// The streaming thread: its ring and pools, closes and the requests they
// drop, the open lists, the load it reports and its end.

#include "MediaTestFiles.h"

#include "media/RequestRing.h"
#include "media/StreamedAudioFileRead.h"
#include "media/StreamedAudioFileWrite.h"
#include "media/Streamer.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

namespace zentor::test
{
namespace
{

class StreamerTest : public ::testing::Test
{
protected:
    void SetUp() override { loadStandardLibraries(); }
    void TearDown() override
    {
        if (Streamer* streamer = Streamer::get())
            streamer->holdRequests(false);
    }
    TempFolder folder;
};

TEST(RequestRingTest, FillsEmptiesAndWrapsAround)
{
    RequestRing ring(4);
    EXPECT_EQ(ring.capacity(), 4u);
    EXPECT_EQ(ring.pop(), nullptr);
    IORequest requests[6];
    // Several rounds move the positions past the capacity.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(ring.push(&requests[i + (round % 2)]));
        EXPECT_FALSE(ring.push(&requests[5]));
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(ring.pop(), &requests[i + (round % 2)]);
        EXPECT_EQ(ring.pop(), nullptr);
    }
}

TEST(RequestRingTest, APoolKeepsTwentyOneAndWhatFilesReserved)
{
    RequestPool pool(64);
    std::vector<IORequest*> made;
    int kept = 0;
    for (int i = 0; i < 25; ++i)
    {
        auto* request = new IORequest();
        if (pool.give(request))
            ++kept;
        else
            made.push_back(request);
    }
    EXPECT_EQ(kept, 21);
    EXPECT_EQ(made.size(), 4u);
    pool.reserve(2);
    EXPECT_TRUE(pool.give(made.back()));
    made.pop_back();
    EXPECT_TRUE(pool.give(made.back()));
    made.pop_back();
    EXPECT_FALSE(pool.give(made.back()));
    // A reserved spare enters even a full pool.
    EXPECT_TRUE(pool.add(made.back()));
    made.pop_back();
    EXPECT_EQ(pool.held(), 24);
    for (IORequest* request : made)
        IORequest::destroy(request);
}

TEST_F(StreamerTest, ACloseDropsTheFilesRequestsThatCameBehindIt)
{
    const std::string path = folder.path() + "/closing.wav";
    writeWav(path, 8000, 1, std::vector<float>(16000, 0.25f));
    Streamer& streamer = Streamer::instance();
    auto* reader = new StreamedAudioFileRead(path, 250, 1024, 0x66);
    streamer.holdRequests(true);
    streamer.closeFile(reader, false);
    // The close waits on the streaming thread; a late read of the file sits
    // in the ring behind it.
    ASSERT_TRUE(waitUntil([&] { return streamer.isHeldAtARequest(); }));
    for (int32_t slot : {1, 2})
    {
        auto* late = new IORequest();
        late->kind = IO_READ;
        late->slot = slot;
        late->file = reader;
        ASSERT_TRUE(streamer.addToRequestQueue(late));
    }
    streamer.holdRequests(false);
    ASSERT_TRUE(waitUntil([&] { return streamer.waitingRequests() == 0; }));
    // The ring may empty before the close has left the open list.
    EXPECT_TRUE(waitUntil([&] { return !streamer.isFileOpenedInRead(path); }));
}

TEST_F(StreamerTest, TwoReadersShareOneEntryOfTheOpenList)
{
    Streamer& streamer = Streamer::instance();
    auto first = std::make_unique<StreamedAudioFileRead>(kFrontCenter, 1000, 1024, 0x66);
    auto second = std::make_unique<StreamedAudioFileRead>(kFrontCenter, 1000, 1024, 0x66);
    EXPECT_TRUE(streamer.isFileOpenedInRead(kFrontCenter));
    first.reset();
    EXPECT_FALSE(streamer.isFileOpenedInRead(kFrontCenter));
    // The list compares texts: another spelling is another entry.
    streamer.addFileToOpenReadList("/usr/share/sounds/alsa/../alsa/Front_Center.wav");
    EXPECT_FALSE(streamer.isFileOpenedInRead(kFrontCenter));
    streamer.removeFileFromOpenReadList("/usr/share/sounds/alsa/../alsa/Front_Center.wav");
}

TEST_F(StreamerTest, DyingFinishesEveryQueuedCloseAndALaterStreamerIdlesAtNoLoad)
{
    Streamer& streamer = Streamer::instance();
    streamer.holdRequests(true);
    std::vector<std::string> paths;
    const std::vector<float> block(512, 0.5f);
    for (int w = 0; w < 3; ++w)
    {
        paths.push_back(folder.path() + "/take" + std::to_string(w) + ".wav");
        StreamedAudioFileWrite* writer =
            openStreamedWrite(paths.back(), kContainerWav, 1, 48000, 16, 2, false);
        for (int n = 0; n < 100; ++n)
            writer->write(block.data(), 512, false);
        streamer.closeFile(writer, false);
    }
    EXPECT_EQ(streamer.waitingRequests(), 6);
    std::atomic<int> done{0};
    std::thread ending([&] { streamer.die(&done); });
    // die has set its flag by now; the thread is held inside a request.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    streamer.holdRequests(false);
    ending.join();
    EXPECT_EQ(done.load(), 1);
    Streamer::forget();
    for (const std::string& path : paths)
        EXPECT_EQ(readSound(path).samples.size(), 100u * 512u) << path;

    Streamer& next = Streamer::instance();
    EXPECT_FALSE(next.isFileOpenedInWrite(paths[0]));
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    EXPECT_LT(next.getLoad(), 0.05f);
}

} // namespace
} // namespace zentor::test
