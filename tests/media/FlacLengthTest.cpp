// FLAC files whose header gives no length, a length larger than the frames,
// or a length the cut file no longer holds: loaded whole into memory and
// streamed, each gives the frames it has, in memory of their size.

#include "MediaTestFiles.h"

#include "foundation/Prefs.h"
#include "media/MediaPool.h"
#include "media/StreamedAudioFileRead.h"
#include "media/Streamer.h"
#include "media/ZxAudioFile.h"
#include "support/FlacFixtures.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace zentor::test
{
namespace
{

// Takes FLAC files whose headers disagree with their contents through three routes: loading whole,
// streaming in blocks, and loading under a memory limit of zero. makeFlacTable supplies the files
// together with the true frame counts and the interleaved samples, and the first two routes are
// compared against these. The limit is a stored preference and the libraries are shared, so the
// teardown restores both for whatever test runs next.
class FlacLengthTest : public ::testing::Test
{
protected:
    void SetUp() override { loadStandardLibraries(); }
    void TearDown() override
    {
        Prefs::writeInt(ZxAudioFile::kMemoryLimitSetting, ZxAudioFile::kDefaultMemoryLimitMegabytes);
        loadStandardLibraries();
    }
    TempFolder folder;
};

TEST_F(FlacLengthTest, EachFileLoadsTheFramesItHoldsInMemoryOfTheirSize)
{
    const FlacTable table = makeFlacTable(folder);
    // These two checks confirm that the fixtures really mislead; without them the test could pass
    // on files with correct headers.
    EXPECT_EQ(claimedFrames(table.cases[1].path), SF_COUNT_MAX) << "no length in the header";
    EXPECT_GT(claimedFrames(table.cases[2].path), 100 * FlacTable::kFrames) << "a length beyond the frames";
    for (const FlacCase& c : table.cases)
    {
        SCOPED_TRACE(c.name);
        // Measured before the file object exists. A buffer sized by the header's claim and then
        // filled would far exceed the 8 MiB allowed below.
        const long before = residentBytes();
        ZxAudioFile file(c.path);
        ASSERT_TRUE(file.openForReading());
        ASSERT_FALSE(file.loadIntoMemory()) << "false is success";
        // 1 s of stereo floats is 375 KiB.
        EXPECT_LT(residentBytes() - before, 8L << 20);
        ASSERT_EQ(int64_t(file.getNumFrames()), c.frames);
        ASSERT_EQ(file.getNumChannels(), 2u);
        for (uint32_t ch = 0; ch < 2; ++ch)
        {
            const float* data = file.getChannelData(ch);
            // The table is interleaved, so frame 3 of channel 1 is entry 3 * 2 + 1 = 7.
            for (int64_t f = 0; f < c.frames; ++f)
                ASSERT_EQ(data[f], table.samples[size_t(f) * 2 + ch]) << ch << " " << f;
        }
    }
}

TEST_F(FlacLengthTest, EachFileStreamsTheFramesItHolds)
{
    const FlacTable table = makeFlacTable(folder);
    for (const FlacCase& c : table.cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StreamedAudioFileRead> reader;
        // The reader is assigned inside the macro but declared outside it, so it lives on for the
        // checks that follow.
        ASSERT_NO_THROW(
            reader = std::make_unique<StreamedAudioFileRead>(
                c.path, 250.0, 1024, StreamedAudioFileRead::kLoadFirst | StreamedAudioFileRead::kLoadLast));
        EXPECT_EQ(reader->getFrames(), c.frames);
        EXPECT_EQ(reader->getPlayableFrames(), c.frames);
        // Every buffer holds its frames of the source, the last one too.
        for (int64_t first = 0; first < c.frames; first += reader->getBlockLength())
        {
            const StreamBuffer* buffer = reader->readBuffer(first, true, false);
            ASSERT_NE(buffer, nullptr) << first;
            // Whole blocks until the last, which holds only what remains.
            ASSERT_EQ(buffer->validFrames, std::min<int64_t>(reader->getBlockLength(), c.frames - first));
            for (int ch = 0; ch < 2; ++ch)
            {
                // Each region starts with the guard frames of history.
                const auto* samples = static_cast<const int16_t*>(buffer->region(ch)) + buffer->guard;
                // Every seventh frame is compared to keep the loop short. Exact equality works
                // because dividing a 16-bit value by 32768 loses nothing in float.
                for (int64_t f = 0; f < buffer->validFrames; f += 7)
                    ASSERT_EQ(float(samples[f]) / 32768.0f, table.samples[size_t(first + f) * 2 + size_t(ch)])
                        << first + f;
            }
            // Each buffer goes back before the next one is requested.
            reader->returnBuffer(buffer, true);
        }
        const std::string path = c.path;
        // Destroying the reader is what has to release the file, so the reset comes before the
        // question to the Streamer.
        reader.reset();
        EXPECT_FALSE(Streamer::instance().isFileOpenedInRead(path)) << "the handle is let go";
    }
}

TEST_F(FlacLengthTest, AFileBeyondThePoolsMemoryLimitIsRefusedWithItsReason)
{
    const FlacTable table = makeFlacTable(folder);
    // With a limit of 0 MB each file is too large, whatever its header claims.
    Prefs::writeInt(ZxAudioFile::kMemoryLimitSetting, 0);
    for (const FlacCase& c : table.cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(Singleton<MediaPool>::instance().load(c.path), MediaPool::kAudioDataUnreadable);
        EXPECT_TRUE(log.contains(c.path + " is not loaded: it needs more memory than the limit of 0 MB "
                                          "(setting DiskIO.maxLoadMegabytes)"))
            << log.text();
    }
}

} // namespace
} // namespace zentor::test
