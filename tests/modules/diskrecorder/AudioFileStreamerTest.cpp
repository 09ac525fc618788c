// The streaming player: rates and speeds, the end with and without loop,
// seeking, channels, files that change on disk, a stalled streaming thread,
// the OSC methods and the patch round trip.

#include "modules/audiofile/AudioFileStreamer.h"
#include "DiskRecorderSupport.h"
#include "foundation/SenderPaths.h"
#include "media/StreamedAudioFileRead.h"
#include "model/parameters/Parameter.h"
#include "model/services/ProgressWindowService.h"
#include "support/FlacFixtures.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

namespace zentor::test
{
namespace
{

using AFS = AudioFileStreamer;

// The lowest value is 0.1, so an output sample of 0.0 can't come from such a file and must be
// silence. Values rise with the frame, which exposes repeated or skipped samples. Channel 1 at
// frame 500 gives 0.2 + 0.0005 = 0.2005.
float rampAt(int channel, int frame)
{
    return float(channel + 1) * 0.1f + float(frame) * 1e-6f;
}

// A float file whose channel c holds (c + 1) * 0.1 + frame / 1e6 at each frame.
std::string writeRamp(const TempFolder& folder, const std::string& name, int channels, int rate, int frames)
{
    const std::string path = folder.path() + "/" + name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    // Float samples go to disk without rounding to integers, so tests can compare the played
    // output with rampAt for exact equality.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // An ASSERT can't be used here, because it returns without a value and this function returns a
    // string.
    EXPECT_NE(file, nullptr);
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] = rampAt(c, f);
    // The count is in frames, not in single samples: the buffer holds frames * channels
    // interleaved values.
    sf_writef_float(file, samples.data(), frames);
    // Closing completes the header, so the file must be closed before a player opens it.
    sf_close(file);
    return path;
}

// One streaming module on its own bench. The raw pointer refers to what the bench created and
// isn't deleted here, so it must not be used after the bench is gone.
struct Player
{
    // The output count becomes part of the class id: Player(2) creates
    // "com.zentor.AudioFileInput_2". libsndfile is attached before the module exists, and errors
    // from the creation are taken last, so that a test sees just those its own steps cause.
    explicit Player(int outputs, int rate = 44100, int block = 64) : bench(rate, block)
    {
        attachSndfile();
        // The cast is unchecked, so the id has to name an AudioFileStreamer.
        module = &static_cast<AFS&>(bench.create("com.zentor.AudioFileInput_" + std::to_string(outputs)));
        bench.context().takeErrors();
    }
    // Sets the file the way a parameter edit does, then delivers the pending commands, because
    // tests look at the reader, the frame count and the errors right after this call. An empty
    // path clears the file.
    void open(const std::string& path)
    {
        bench.setParameterText(AFS::ParameterAudioFile, path);
        bench.deliverCommands();
    }
    // Reads the "Play" parameter back instead of asking the module whether it plays, since the
    // tests check that the module itself switches the parameter off.
    bool playOn() const
    {
        bool on = false;
        module->getParameter(AFS::ParameterPlay)->getValue(on);
        return on;
    }
    ModuleBench bench;
    AFS* module = nullptr;
};

// Starts at -1 so that a read which leaves the variable untouched can't pass for the 0 frames of a
// cleared file.
double framesShown(Trunel& module)
{
    double frames = -1.0;
    module.getParameter(AFS::ParameterFrames)->getValue(frames);
    return frames;
}

TEST(AudioFileStreamer, RatesGiveTheirRatiosAndTheWarningOnce)
{
    TempFolder folder;
    const std::string warning =
        "This Audiofile has a higher sample rate (48000) than what Trunel is currently "
        "set to (44100) sound quality may suffer.";
    // The ratio is file rate over engine rate: 48000 / 44100 = 1.0884354 and 22050 / 44100 = 0.5.
    // Just the file above the engine rate expects the warning.
    const struct
    {
        int rate;
        float ratio;
        std::vector<std::string> errors;
    } cases[] = {
        {48000, 1.0884354f, {warning}},
        {22050, 0.5f, {}},
        {44100, 1.0f, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        Player player(2);
        player.open(writeRamp(folder, "r" + std::to_string(c.rate) + ".wav", 2, c.rate, 20000));
        // Taking the errors here also empties the list, so the check after the blocks proves that
        // playing doesn't repeat the warning.
        EXPECT_EQ(player.bench.context().takeErrors(), c.errors);
        EXPECT_EQ(framesShown(*player.module), 20000.0);
        player.bench.setParameter(AFS::ParameterPlay, 1.0);
        player.bench.run(10);
        EXPECT_FLOAT_EQ(player.module->getSpeedRatio(), c.ratio);
        // Ten blocks of 64 give 640 output frames. At 48000 that is 640 * 1.0884 = 696.6 file
        // frames, while the position is a whole number, hence the tolerance of one frame.
        EXPECT_NEAR(double(player.module->getPosition()), 640.0 * c.ratio, 1.0);
        EXPECT_TRUE(player.bench.context().takeErrors().empty());
        // With equal rates each output frame is one file frame, so the samples must match bit for
        // bit. At other ratios they fall between file frames.
        if (c.rate == 44100)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int f = 0; f < 640; ++f)
                    ASSERT_EQ(player.bench.output(ch)[size_t(f)], rampAt(ch, f)) << ch << " " << f;
        }
    }
}

