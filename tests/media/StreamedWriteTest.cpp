// Streamed writing: containers, header kinds and bit depths read back,
// appending, the queueing of requests, samples without a buffer, and a write
// that the disk cuts short.

#include "MediaTestFiles.h"

#include "media/StreamedAudioFileWrite.h"
#include "media/Streamer.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sndfile.h>
#include <unistd.h>

namespace zentor::test
{
namespace
{

class StreamedWriteTest : public ::testing::Test
{
protected:
    void SetUp() override { loadStandardLibraries(); }
    void TearDown() override { Streamer::instance().holdRequests(false); }

    static std::vector<float> noise(size_t samples, uint32_t seed)
    {
        std::vector<float> values(samples);
        for (float& value : values)
        {
            seed = seed * 1664525u + 1013904223u;
            value = (float(seed >> 8) / float(1 << 24) - 0.5f) * 1.8f;
        }
        return values;
    }

    // Writes the samples in calls of `call` samples and closes through the
    // streaming thread; returns once the file is closed.
    static void record(StreamedAudioFileWrite* writer, const std::vector<float>& samples, size_t call)
    {
        const std::string path = writer->getPath();
        for (size_t at = 0; at < samples.size(); at += call)
            writer->write(samples.data() + at, int32_t(std::min(call, samples.size() - at)), false);
        Streamer::instance().closeFile(writer, false);
        ASSERT_TRUE(waitUntil([&] { return !Streamer::instance().isFileOpenedInWrite(path); }));
    }

    TempFolder folder;
};

// The format tag of a RIFF file's "fmt " chunk; 0 when there is none.
uint16_t waveFormatTag(const std::string& path)
{
    const std::string bytes = readFile(path);
    size_t at = 12;
    while (at + 10 <= bytes.size())
    {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "fmt ") == 0)
        {
            uint16_t tag = 0;
            std::memcpy(&tag, bytes.data() + at + 8, 2);
            return tag;
        }
        at += 8 + size + (size & 1);
    }
    return 0;
}

