// The disk recorder: names, takes and appending, channel layouts, sample
// clamping, open-file conflicts, the display, a full disk, DSP changes and
// the OSC method.

#include "modules/audiofile/AudioFileRecorder.h"
#include "DiskRecorderSupport.h"
#include "foundation/Prefs.h"
#include "foundation/SenderPaths.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioFileRecorders.h"
#include "modules/audiofile/AudioFileStreamer.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <thread>

namespace zentor::test
{
namespace
{

using AFO = AudioFileOutput;

// The expected 64 is written out as a number, so a change in how many rows bindAudioFileRecorders
// binds has to be made here as well.
TEST(AudioFileRecorders, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindAudioFileRecorders), 64u);
    expectBuiltIntoTheProgram(bindAudioFileRecorders);
}

TEST(AudioFileOutput, NamesFollowTheTextTakeIndexAndStamp)
{
    // The existence check looks at the real file system, so the names that must count as taken are
    // written as files first: song.wav, twice.wav and twice_STAMP.wav.
    TempFolder folder;
    const std::string existing = folder.write("song.wav", "x");
    const std::string twice = folder.write("twice.wav", "x");
    folder.write("twice_STAMP.wav", "x");
    const std::string stem = folder.path() + "/song";
    // The first six fields are the arguments of makeFileName in order, the last two the expected
    // result. Take and index go in front of the extension, the take padded to four digits:
    // "song.wav" with take 3 and index 1 gives "song_0003_1.wav", while take 12345 keeps its five
    // digits.
    const struct
    {
        std::string text;
        bool takeMode;
        int32_t take;
        // Without a value the name gets no index part. Index 0 is a real index and gives "_0", so
        // the two cases must stay distinct.
        std::optional<int32_t> index;
        bool check;
        bool neverOverwrite;
        std::string name;
        // The name before take number and file index are added. A stamp goes into the base as
        // well, as the "song_STAMP.wav" row shows, but with index 0 the checked name is
        // "song_0.wav", which does not exist, so the base stays unstamped.
        std::string base;
    } cases[] = {
        {"song.wav", false, 1, std::nullopt, false, false, "song.wav", "song.wav"},
        {"song.wav", true, 3, 1, false, false, "song_0003_1.wav", "song.wav"},
        {"take", false, 1, std::nullopt, false, false, "take.wav", "take.wav"},
        {"song.mp3", false, 1, std::nullopt, false, false, "song.mp3", "song.mp3"},
        {"song.wav", true, 12345, std::nullopt, false, false, "song_12345.wav", "song.wav"},
        // Only a checked name that exists with never-overwrite gets the stamp.
        {existing, false, 1, std::nullopt, true, false, existing, existing},
        {existing, false, 1, std::nullopt, false, true, existing, existing},
        {existing, false, 1, std::nullopt, true, true, stem + "_STAMP.wav", stem + "_STAMP.wav"},
        {existing, false, 1, 0, true, true, stem + "_0.wav", existing},
        // The extension follows the last "." of the last path component.
        {"my.rec/take", false, 1, std::nullopt, false, false, "my.rec/take.wav", "my.rec/take.wav"},
        {"a.b/c.d.wav", true, 2, std::nullopt, false, false, "a.b/c.d_0002.wav", "a.b/c.d.wav"},
        {"a.b/c", true, 2, 1, false, false, "a.b/c_0002_1.wav", "a.b/c.wav"},
        // A second start in the same second: the stamped name exists too.
        {twice, false, 1, std::nullopt, true, true, folder.path() + "/twice_STAMP_1.wav",
         folder.path() + "/twice_STAMP_1.wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const AFO::FileName name =
            AFO::makeFileName(c.text, c.takeMode, c.take, c.index, c.check, c.neverOverwrite, "STAMP");
        EXPECT_EQ(name.name, c.name);
        EXPECT_EQ(name.base, c.base);
        // The expected flag is derived from the expected name, so no row may hold the word STAMP
        // in its folder or text unless the stamp was really added.
        EXPECT_EQ(name.stamped, c.name.find("STAMP") != std::string::npos);
    }
}

TEST(AudioFileOutput, ElapsedTimeAndSizeHaveTheirFormats)
{
    // Each field has at least two digits and is cut from whole seconds: 65 is 1 minute and 5
    // seconds, and 90061 is 25 * 3600 + 61.
    EXPECT_EQ(AFO::formatElapsed(0), "00:00:00");
    EXPECT_EQ(AFO::formatElapsed(65), "00:01:05");
    // Past a day the hours go on.
    EXPECT_EQ(AFO::formatElapsed(90061), "25:01:01");
    // Sizes up to and including 0.001 MB give an empty text, so a file that holds little more than
    // its header shows nothing.
    EXPECT_EQ(AFO::formatSize(0.0), "");
    EXPECT_EQ(AFO::formatSize(0.001), "");
    // A megabyte is 1048576 bytes here. 1049 bytes are 0.0010004 MB, the first whole byte count
    // above the limit, and so the smallest size that is shown.
    EXPECT_EQ(AFO::formatSize(1049.0 / 1048576.0), "0.001000 MB");
    EXPECT_EQ(AFO::formatSize(1.2345671), "1.234567 MB");
}

// A recorder of `channels` inputs at 48 kHz, block 64, input c at frame f
// carrying c * 1000 + f scaled into the range of a 16-bit file.
struct Recorder
{
    explicit Recorder(int channels, int rate = 48000, int block = 64) : bench(rate, block)
    {
        // The sound file library is attached before the module is created. The channel count is
        // part of the type name, so Recorder(4) creates "com.zentor.AudioFileOutput_4".
        attachSndfile();
        module = &static_cast<AFO&>(bench.create("com.zentor.AudioFileOutput_" + std::to_string(channels)));
        for (int c = 0; c < channels; ++c)
            bench.setAudioInput(c, [c](uint64_t f) { return sampleAt(c, f); });
    }
    static float sampleAt(int channel, uint64_t frame)
    {
        // Each value is a whole multiple of 1/32768, so it goes through a 16-bit file unchanged
        // and tests can compare with ASSERT_EQ. Channel 1 at frame 5 is 1005 / 32768. With eight
        // channels the largest is 7999 / 32768, far from clamping. The ramp repeats after 1000
        // frames, so a shift by exactly that many frames would not show.
        return float(channel * 1000 + int(frame % 1000)) / 32768.0f;
    }
    // Delivers the commands right after the text is set, because callers look at the file
    // parameter or start recording as soon as this returns.
    void choose(const std::string& text)
    {
        bench.setParameterText(AFO::ParameterFile, text);
        bench.deliverCommands();
    }
    // Records whole blocks and waits until the streaming thread closed the files.
    std::vector<std::string> record(int blocks)
    {
        // At the default block of 64, record(10) adds 640 frames for each channel. The paths are
        // read between start and stop, so they name the files of this take; with take mode on they
        // differ from one call to the next.
        bench.setParameter(AFO::ParameterRecording, 1.0);
        const std::vector<std::string> paths = module->writerPaths();
        bench.runCycles(blocks);
        bench.setParameter(AFO::ParameterRecording, 0.0);
        // The streaming thread finishes a file after the stop has returned. Without this wait a
        // test could read an incomplete file, or start a second take while the first is still
        // being written.
        for (const std::string& path : paths)
            EXPECT_TRUE(waitUntilClosed(path)) << path;
        return paths;
    }
    // Reads the switch, not the state of the recording; tests compare it with
    // module->isRecording() because a stop from inside the module has to change both. The value
    // starts as false, so a read that sets nothing counts as off.
    bool recordingOn() const
    {
        bool on = false;
        module->getParameter(AFO::ParameterRecording)->getValue(on);
        return on;
    }
    ModuleBench bench;
    // Points at the object that bench.create returned by reference. Nothing here deletes it, and
    // it must not be used once the bench is gone.
    AFO* module = nullptr;
};

TEST(AudioFileOutput, FilesAreNamedAndWrittenInTheirContainers)
{
    TempFolder folder;
    // The extension picks the container without regard to case, so "song.FLAC" becomes a FLAC file
    // under its name as typed. "song.mp3" also keeps its name but holds WAV data.
    const struct
    {
        const char* text;
        const char* written;
        int major;
    } cases[] = {
        {"song.wav", "song.wav", SF_FORMAT_WAV},    {"take", "take.wav", SF_FORMAT_WAV},
        {"song.mp3", "song.mp3", SF_FORMAT_WAV},    {"song.FLAC", "song.FLAC", SF_FORMAT_FLAC},
        {"song.aiff", "song.aiff", SF_FORMAT_AIFF}, {"song.w64", "song.w64", SF_FORMAT_W64},
    };
    for (bool offline : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.text) + (offline ? " offline" : ""));
            // Both passes of the outer loop use the same names. A file left from the first pass
            // would be appended to and hold 12800 frames instead of 6400, so it is removed before
            // the recorder starts.
            const std::string path = folder.path() + "/" + c.written;
            ::unlink(path.c_str());
            Recorder recorder(2);
            recorder.bench.dsp().offline.store(offline ? 1 : 0);
            recorder.choose(folder.path() + "/" + c.text);
            EXPECT_FALSE(recorder.recordingOn());
            EXPECT_TRUE(recorder.module->getParameter(AFO::ParameterRecording)->isEnabled());
            // 100 blocks of 64 frames are the 6400 frames checked below, interleaved as 12800
            // samples for two channels.
            EXPECT_EQ(recorder.record(100), std::vector<std::string>{path});
            // Offline the writes go to the file on the processing thread.
            recorder.bench.realtimeGuard().takeCounts();
            const Frames frames = readBack(path);
            ASSERT_EQ(frames.channels, 2);
            EXPECT_EQ(frames.format & SF_FORMAT_TYPEMASK, c.major);
            ASSERT_EQ(frames.samples.size(), size_t(6400 * 2));
            // Looks at every 97th frame. As 97 does not divide the 1000-frame ramp, the samples
            // checked fall on many different places of it.
            for (size_t f = 0; f < 6400; f += 97)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ(frames.samples[f * 2 + size_t(ch)], Recorder::sampleAt(ch, f)) << f;
            if (c.major == SF_FORMAT_FLAC)
            {
                // The result is judged by the output: "passed" is printed only when flac exits
                // with success, and -s keeps its normal messages away.
                EXPECT_NE(runCommand("flac -t -s '" + path + "' 2>&1 && echo passed").find("passed"),
                          std::string::npos);
            }
        }
}

