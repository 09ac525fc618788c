// Streamed reading: opens and their errors, rendering at speed 1 against
// libsndfile, interpolation against a reference, loops, the end of a file,
// offline reads, files that change under a reader and a starved disk.

#include "MediaTestFiles.h"

#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/StreamedAudioFileRead.h"
#include "media/StreamedAudioFileWrite.h"
#include "media/Streamer.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace zentor::test
{
namespace
{

constexpr int32_t kBlock = 64;
constexpr uint32_t kGuard = 16 * kBlock;
constexpr uint32_t kModuleFlags = 0x66;

class StreamedReadTest : public ::testing::Test
{
protected:
    void SetUp() override { loadStandardLibraries(); }
    void TearDown() override { Streamer::instance().holdRequests(false); }

    // A sine of the given frames, 16-bit, one channel.
    std::string monoFile(const std::string& name, int32_t rate, int32_t frames)
    {
        std::vector<float> samples(static_cast<size_t>(frames));
        for (int32_t i = 0; i < frames; ++i)
            samples[size_t(i)] = 0.8f * float(std::sin(0.01 * i + 0.0001 * i * double(i) / frames));
        const std::string path = folder.path() + "/" + name;
        writeWav(path, rate, 1, samples);
        return path;
    }

    TempFolder folder;
};

struct Played
{
    std::vector<std::vector<float>> channels;
    bool ended = false;
    int32_t lastBlockSamples = 0;
};

// Renders block after block until render returns false or the limit; a
// block that found its buffer missing is rendered again once the streaming
// thread had time (it is silent and leaves the position).
Played play(StreamedAudioFileRead& reader, StreamCursor& cursor, int32_t channels, size_t maxBlocks)
{
    Played played;
    played.channels.resize(size_t(channels));
    std::vector<std::vector<float>> block(static_cast<size_t>(channels), std::vector<float>(kBlock));
    cursor.channels = channels;
    for (int32_t c = 0; c < channels; ++c)
        cursor.outputs[c] = block[size_t(c)].data();
    int waits = 0;
    for (size_t n = 0; n < maxBlocks; ++n)
    {
        const uint64_t before = StreamedAudioFileRead::getUnderflowCount();
        const double position = cursor.position;
        const bool more = reader.render(cursor, kBlock);
        if (StreamedAudioFileRead::getUnderflowCount() != before)
        {
            EXPECT_EQ(cursor.position, position);
            if (++waits > 20000)
                break;
            usleep(200);
            --n;
            continue;
        }
        for (int32_t c = 0; c < channels; ++c)
            played.channels[size_t(c)].insert(played.channels[size_t(c)].end(), block[size_t(c)].begin(),
                                              block[size_t(c)].end());
        if (!more)
        {
            played.ended = true;
            break;
        }
    }
    return played;
}

TEST_F(StreamedReadTest, OpeningFailuresSayWhy)
{
    const std::string noise = folder.write("noise.wav", std::string(4096, '\x33'));
    const std::string empty = folder.path() + "/empty.wav";
    writeWav(empty, 48000, 1, {});
    const std::string huge = folder.path() + "/huge.ktest";
    writeKtest(huge, 48000, 1, 16, 2, std::vector<int16_t>(16, 1));
    const std::string writing = folder.path() + "/writing.wav";
    std::unique_ptr<StreamedAudioFileWrite> writer(
        openStreamedWrite(writing, kContainerWav, 1, 48000, 16, 2, false));

    struct Case
    {
        std::string path;
        std::string message;
        std::string logged;
        std::string korm;
    };
    const std::vector<Case> cases = {
        {folder.path() + "/missing.wav", "File not found: " + folder.path() + "/missing.wav", "", ""},
        {noise, "Can not open file header: " + noise,
         "trying to extract some juice out of it from parsing log:", ""},
        {empty, "Error opening file header: " + empty, "", ""},
        {writing, "File: " + writing + " is already opened for writing", "", ""},
        // 2^40 frames would need a slot table beyond the bound.
        {huge, "Error opening file header: " + huge, "", "_huge"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        if (!c.korm.empty())
        {
            Singleton<KORM::Factory>::destroy();
            ASSERT_TRUE(
                Singleton<KORM::Factory>::instance().loadLibraries("libsndfile.so.1", fakeKormPath(c.korm)));
        }
        LogCapture log;
        try
        {
            StreamedAudioFileRead reader(c.path, 1000, kGuard, kModuleFlags);
            ADD_FAILURE() << "opened";
        }
        catch (const AudioFileException& error)
        {
            EXPECT_EQ(error.what(), c.message);
        }
        if (!c.logged.empty())
        {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
        if (c.path != writing)
        {
            EXPECT_FALSE(Streamer::instance().isFileOpenedInRead(c.path));
        }
    }
    loadStandardLibraries();
    Streamer::instance().closeFile(writer.release(), true);
}

TEST_F(StreamedReadTest, SpeedOnePlaysWhatLibsndfileReads)
{
    const std::string stereo = folder.path() + "/stereo.wav";
    ASSERT_TRUE(runSox("-n -r 44100 -c 2 -b 16 " + stereo + " synth 2.5 sine 440 sine 660"));
    struct Case
    {
        std::string path;
        int32_t slots;
        int64_t lastValid;
    };
    for (const Case& c : {Case{kFrontCenter, 2, 20545}, Case{stereo, 3, 22050}})
    {
        SCOPED_TRACE(c.path);
        const SoundData reference = readSound(c.path);
        ASSERT_GT(reference.frames(), 0);
        StreamedAudioFileRead reader(c.path, 1000, kGuard, kModuleFlags);
        EXPECT_EQ(reader.getBytesPerSample(), 2);
        ASSERT_EQ(reader.getSlotCount(), c.slots);
        const StreamBuffer* last =
            reader.readBuffer(int64_t(c.slots - 1) * reader.getBlockLength(), false, false);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->validFrames, c.lastValid);
        reader.returnBuffer(last, false);

        StreamCursor cursor;
        reader.initCursor(cursor);
        const Played played = play(reader, cursor, reference.channels, 100000);
        ASSERT_TRUE(played.ended);
        const int64_t frames = reference.frames();
        // The last block plays the frames before the end, a multiple of 4.
        const int64_t lastStart = (frames - 2 - kBlock) / kBlock * kBlock + kBlock;
        const int64_t lastCount = ((frames - (lastStart + 2)) & ~int64_t(3));
        ASSERT_EQ(int64_t(played.channels[0].size()), lastStart + kBlock);
        for (int32_t ch = 0; ch < reference.channels; ++ch)
        {
            const std::vector<float> expected = reference.channel(ch);
            const std::vector<float>& got = played.channels[size_t(ch)];
            int64_t differing = 0;
            for (int64_t i = 0; i < lastStart + lastCount; ++i)
                differing += got[size_t(i)] != expected[size_t(i)];
            EXPECT_EQ(differing, 0) << "channel " << ch;
            for (int64_t i = lastStart + lastCount; i < lastStart + kBlock; ++i)
                ASSERT_EQ(got[size_t(i)], 0.0f) << i;
        }
        EXPECT_EQ(cursor.position, 0.0);
        reader.dropCursor(cursor);
    }
}

double hermiteReference(const std::vector<float>& x, double at)
{
    const auto i = int64_t(std::floor(at));
    const double t = at - double(i);
    const double a = x[size_t(i - 1)], b = x[size_t(i)], c = x[size_t(i + 1)], d = x[size_t(i + 2)];
    const double c1 = 0.5 * (c - a);
    const double c2 = a - 2.5 * b + 2 * c - 0.5 * d;
    const double c3 = 1.5 * (b - c) + 0.5 * (d - a);
    return ((c3 * t + c2) * t + c1) * t + b;
}

TEST_F(StreamedReadTest, OtherSpeedsInterpolateAndTheGuardBoundsThem)
{
    const SoundData reference = readSound(kFrontCenter);
    const std::vector<float> samples = reference.channel(0);
    struct Case
    {
        float speed;
        size_t blocks;
    };
    for (const Case& c : {Case{0.5f, 1800}, Case{2.0f, 450}, Case{15.5f, 60}})
    {
        SCOPED_TRACE(c.speed);
        StreamedAudioFileRead reader(kFrontCenter, 1000, kGuard, kModuleFlags);
        StreamCursor cursor;
        reader.initCursor(cursor);
        cursor.speed = c.speed;
        cursor.position = 8.0;
        const Played played = play(reader, cursor, 1, c.blocks);
        ASSERT_EQ(played.channels[0].size(), c.blocks * kBlock);
        double worst = 0;
        for (size_t k = 0; k < played.channels[0].size(); ++k)
            worst = std::max(worst,
                             std::abs(played.channels[0][k] - hermiteReference(samples, 8.0 + k * c.speed)));
        EXPECT_LT(worst, 1e-6);
        reader.dropCursor(cursor);
    }

    // Speed 16 with a guard of 16 blocks would read before the buffer.
    StreamedAudioFileRead reader(kFrontCenter, 1000, kGuard, kModuleFlags);
    StreamCursor cursor;
    reader.initCursor(cursor);
    std::vector<float> out(kBlock, 1.0f);
    cursor.channels = 1;
    cursor.outputs[0] = out.data();
    for (float speed : {16.0f, -1.0f, NAN})
    {
        cursor.speed = speed;
        cursor.position = 5000.0;
        EXPECT_TRUE(reader.render(cursor, kBlock));
        EXPECT_EQ(cursor.position, 5000.0);
        for (float sample : out)
            ASSERT_EQ(sample, 0.0f) << speed;
    }
    reader.dropCursor(cursor);
}

TEST_F(StreamedReadTest, ACursorMovedBetweenBlocksReadsWhereItPoints)
{
    // Buffers of 2000 frames: moves inside the held buffer, back into its
    // history, across to the next one and back, at several speeds; each
    // move is followed by blocks that stay in the same buffer.
    const std::string path = monoFile("moves.wav", 8000, 30000);
    const std::vector<float> samples = readSound(path).channel(0);
    StreamedAudioFileRead reader(path, 250, kGuard, kModuleFlags);
    StreamCursor cursor;
    cursor.blocking = true;
    reader.initCursor(cursor);
    std::vector<float> out(kBlock);
    cursor.channels = 1;
    cursor.outputs[0] = out.data();
    struct Move
    {
        double position;
        float speed;
    };
    const Move moves[] = {{100.5, 1.0f},  {1990.0, 1.0f}, {1950.0, 1.0f},  {1000.0, 1.0f}, {1001.75, 0.5f},
                          {1400.0, 2.0f}, {1940.0, 1.0f}, {5000.25, 1.5f}, {4100.0, 1.0f}, {300.0, 15.5f}};
    for (const Move& move : moves)
    {
        cursor.position = move.position;
        cursor.speed = move.speed;
        for (int block = 0; block < 4; ++block)
        {
            SCOPED_TRACE(testing::Message()
                         << move.position << " speed " << move.speed << " block " << block);
            const double at = cursor.position;
            ASSERT_TRUE(reader.render(cursor, kBlock));
            ASSERT_EQ(cursor.position, at + double(move.speed) * kBlock);
            for (int32_t k = 0; k < kBlock; ++k)
                if (move.speed == 1.0f)
                    ASSERT_EQ(out[size_t(k)], samples[size_t(std::floor(at)) + size_t(k)]) << k;
                else
                    ASSERT_NEAR(out[size_t(k)], hermiteReference(samples, at + k * double(move.speed)), 1e-6)
                        << k;
        }
    }
    reader.dropCursor(cursor);
}

TEST_F(StreamedReadTest, ALoopWrapsThroughTheFirstBuffersHistory)
{
    const std::string path = monoFile("loop.wav", 10000, 10000);
    const std::vector<float> samples = readSound(path).channel(0);
    StreamedAudioFileRead reader(path, 500, kGuard, kModuleFlags);
    ASSERT_EQ(reader.getSlotCount(), 2);
    StreamCursor cursor;
    reader.initCursor(cursor);
    cursor.loop = true;
    const Played played = play(reader, cursor, 1, 400);
    ASSERT_FALSE(played.ended);
    ASSERT_EQ(played.channels[0].size(), size_t(400 * kBlock));
    for (size_t k = 0; k < played.channels[0].size(); ++k)
        ASSERT_EQ(played.channels[0][k], samples[k % samples.size()]) << k;
    reader.dropCursor(cursor);
}

TEST_F(StreamedReadTest, OfflineReadsRunOnTheCallersThread)
{
    const std::string path = monoFile("offline.wav", 8000, 30000);
    const std::vector<float> samples = readSound(path).channel(0);
    StreamedAudioFileRead reader(path, 250, kGuard, kModuleFlags);
    // The streaming thread does nothing meanwhile.
    Streamer::instance().holdRequests(true);
    StreamCursor cursor;
    cursor.blocking = true;
    reader.initCursor(cursor);
    const uint64_t before = StreamedAudioFileRead::getUnderflowCount();
    const Played played = play(reader, cursor, 1, 1000);
    EXPECT_EQ(StreamedAudioFileRead::getUnderflowCount(), before);
    ASSERT_TRUE(played.ended);
    for (size_t k = 0; k + kBlock < played.channels[0].size(); ++k)
        ASSERT_EQ(played.channels[0][k], samples[k]) << k;
    reader.dropCursor(cursor);
    Streamer::instance().holdRequests(false);
}

TEST_F(StreamedReadTest, AFileChangedUnderAReader)
{
    enum class Change
    {
        Unlink,
        RenameOver,
        TruncateInPlace
    };
    for (Change change : {Change::Unlink, Change::RenameOver, Change::TruncateInPlace})
    {
        SCOPED_TRACE(int(change));
        const int32_t frames = 48000;
        const std::string path = monoFile("changing.wav", 48000, frames);
        const std::vector<float> samples = readSound(path).channel(0);
        LogCapture log;
        StreamedAudioFileRead reader(path, 50, kGuard, kModuleFlags);
        StreamCursor cursor;
        reader.initCursor(cursor);
        Played first = play(reader, cursor, 1, 50);
        const int32_t cut = 20000;
        if (change == Change::Unlink)
            ASSERT_EQ(unlink(path.c_str()), 0);
        else if (change == Change::RenameOver)
        {
            const std::string other = folder.path() + "/other.wav";
            writeWav(other, 48000, 1, std::vector<float>(size_t(frames), -0.5f));
            ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
        }
        else
            ASSERT_EQ(truncate(path.c_str(), 44 + 2 * cut), 0);
        Played rest = play(reader, cursor, 1, 2000);
        ASSERT_TRUE(rest.ended);
        std::vector<float> all = first.channels[0];
        all.insert(all.end(), rest.channels[0].begin(), rest.channels[0].end());
        if (change == Change::TruncateInPlace)
        {
            // Buffers read before the cut still play; after the real end, silence.
            EXPECT_LT(reader.getPlayableFrames(), frames);
            EXPECT_GE(reader.getPlayableFrames(), cut - 2400);
            const auto end = size_t(reader.getPlayableFrames());
            ASSERT_LE(all.size(), end + kBlock);
            for (size_t k = 0; k < all.size(); ++k)
                ASSERT_EQ(all[k], k + 8 < end ? samples[k] : all[k]) << k;
            for (size_t k = end; k < all.size(); ++k)
                ASSERT_EQ(all[k], 0.0f) << k;
            EXPECT_EQ(log.count("StreamedAudioFileRead: the data ends at frame " +
                                std::to_string(reader.getPlayableFrames()) + " of 48000 in " + path),
                      1u)
                << log.text();
        }
        else
        {
            ASSERT_GE(all.size(), size_t(frames - kBlock));
            for (size_t k = 0; k + kBlock < all.size(); ++k)
                ASSERT_EQ(all[k], samples[k]) << k;
        }
        reader.dropCursor(cursor);
        unlink(path.c_str());
    }
}

TEST_F(StreamedReadTest, AStarvedDiskGivesSilentBlocksThatNeverWait)
{
    constexpr int kReaders = 64;
    const std::string path = monoFile("starved.wav", 48000, 24000);
    const std::vector<float> samples = readSound(path).channel(0);
    std::vector<std::unique_ptr<StreamedAudioFileRead>> readers;
    std::vector<StreamCursor> cursors(kReaders);
    for (int r = 0; r < kReaders; ++r)
        readers.push_back(std::make_unique<StreamedAudioFileRead>(path, 100, kGuard, kModuleFlags));
    Streamer::instance().holdRequests(true);
    for (int r = 0; r < kReaders; ++r)
        readers[size_t(r)]->initCursor(cursors[size_t(r)]);

    // Every reader plays slot 0, then finds slot 1 missing.
    constexpr size_t kBlocks = 200;
    std::vector<std::vector<float>> output(kReaders, std::vector<float>(kBlocks * kBlock, 7.0f));
    std::vector<std::vector<uint8_t>> underflowed(kReaders, std::vector<uint8_t>(kBlocks, 0));
    std::vector<size_t> written(kReaders, 0);
    std::vector<uint8_t> resultOfStarved(kReaders, 0);
    RealtimeGuard guard;
    {
        RealtimeSection section;
        for (int r = 0; r < kReaders; ++r)
        {
            StreamCursor& cursor = cursors[size_t(r)];
            cursor.channels = 1;
            for (size_t n = 0; n < 100; ++n)
            {
                cursor.outputs[0] = output[size_t(r)].data() + written[size_t(r)];
                const uint64_t before = StreamedAudioFileRead::getUnderflowCount();
                const double position = cursor.position;
                const bool result = readers[size_t(r)]->render(cursor, kBlock);
                const uint64_t counted = StreamedAudioFileRead::getUnderflowCount() - before;
                underflowed[size_t(r)][n] = uint8_t(counted);
                if (counted)
                {
                    resultOfStarved[size_t(r)] |= uint8_t(result ? 1 : 2);
                    if (cursor.position != position)
                        resultOfStarved[size_t(r)] |= 4;
                    // The missing block is silent; it is kept apart.
                    for (int k = 0; k < kBlock; ++k)
                        if (cursor.outputs[0][k] != 0.0f)
                            resultOfStarved[size_t(r)] |= 8;
                }
                else
                    written[size_t(r)] += kBlock;
            }
        }
    }
    EXPECT_TRUE(guard.takeCounts().clean()) << guard.describe();
    for (int r = 0; r < kReaders; ++r)
    {
        // 4800 frames in slot 0: 74 blocks fit before a block ends past it.
        EXPECT_EQ(written[size_t(r)], size_t(74 * kBlock)) << r;
        size_t starved = 0;
        for (size_t n = 0; n < 100; ++n)
            starved += underflowed[size_t(r)][n];
        EXPECT_EQ(starved, 100u - 74u) << r;
        EXPECT_EQ(resultOfStarved[size_t(r)], 1) << r;
    }

    Streamer::instance().holdRequests(false);
    for (int r = 0; r < kReaders; ++r)
    {
        ASSERT_TRUE(waitUntil([&] { return readers[size_t(r)]->getSlotState(1) == 2; }));
        StreamCursor& cursor = cursors[size_t(r)];
        for (size_t n = 0; n < 40; ++n)
        {
            cursor.outputs[0] = output[size_t(r)].data() + written[size_t(r)];
            const uint64_t before = StreamedAudioFileRead::getUnderflowCount();
            readers[size_t(r)]->render(cursor, kBlock);
            if (StreamedAudioFileRead::getUnderflowCount() == before)
                written[size_t(r)] += kBlock;
            else
                usleep(500);
        }
        for (size_t k = 0; k < written[size_t(r)]; ++k)
            ASSERT_EQ(output[size_t(r)][k], samples[k]) << "reader " << r << " sample " << k;
        readers[size_t(r)]->dropCursor(cursors[size_t(r)]);
    }
}

} // namespace
} // namespace zentor::test
