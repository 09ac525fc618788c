// The audio-file library front: which library loads and what it logs, and
// which library opens which file.

#include "MediaTestFiles.h"

#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/Sndfile.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zentor::test
{
namespace
{

// Drives the one shared KORM::Factory through different pairs of libraries and checks what it then
// opens, refuses and logs. The factory lives in a Singleton and so outlasts a test: tests that
// need an unusual pair destroy it first and load their own, and the teardown puts the standard
// pair back. A LogCapture is created just before the calls whose lines it should hold. Together
// the tests show the split of work: libsndfile reads and writes the common formats, and the second
// library takes files that libsndfile does not open.
class AudioFileFrontTest : public ::testing::Test
{
protected:
    void TearDown() override { loadStandardLibraries(); }
    // Fetched anew on each call, since a stored reference would dangle once a test destroys the
    // singleton.
    KORM::Factory& front() { return Singleton<KORM::Factory>::instance(); }
    TempFolder folder;
};

bool hasLineStartingWith(const LogCapture& log, const std::string& start)
{
    // rfind with position 0 can match only at the very beginning, so this is a prefix test.
    // Prefixes are enough because the rest of some lines, such as the resolved path, depends on
    // the machine.
    for (const std::string& message : log.messages())
        if (message.rfind(start, 0) == 0)
            return true;
    return false;
}

TEST_F(AudioFileFrontTest, LoadingTellsWhichLibrariesServe)
{
    const std::string missing = "/nowhere/libnothing.so";
    struct Case
    {
        const char* name;
        std::string sndfile;
        std::string korm;
        // True as soon as one of the two libraries is usable; of the rows below, only "neither"
        // gives false.
        bool result;
        bool kormLoaded;
        bool sndfileLoaded;
        std::vector<std::string> lineStarts;
    };
    // In "no log callback" the second library is found but lacks one entry point, and that alone
    // keeps it from counting as loaded.
    const std::vector<Case> cases = {
        {"both",
         "libsndfile.so.1",
         fakeKormPath(),
         true,
         true,
         true,
         {"sndfile path:/", "Success attaching to libsndfile-1.2.0", "korm path:" + fakeKormPath()}},
        {"no log callback",
         "libsndfile.so.1",
         fakeKormPath("_nolog"),
         true,
         false,
         true,
         {"GetProcAddr failed for SetLogCallback"}},
        {"second library only",
         missing,
         fakeKormPath(),
         true,
         true,
         false,
         {"LoadLibrary(" + missing + ") failed!, error=" + missing + ": cannot open shared object file"}},
        {"neither",
         missing,
         missing,
         false,
         false,
         false,
         {"LoadLibrary(" + missing + ") failed!, error=" + missing + ": cannot open shared object file"}},
        {"the program's own", "libsndfile.so.1", TRUNEL_KORM_LIBRARY, true, true, true, {"korm path:/"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a fresh factory, a library loaded for the previous row could still be reported
        // as loaded in this one.
        Singleton<KORM::Factory>::destroy();
        LogCapture log;
        EXPECT_EQ(front().loadLibraries(c.sndfile, c.korm), c.result);
        EXPECT_EQ(front().isKormLoaded(), c.kormLoaded);
        EXPECT_EQ(front().isSndfileLoaded(), c.sndfileLoaded);
        for (const std::string& start : c.lineStarts)
            EXPECT_TRUE(hasLineStartingWith(log, start)) << start << "\n" << log.text();
    }
}

TEST_F(AudioFileFrontTest, WritingNeedsLibsndfile)
{
    Singleton<KORM::Factory>::destroy();
    ASSERT_TRUE(front().loadLibraries("/nowhere/libsndfile.so.1", fakeKormPath()));
    LogCapture log;
    AudioFileInfo info;
    // A complete and valid WAV description, so the refusal below cannot be blamed on the format.
    info.sampleRate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    EXPECT_EQ(front().open(folder.path() + "/out.wav", &info, KORM::kModeWrite), nullptr);
    EXPECT_TRUE(log.contains("libsndfile is not there, currently cannot write through KORM")) << log.text();
}

TEST_F(AudioFileFrontTest, EachFileOpensThroughTheLibraryThatReadsIt)
{
    loadStandardLibraries();
    const std::string ktest = folder.path() + "/tone.ktest";
    // Eight values are 4 frames of 2 channels, which the checks on kInfo repeat.
    writeKtest(ktest, 22050, 2, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});

    AudioFileInfo wavInfo;
    AudioFileHandle* wav = front().open(kFrontCenter, &wavInfo, KORM::kModeRead);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->kind, kSndfileKind);
    EXPECT_EQ(wavInfo.frames, 68545);
    EXPECT_EQ(wavInfo.sampleRate, 48000);
    EXPECT_EQ(wavInfo.channels, 1);
    // No loop information: false, and the record stays as it was.
    AudioFileLoopInfo loop;
    loop.tempo = 99.0f;
    EXPECT_FALSE(front().getLoopInfo(wav, &loop));
    EXPECT_EQ(loop.tempo, 99.0f);
    EXPECT_TRUE(front().close(wav));

    LogCapture log;
    AudioFileInfo kInfo;
    AudioFileHandle* korm = front().open(ktest, &kInfo, KORM::kModeStreamRead);
    ASSERT_NE(korm, nullptr);
    EXPECT_EQ(korm->kind, kKormKind);
    EXPECT_EQ(kInfo.frames, 4);
    EXPECT_EQ(kInfo.channels, 2);
    EXPECT_EQ(kInfo.sampleRate, 22050);
    // The expected byte wraps at 256: i = 37 would give 262 and so 6.
    for (size_t i = 0; i < AudioFileInfo::kKormBlockSize; ++i)
        ASSERT_EQ(kInfo.bytes()[AudioFileInfo::kKormBlockOffset + i], uint8_t(i * 7 + 3)) << i;
    int16_t frames[8] = {};
    // The count is in frames, not samples: 4 frames fill all 8 shorts, and the last one is 8.
    EXPECT_EQ(front().readShortFrames(korm, frames, 4), 4);
    EXPECT_EQ(frames[7], 8);
    // A handle of the second library takes no samples for writing, so the count is 0.
    EXPECT_EQ(front().writeFloatSamples(korm, nullptr, 4), 0);
    EXPECT_FALSE(front().getLoopInfo(korm, &loop));
    EXPECT_TRUE(front().close(korm));
    AudioFileInfo junkInfo;
    EXPECT_EQ(front().open(folder.write("junk.txt", "neither kind of file\n"), &junkInfo, KORM::kModeRead),
              nullptr);
    // The library's log: levels 0 and 3 only, through the callback.
    EXPECT_TRUE(log.contains("KORM:fake opened a KTEST file")) << log.text();
    EXPECT_TRUE(log.contains("KORM:not a KTEST file")) << log.text();
    // contains must compare whole messages: the line "KORM:fake opened a KTEST file" found above
    // has this text as its beginning, and a substring search would find it.
    EXPECT_FALSE(log.contains("KORM:fake open")) << log.text();

    EXPECT_FALSE(front().close(nullptr));
}

TEST_F(AudioFileFrontTest, AFailedOpenLogsWhatLibsndfileSaw)
{
    loadStandardLibraries();
    const std::string noise = folder.write("noise.wav", std::string(4096, '\x5a'));
    LogCapture log;
    AudioFileInfo info;
    EXPECT_EQ(front().open(noise, &info, KORM::kModeRead), nullptr);
    EXPECT_TRUE(log.contains("trying to extract some juice out of it from parsing log:")) << log.text();
    EXPECT_TRUE(log.contains(std::string(79, '-')));
}

TEST_F(AudioFileFrontTest, ASecondLibraryThatRefusesLeavesTheOpenFailed)
{
    Singleton<KORM::Factory>::destroy();
    // The load itself succeeds; the refusal comes only when a file is opened.
    ASSERT_TRUE(front().loadLibraries("libsndfile.so.1", fakeKormPath("_failopen")));
    const std::string ktest = folder.path() + "/tone.ktest";
    // A well-formed file of the kind the ordinary second library opens, so the null result stems
    // from the refusal.
    writeKtest(ktest, 22050, 1, 2, 2, {1, 2});
    LogCapture log;
    AudioFileInfo info;
    EXPECT_EQ(front().open(ktest, &info, KORM::kModeRead), nullptr);
    EXPECT_TRUE(log.contains("KORM:fake open refused")) << log.text();
}

} // namespace
} // namespace zentor::test