TEST(AudioFileOutput, TheWavHeaderFollowsTheWavexSetting)
{
    TempFolder folder;
    // In these rows mode 0 gives the plain header even for 24 bits and four channels, and mode 2
    // the extensible one even for 16-bit mono. Mode 1 decides by content: 16-bit stereo stays
    // plain, while 24 bits, three channels or float samples turn it extensible. The bit choices 0,
    // 1 and 2 stand for 16 bits, 24 bits and float.
    const struct
    {
        int32_t mode;
        double bitChoice;
        int channels;
        bool extensible;
    } cases[] = {
        {0, 1.0, 4, false}, {1, 0.0, 2, false}, {1, 1.0, 2, true},
        {1, 0.0, 3, true},  {2, 0.0, 1, true},  {1, 2.0, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.channels));
        // The preference is set before the recorder exists, so it holds from the module's creation
        // on.
        Prefs::writeInt("DiskIO.wavex", c.mode);
        Recorder recorder(c.channels);
        recorder.bench.setParameter(AFO::ParameterBitDepth, c.bitChoice);
        // The position in the table numbers the file, header0.wav to header5.wav. With one shared
        // name a later case would meet the file of an earlier one and its format.
        const std::string path = folder.path() + "/header" + std::to_string(&c - cases) + ".wav";
        recorder.choose(path);
        recorder.record(4);
        // The header is checked twice, by the library's format code and by the text sndfile-info
        // prints, so that one reader's view alone does not decide.
        EXPECT_EQ(readBack(path).format & SF_FORMAT_TYPEMASK, c.extensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV);
        const std::string info = runCommand("sndfile-info '" + path + "'");
        EXPECT_EQ(info.find("WAVE_FORMAT_EXTENSIBLE") != std::string::npos, c.extensible) << info;
    }
    // The preference outlives the recorders of this test; leaving the last row's value in place
    // would change the headers that later tests in the same process write.
    Prefs::writeInt("DiskIO.wavex", 1);
}