TEST(AudioFileStreamer, SoxMadeFilesPlayTheirSamples)
{
    TempFolder folder;
    const std::string stereo = folder.path() + "/stereo16.wav";
    const std::string six = folder.path() + "/six.wav";
    // The command sends its error output to the same pipe, so an empty result means that sox ran
    // and had nothing to report, not even a warning.
    ASSERT_EQ(
        runCommand("sox -n -r 48000 -c 2 -b 16 " + stereo + " synth 0.5 sine 440 sine 660 vol 0.5 2>&1"), "");
    ASSERT_EQ(runCommand("sox -n -r 22050 -c 6 -e floating-point -b 32 " + six + " synth 0.5 sine 300 2>&1"),
              "");
    const struct
    {
        std::string path;
        int engineRate;
        int outputs;
        float ratio;
    } cases[] = {
        {stereo, 48000, 2, 1.0f},
        {six, 22050, 6, 1.0f},
        {six, 44100, 6, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path + " at " + std::to_string(c.engineRate));
        // The expected samples come through libsndfile as floats too, so the 16-bit file needs no
        // conversion of its own in this test.
        const Frames file = readBack(c.path);
        Player player(c.outputs, c.engineRate);
        player.open(c.path);
        player.bench.setParameter(AFS::ParameterPlay, 1.0);
        // 100 blocks are 6400 output frames, enough for the 6000 compared below. The shorter file,
        // 0.5 s at 22050 Hz, still has 11025 frames, so the end isn't reached.
        player.bench.run(100);
        EXPECT_FLOAT_EQ(player.module->getSpeedRatio(), c.ratio);
        for (int ch = 0; ch < c.outputs; ++ch)
            for (size_t f = 1; f < 6000; ++f)
            {
                // At ratio 0.5 output frame 8 is file frame 4 and can be compared exactly, while
                // output frame 7 falls at 3.5, between two file frames, and is skipped.
                const double at = double(f) * double(c.ratio);
                if (at != std::floor(at))
                    continue;
                ASSERT_EQ(player.bench.output(ch)[f],
                          file.samples[size_t(at) * size_t(file.channels) + size_t(ch)])
                    << ch << " " << f;
            }
    }
}

TEST(AudioFileStreamer, SpeedHasItsFloorAndIgnoresNonNumbers)
{
    Player player(1);
    // The order of the rows matters, because one player runs through them all: NaN and infinity
    // must come after 1.5 to show that the speed set before is kept. The floor is written as the
    // double value of the float 0.1f.
    const struct
    {
        double set;
        double speed;
    } cases[] = {
        {0.0, 0.10000000149011612},
        {1.5, 1.5},
        {std::numeric_limits<double>::quiet_NaN(), 1.5},
        {std::numeric_limits<double>::infinity(), 1.5},
        {0.05, 0.10000000149011612},
    };
    for (const auto& c : cases)
    {
        player.bench.setParameter(AFS::ParameterSpeed, c.set);
        // Prints the value that was set, since the expected speed alone doesn't tell the rows
        // apart: two expect the floor and three expect 1.5.
        EXPECT_EQ(player.module->getSpeed(), c.speed) << c.set;
    }
}

TEST(AudioFileStreamer, TheEndWithoutLoopSwitchesPlayOffAndLoopingWraps)
{
    TempFolder folder;
    const std::string path = writeRamp(folder, "short.wav", 1, 44100, 1000);
    Player once(1);
    once.open(path);
    once.bench.setParameter(AFS::ParameterPlay, 1.0);
    // 1000 frames: 15 blocks play, the 16th ends at frame 996 (38 frames left
    // less the two guard frames, to a multiple of 4).
    once.bench.run(15);
    // 15 blocks are 960 of the 1000 frames, so 40 are left and the end isn't reached yet.
    EXPECT_TRUE(once.playOn());
    once.bench.run(1);
    EXPECT_TRUE(once.playOn());
    // The block that reaches the end already puts the position back to 0, but "Play" goes off one
    // block later. A test that waits for the end has to count that extra block.
    EXPECT_EQ(once.module->getPosition(), 0u);
    once.bench.run(1);
    EXPECT_FALSE(once.playOn());
    const std::vector<float>& out = once.bench.output(0);
    ASSERT_EQ(out.size(), 17u * 64u);
    // The 16th block takes the 40 frames left, less 2, rounded down from 38 to 36, and 960 + 36 =
    // 996. Without loop the last four frames of this file aren't heard.
    for (int f = 0; f < 996; ++f)
        ASSERT_EQ(out[size_t(f)], rampAt(0, f)) << f;
    for (size_t f = 996; f < out.size(); ++f)
        ASSERT_EQ(out[f], 0.0f) << f;
    // "Play" again starts from frame 0.
    once.bench.setParameter(AFS::ParameterPlay, 1.0);
    // Empties the collected output, so that index 0 is the first frame after the restart and not
    // the first frame of the whole test.
    once.bench.clearOutputs();
    once.bench.run(1);
    EXPECT_EQ(once.bench.output(0)[5], rampAt(0, 5));

    Player looped(1);
    looped.open(path);
    looped.bench.setParameter(AFS::ParameterLoopMode, 1.0);
    looped.bench.setParameter(AFS::ParameterPlay, 1.0);
    // 32 blocks are 2048 frames, which wrap twice, at output frames 1000 and 2000.
    looped.bench.run(32);
    EXPECT_TRUE(looped.playOn());
    const std::vector<float>& wrapped = looped.bench.output(0);
    // Output frame 999 is the last file frame and output frame 1000 is frame 0 again. With loop
    // on, the file plays in full, including the four frames that are dropped without loop.
    for (int f = 0; f < 2048; ++f)
        ASSERT_EQ(wrapped[size_t(f)], rampAt(0, f % 1000)) << f;
}

