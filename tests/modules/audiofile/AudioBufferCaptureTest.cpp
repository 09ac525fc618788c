// The capture ring: ring sizes, modes, the gain ramp and the capture file.

#include "engine_records/InstanceEvent.h"
#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioBuffer.h"
#include "support/AttachSndfile.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Drives an AudioBuffer module block by block in a ModuleBench and compares its ring, its output
// and its capture file with inputs that are known frame by frame. A run appends whole blocks to
// the outputs until they are cleared. A capture needs the steps in turn: file name, switch-on,
// idle pass, blocks, and a last idle pass that closes the file and posts the load event posted()
// looks for. Files are read back with readMono(), which gives no samples and leaves the channel
// count untouched when the file can't be opened.
std::vector<float> readMono(const std::string& path, int* channels = nullptr)
{
    // libsndfile wants the format field to be zero when a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    // Several channels would stay interleaved, as nothing here mixes them down; a mono file has to
    // be proved through the channel count.
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    if (channels)
        *channels = info.channels;
    return samples;
}

// Takes the pending events out of the context, so a second call sees only what was posted in
// between. Events of other kinds are dropped along with the one asked for.
bool posted(ModuleBench& bench, int32_t kind)
{
    const std::vector<int32_t> kinds = bench.context().takeEventKinds();
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The total is rate x 5 / block rounded down, and the share in use is total x size / 5 rounded
// down again. At 44100 and 256 that is 861.3, so 861 blocks; size 2.5 then takes 430.5, so 430.
TEST(AudioBuffer, RingHoldsWholeBlocksOfFiveSecondsAndUsesTheSizeShare)
{
    const struct
    {
        int rate;
        int block;
        double size;
        int32_t total;
        int32_t used;
    } cases[] = {{44100, 256, 2.5, 861, 430},
                 {44100, 256, 5.0, 861, 861},
                 {48000, 64, 0.0, 3750, 0},
                 {48000, 256, 0.1, 937, 18}};
    for (const auto& c : cases)
    {
        ModuleBench bench(c.rate, c.block);
        auto& buffer = static_cast<AudioBuffer&>(bench.create("com.zentor.AudioBuffer"));
        bench.setParameter(AudioBuffer::ParameterSize, c.size);
        EXPECT_EQ(buffer.getTotalBlocks(), c.total);
        EXPECT_EQ(buffer.getBlocksInUse(), c.used);
        // Never captured, the ring is silent.
        EXPECT_EQ(buffer.ringBlock(0, c.total - 1)[c.block - 1], 0.0f);
    }
}

// The ring takes inputs 1, 2, 3, then 4 over the 1 and 5 over the 2, and so ends as 4, 5, 3.
// Playback starts at ring block 0, not at the place where capture stopped.
TEST(AudioBuffer, PlaybackRestartsAtTheFirstBlockAfterCaptureWrapped)
{
    ModuleBench bench(44100, 256);
    bench.create("com.zentor.AudioBuffer");
    // 861 x 0.018 x 0.2 = 3.1: three blocks in use.
    bench.setParameter(AudioBuffer::ParameterSize, 0.018);
    bench.setParameter(AudioBuffer::ParameterMode, AudioBuffer::Capture);
    // The frame count runs on across runs and modes, so each block carries its own number. The
    // right channel is negated to make swapped channels show.
    bench.setAudioInput(0, [](uint64_t f) { return float(f / 256 + 1); });
    bench.setAudioInput(1, [](uint64_t f) { return -float(f / 256 + 1); });
    bench.run(5);
    // The first block faded in from 0; the others pass at gain 1.
    EXPECT_EQ(bench.output(0)[0], 0.0f);
    EXPECT_EQ(bench.output(0)[256 * 4 + 9], 5.0f);
    bench.setParameter(AudioBuffer::ParameterMode, AudioBuffer::Playback);
    bench.clearOutputs();
    bench.run(6);
    const std::vector<float>& left = bench.output(0);
    const std::vector<float>& right = bench.output(1);
    const float expected[] = {4.0f, 5.0f, 3.0f, 4.0f, 5.0f, 3.0f};
    for (int b = 0; b < 6; ++b)
    {
        EXPECT_EQ(left[size_t(b * 256 + 100)], expected[b]) << b;
        EXPECT_EQ(right[size_t(b * 256 + 100)], -expected[b]) << b;
    }
    bench.setParameter(AudioBuffer::ParameterMode, AudioBuffer::Bypass);
    bench.clearOutputs();
    bench.run(1);
    // Five captured and six played blocks have gone by, so the input is at its twelfth block.
    EXPECT_EQ(bench.output(0)[0], float(5 + 6 + 1));
}

// Frame i of the ramp has gain i / 256 going up and 1 - i / 256 going down, so the target is first
// reached at frame 0 of the following block.
TEST(AudioBuffer, AmplitudeChangesRampLinearlyOverOneBlock)
{
    ModuleBench bench(44100, 256);
    bench.create("com.zentor.AudioBuffer");
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(1, 0.5f);
    bench.run(1);
    // From the initial 0 up to one step short of 1.
    for (int i = 0; i < 256; i += 51)
        EXPECT_NEAR(bench.output(0)[size_t(i)], i / 256.0, 1e-6) << i;
    bench.run(1);
    // This is frame 44 of the second block, where the ramp is over.
    EXPECT_EQ(bench.output(0)[300], 1.0f);
    bench.setParameter(AudioBuffer::ParameterAmplitude, 0.0);
    bench.clearOutputs();
    bench.run(2);
    for (int i = 0; i < 256; i += 17)
    {
        EXPECT_NEAR(bench.output(0)[size_t(i)], 1.0 - i / 256.0, 1e-6) << i;
        EXPECT_NEAR(bench.output(1)[size_t(i)], 0.5 * (1.0 - i / 256.0), 1e-6) << i;
    }
    EXPECT_NEAR(bench.output(0)[256], 0.0, 1e-6);
}

// The file gets what a ring block held before new input overwrites it, so it lags by one ring.
// Blocks 1 to 18 fill the ring, blocks 19 to 36 send that content to the file, and block 37 wraps
// and ends the capture.
TEST(AudioBuffer, CaptureFileIsRingChannelZeroOneRingEarlier)
{
    attachSndfile();
    const std::vector<float> wav = readMono("/usr/share/sounds/alsa/Front_Center.wav");
    // The checks below reach into input block 36, so a missing or short sound has to stop the test
    // here.
    ASSERT_GT(wav.size(), 40u * 256u);
    TempFolder folder;
    const std::string path = folder.path() + "/capture.wav";
    ModuleBench bench(48000, 256);
    auto& buffer = static_cast<AudioBuffer&>(bench.create("com.zentor.AudioBuffer"));
    Parameter* recording = buffer.getParameter(AudioBuffer::ParameterRecording);
    EXPECT_FALSE(recording->isEnabled());
    EXPECT_FALSE(recording->isSaved());
    bench.setParameterText(AudioBuffer::ParameterFile, path);
    EXPECT_TRUE(recording->isEnabled());
    bench.setParameter(AudioBuffer::ParameterSize, 0.1);
    bench.setParameter(AudioBuffer::ParameterBitDepth, 2);
    bench.setParameter(AudioBuffer::ParameterMode, AudioBuffer::Capture);
    ASSERT_EQ(buffer.getBlocksInUse(), 18);
    bench.setAudioSamples(0, wav);
    std::vector<float> other(wav.size());
    // Channel 1 differs from channel 0, so a file that mixed the two or took the wrong one would
    // fail the comparison.
    std::transform(wav.begin(), wav.end(), other.begin(), [](float x) { return -0.5f * x; });
    bench.setAudioSamples(1, other);
    bench.run(18);
    bench.setParameter(AudioBuffer::ParameterRecording, 1.0);
    bench.idle();
    bench.run(18);
    bench.idle();
    EXPECT_FALSE(posted(bench, InstanceEventLoadMediaFile));
    // The next wrap ends the capture; the idle pass closes it and hands it to the pool.
    bench.run(1);
    bench.idle();
    EXPECT_TRUE(posted(bench, InstanceEventLoadMediaFile));
    EXPECT_EQ(buffer.ringBlock(0, 0)[5], wav[36 * 256 + 5]);
    int channels = 0;
    const std::vector<float> captured = readMono(path, &channels);
    EXPECT_EQ(channels, 1);
    ASSERT_EQ(captured.size(), 18u * 256u);
    // The comparison is exact, so the chosen bit depth has to give the samples back unchanged.
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), wav.begin()));
    // One capture per switch-on.
    bench.run(40);
    bench.idle();
    EXPECT_FALSE(posted(bench, InstanceEventLoadMediaFile));
    EXPECT_EQ(readMono(path).size(), 18u * 256u);
    EXPECT_TRUE(bench.realtimeGuard().counts().clean());
}