TEST(AudioFileOutput, TakesAppendingAndNeverAppend)
{
    TempFolder folder;
    const std::string text = folder.path() + "/song.wav";
    // Counts samples, which equal frames here because each recorder in this test has one channel.
    auto framesOf = [](const std::string& path) { return readBack(path).samples.size(); };

    Recorder takes(1);
    takes.bench.setParameter(AFO::ParameterTakeMode, 1.0);
    takes.choose(text);
    EXPECT_EQ(takes.record(10), std::vector<std::string>{folder.path() + "/song_0001.wav"});
    EXPECT_EQ(takes.module->getParameter(AFO::ParameterCurrentTake)->getTextValue(),
              folder.path() + "/song_0001.wav");
    EXPECT_EQ(takes.record(10), std::vector<std::string>{folder.path() + "/song_0002.wav"});
    // Each take is a file of its own: the second holds its 10 blocks, 640 frames, and nothing of
    // the first.
    EXPECT_EQ(framesOf(folder.path() + "/song_0002.wav"), 640u);

    // Without take mode a second start appends to the first recording.
    Recorder appending(1);
    // The takes above wrote numbered names only, so song.wav does not exist yet and the first
    // recording creates it. It then grows by 10 and 5 blocks: 640 + 320 = 960 frames.
    appending.choose(text);
    EXPECT_EQ(appending.record(10), std::vector<std::string>{text});
    EXPECT_EQ(appending.record(5), std::vector<std::string>{text});
    EXPECT_EQ(framesOf(text), 960u);
    // Choosing the same text again changes nothing.
    appending.choose(text);
    EXPECT_EQ(appending.record(5), std::vector<std::string>{text});
    EXPECT_EQ(framesOf(text), 1280u);

    // A text without extension is the same file as its ".wav" name.
    Recorder bare(1);
    bare.bench.setParameter(AFO::ParameterTakeMode, 1.0);
    bare.choose(folder.path() + "/bare");
    EXPECT_EQ(bare.record(2), std::vector<std::string>{folder.path() + "/bare_0001.wav"});
    EXPECT_EQ(bare.record(2), std::vector<std::string>{folder.path() + "/bare_0002.wav"});
    // With take mode off, the same choice now writes bare.wav. The first recording creates it and
    // the second appends, 2 + 3 blocks or 320 frames, which also shows that the numbered takes are
    // left out of the append.
    bare.bench.setParameter(AFO::ParameterTakeMode, 0.0);
    bare.record(2);
    EXPECT_EQ(bare.record(3), std::vector<std::string>{folder.path() + "/bare.wav"});
    EXPECT_EQ(framesOf(folder.path() + "/bare.wav"), 320u);

    // "Never append to files" rewrites; with never overwrite a stamped name.
    appending.bench.setParameter(AFO::ParameterNeverAppend, 1.0);
    // The file held 1280 frames; after the rewrite only the 3 new blocks are left, 192 frames.
    EXPECT_EQ(appending.record(3), std::vector<std::string>{text});
    EXPECT_EQ(framesOf(text), 192u);
    appending.bench.setParameter(AFO::ParameterNeverOverwrite, 1.0);
    const std::vector<std::string> stamped = appending.record(4);
    ASSERT_EQ(stamped.size(), 1u);
    // The stamp comes from the clock, so only its shape can be checked. The 4 new blocks go to the
    // stamped file, and song.wav keeps its 192 frames.
    EXPECT_TRUE(
        std::regex_match(stamped[0], std::regex(".*/song_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.wav")))
        << stamped[0];
    EXPECT_EQ(framesOf(stamped[0]), 256u);
    EXPECT_EQ(framesOf(text), 192u);
}

