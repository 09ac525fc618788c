// The buffer with takes: take names, files read back, the media pool, and the OSC methods.

#include "foundation/Prefs.h"
#include "foundation/SenderPaths.h"
#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/BasicAudioBuffer2.h"
#include "support/AttachSndfile.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using B2 = BasicAudioBuffer2;

TEST(BasicAudioBuffer2, TakeNamesSplitAtTheLastDotOfTheLastComponent)
{
    // The counter is padded to four digits but never cut, so 12345 keeps its five. Channel -1 and
    // an empty stamp leave out their parts. The dot in "my.takes/take" belongs to the folder, so
    // the name counts as having no extension and gets .wav, while "b.c.flac" is split at its last
    // dot.
    const struct
    {
        const char* text;
        uint64_t counter;
        int32_t channel;
        const char* stamp;
        const char* expected;
    } cases[] = {
        {"/takes/bass.aif", 7, 0, "", "/takes/bass_0007_0.aif"},
        {"/takes/bass.aif", 7, 1, "", "/takes/bass_0007_1.aif"},
        {"/takes/bass.aif", 7, -1, "", "/takes/bass_0007.aif"},
        {"take", 0, -1, "", "take_0000.wav"},
        {"my.takes/take", 0, -1, "", "my.takes/take_0000.wav"},
        {"a/b.c.flac", 12345, 1, "2026-01-02_03-04-05", "a/b.c_12345_1_2026-01-02_03-04-05.flac"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(B2::takeName(c.text, c.counter, c.channel, c.stamp), c.expected);
}

// A sound file in memory. The samples are interleaved: channel c of frame f is at f * channels +
// c.
struct Frames
{
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};

Frames readBack(const std::string& path)
{
    Frames frames;
    // libsndfile wants the format field to be 0 when it opens a file for reading, hence the
    // braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // A file that can't be opened comes back with 0 channels and no samples, so the callers'
    // checks on channels or size fail instead of crashing.
    if (!file)
        return frames;
    frames.channels = info.channels;
    frames.rate = info.samplerate;
    frames.samples.resize(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, frames.samples.data(), info.frames);
    sf_close(file);
    return frames;
}

// Returns what the command writes to its standard output. Error output is included only if the
// command itself has 2>&1. If the pipe can't be opened the result is empty.
std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[512];
        // fgets stops at a newline or a full buffer; a line longer than 511 characters arrives in
        // pieces and is joined again here.
        while (fgets(line, sizeof line, pipe))
            output += line;
        pclose(pipe);
    }
    return output;
}

// A buffer of `channels` at 48 kHz holding `ms`, recorded with channel c at
// frame f = c * 100000 + f over its whole count.
struct Recorded
{
    Recorded(int channels, double ms) : bench(48000, 64), n(channels)
    {
        attachSndfile();
        buffer = &static_cast<B2&>(bench.create("com.zentor.BasicAudioBuffer2_" + std::to_string(channels)));
        bench.setParameter(B2::ParameterSize, ms);
        bench.idle();
        // Read after the idle pass, where the new size takes effect, and taken from the buffer so
        // that tests needn't repeat its rounding.
        count = buffer->getSampleCount();
        for (int c = 0; c < channels; ++c)
            bench.setAudioInput(c, [c](uint64_t f) { return float(c * 100000 + int(f)); });
        // The function keeps a pointer to this object, so a Recorded must not be copied or moved
        // while its bench still runs. The gate closes at the count: frames beyond it in the last
        // block would otherwise overwrite the start.
        bench.setAudioInput(n + 2, [this](uint64_t f) { return f < uint64_t(count) ? 1.0f : 0.0f; });
        bench.runFrames(uint64_t(count));
    }
    // The file name has to come first, as saving without one does nothing. The take is written in
    // the idle pass, so the file is there when this returns.
    void save(const std::string& file)
    {
        bench.setParameterText(B2::ParameterFile, file);
        bench.setParameter(B2::ParameterSave, 1.0);
        bench.idle();
    }
    ModuleBench bench;
    int n;
    int count = 0;
    B2* buffer = nullptr;
};