// Switching off and idling isn't enough: a block has to run before the next idle pass can close
// the file. That block adds no audio, so the length stays at 7 x 256 = 1792 samples.
TEST(AudioBuffer, SwitchingRecordingOffEndsTheCaptureAtTheNextBlock)
{
    attachSndfile();
    TempFolder folder;
    const std::string path = folder.path() + "/bypass.aif";
    ModuleBench bench(48000, 256);
    bench.create("com.zentor.AudioBuffer");
    bench.setParameterText(AudioBuffer::ParameterFile, path);
    bench.setParameter(AudioBuffer::ParameterRecording, 1.0);
    bench.idle();
    // Bypass writes ring block 0 in every block.
    bench.run(7);
    bench.setParameter(AudioBuffer::ParameterRecording, 0.0);
    bench.idle();
    EXPECT_FALSE(posted(bench, InstanceEventLoadMediaFile));
    bench.run(1);
    bench.idle();
    EXPECT_TRUE(posted(bench, InstanceEventLoadMediaFile));
    EXPECT_EQ(readMono(path).size(), 7u * 256u);
}

TEST(AudioBuffer, UncreatableFileLogsOnceAndCapturesNothing)
{
    attachSndfile();
    // In the first path the parent is itself a plain file; in the second the folder exists and the
    // name's extension is what differs from a working capture.
    for (const char* name : {"plain.txt/capture.wav", "capture.mp3"})
    {
        SCOPED_TRACE(name);
        LogCapture log;
        TempFolder folder;
        folder.write("plain.txt", "a file, not a folder");
        const std::string path = folder.path() + "/" + name;
        ModuleBench bench(48000, 256);
        bench.create("com.zentor.AudioBuffer");
        bench.setParameterText(AudioBuffer::ParameterFile, path);
        bench.setParameter(AudioBuffer::ParameterRecording, 1.0);
        bench.idle();
        bench.run(3);
        bench.idle();
        // Two idle passes and three blocks have run with the switch still on, so a repeated
        // message would raise the count.
        EXPECT_EQ(log.count("Audio Buffer can't create audio file " + path), 1u);
        bench.setParameter(AudioBuffer::ParameterRecording, 0.0);
        bench.idle();
        bench.run(1);
        bench.idle();
        EXPECT_FALSE(posted(bench, InstanceEventLoadMediaFile));
    }
}