TEST(AudioFileOutput, AppendingToAFileOfAnotherFormatWritesANewFile)
{
    TempFolder folder;
    const std::string text = folder.path() + "/song.wav";
    Recorder recorder(2);
    recorder.choose(text);
    recorder.record(10);
    // Begins after the first recording, so the count below covers just the start that meets the
    // mismatching file.
    LogCapture log;
    // 24 bits no longer match the 16-bit file: it is kept as it is.
    recorder.bench.setParameter(AFO::ParameterBitDepth, 1.0);
    const std::vector<std::string> second = recorder.record(5);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], text);
    EXPECT_EQ(countContaining(log, "recording to a new file"), 1u);
    // Still the 10 blocks of the first recording, 640 frames of two channels, in 16 bits.
    EXPECT_EQ(readBack(text).samples.size(), 1280u);
    EXPECT_EQ(readBack(text).format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    EXPECT_EQ(readBack(second[0]).format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
    // The next start compares with the text again and never rewrites it.
    const std::vector<std::string> third = recorder.record(3);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_NE(third[0], text);
    EXPECT_NE(third[0], second[0]);
    EXPECT_EQ(readBack(text).samples.size(), 1280u);
    EXPECT_EQ(readBack(second[0]).samples.size(), 640u);
}

TEST(AudioFileOutput, MultipleFilesTakeOneOrTwoInputsEach)
{
    TempFolder folder;
    Recorder three(3);
    // Stereo files are offered with four inputs but not with three, where the only choice is mono.
    EXPECT_EQ(three.module->getParameter(AFO::ParameterChannelsPerFile)->getChoices(),
              std::vector<std::string>{"mono"});
    three.bench.setParameter(AFO::ParameterMultipleFiles, 1.0);
    three.choose(folder.path() + "/song.wav");
    const std::vector<std::string> mono = three.record(20);
    ASSERT_EQ(mono.size(), 3u);
    // File i carries input i, with indices counted from 0. The ramps of different inputs lie 1000
    // steps apart, so swapped files would fail at the first frame.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mono[size_t(i)], folder.path() + "/song_" + std::to_string(i) + ".wav");
        const Frames frames = readBack(mono[size_t(i)]);
        ASSERT_EQ(frames.channels, 1);
        ASSERT_EQ(frames.samples.size(), 1280u);
        for (size_t f = 0; f < 1280; ++f)
            ASSERT_EQ(frames.samples[f], Recorder::sampleAt(i, f)) << i << " " << f;
    }

    Recorder four(4);
    EXPECT_EQ(four.module->getParameter(AFO::ParameterChannelsPerFile)->getChoices(),
              (std::vector<std::string>{"mono", "stereo"}));
    four.bench.setParameter(AFO::ParameterMultipleFiles, 1.0);
    // Choice 1 is "stereo" in the list checked above, which turns four inputs into two files.
    four.bench.setParameter(AFO::ParameterChannelsPerFile, 1.0);
    four.choose(folder.path() + "/pair.wav");
    const std::vector<std::string> stereo = four.record(20);
    ASSERT_EQ(stereo.size(), 2u);
    // File i carries inputs 2 * i and 2 * i + 1. Frame 5 of the second file therefore starts with
    // input 2, the value 2005 / 32768.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(stereo[size_t(i)], folder.path() + "/pair_" + std::to_string(i) + ".wav");
        const Frames frames = readBack(stereo[size_t(i)]);
        ASSERT_EQ(frames.channels, 2);
        ASSERT_EQ(frames.samples.size(), 2560u);
        for (size_t f = 0; f < 1280; ++f)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ(frames.samples[f * 2 + size_t(ch)], Recorder::sampleAt(2 * i + ch, f)) << f;
    }
}