TEST_F(StreamedWriteTest, EachContainerReadsBack)
{
    struct Case
    {
        const char* name;
        int32_t container;
        int32_t wavKind;
        int32_t bits;
        int32_t channels;
        int32_t major;
        int32_t sub;
        uint16_t formatTag;
    };
    const Case cases[] = {
        {"a.wav", kContainerWav, 1, 16, 2, SF_FORMAT_WAV, SF_FORMAT_PCM_16, 1},
        {"b.wav", kContainerWav, 1, 24, 2, SF_FORMAT_WAVEX, SF_FORMAT_PCM_24, 0xFFFE},
        {"c.wav", kContainerWav, 1, 16, 3, SF_FORMAT_WAVEX, SF_FORMAT_PCM_16, 0xFFFE},
        {"d.wav", kContainerWav, 0, 24, 3, SF_FORMAT_WAV, SF_FORMAT_PCM_24, 1},
        {"e.wav", kContainerWav, 2, 16, 1, SF_FORMAT_WAVEX, SF_FORMAT_PCM_16, 0xFFFE},
        {"f.wav", kContainerWav, 1, 32, 2, SF_FORMAT_WAVEX, SF_FORMAT_FLOAT, 0xFFFE},
        {"g.aif", kContainerAiff, 1, 16, 2, SF_FORMAT_AIFF, SF_FORMAT_PCM_16, 0},
        {"h.flac", kContainerFlac, 1, 32, 2, SF_FORMAT_FLAC, SF_FORMAT_PCM_24, 0},
        {"i.w64", kContainerW64, 1, 32, 2, SF_FORMAT_W64, SF_FORMAT_FLOAT, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path() + "/" + c.name;
        const std::vector<float> samples = noise(size_t(480000) * size_t(c.channels), 7);
        LogCapture log;
        StreamedAudioFileWrite* writer =
            openStreamedWrite(path, c.container, c.wavKind, 48000, c.bits, c.channels, false);
        if (c.container == kContainerWav)
        {
            EXPECT_TRUE(log.contains(
                path + (c.formatTag == 0xFFFE ? " writing WAVEFORMATEXTENSIBLE" : " writing WAVEFORMATEX")));
        }
        // 256 frames a call; the disk keeps up as it does in real time.
        for (size_t at = 0; at < samples.size(); at += 256 * size_t(c.channels))
        {
            writer->write(samples.data() + at, 256 * c.channels, false);
            if (writer->getPending() == 256 * c.channels)
            {
                ASSERT_TRUE(waitUntil([&] { return Streamer::instance().waitingRequests() == 0; }));
            }
        }
        writer->flush();
        ASSERT_TRUE(waitUntil([&] { return Streamer::instance().waitingRequests() == 0; }));
        // The size on disk, which the library gives as 0 for some containers.
        EXPECT_EQ(writer->getFileSize(), int64_t(std::filesystem::file_size(path)));
        EXPECT_GT(writer->getFileSize(), int64_t(samples.size()));
        EXPECT_FALSE(writer->hasWriteError());
        EXPECT_EQ(writer->getDroppedSamples(), 0u);
        Streamer::instance().closeFile(writer, true);
        EXPECT_FALSE(Streamer::instance().isFileOpenedInWrite(path));

        const SoundData back = readSound(path);
        EXPECT_EQ(back.format & SF_FORMAT_TYPEMASK, c.major);
        EXPECT_EQ(back.format & SF_FORMAT_SUBMASK, c.sub);
        EXPECT_EQ(back.channels, c.channels);
        EXPECT_EQ(back.sampleRate, 48000);
        ASSERT_EQ(back.samples.size(), samples.size());
        // Integers within one step: written with full scale 2^(b-1) - 1, read back with 2^(b-1).
        const double scale = c.sub == SF_FORMAT_PCM_16 ? 32768.0 : 8388608.0;
        double worst = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            worst = std::max(
                worst, c.sub == SF_FORMAT_FLOAT
                           ? std::abs(double(back.samples[i]) - double(samples[i]))
                           : std::abs(double(back.samples[i]) * scale - double(samples[i]) * (scale - 1)));
        EXPECT_LE(worst, c.sub == SF_FORMAT_FLOAT ? 0.0 : 1.0);
        if (c.container == kContainerWav)
        {
            EXPECT_EQ(waveFormatTag(path), c.formatTag);
        }
    }
}

TEST_F(StreamedWriteTest, AppendingFollowsTheLastFrameAndNeedsLibsndfile)
{
    const std::string path = folder.path() + "/take.wav";
    const std::vector<float> first = noise(96000, 1);
    const std::vector<float> second = noise(50000, 2);
    record(openStreamedWrite(path, kContainerWav, 1, 48000, 32, 2, false), first, 512);
    // Offline: each call writes at once and the close deletes the writer here.
    StreamedAudioFileWrite* appender = openStreamedWrite(path, kContainerWav, 1, 48000, 32, 2, true);
    for (size_t at = 0; at < second.size(); at += 500)
        appender->write(second.data() + at, 500, true);
    EXPECT_EQ(int64_t(readSound(path).samples.size()), int64_t(first.size() + second.size()));
    Streamer::instance().closeFile(appender, true);
    EXPECT_FALSE(Streamer::instance().isFileOpenedInWrite(path));
    std::vector<float> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(readSound(path).samples, both);

    // libsndfile appends to neither; the second library must not take them.
    const std::string flac = folder.path() + "/take.flac";
    record(openStreamedWrite(flac, kContainerFlac, 1, 48000, 16, 2, false), first, 512);
    const std::string ktest = folder.path() + "/take.ktest";
    writeKtest(ktest, 48000, 1, 4, 2, {1, 2, 3, 4});
    for (const std::string& refused : {flac, ktest})
    {
        LogCapture log;
        try
        {
            delete openStreamedWrite(refused, kContainerFlac, 1, 48000, 16, 2, true);
            ADD_FAILURE() << refused << " opened for appending";
        }
        catch (const AudioFileException& error)
        {
            EXPECT_EQ(error.what(), "Can not open file for writing : " + refused);
        }
        EXPECT_NE(log.text().find("::OpenHeader() KORM::Factory::instance().open_read *" + refused +
                                  "* failed with error: "),
                  std::string::npos)
            << log.text();
    }
}

TEST_F(StreamedWriteTest, AFullRequestIsQueuedByTheNextCall)
{
    Streamer::instance().holdRequests(true);
    const std::string path = folder.path() + "/queued.wav";
    StreamedAudioFileWrite* writer = openStreamedWrite(path, kContainerWav, 1, 48000, 16, 2, false);
    EXPECT_EQ(writer->getBlockLength(), 192000);
    const std::vector<float> block = noise(512, 3);
    for (int call = 1; call <= 375; ++call)
        writer->write(block.data(), 512, false);
    EXPECT_EQ(writer->getPending(), 192000);
    EXPECT_EQ(Streamer::instance().waitingRequests(), 0);
    writer->write(block.data(), 512, false);
    EXPECT_EQ(writer->getPending(), 512);
    EXPECT_EQ(Streamer::instance().waitingRequests(), 1);
    Streamer::instance().holdRequests(false);
    Streamer::instance().closeFile(writer, false);
    ASSERT_TRUE(waitUntil([&] { return !Streamer::instance().isFileOpenedInWrite(path); }));
    EXPECT_EQ(readSound(path).frames(), 376 * 256);
}

TEST_F(StreamedWriteTest, SamplesWithoutABufferAreDroppedAndCounted)
{
    // A request size no other writer uses: only this writer's spares fit.
    const std::string path = folder.path() + "/starved.wav";
    Streamer::instance().holdRequests(true);
    StreamedAudioFileWrite* writer = openStreamedWrite(path, kContainerWav, 1, 96000, 16, 9, false);
    const int32_t call = 9 * 500;
    const auto length = size_t(writer->getBlockLength());
    const std::vector<float> block = noise(size_t(call), 4);
    LogCapture log;
    // Three requests fill: the one made at open and its two spares.
    size_t total = 0;
    for (size_t n = 0; n < 3 * length / size_t(call) + 100; ++n, total += size_t(call))
        writer->write(block.data(), call, false);
    EXPECT_EQ(writer->getDroppedSamples(), total - 3 * length);
    EXPECT_EQ(log.count("StreamedAudioFileWrite: no write buffer, samples dropped: " + path), 1u)
        << log.text();
    Streamer::instance().holdRequests(false);
    Streamer::instance().closeFile(writer, false);
    ASSERT_TRUE(waitUntil([&] { return !Streamer::instance().isFileOpenedInWrite(path); }));
    EXPECT_EQ(readSound(path).samples.size(), 3 * length);
}

TEST_F(StreamedWriteTest, AShortWriteIsLoggedOnceAndSetsTheErrorState)
{
    const std::string path = folder.path() + "/limited.wav";
    const std::vector<float> block = noise(4096, 5);
    runInChildWithFileSizeLimit(100000,
                                [&]
                                {
                                    LogCapture log;
                                    StreamedAudioFileWrite* writer =
                                        openStreamedWrite(path, kContainerWav, 1, 48000, 16, 2, false);
                                    for (int n = 0; n < 40; ++n)
                                        writer->write(block.data(), 4096, true);
                                    size_t shortWrites = 0;
                                    for (const std::string& message : log.messages())
                                        shortWrites +=
                                            message.rfind("StreamedAudioFileWrite: wrote ", 0) == 0 &&
                                            message.find(" samples to " + path) != std::string::npos;
                                    if (writer->hasWriteError() && shortWrites == 1)
                                        _exit(0);
                                    _exit(1);
                                });
}

// The output of a command, empty when it could not run.
std::string outputOf(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, count);
        ::pclose(pipe);
    }
    return text;
}