// One thread switches and idles while this one runs blocks, so a switch can fall at any point of a
// block. The ring has 3750 x 0.01 / 5 = 7.5, so 7 blocks, short enough for captures to end by
// wrapping too.
TEST(AudioBuffer, RecordingToggledDuringBlocksHandsEveryCaptureOver)
{
    attachSndfile();
    TempFolder folder;
    ModuleBench bench(48000, 64);
    bench.create("com.zentor.AudioBuffer");
    bench.setParameterText(AudioBuffer::ParameterFile, folder.path() + "/toggled.wav");
    bench.setParameter(AudioBuffer::ParameterSize, 0.01);
    bench.setParameter(AudioBuffer::ParameterMode, AudioBuffer::Capture);
    bench.setAudioInput(0, [](uint64_t f) { return float(f % 100) / 100.0f; });
    std::atomic<bool> done{false};
    std::thread gui(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
            {
                bench.setParameter(AudioBuffer::ParameterRecording, i % 2 == 0 ? 1.0 : 0.0);
                bench.idle();
            }
            done = true;
        });
    while (!done)
        bench.run(1);
    gui.join();
    // The closing order is switch-off, block, idle; it brings a capture that is still open to its
    // end before the file is read.
    bench.setParameter(AudioBuffer::ParameterRecording, 0.0);
    bench.idle();
    bench.run(1);
    bench.idle();
    EXPECT_TRUE(bench.realtimeGuard().counts().clean());
    // Whatever the last capture held, it was closed as a whole file.
    int channels = 0;
    // The length depends on thread timing, so only the channel count is checked; it stays 0 if the
    // file can't be opened.
    readMono(folder.path() + "/toggled.wav", &channels);
    EXPECT_EQ(channels, 1);
}

} // namespace
} // namespace zentor::test