TEST(AudioFileOutput, IntegerFilesClampAndFloatFilesKeepValues)
{
    TempFolder folder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One constant per channel takes the place of the ramp: above the range, below it, not a
    // number, and a value that each format can hold exactly.
    const std::vector<float> inputs = {1.5f, -3.0f, nan, 0.25f};
    const struct
    {
        double choice;
        // In channel order. NaN has no integer code and lands on the lower limit together with -3,
        // while 0.25 comes back unchanged. Float files keep all four values, NaN included.
        std::vector<float> expected;
    } cases[] = {
        // The library writes 1 and -1 as the largest codes of either sign.
        {0.0, {32767.0f / 32768.0f, -32767.0f / 32768.0f, -32767.0f / 32768.0f, 0.25f}},
        {1.0, {8388607.0f / 8388608.0f, -8388607.0f / 8388608.0f, -8388607.0f / 8388608.0f, 0.25f}},
        {2.0, {1.5f, -3.0f, nan, 0.25f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.choice);
        Recorder recorder(4);
        for (int i = 0; i < 4; ++i)
            recorder.bench.setAudioInput(i, inputs[size_t(i)]);
        recorder.bench.setParameter(AFO::ParameterBitDepth, c.choice);
        const std::string path = folder.path() + "/clamp" + std::to_string(int(c.choice)) + ".wav";
        recorder.choose(path);
        recorder.record(2);
        const Frames frames = readBack(path);
        // Two blocks of 64 frames with four channels make 512 samples.
        ASSERT_EQ(frames.samples.size(), 512u);
        for (size_t f = 0; f < 128; ++f)
            for (size_t ch = 0; ch < 4; ++ch)
            {
                const float got = frames.samples[f * 4 + ch];
                // NaN is unequal to itself, so ASSERT_EQ would fail even when the file holds the
                // right value.
                if (std::isnan(c.expected[ch]))
                    ASSERT_TRUE(std::isnan(got));
                else
                    ASSERT_EQ(got, c.expected[ch]) << ch;
            }
    }
}

TEST(AudioFileOutput, AFileOpenElsewhereIsRefused)
{
    TempFolder folder;
    const std::string played = folder.path() + "/played.wav";
    ASSERT_TRUE(ModuleBench::writeWav(played, std::vector<float>(48000, 0.5f), 48000));
    Recorder recorder(1);
    // The player lives on the same bench as the recorder, so the errors of both arrive in the same
    // context and are read from there.
    Trunel& player = recorder.bench.createCompanion("com.zentor.AudioFileInput_1");
    ASSERT_TRUE(static_cast<AudioFileStreamer&>(player).openFile(played));
    // Empties the error list, so the comparison below sees the messages of this choice alone.
    recorder.bench.context().takeErrors();
    recorder.choose(played);
    EXPECT_EQ(recorder.bench.context().takeErrors(),
              std::vector<std::string>{"File is already opened for reading"});
    // A refused choice leaves no file selected, and without a file the recording switch stays
    // disabled.
    EXPECT_EQ(recorder.module->getParameter(AFO::ParameterFile)->getTextValue(), "No Selection");
    EXPECT_FALSE(recorder.module->getParameter(AFO::ParameterRecording)->isEnabled());

    // A player cannot open what a recording writes.
    const std::string written = folder.path() + "/written.wav";
    recorder.choose(written);
    EXPECT_TRUE(recorder.module->getParameter(AFO::ParameterRecording)->isEnabled());
    recorder.bench.setParameter(AFO::ParameterRecording, 1.0);
    recorder.bench.runCycles(4);
    // The refusal works in the other direction too: it lasts while the recording holds the file,
    // so the attempt has to come before the stop.
    EXPECT_FALSE(static_cast<AudioFileStreamer&>(player).openFile(written));
    EXPECT_EQ(recorder.bench.context().takeErrors(),
              std::vector<std::string>{"File: " + written + " is already opened for writing"});
    recorder.bench.setParameter(AFO::ParameterRecording, 0.0);
    EXPECT_TRUE(waitUntilClosed(written));
}

TEST(AudioFileOutput, TheIdleCallShowsElapsedTimeAndSize)
{
    TempFolder folder;
    Recorder recorder(1);
    recorder.choose(folder.path() + "/shown.wav");
    Parameter* elapsed = recorder.module->getParameter(AFO::ParameterElapsedTime);
    Parameter* size = recorder.module->getParameter(AFO::ParameterSizeOnDisk);
    // Counts the redraw events since the last call and takes them off the list, so two calls never
    // count the same event.
    auto redraws = [&]
    {
        const std::vector<int32_t> kinds = recorder.bench.context().takeEventKinds();
        return std::count(kinds.begin(), kinds.end(), int32_t(InstanceEventRedrawCanvas));
    };
    // Drops the events that creating the module and choosing the file may have caused.
    redraws();
    recorder.bench.setParameter(AFO::ParameterRecording, 1.0);
    EXPECT_TRUE(recorder.module->isRecording());
    // The canvas marks the box at once.
    EXPECT_EQ(redraws(), 1);
    recorder.bench.runCycles(4);
    recorder.bench.idle();
    EXPECT_EQ(elapsed->getTextValue(), "00:00:00");
    // 16-bit mono: a WAV header and 512 bytes, below 0.001 MB.
    EXPECT_EQ(size->getTextValue(), "");
    // Past 2 s at 48 kHz the first full request goes to the streaming thread.
    recorder.bench.runCycles(1600);
    const std::string path = folder.path() + "/shown.wav";
    // The empty braces are an initializer, not the body of a type: status starts zeroed.
    struct stat status
    {
    };
    // 1604 blocks are 102656 frames, about 2.14 s. The first 2 s are 96000 frames of 2 bytes,
    // hence 192000 bytes. The streaming thread writes them in its own time, so this polls for
    // about 5 s at least before it gives up.
    for (int i = 0; i < 5000 && (::stat(path.c_str(), &status) != 0 || status.st_size < 192000); ++i)
        sleepMs(1);
    recorder.bench.idle();
    EXPECT_EQ(elapsed->getTextValue(), "00:00:02");
    // How much has reached the file at this moment is not fixed, so only the form of the size is
    // compared.
    EXPECT_TRUE(std::regex_match(size->getTextValue(), std::regex("0\\.\\d{6} MB"))) << size->getTextValue();
    recorder.bench.setParameter(AFO::ParameterRecording, 0.0);
    EXPECT_FALSE(recorder.module->isRecording());
    // The count covers everything since the start, so the single redraw belongs to the stop and
    // the idle calls in between asked for none.
    EXPECT_EQ(redraws(), 1);
}

TEST(AudioFileOutput, AFullDiskEndsTheRecordingWithAReadableFile)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts no thread in the child of a process that has threads";
#endif
    TempFolder folder;
    const std::string path = folder.path() + "/full.wav";
    // The limit is 1 MiB. A frame of four 24-bit samples takes 12 bytes, so it is reached after
    // about 87000 frames or 1.8 s, well inside the 10 s that the loop offers.
    runInChildWithFileSizeLimit(
        1 << 20,
        [&]
        {
            // The streaming thread of the parent does not live on in the child.
            Streamer::forget();
            Recorder recorder(4);
            recorder.bench.setParameter(AFO::ParameterBitDepth, 1.0);
            recorder.choose(path);
            recorder.bench.setParameter(AFO::ParameterRecording, 1.0);
            // 10 s, with idle calls as the GUI timer makes them.
            bool stopped = false;
            for (int block = 0; block < 7500 && !stopped; ++block)
            {
                recorder.bench.runCycles(1);
                // Every 75 blocks, 0.1 s of audio, the loop pauses so that the streaming thread
                // can write, then makes the idle call. The switch is read after that call, since
                // the stop is expected to show there.
                if (block % 75 == 0)
                {
                    sleepMs(2);
                    recorder.bench.idle();
                    stopped = !recorder.recordingOn();
                }
            }
            // The write error may come after the last block, so the idle calls go on for a while
            // without new audio.
            for (int i = 0; i < 3000 && !stopped; ++i)
            {
                sleepMs(1);
                recorder.bench.idle();
                stopped = !recorder.recordingOn();
            }
            const std::vector<std::string> errors = recorder.bench.context().takeErrors();
            // Comparing the whole list means that exactly one message is accepted; one for each
            // failed write would not pass.
            const bool boxShown = errors == std::vector<std::string>{"Error while writing " + path};
            const bool closed = waitUntilClosed(path);
            const bool clean = recorder.bench.realtimeGuard().counts().clean();
            const Frames frames = readBack(path);
            // More than 1 s must have been kept. The channel count is checked here because the
            // comparison below steps through the samples in fours and runs only when this holds.
            const bool readable = frames.channels == 4 && frames.samples.size() > 4 * 48000;
            // The frames written are the inputs' first frames, and the file's own reader takes them.
            bool matches = readable;
            for (size_t f = 0; matches && f < frames.samples.size() / 4; ++f)
                for (int ch = 0; ch < 4; ++ch)
                    matches = matches && frames.samples[f * 4 + size_t(ch)] == Recorder::sampleAt(ch, f);
            const bool infoReads = std::regex_search(runCommand("sndfile-info '" + path + "' 2>&1"),
                                                     std::regex("Frames +: [1-9][0-9]*"));
            // A failed EXPECT in the child would not reach the parent's results, so all conditions
            // are folded into the exit status. _exit leaves without running exit handlers or
            // destructors on the state copied from the parent.
            _exit(stopped && !recorder.module->isRecording() && boxShown && closed && clean && readable &&
                          matches && infoReads
                      ? 0
                      : 1);
        });
    // The parent opens the file as well, outside the process in which the limit applied.
    const Frames frames = readBack(path);
    EXPECT_EQ(frames.channels, 4);
}