TEST(AudioFileStreamer, SeekingPastTheEndActsAsTheEnd)
{
    TempFolder folder;
    const std::string path = writeRamp(folder, "seek.wav", 1, 44100, 5000);
    Player player(1);
    player.open(path);
    player.bench.setParameter(AFS::ParameterPlay, 1.0);
    // The seek comes before the first block, so the very first output sample has to be frame 1000.
    player.module->oscCallback("/p/audiofile_seek", {OSCArgument::fromInt(1000)});
    player.bench.clearOutputs();
    player.bench.run(1);
    EXPECT_EQ(player.bench.output(0)[0], rampAt(0, 1000));
    player.module->oscCallback("/p/audiofile_seek", {OSCArgument::fromFloat(2000.7f)});
    // A float argument is cut, not rounded: 2000.7 gives frame 2000.
    EXPECT_EQ(player.module->getPosition(), 2000u);
    // A string, even one that reads as a number, and an empty argument list leave the position
    // where it was.
    player.module->oscCallback("/p/audiofile_seek", {OSCArgument::fromString("10")});
    player.module->oscCallback("/p/audiofile_seek", {});
    EXPECT_EQ(player.module->getPosition(), 2000u);

    // Far past the end: the end, silent, and "Play" goes off.
    player.module->oscCallback("/p/audiofile_seek", {OSCArgument::fromInt(1 << 30)});
    // A target beyond the file is held to its length, here 5000, so the position reads as the end
    // and not as the number sent.
    EXPECT_EQ(player.module->getPosition(), 5000u);
    player.bench.clearOutputs();
    player.bench.run(2);
    // "Play" is checked after two blocks, since the switch off may come one block later than the
    // end itself. Both blocks must be silent.
    EXPECT_FALSE(player.playOn());
    for (float x : player.bench.output(0))
        ASSERT_EQ(x, 0.0f);
    // With loop on the end is the start.
    player.bench.setParameter(AFS::ParameterLoopMode, 1.0);
    // "Play" has to be set again because the end switched it off. Loop is on by then, so the same
    // seek now leads back to the start.
    player.bench.setParameter(AFS::ParameterPlay, 1.0);
    player.module->oscCallback("/p/audiofile_seek", {OSCArgument::fromInt(1 << 30)});
    player.bench.clearOutputs();
    player.bench.run(1);
    EXPECT_EQ(player.bench.output(0)[3], rampAt(0, 3));
    // "Home" returns to the start.
    player.module->seek(3000);
    // The seek to 3000 comes first, so a position of 0 can only be the work of "Home".
    player.bench.setParameter(AFS::ParameterHome, 1.0);
    EXPECT_EQ(player.module->getPosition(), 0u);
}

TEST(AudioFileStreamer, FileChannelsFeedTheFirstOutputsAndTheRestAreSilent)
{
    TempFolder folder;
    Player player(4);
    player.open(writeRamp(folder, "two.wav", 2, 44100, 4000));
    player.bench.setParameter(AFS::ParameterPlay, 1.0);
    player.bench.run(4);
    // Outputs 0 and 1 carry the two file channels and outputs 2 and 3 stay at 0.0. The ramp starts
    // at 0.1, so a channel copied to a further output would show.
    for (int ch = 0; ch < 4; ++ch)
        for (int f = 0; f < 256; ++f)
            ASSERT_EQ(player.bench.output(ch)[size_t(f)], ch < 2 ? rampAt(ch, f) : 0.0f) << ch;

    // Beyond 32 channels the first 32 play.
    LogCapture log;
    Player wide(32);
    // Two channels more than the module has outputs. Each channel has its own base value, so a
    // wrong step through the 34 interleaved samples would give another channel's value.
    const std::string widePath = writeRamp(folder, "wide.wav", 34, 44100, 2000);
    wide.open(widePath);
    EXPECT_EQ(countContaining(log, "the first 32 play"), 1u);
    wide.bench.setParameter(AFS::ParameterPlay, 1.0);
    wide.bench.run(2);
    for (int ch = 0; ch < 32; ++ch)
        ASSERT_EQ(wide.bench.output(ch)[100], rampAt(ch, 100)) << ch;
    // The file is closed on the streaming thread, so it is cleared here and waited for while the
    // log capture is still in scope.
    wide.module->openFile("");
    waitUntilReleased(widePath);
}