// A take through the streaming thread onto a real file system of 256 KiB
// until it is full: the header names the frames the file holds, as the
// other readers of the file see them.
TEST_F(StreamedWriteTest, ATakeUntilTheDiskIsFullHasTheHeaderOfWhatItHolds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const std::string mounted = folder.path() + "/small";
    std::filesystem::create_directory(mounted);
    ASSERT_EQ(std::system(("mount -t tmpfs -o size=256k tmpfs " + mounted).c_str()), 0);
    struct Unmount
    {
        std::string at;
        ~Unmount() { std::system(("umount " + at).c_str()); }
    } unmount{mounted};

    const std::string path = mounted + "/take.wav";
    LogCapture log;
    StreamedAudioFileWrite* writer = openStreamedWrite(path, kContainerWav, 1, 44100, 16, 2, false);
    ASSERT_NE(writer, nullptr);
    const std::vector<float> take = noise(2 * 44100 * 4, 9);
    record(writer, take, 512);

    const auto size = std::filesystem::file_size(path);
    ASSERT_LT(size, take.size() * 2) << "the disk was not filled";
    // The data chunk's own size against the bytes after its header.
    std::string bytes(size, '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), std::streamsize(size));
    const size_t chunk = bytes.find("data", 12);
    ASSERT_NE(chunk, std::string::npos);
    uint32_t claimed = 0;
    std::memcpy(&claimed, bytes.data() + chunk + 4, 4);
    const size_t held = size - (chunk + 8);
    EXPECT_EQ(claimed, held - held % 4);
    const size_t frames = claimed / 4;
    const std::string info = outputOf("sndfile-info " + path + " 2>&1");
    EXPECT_EQ(info.find("should be"), std::string::npos) << info;
    EXPECT_EQ(outputOf("sox --i -s " + path + " 2>/dev/null"), std::to_string(frames) + "\n");
    EXPECT_EQ(readSound(path).samples.size(), frames * 2);
}

} // namespace
} // namespace zentor::test