TEST(AudioFileOutput, ADSPChangeEndsTheRecordingAndSwitchesItOff)
{
    TempFolder folder;
    const std::string text = folder.path() + "/rate.wav";
    Recorder recorder(2);
    recorder.choose(text);
    recorder.bench.setParameter(AFO::ParameterRecording, 1.0);
    recorder.bench.runCycles(10);
    // The first two numbers are the new rate and block size. From here on a block has 128 frames,
    // so the later record(10) gives 1280 frames or 2560 samples.
    recorder.bench.changeSettings(44100, 128, 512, 2, false);
    EXPECT_FALSE(recorder.module->isRecording());
    EXPECT_FALSE(recorder.recordingOn());
    EXPECT_TRUE(recorder.module->getParameter(AFO::ParameterFile)->isEnabled());
    ASSERT_TRUE(waitUntilClosed(text));
    EXPECT_EQ(readBack(text).rate, 48000);
    // The 10 blocks recorded before the change are complete in the file, 640 frames of two
    // channels at the old rate.
    EXPECT_EQ(readBack(text).samples.size(), 1280u);
    // A start at the new rate does not append to the file of the old one.
    const std::vector<std::string> next = recorder.record(10);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0], text);
    EXPECT_EQ(readBack(next[0]).rate, 44100);
    EXPECT_EQ(readBack(next[0]).samples.size(), 2560u);
    EXPECT_EQ(readBack(text).samples.size(), 1280u);
}

TEST(AudioFileOutput, AChangedFileLayoutStopsTheRecordingFirst)
{
    TempFolder folder;
    const std::string text = folder.path() + "/layout.wav";
    Recorder recorder(2);
    recorder.choose(text);
    recorder.bench.setParameter(AFO::ParameterRecording, 1.0);
    recorder.bench.runCycles(10);
    // Captures from the running recording on, and stays in place to the end, so the second count
    // includes the first message.
    LogCapture log;
    // Not through the disabled control: a link or a preset.
    recorder.bench.setParameter(AFO::ParameterMultipleFiles, 1.0);
    EXPECT_EQ(countContaining(log, "the recording stops"), 1u);
    EXPECT_FALSE(recorder.module->isRecording());
    EXPECT_FALSE(recorder.recordingOn());
    // These blocks come after the stop and must not reach the file, which keeps the 1280 samples
    // of the first 10 blocks.
    recorder.bench.runCycles(10);
    ASSERT_TRUE(waitUntilClosed(text));
    EXPECT_EQ(readBack(text).samples.size(), 1280u);
    // Rebuilding again while stopped says nothing.
    recorder.bench.setParameter(AFO::ParameterMultipleFiles, 0.0);
    EXPECT_EQ(countContaining(log, "the recording stops"), 1u);
}