TEST(BasicAudioBuffer2, TakesAreWrittenByTheirNamesAndJoinThePool)
{
    const struct
    {
        const char* file;
        bool mono;
        uint64_t counter;
        std::vector<std::string> written;
    } cases[] = {
        {"bass.aif", true, 7, {"bass_0007_0.aif", "bass_0007_1.aif"}},
        {"bass.aif", false, 7, {"bass_0007.aif"}},
        {"take", false, 0, {"take_0000.wav"}},
        {"my.takes/take", false, 0, {"my.takes/take_0000.wav"}},
        {"both.aiff", true, 3, {"both_0003_0.aiff", "both_0003_1.aiff"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // A new folder per case keeps takes apart. "my.takes" is made beforehand, since a take
        // whose folder doesn't exist can't be opened.
        TempFolder folder;
        ::mkdir((folder.path() + "/my.takes").c_str(), 0755);
        Recorded take(2, 5.0);
        take.bench.setParameter(B2::ParameterMonoFiles, c.mono ? 1.0 : 0.0);
        take.bench.setParameter(B2::ParameterInPoint, 10);
        // A take holds both end points, 49 - 10 + 1 = 40 frames, while the playback loop over the
        // same points has length 39.
        take.bench.setParameter(B2::ParameterOutPoint, 49);
        take.buffer->setTakeCounter(c.counter);
        take.save(folder.path() + "/" + c.file);
        // One save raises the counter by one, even when it writes two mono files.
        EXPECT_EQ(take.buffer->getTakeCounter(), c.counter + 1);
        for (size_t w = 0; w < c.written.size(); ++w)
        {
            const std::string path = folder.path() + "/" + c.written[w];
            SCOPED_TRACE(path);
            const Frames frames = readBack(path);
            const int width = c.mono ? 1 : 2;
            ASSERT_EQ(frames.channels, width);
            EXPECT_EQ(frames.rate, 48000);
            ASSERT_EQ(frames.samples.size(), size_t(40 * width));
            for (int i = 0; i < 40; ++i)
                for (int ch = 0; ch < width; ++ch)
                {
                    // The mono file at position w holds channel w alone; otherwise both channels
                    // are interleaved in one file. The second mono file therefore begins with
                    // 100000 + 10.
                    const int source = c.mono ? int(w) : ch;
                    const float expected = float(source * 100000 + 10 + i);
                    ASSERT_EQ(frames.samples[size_t(i * width + ch)], expected);
                }
            EXPECT_NE(Singleton<MediaPool>::instance().getAudioFile(path), nullptr);
        }
    }
}

TEST(BasicAudioBuffer2, FortyThousandFramesOfSixChannelsReadBackExactly)
{
    TempFolder folder;
    // 833.34 ms at 48 kHz: 40000 frames.
    Recorded take(6, 833.34);
    // 833.34 * 48 = 40000.32, cut to whole frames.
    ASSERT_EQ(take.count, 40000);
    // 40000 is no multiple of the chunk: seven chunks cover 38227 frames and 1773 remain. So the
    // comparison below also covers a last, shorter chunk.
    EXPECT_EQ(take.buffer->chunkFrames(), 5461u);
    take.save(folder.path() + "/six.wav");
    const Frames frames = readBack(folder.path() + "/six_0000.wav");
    ASSERT_EQ(frames.channels, 6);
    ASSERT_EQ(frames.samples.size(), size_t(40000 * 6));
    // Mismatches are counted and checked once, so a broken take gives one failure and not up to
    // 240000. The largest value, 539999, is still exact in a float.
    size_t wrong = 0;
    for (int f = 0; f < 40000; ++f)
        for (int c = 0; c < 6; ++c)
            wrong += frames.samples[size_t(f * 6 + c)] != float(c * 100000 + f) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
}

TEST(BasicAudioBuffer2, ASoxMadeFileRecordedAt44100ComesBackAsItsTake)
{
    // No Recorded is used in this test until the end, so its constructor isn't there to do this.
    attachSndfile();
    TempFolder folder;
    const std::string source = folder.path() + "/tone.wav";
    // With 2>&1 a warning or an error from sox also ends up in the string and stops the test here.
    ASSERT_EQ(run("sox -n -r 44100 -c 1 -b 16 " + source + " synth 0.02 sine 440 2>&1"), "");
    const Frames tone = readBack(source);
    ASSERT_EQ(tone.rate, 44100);
    // 0.02 s at 44100 Hz are 882 frames.
    ASSERT_EQ(tone.samples.size(), 882u);
    // The bench runs at the file's rate, so that 20 ms hold the same 882 frames and the take gets
    // the rate 44100.
    ModuleBench bench(44100, 64);
    auto& buffer = static_cast<B2&>(bench.create("com.zentor.BasicAudioBuffer2_1"));
    bench.setParameter(B2::ParameterSize, 20.0);
    bench.idle();
    ASSERT_EQ(buffer.getSampleCount(), 882);
    bench.setAudioSamples(0, tone.samples);
    bench.setAudioInput(3, [](uint64_t f) { return f < 882 ? 1.0f : 0.0f; });
    bench.runFrames(882);
    bench.setParameterText(B2::ParameterFile, folder.path() + "/tone_take.aiff");
    bench.setParameter(B2::ParameterSave, 1.0);
    bench.idle();
    const Frames back = readBack(folder.path() + "/tone_take_0000.aiff");
    EXPECT_EQ(back.rate, 44100);
    // 16-bit samples are exact as floats, so the round trip is compared without a tolerance.
    EXPECT_EQ(back.samples, tone.samples);
}

TEST(BasicAudioBuffer2, WavHeaderFollowsTheWavexSetting)
{
    // 0 asks for the plain float header, while 1 and 2 both give the extensible one, here even for
    // a single channel.
    const struct
    {
        int32_t wavex;
        const char* format;
    } cases[] = {{0, "WAVE_FORMAT_IEEE_FLOAT"}, {1, "WAVE_FORMAT_EXTENSIBLE"}, {2, "WAVE_FORMAT_EXTENSIBLE"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wavex);
        // The setting is shared by the whole process and must be in place before the take is
        // written.
        Prefs::writeInt("DiskIO.wavex", c.wavex);
        TempFolder folder;
        Recorded take(1, 1.0);
        take.save(folder.path() + "/mono.wav");
        const std::string info = run("sndfile-info " + folder.path() + "/mono_0000.wav");
        EXPECT_NE(info.find(c.format), std::string::npos) << info;
        EXPECT_NE(info.find("Channels      : 1"), std::string::npos) << info;
    }
    // Leaves 1 behind, so that later tests don't run with the last case's 2.
    Prefs::writeInt("DiskIO.wavex", 1);
}

TEST(BasicAudioBuffer2, NeverOverwriteAddsTheTimeToATakenName)
{
    for (bool never : {true, false})
    {
        SCOPED_TRACE(never);
        TempFolder folder;
        // The counter of a new buffer is 0, so this is just the name its first take would get.
        const std::string taken = folder.write("bass_0000.wav", "taken");
        Recorded take(1, 1.0);
        take.bench.setParameter(B2::ParameterNeverOverwrite, never ? 1.0 : 0.0);
        take.save(folder.path() + "/bass.wav");
        // The old content survives exactly when the parameter is on; otherwise the take replaces
        // it.
        EXPECT_EQ(readFile(taken) == "taken", never);
        const std::string listing = run("ls " + folder.path());
        const bool stamped = std::regex_search(
            listing, std::regex("bass_0000_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\\.wav"));
        // The stamp appears only to avoid a taken name, so without the parameter the listing must
        // not contain one.
        EXPECT_EQ(stamped, never) << listing;
    }
}

TEST(BasicAudioBuffer2, PlaybackStaysRealtimeSafeWhileTakesSave)
{
    TempFolder folder;
    Recorded take(2, 100.0);
    take.bench.setParameterText(B2::ParameterFile, folder.path() + "/while.wav");
    // Recording stops and playback starts, so the blocks read the same samples that the saves are
    // reading.
    take.bench.setAudioInput(take.n + 2, 0.0f);
    take.bench.setAudioInput(take.n, 1.0f);
    std::atomic<bool> done{false};
    std::thread saver(
        [&]
        {
            for (int i = 0; i < 5; ++i)
            {
                // Back to 0 first, so that the following 1 is a change of value in each round.
                take.bench.setParameter(B2::ParameterSave, 0.0);
                take.bench.setParameter(B2::ParameterSave, 1.0);
                take.bench.idle();
            }
            done = true;
        });
    // The audio blocks run on this thread for as long as the other one is saving.
    while (!done)
        take.bench.run(1);
    // Joined before the checks, so the counter and the last file are final.
    saver.join();
    EXPECT_TRUE(take.bench.realtimeGuard().counts().clean());
    EXPECT_EQ(take.buffer->getTakeCounter(), 5u);
    // Five saves count from 0000, so the last one is 0004. It holds 4800 frames of two channels.
    EXPECT_EQ(readBack(folder.path() + "/while_0004.wav").samples.size(), size_t(take.count * 2));
}

TEST(BasicAudioBuffer2, SaveNeedsAFileAndAnUnopenableTakeLogsItsPathOnce)
{
    LogCapture log;
    TempFolder folder;
    Recorded take(1, 1.0);
    Parameter* save = take.buffer->getParameter(B2::ParameterSave);
    // Save can't be used until a file is set, and its value isn't stored with the module.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(save->isSaved());
    take.bench.setParameter(B2::ParameterSave, 1.0);
    take.bench.idle();
    // The save without a file wrote no take, so it didn't use up a number either.
    EXPECT_EQ(take.buffer->getTakeCounter(), 0u);

    const std::string path = folder.path() + "/missing/take.wav";
    take.save(folder.path() + "/missing/take.wav");
    EXPECT_TRUE(save->isEnabled());
    // A take that can't be opened does use up its number, unlike a save without a file.
    EXPECT_EQ(take.buffer->getTakeCounter(), 1u);
    EXPECT_EQ(
        log.count("Basic Audio Buffer 2: can't open the take " + folder.path() + "/missing/take_0000.wav"),
        1u);
    // The pool must not learn of a path at which no file was written.
    EXPECT_EQ(Singleton<MediaPool>::instance().getAudioFile(folder.path() + "/missing/take_0000.wav"),
              nullptr);
    // Taking the file name away disables Save again, so the state follows the text both ways.
    take.bench.setParameterText(B2::ParameterFile, "");
    EXPECT_FALSE(save->isEnabled());
}

TEST(BasicAudioBuffer2, OscSetsTheSizeTheFileInsideTheRecordingsFolderAndClears)
{
    ModuleBench bench(48000, 64);
    auto& buffer = static_cast<B2&>(bench.create("com.zentor.BasicAudioBuffer2_1"));
    // An int or a float sets the size: 2000.5 ms * 48 = 96024 frames. A string or an empty list is
    // ignored, so the last two rows keep the size of the second.
    const struct
    {
        OSCArgumentList arguments;
        double size;
        int32_t count;
    } sizes[] = {
        {{OSCArgument::fromInt(2000)}, 2000.0, 96000},
        {{OSCArgument::fromFloat(2000.5f)}, 2000.5, 96024},
        {{OSCArgument::fromString("x")}, 2000.5, 96024},
        {{}, 2000.5, 96024},
    };
    for (const auto& c : sizes)
    {
        buffer.oscCallback("/buffer/buffersize_set", c.arguments);
        bench.idle();
        EXPECT_DOUBLE_EQ(buffer.getParameterNumber(B2::ParameterSize), c.size);
        EXPECT_EQ(buffer.getSampleCount(), c.count);
    }

    LogCapture log;
    const std::string recordings = userFolderOf(SenderFileKind::Recordings);
    // A relative name is placed inside the recordings folder, subfolders included, and enables
    // Save like a name typed in.
    buffer.oscCallback("/buffer/filename_set", {OSCArgument::fromString("takes/a.wav")});
    EXPECT_EQ(buffer.getParameter(B2::ParameterFile)->getTextValue(), recordings + "/takes/a.wav");
    EXPECT_TRUE(buffer.getParameter(B2::ParameterSave)->isEnabled());
    // A path that climbs out of the recordings folder and an absolute one are both refused: the
    // earlier name stays and one message is logged for each.
    for (const char* refused : {"../a.wav", "/tmp/a.wav"})
    {
        log.clear();
        buffer.oscCallback("/buffer/filename_set", {OSCArgument::fromString(refused)});
        EXPECT_EQ(buffer.getParameter(B2::ParameterFile)->getTextValue(), recordings + "/takes/a.wav");
        EXPECT_EQ(log.messages().size(), 1u) << refused;
    }
    // An argument of the wrong type changes nothing.
    buffer.oscCallback("/buffer/filename_set", {OSCArgument::fromInt(3)});
    EXPECT_EQ(buffer.getParameter(B2::ParameterFile)->getTextValue(), recordings + "/takes/a.wav");

    // Clear: deferred until the idle pass, or at once.
    // The record index runs on: round r records indices 64r to 64r + 63.
    for (bool immediate : {false, true})
    {
        // Clearing doesn't set the record index back, so the second round has to look at index 64
        // + 10. Index 10 would already be 0 from the first clear.
        const size_t at = immediate ? 64 + 10 : 10;
        bench.setParameter(B2::ParameterImmediateClear, immediate ? 1.0 : 0.0);
        bench.setAudioInput(0, 5.0f);
        bench.setAudioInput(3, 1.0f);
        bench.run(1);
        bench.setAudioInput(3, 0.0f);
        EXPECT_EQ(buffer.getProvider()->getChannelData(0)[at], 5.0f);
        buffer.oscCallback("/buffer/buffer_clear", {});
        // Deferred, the sample is still there right after the call and goes in the idle pass
        // below; immediate, it is gone at once.
        EXPECT_EQ(buffer.getProvider()->getChannelData(0)[at], immediate ? 0.0f : 5.0f);
        bench.idle();
        EXPECT_EQ(buffer.getProvider()->getChannelData(0)[at], 0.0f);
    }

    std::vector<std::string> methods;
    buffer.getOSCMethods(methods);
    // Compares the last three entries, so the test doesn't depend on what the list holds before
    // them.
    EXPECT_EQ(std::vector<std::string>(methods.end() - 3, methods.end()),
              (std::vector<std::string>{"buffersize_set", "filename_set", "buffer_clear"}));
    const struct
    {
        const char* method;
        const char* help;
    } helps[] = {
        {"buffersize_set", "Set the buffer size for recording (in ms) :\n[float|int]"},
        {"filename_set", "Set the filename for recording:\n[string]"},
        {"buffer_clear", "Clear the buffer"},
    };
    for (const auto& h : helps)
    {
        std::string help;
        EXPECT_TRUE(buffer.getOSCMethodDescription(h.method, help));
        EXPECT_EQ(help, h.help);
    }
    std::string help;
    // An unknown method has to be reported with false, so that callers don't show an empty help
    // text.
    EXPECT_FALSE(buffer.getOSCMethodDescription("nothing_set", help));
}

TEST(BasicAudioBuffer2, EveryContainerATakeMayNameIsReadBySndfileInfo)
{
    TempFolder folder;
    for (const char* extension : {"wav", "aif", "aiff", "flac", "w64"})
    {
        SCOPED_TRACE(extension);
        // A new buffer per extension starts its counter at 0, which is why each file is named
        // take_0000.
        Recorded take(2, 5.0);
        take.save(folder.path() + "/take." + extension);
        const std::string path = folder.path() + "/take_0000." + extension;
        const std::string info = run("sndfile-info '" + path + "' 2>&1");
        // The word boundary keeps a count of 240 from matching 2400.
        EXPECT_TRUE(std::regex_search(info, std::regex("Frames +: " + std::to_string(take.count) + "\\b")))
            << info;
        EXPECT_NE(Singleton<MediaPool>::instance().getAudioFile(path), nullptr);
    }
}

TEST(BasicAudioBuffer2, NeverOverwriteKeepsEveryTakeOfOneSecond)
{
    TempFolder folder;
    Recorded take(1, 1.0);
    take.bench.setParameter(B2::ParameterNeverOverwrite, 1.0);
    for (int i = 0; i < 3; ++i)
    {
        // Setting the counter back makes the three takes want the same name, bass_0000.wav.
        take.buffer->setTakeCounter(0);
        take.save(folder.path() + "/bass.wav");
        // Save goes back to 0 so that the next save() changes it to 1 again.
        take.bench.setParameter(B2::ParameterSave, 0.0);
    }
    const std::string listing = run("ls " + folder.path());
    // Matches the three forms a name may take: plain for the first take, stamped for one that
    // finds it taken, and stamped with _1 if that second's stamp is taken as well. If the clock
    // moves on between saves, the third take simply gets another stamp.
    const std::regex name("bass_0000(_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}(_1)?)?\\.wav");
    size_t files = 0;
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), name); it != std::sregex_iterator();
         ++it)
    {
        ++files;
        EXPECT_EQ(readBack(folder.path() + "/" + it->str()).samples.size(), size_t(take.count)) << it->str();
    }
    // Three files mean that no take has replaced another.
    EXPECT_EQ(files, 3u) << listing;
}