TEST(AudioFileStreamer, OnlyRegularFilesOpenAndErrorsClearTheFile)
{
    TempFolder folder;
    Player player(1);
    const std::string fifo = folder.path() + "/fifo.wav";
    // A plain open of a FIFO for reading blocks until a writer comes. No writer exists here, so a
    // module that tried it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = folder.path() + "/missing.wav";
    const std::string text = folder.write("text.wav", "not audio");
    // A FIFO, a device without end and a text file get the header error, while a missing path gets
    // "File not found".
    const struct
    {
        std::string path;
        std::string error;
    } cases[] = {
        {fifo, "Can not open file header: " + fifo},
        {"/dev/zero", "Can not open file header: /dev/zero"},
        {missing, "File not found: " + missing},
        {text, "Can not open file header: " + text},
    };
    for (const auto& c : cases)
    {
        player.open(c.path);
        // The whole list is compared, so a second error for the same open would fail as well.
        EXPECT_EQ(player.bench.context().takeErrors(), std::vector<std::string>{c.error});
        // The parameter is emptied too, so the module doesn't keep showing a path it has no reader
        // for.
        EXPECT_EQ(player.module->getParameter(AFS::ParameterAudioFile)->getTextValue(), "");
        EXPECT_EQ(player.module->getReader(), nullptr);
    }
    // "Play" without a file goes back off.
    player.bench.setParameter(AFS::ParameterPlay, 1.0);
    // No block has run since "Play" was set: the module refuses it at once and doesn't wait for
    // the audio side.
    EXPECT_FALSE(player.playOn());
}

TEST(AudioFileStreamer, FilesChangedOnDiskWhilePlaying)
{
    TempFolder folder;
    // 3 s of mono at 44.1 kHz: three one-second buffers.
    const std::string truncated = writeRamp(folder, "cut.wav", 1, 44100, 132300);
    {
        // Declared before the player, so the capture outlives it and still holds the line about
        // the early end when that is counted.
        LogCapture log;
        Player player(1);
        // The first and last buffers are read at opening; the second one
        // only after the file was cut inside it.
        Streamer::instance().holdRequests(true);
        player.open(truncated);
        player.bench.setParameter(AFS::ParameterPlay, 1.0);
        // 640 frames stay well inside the first one-second buffer, which was read at opening, so
        // playing works while requests are held.
        player.bench.run(10);
        // What is left ends near frame 50000. That lies in the second buffer, frames 44100 to
        // 88199, so this buffer starts with real samples and then runs out.
        ASSERT_EQ(::truncate(truncated.c_str(), 44 + 50000 * 4), 0);
        Streamer::instance().holdRequests(false);
        bool off = false;
        // 4000 blocks are 256000 frames, nearly twice the original file, so the loop ends even if
        // "Play" stays on. The short sleeps give the streaming thread time to read.
        for (int block = 0; block < 4000 && !off; ++block)
        {
            player.bench.run(1);
            off = !player.playOn();
            if (block % 100 == 0)
                sleepMs(1);
        }
        EXPECT_TRUE(off);
        // The early end is logged once, not again for each block or later read.
        EXPECT_EQ(countContaining(log, "StreamedAudioFileRead: the data ends at frame"), 1u);
        const std::vector<float>& out = player.bench.output(0);
        // Makes sure that out.size() - 64 below can't wrap around as an unsigned number.
        ASSERT_GT(out.size(), 256u);
        // The block after the end, in which "Play" went off.
        for (size_t f = out.size() - 64; f < out.size(); ++f)
            ASSERT_EQ(out[f], 0.0f);
        // The clear and the wait come before the capture goes out of scope, because the streaming
        // thread closes the file in its own time.
        player.module->openFile("");
        waitUntilReleased(truncated);
    }

    // Removed: the open file plays on, reopening fails.
    const std::string removed = writeRamp(folder, "gone.wav", 1, 44100, 132300);
    Player player(1);
    player.open(removed);
    player.bench.setParameter(AFS::ParameterPlay, 1.0);
    // On POSIX systems unlink removes the name, while the data stays readable through a descriptor
    // that is already open.
    ASSERT_EQ(::unlink(removed.c_str()), 0);
    // Into the second buffer, which is read after the removal.
    for (int block = 0; block < 1000; ++block)
    {
        player.bench.run(1);
        if (block % 10 == 0)
            sleepMs(1);
    }
    // 1000 blocks give 64000 frames, so output frame 60000 exists. It belongs to the second
    // buffer, and an exact match shows that real data was read without the name.
    EXPECT_EQ(player.bench.output(0)[60000], rampAt(0, 60000));
    // The parameter already holds this very path, and setting it again still makes a new attempt
    // to open.
    player.open(removed);
    EXPECT_EQ(player.bench.context().takeErrors(), std::vector<std::string>{"File not found: " + removed});
}