TEST(AudioFileOutput, FilenameSetIsConfinedToTheRecordingsFolder)
{
    Recorder recorder(1);
    Parameter* file = recorder.module->getParameter(AFO::ParameterFile);
    const std::string recordings = userFolderOf(SenderFileKind::Recordings);
    // A relative path is taken as lying below the recordings folder, and the parameter then shows
    // the full path.
    recorder.module->oscCallback("/rec/filename_set", {OSCArgument::fromString("takes/a.wav")});
    EXPECT_EQ(file->getTextValue(), recordings + "/takes/a.wav");
    LogCapture log;
    // One path climbs out with "..", the other is absolute. Both leave the earlier choice as it
    // was and log one message each, which makes the two counted below.
    for (const char* refused : {"../a.wav", "/tmp/a.wav"})
    {
        recorder.module->oscCallback("/rec/filename_set", {OSCArgument::fromString(refused)});
        EXPECT_EQ(file->getTextValue(), recordings + "/takes/a.wav") << refused;
    }
    EXPECT_EQ(log.messages().size(), 2u);
    // An argument of another type and an empty list are ignored, and the chosen file stays.
    recorder.module->oscCallback("/rec/filename_set", {OSCArgument::fromInt(3)});
    recorder.module->oscCallback("/rec/filename_set", {});
    EXPECT_EQ(file->getTextValue(), recordings + "/takes/a.wav");

    std::vector<std::string> methods;
    recorder.module->getOSCMethods(methods);
    // The recorder's own method is the last entry of the list, so a method added after it would
    // break this check.
    EXPECT_EQ(methods.back(), "filename_set");
    std::string help;
    EXPECT_TRUE(recorder.module->getOSCMethodDescription("filename_set", help));
    EXPECT_EQ(help, "Set the filename for recording:\n[string]");
    EXPECT_FALSE(recorder.module->getOSCMethodDescription("nothing_set", help));
}

TEST(AudioFileOutput, SaveFilenameDecidesWhetherTheFileIsSaved)
{
    Recorder recorder(1);
    Parameter* file = recorder.module->getParameter(AFO::ParameterFile);
    // By default the file choice is not saved; the setting switches this in both directions at
    // once. The recording switch is not saved either way.
    EXPECT_FALSE(file->isSaved());
    recorder.bench.setParameter(AFO::ParameterSaveFilename, 1.0);
    EXPECT_TRUE(file->isSaved());
    recorder.bench.setParameter(AFO::ParameterSaveFilename, 0.0);
    EXPECT_FALSE(file->isSaved());
    EXPECT_FALSE(recorder.module->getParameter(AFO::ParameterRecording)->isSaved());
}

TEST(AudioFileOutput, EveryOfferedFormatAndDepthWritesAFileSndfileInfoReads)
{
    TempFolder folder;
    for (const char* extension : {"wav", "aif", "aiff", "flac", "w64", "mp3"})
        for (double depth : {0.0, 1.0, 2.0})
        {
            // Depth and extension are both in the name, so each of the 18 combinations starts with
            // a new file and none is appended to.
            const std::string path = folder.path() + "/take" + std::to_string(int(depth)) + "." + extension;
            SCOPED_TRACE(path);
            Recorder recorder(3);
            recorder.bench.setParameter(AFO::ParameterBitDepth, depth);
            recorder.choose(path);
            EXPECT_EQ(recorder.record(20), std::vector<std::string>{path});
            const std::string info = runCommand("sndfile-info '" + path + "' 2>&1");
            // The word boundary keeps 12800 from passing as 1280.
            EXPECT_TRUE(std::regex_search(info, std::regex("Frames +: 1280\\b"))) << info;
            const Frames frames = readBack(path);
            ASSERT_EQ(frames.channels, 3);
            ASSERT_EQ(frames.samples.size(), 1280u * 3);
            // The tolerance allows for rounding in the conversions but lies far below one 16-bit
            // step of about 0.00003, so a sample that is off by one code still fails.
            for (size_t f = 0; f < 1280; f += 31)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(frames.samples[f * 3 + size_t(ch)], Recorder::sampleAt(ch, f), 1e-6) << f;
        }
}

TEST(AudioFileOutput, BlocksThatFindTheLockTakenAreCountedAndShownOnceATake)
{
    TempFolder folder;
    const std::string path = folder.path() + "/missed.wav";
    Recorder recorder(2);
    recorder.choose(path);
    recorder.bench.setParameter(AFO::ParameterRecording, 1.0);
    recorder.bench.runCycles(10);
    recorder.bench.idle();
    // An idle call during a take without losses shows nothing.
    EXPECT_TRUE(recorder.bench.context().takeErrors().empty());
    {
        // While the lock is held the processing cannot store its blocks: 5 blocks of 64 are the
        // 320 frames in the message. The braces release it before the next cycles, which are
        // recorded again.
        HeldLock held(recorder.module->getRecorderLock());
        recorder.bench.runCycles(5);
    }
    recorder.bench.runCycles(5);
    recorder.bench.idle();
    const std::string box =
        "Recording to " + path + " lost 320 frames: the disk or the system did not keep up";
    EXPECT_EQ(recorder.bench.context().takeErrors(), std::vector<std::string>{box});
    // A second idle call and the stop follow without a new loss, and neither may repeat the
    // message.
    recorder.bench.idle();
    recorder.bench.setParameter(AFO::ParameterRecording, 0.0);
    EXPECT_TRUE(recorder.bench.context().takeErrors().empty()) << "once a take";
    ASSERT_TRUE(waitUntilClosed(path));
    // Of 20 blocks 15 were stored. The lost ones are left out, not filled with silence, so the
    // file is shorter than the time that passed.
    EXPECT_EQ(readBack(path).samples.size(), 2u * 64 * 15);

    // Losses at the end of a take are shown when it stops; a new take starts clean.
    recorder.bench.setParameter(AFO::ParameterNeverAppend, 1.0);
    recorder.bench.setParameter(AFO::ParameterRecording, 1.0);
    {
        HeldLock held(recorder.module->getRecorderLock());
        recorder.bench.runCycles(2);
    }
    // No idle call comes between the loss of 2 * 64 frames and this stop, so the message has to
    // come from the stop itself.
    recorder.bench.setParameter(AFO::ParameterRecording, 0.0);
    EXPECT_EQ(recorder.bench.context().takeErrors(),
              std::vector<std::string>{"Recording to " + path +
                                       " lost 128 frames: the disk or the system did not keep up"});
    ASSERT_TRUE(waitUntilClosed(path));
    // The third take has no loss. A count carried over from the second would show up here.
    recorder.bench.setParameter(AFO::ParameterRecording, 1.0);
    recorder.bench.runCycles(3);
    recorder.bench.idle();
    recorder.bench.setParameter(AFO::ParameterRecording, 0.0);
    EXPECT_TRUE(recorder.bench.context().takeErrors().empty());
    ASSERT_TRUE(waitUntilClosed(path));
}