TEST(BasicAudioBuffer2, ATakeCutShortByAFullDiskIsShownAndNotPooled)
{
    TempFolder folder;
    const std::string path = folder.path() + "/full_0000.wav";
    // The limit is 65536 bytes, far below the size of the take. It is set in a child process so
    // that the other tests aren't bound by it.
    runInChildWithFileSizeLimit(
        64 << 10,
        [&]
        {
            // 5 s of two float channels: 1.9 MB.
            Recorded take(2, 5000.0);
            // Empties the list first, so that the errors read after the save come from the save
            // alone.
            take.bench.context().takeErrors();
            take.save(folder.path() + "/full.wav");
            const std::vector<std::string> errors = take.bench.context().takeErrors();
            const Frames frames = readBack(path);
            // Two samples make a frame. The message must name the number of frames that can really
            // be read back, so it is built from the file itself.
            const size_t kept = frames.samples.size() / 2;
            const std::string box = "Error while writing " + path + ": " + std::to_string(kept) + " of " +
                                    std::to_string(take.count) + " frames written";
            // The bounds make sure that the take was really cut: a fair part was written, but not
            // the whole. 65536 bytes at 8 per frame allow for fewer than 8192 frames.
            bool matches = frames.channels == 2 && kept > 1000 && kept < size_t(take.count);
            for (size_t f = 0; matches && f < kept; ++f)
                matches = frames.samples[f * 2] == float(f) && frames.samples[f * 2 + 1] == float(100000 + f);
            const bool pooled = Singleton<MediaPool>::instance().getAudioFile(path) != nullptr;
            // The cut file must still have a header that gives a frame count other than 0.
            const bool infoReads = std::regex_search(run("sndfile-info '" + path + "' 2>&1"),
                                                     std::regex("Frames +: [1-9][0-9]*"));
            // A failed check in the child can't reach the parent's test report, so the differing
            // messages go to stderr and the verdict goes into the exit code.
            if (errors != std::vector<std::string>{box})
                for (const std::string& error : errors)
                    std::fprintf(stderr, "error box: %s (expected %s)\n", error.c_str(), box.c_str());
            // _exit leaves without unwinding, so the child doesn't run the TempFolder's
            // destructor; the folder stays with the parent.
            _exit(errors == std::vector<std::string>{box} && matches && !pooled && infoReads ? 0 : 1);
        });
}

} // namespace
} // namespace zentor::test