TEST(AudioFileStreamer, AStalledStreamingThreadGivesCountedSilentUnderflows)
{
    TempFolder folder;
    // Ten seconds of audio, far more than the 96000 frames asked for here, so silence below can't
    // be the end of the file.
    const std::string path = writeRamp(folder, "stall.wav", 2, 44100, 441000);
    Player player(2);
    player.open(path);
    player.bench.setParameter(AFS::ParameterPlay, 1.0);
    player.bench.run(100);
    // The counter is static and shared by all readers, so the test works with the difference from
    // this value.
    const uint64_t before = StreamedAudioFileRead::getUnderflowCount();
    Streamer::instance().holdRequests(true);
    // 2 s of blocks while the thread carries out nothing.
    player.bench.clearOutputs();
    double worst = 0.0;
    for (int block = 0; block < 1400; ++block)
    {
        const auto started = std::chrono::steady_clock::now();
        player.bench.run(1);
        worst = std::max(worst,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        // 14 blocks are 896 frames or about 20 ms of audio, so the pauses keep the loop near real
        // time. The 100 pauses hold the streaming thread for at least 2 s.
        if (block % 14 == 0)
            sleepMs(20);
    }
    Streamer::instance().holdRequests(false);
    // No block waits for the disk: the held thread answers nothing until the
    // loop ends, so a waiting block would take the rest of the hold. The bound
    // leaves room for a loaded machine's preemption.
    EXPECT_LT(worst, 1.0);
    const uint64_t underflows = StreamedAudioFileRead::getUnderflowCount() - before;
    // Without this check the test would also pass if the buffers had lasted through the hold and
    // nothing had been starved.
    EXPECT_GT(underflows, 0u);
    // Each underflow is a silent block, never a repeated one.
    const std::vector<float>& out = player.bench.output(0);
    // Counts blocks whose 64 samples are all zero. The ramp is at least 0.1 everywhere, so such a
    // block holds no file audio, and the number must equal the underflows exactly.
    size_t silent = 0;
    for (size_t b = 0; b < 1400; ++b)
    {
        bool zero = true;
        for (size_t f = 0; f < 64; ++f)
            zero = zero && out[b * 64 + f] == 0.0f;
        silent += zero ? 1 : 0;
    }
    EXPECT_EQ(silent, underflows);
    // Pairs that touch silence are left out. Between two sounding samples the ramp must rise
    // strictly, so a repeated block or a step back fails here.
    for (size_t f = 1; f < out.size(); ++f)
        if (out[f] != 0.0f && out[f - 1] != 0.0f)
        {
            ASSERT_GT(out[f], out[f - 1]) << f;
        }
    // Playback resumes where it stopped.
    const uint64_t at = player.module->getPosition();
    // Gives the released thread time to read the data that is due before the next block asks for
    // it.
    sleepMs(100);
    player.bench.clearOutputs();
    player.bench.run(1);
    // The position read before the pause is the next frame heard, so silent blocks didn't move it
    // on and no audio is skipped.
    EXPECT_EQ(player.bench.output(0)[0], rampAt(0, int(at)));
}

TEST(AudioFileStreamer, ThePreBlockRunNeedsAConnectedOutput)
{
    TempFolder folder;
    Player player(2);
    player.open(writeRamp(folder, "early.wav", 2, 44100, 20000));
    player.bench.setParameter(AFS::ParameterPlay, 1.0);
    // The sample position stands for the coming cycle. The module's last stamp equals it only when
    // the module has already run for that cycle.
    const uint64_t stamp = player.bench.samplePosition();
    player.bench.tickClock(true);
    // With no output connected the clock tick leaves the module alone, and its stamp isn't the one
    // of this cycle.
    EXPECT_NE(player.module->getLastStamp(), CycleStamp(stamp));
    // The last argument is false for a connection made and true for one removed, as the two calls
    // in this test show.
    player.module->channelConnectionChange(ChannelDirectionOutput, 1, false);
    player.bench.tickClock(true);
    EXPECT_EQ(player.module->getLastStamp(), CycleStamp(stamp));
    // The module has run one block during the clock tick, before anything pulled its output.
    EXPECT_EQ(player.module->getPosition(), 64u);
    // The cycle's own pre-block call and pull take the outputs as they are.
    player.bench.runCycles(1);
    // The stamp already matches this cycle, so the module doesn't run again. A second run would
    // move the position to 128 and lose the first 64 frames.
    EXPECT_EQ(player.module->getPosition(), 64u);
    EXPECT_EQ(player.bench.output(0)[0], rampAt(0, 0));
    player.bench.runCycles(1);
    EXPECT_EQ(player.module->getPosition(), 128u);
    // The bench collects the outputs of both cycles, so index 64 is the first sample of the second
    // block.
    EXPECT_EQ(player.bench.output(0)[64], rampAt(0, 64));
    player.module->channelConnectionChange(ChannelDirectionOutput, 1, true);
    player.bench.tickClock(true);
    // The last output is disconnected again, so this tick doesn't start the next block early and
    // the position stays at 128.
    EXPECT_EQ(player.module->getPosition(), 128u);
}

TEST(AudioFileStreamer, OSCFileMethodIsConfinedToTheMediaFolder)
{
    Player player(1);
    // This is the user's media folder and not a temporary one. It may exist already, so the result
    // of mkdir isn't looked at, and the test removes its own file at the end.
    const std::string media = userFolderOf(SenderFileKind::Media);
    ::mkdir(media.c_str(), 0755);
    const std::string inside = media + "/osc_ramp.wav";
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(inside.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<float> samples(1000, 0.25f);
        sf_writef_float(file, samples.data(), 1000);
        sf_close(file);
    }
    Parameter* file = player.module->getParameter(AFS::ParameterAudioFile);
    // A bare name is looked up in the media folder, and the parameter then holds the full path.
    player.module->oscCallback("/p/audiofile_set", {OSCArgument::fromString("osc_ramp.wav")});
    player.bench.deliverCommands();
    EXPECT_EQ(file->getTextValue(), inside);
    EXPECT_NE(player.module->getReader(), nullptr);
    LogCapture log;
    player.module->oscCallback("/p/audiofile_set", {OSCArgument::fromString("/etc/passwd")});
    player.bench.deliverCommands();
    // An absolute path outside the media folder is refused with one log line, and the file that
    // was open stays in place.
    EXPECT_EQ(file->getTextValue(), inside);
    EXPECT_EQ(log.messages().size(), 1u);
    // No argument clears the file.
    player.module->oscCallback("/p/audiofile_set", {});
    player.bench.deliverCommands();
    EXPECT_EQ(file->getTextValue(), "");
    EXPECT_EQ(player.module->getReader(), nullptr);
    EXPECT_EQ(framesShown(*player.module), 0.0);
    ::unlink(inside.c_str());

    std::vector<std::string> methods;
    player.module->getOSCMethods(methods);
    // Only the last two names are compared, because the list may start with methods that aren't
    // particular to this module.
    EXPECT_EQ(std::vector<std::string>(methods.end() - 2, methods.end()),
              (std::vector<std::string>{"audiofile_set", "audiofile_seek"}));
    std::string help;
    EXPECT_TRUE(player.module->getOSCMethodDescription("audiofile_set", help));
    EXPECT_EQ(help, "Set the audio file to play (use no parameter to clear the file):\n[string]");
    EXPECT_TRUE(player.module->getOSCMethodDescription("audiofile_seek", help));
    EXPECT_EQ(help, "Seek to a specific frame in the audio file:\n[int]");
    // The name is already unlinked, but the streaming thread may still have the file open.
    waitUntilReleased(inside);
}

TEST(AudioFileStreamer, FlacFilesOfUnknownOrWrongLengthPlayTheFramesTheyHold)
{
    TempFolder folder;
    attachSndfile();
    const FlacTable table = makeFlacTable(folder);
    for (const FlacCase& c : table.cases)
    {
        SCOPED_TRACE(c.name);
        // The engine runs at the rate of the files, so the ratio is 1 and the output can be
        // compared sample by sample.
        Player player(2, FlacTable::kRate);
        player.open(c.path);
        EXPECT_TRUE(player.bench.context().takeErrors().empty());
        ASSERT_NE(player.module->getReader(), nullptr);
        // The count shown has to be the number of frames really in the file, whatever its header
        // says.
        EXPECT_EQ(framesShown(*player.module), double(c.frames));
        player.bench.setParameter(AFS::ParameterPlay, 1.0);
        // The whole blocks plus three more cover the partial block, the one in which "Play" goes
        // off and a spare. For 1000 frames that is 15 + 3 = 18, and "Play" is off after 17.
        const int blocks = int(c.frames / 64) + 3;
        player.bench.run(blocks);
        EXPECT_FALSE(player.playOn()) << "the end was reached";
        for (int ch = 0; ch < 2; ++ch)
        {
            const std::vector<float>& out = player.bench.output(ch);
            ASSERT_EQ(out.size(), size_t(blocks) * 64);
            // The last block stops short of the end by the guard frames, to a multiple of 4.
            for (int64_t f = 0; f + 64 < c.frames; ++f)
                ASSERT_EQ(out[size_t(f)], table.samples[size_t(f) * 2 + size_t(ch)]) << ch << " " << f;
            // The stretch between the two loops isn't compared, because where sound stops there
            // depends on the length. From the true length on, all must be silent.
            for (size_t f = size_t(c.frames); f < out.size(); ++f)
                ASSERT_EQ(out[f], 0.0f) << f;
        }
        player.open("");
        // Each file is released before the next case opens its own.
        waitUntilReleased(c.path);
    }
}

// A progress service whose windows answer "cancel" from the given update on.
class CancellingProgress : public ProgressWindowService
{
public:
    // Registers itself as the service in use and the destructor takes it out again, so it has to
    // be created before the player and outlive its opens.
    explicit CancellingProgress(int cancelAt) : cancelAt(cancelAt) { setProgressWindowService(this); }
    ~CancellingProgress() override { setProgressWindowService(nullptr); }
    std::unique_ptr<ProgressWindow> openProgress(const std::string& title, const std::string& message,
                                                 uint32_t) override
    {
        shown.push_back(title + " " + message);
        return std::make_unique<Window>(*this);
    }
    // The windows count their updates in the service, so the count survives a closed window. They
    // hold a reference, and the service must outlive them.
    struct Window : ProgressWindow
    {
        explicit Window(CancellingProgress& service) : service(service) {}
        void setProgress(uint32_t, const std::string&) override {}
        bool updateProgress(uint32_t, const std::string&) override
        {
            // Counts first and compares then: with cancelAt 3 the updates answer 1 < 3 true, 2 < 3
            // true and 3 < 3 false, which is the cancel.
            return ++service.updates < service.cancelAt;
        }
        CancellingProgress& service;
    };
    const int cancelAt;
    int updates = 0;
    std::vector<std::string> shown;
};

// Opening a 24-bit file whose every read takes 15 ms (a slow disk, preloaded
// into a second run of the program) lasts seconds: the calling thread shows
// a progress window meanwhile, and its cancel leaves the module without a
// file at once.
TEST(AudioFileStreamer, ALongOpenShowsProgressAndCancelsAtOnce)
{
    // The variable is set just in the second run. Without it the test starts that run, takes over
    // its result and returns.
    const char* slowFolder = std::getenv("TRUNEL_SLOW_PREFIX");
    if (!slowFolder)
    {
        // The second run writes its file into this folder. The call waits for that run to end, so
        // the folder stays in place meanwhile.
        TempFolder folder;
        EXPECT_EQ(runTestOnSlowDisk("AudioFileStreamer.ALongOpenShowsProgressAndCancelsAtOnce", folder.path(),
                                    0, 15),
                  0)
            << "the run on the slow disk failed";
        return;
    }
    const std::string path = std::string(slowFolder) + "/slow.wav";
    ASSERT_EQ(runCommand("sox -R -n -r 44100 -c 2 -b 24 '" + path + "' synth 4 sine 440 2>&1"), "");
    const Frames file = readBack(path);
    const auto reads = slowDiskCounter("trunel_slow_read_calls");
    // The counter is found only when the slow disk library is loaded, so this also proves that
    // reads are really slowed down in this process.
    ASSERT_NE(reads, nullptr);
    using Clock = std::chrono::steady_clock;
    {
        CancellingProgress progress(3);
        Player player(2);
        const long before = reads();
        const auto started = Clock::now();
        // Calls the module directly to get the result, because a cancelled open returns false
        // without leaving an error.
        EXPECT_FALSE(player.module->openFile(path));
        const double waited = std::chrono::duration<double>(Clock::now() - started).count();
        EXPECT_EQ(progress.shown, std::vector<std::string>{"Opening audio file... " + path});
        // Exactly three: after the answer "cancel" the window isn't asked again.
        EXPECT_EQ(progress.updates, 3);
        EXPECT_LT(waited, 1.5) << "the cancel ends the wait";
        EXPECT_EQ(player.module->getReader(), nullptr);
        EXPECT_EQ(framesShown(*player.module), 0.0);
        EXPECT_EQ(player.module->getParameter(AFS::ParameterAudioFile)->getTextValue(), "");
        EXPECT_TRUE(player.bench.context().takeErrors().empty());
        player.bench.setParameter(AFS::ParameterPlay, 1.0);
        EXPECT_FALSE(player.playOn());
        // The open goes on on its own thread meanwhile: reads keep coming.
        const long seen = reads();
        // At 15 ms a read, 300 ms leave room for about 20 more, so a background open that goes on
        // is bound to show in the counter.
        sleepMs(300);
        EXPECT_GT(reads(), seen);
        EXPECT_GT(seen, before);
    }
    // The cancelled open's reader was closed.
    waitUntilReleased(path);
    // The wait above gives up quietly after 5000 tries, so the result is checked here.
    EXPECT_FALSE(Streamer::instance().isFileOpenedInRead(path));

    // A limit the count can't reach in this test, so the open runs to its end.
    CancellingProgress progress(1 << 30);
    Player player(2);
    const auto started = Clock::now();
    ASSERT_TRUE(player.module->openFile(path));
    // Also sets the number of updates asked for below: an open of 2 s must have more than 20, half
    // of the 40 that steps of 50 ms would give.
    const double waited = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_GT(waited, 0.5) << "a slow open";
    EXPECT_EQ(progress.shown.size(), 1u);
    // The window was updated about every 50 ms while the open ran.
    EXPECT_GT(progress.updates, int(waited * 10));
    EXPECT_EQ(framesShown(*player.module), 4.0 * 44100);
    player.bench.setParameter(AFS::ParameterPlay, 1.0);
    player.bench.run(10);
    for (int ch = 0; ch < 2; ++ch)
        for (size_t f = 0; f < 640; ++f)
            ASSERT_EQ(player.bench.output(ch)[f], file.samples[f * 2 + size_t(ch)]) << ch << " " << f;
}

// What the module asks of its panel: each case starts from a fresh module,
// takes what was pending, runs the steps and expects the requests pending.
TEST(AudioFileStreamer, PanelRequestsFollowOpensClearsAndTheEnd)
{
    TempFolder folder;
    const std::string path = writeRamp(folder, "short.wav", 1, 44100, 1000);
    // In enable 1 stands for enable, 0 for disable and kNone for no request. A later request
    // replaces an earlier one, so an open followed by a clear leaves just 0.
    struct Case
    {
        const char* name;
        std::function<void(Player&)> steps;
        int enable;
        bool refresh;
    };
    // The steps capture folder and path by reference, so the table must not outlive them.
    const std::vector<Case> cases = {
        {"nothing", [](Player&) {}, PendingState::kNone, false},
        {"an open enables", [&](Player& p) { p.open(path); }, 1, false},
        {"a failed open disables", [&](Player& p) { p.open(folder.path() + "/missing.wav"); }, 0, false},
        {"clearing the file disables after an open",
         [&](Player& p)
         {
             p.open(path);
             p.open("");
         },
         0, false},
        {"the end asks for a refresh",
         [&](Player& p)
         {
             p.open(path);
             // Takes the request of the open itself, so that whatever is pending afterwards comes
             // from playing.
             p.module->panelEnableRequest().take();
             p.bench.setParameter(AFS::ParameterPlay, 1.0);
             // 17 blocks for 1000 frames: the 16th reaches the end and the 17th switches "Play"
             // off.
             p.bench.run(17);
         },
         PendingState::kNone, true},
        {"a loop never ends",
         [&](Player& p)
         {
             p.open(path);
             p.module->panelEnableRequest().take();
             p.bench.setParameter(AFS::ParameterLoopMode, 1.0);
             p.bench.setParameter(AFS::ParameterPlay, 1.0);
             // 2560 frames pass the end of the file twice without a request.
             p.bench.run(40);
         },
         PendingState::kNone, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Player player(1);
        player.module->panelEnableRequest().take();
        c.steps(player);
        // The case with the missing file leaves an error, which isn't the subject here.
        player.bench.context().takeErrors();
        EXPECT_EQ(player.module->panelEnableRequest().take(), c.enable);
        EXPECT_EQ(player.module->panelRefreshRequest().take(), c.refresh);
        // Taken once.
        EXPECT_EQ(player.module->panelEnableRequest().take(), PendingState::kNone);
        EXPECT_FALSE(player.module->panelRefreshRequest().take());
    }
}

// Requests stored from another thread while a panel comes and goes: each
// opening takes what is pending, nothing is lost after the last store and
// nothing is taken twice.
TEST(AudioFileStreamer, PanelRequestsFromAnotherThreadWhilePanelsOpenAndClose)
{
    Player player(1);
    AFS& module = *player.module;
    module.panelEnableRequest().take();
    std::atomic<bool> done{false};
    std::thread requester(
        [&]
        {
            // The values alternate between 0 and 1, and the last round, 99999, stores 1. The final
            // check relies on that.
            for (int i = 0; i < 100000; ++i)
            {
                module.panelEnableRequest().request(i & 1);
                module.panelRefreshRequest().raise();
            }
            done.store(true);
        });
    int taken = 0;
    int opened = 0;
    // Goes on until the requester is done and at least 1000 panels have opened, so a requester
    // that finishes early doesn't leave the loop nearly empty.
    while (!done.load() || opened < 1000)
    {
        auto panel = std::make_unique<std::pair<int, bool>>(module.panelEnableRequest().take(),
                                                            module.panelRefreshRequest().take());
        taken += panel->second ? 1 : 0;
        // Any other number would mean that a value was mixed up between the threads.
        EXPECT_TRUE(panel->first == PendingState::kNone || panel->first == 0 || panel->first == 1);
        ++opened;
    }
    requester.join();
    // Raises that come between two openings merge into one, so fewer may be taken than raised, but
    // not more.
    EXPECT_LE(taken, 100000);
    // The last store is still pending or was taken by the last opening.
    const int last = module.panelEnableRequest().take();
    // A 0 here would mean that an older request had replaced the last one.
    EXPECT_TRUE(last == PendingState::kNone || last == 1);
}

} // namespace
} // namespace zentor::test