// 60 s of 8 inputs rendered faster than real time while a second thread
// makes the idle call every 10 ms with a stat that takes 100 ms. It runs in
// a child of the test program with the slowed stat preloaded.
TEST(AudioFileOutput, ALongTakeWithASlowIdleStatKeepsEveryFrame)
{
    // The variable tells the two roles apart: without it the test starts itself again in a child
    // process and judges only its exit code, with it the recording below runs.
    const char* childFolder = std::getenv("TRUNEL_SLOW_PREFIX");
    if (!childFolder)
    {
        TempFolder folder;
        // The text has to match the suite and test name above, so renaming the test means changing
        // it here too.
        EXPECT_EQ(runTestOnSlowDisk("AudioFileOutput.ALongTakeWithASlowIdleStatKeepsEveryFrame",
                                    folder.path(), 100, 0),
                  0)
            << "the run on the slow disk failed";
        return;
    }
    const auto slowed = slowDiskCounter("trunel_slow_stat_calls");
    ASSERT_NE(slowed, nullptr) << "the slow disk is preloaded";
    const std::string path = std::string(childFolder) + "/long.wav";
    constexpr int kChannels = 8;
    // Blocks of 256 frames: the bench's own work per cycle is most of the test's time.
    constexpr int kBlock = 256;
    // 60 * 48000 / 256 divides evenly into 11250 blocks, which makes 2880000 frames for each
    // channel.
    constexpr int kBlocks = 60 * 48000 / kBlock;
    Recorder recorder(kChannels, 48000, kBlock);
    recorder.choose(path);
    recorder.bench.setParameter(AFO::ParameterRecording, 1.0);
    std::atomic<bool> done{false};
    // Until the join below there must be no ASSERT: its early return would destroy a running
    // std::thread, which ends the program.
    std::thread gui(
        [&]
        {
            while (!done.load())
            {
                recorder.bench.idle();
                sleepMs(10);
            }
        });
    for (int block = 0; block < kBlocks; ++block)
    {
        recorder.bench.runCycles(1);
        // The disk keeps up: no more than a request waits for the streaming thread.
        if (block % 188 == 187)
            for (int i = 0; i < 10000 && Streamer::instance().waitingRequests() > 0; ++i)
                sleepMs(1);
    }
    done.store(true);
    // Joined before the stop, so that no idle call runs at the same time as the stop and the
    // checks after it.
    gui.join();
    recorder.bench.setParameter(AFO::ParameterRecording, 0.0);
    ASSERT_TRUE(waitUntilClosed(path));
    // The take renders faster than real time, so how many slowed idle calls
    // fall inside it depends on the machine; some must.
    EXPECT_GE(slowed(), 2) << "the idle call asked for the size";
    EXPECT_TRUE(recorder.bench.context().takeErrors().empty());
    // The count stays readable after the stop and must equal all rendered frames, 2880000.
    EXPECT_EQ(recorder.module->getFramesRecorded(), int64_t(kBlocks) * kBlock);
    const Frames frames = readBack(path);
    ASSERT_EQ(frames.channels, kChannels);
    // Has to be an ASSERT: the expected samples are stored in an array of the file's size, and a
    // shorter file would make the loop write past its end.
    ASSERT_EQ(frames.samples.size(), size_t(kBlocks) * kBlock * kChannels);
    std::vector<float> inputs(frames.samples.size());
    for (size_t f = 0; f < size_t(kBlocks) * kBlock; ++f)
        for (int ch = 0; ch < kChannels; ++ch)
            inputs[f * kChannels + size_t(ch)] = Recorder::sampleAt(ch, f);
    // One comparison over all 23040000 samples, which reports just the first difference. Its index
    // divided by the channel count is the frame: index 17 lies in frame 2.
    const auto differs = std::mismatch(frames.samples.begin(), frames.samples.end(), inputs.begin());
    EXPECT_TRUE(differs.first == frames.samples.end())
        << "first difference at frame " << (differs.first - frames.samples.begin()) / kChannels;
}

} // namespace
} // namespace zentor::test
