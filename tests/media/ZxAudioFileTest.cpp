// Audio files held in memory: the guard samples, channel limits, reads
// against libsndfile, estimated frame counts of the second library, the
// memory bound, the progress window's cancel, loop information, the info
// rows and writing.

#include "MediaTestFiles.h"

#include "foundation/FileUtilities.h"
#include "foundation/Prefs.h"
#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/services/ProgressWindowService.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace zentor::test
{
namespace
{

// Each test starts and ends with the standard libraries loaded, because a test may swap the
// factory's libraries and an ASSERT can leave a test early. Settings, the progress service and the
// media pool are not put back here; a test that touches them restores them itself.
class ZxAudioFileTest : public ::testing::Test
{
protected:
    void SetUp() override { loadStandardLibraries(); }
    void TearDown() override { loadStandardLibraries(); }
    TempFolder folder;
};

// Opens a file, takes its samples into memory and hands it back closed, since loadIntoMemory has
// closed it by then. A failed step is reported but the pointer still comes back, so callers assert
// the frame count before they index samples. ASSERT is not an option here because it needs a
// function returning void.
std::unique_ptr<ZxAudioFile> loaded(const std::string& path)
{
    auto file = std::make_unique<ZxAudioFile>(path);
    EXPECT_TRUE(file->openForReading()) << path;
    EXPECT_FALSE(file->loadIntoMemory()) << "false is success";
    EXPECT_FALSE(file->isOpen());
    return file;
}

// Writes a 16-bit mono WAV with an "acid" chunk before its data.
void writeAcidWav(const std::string& path, int32_t rate, int32_t frames, uint32_t flags, uint16_t rootNote,
                  uint32_t beats, uint16_t numerator, uint16_t denominator, float tempo)
{
    // The lambdas append numbers just as they lie in memory, so the file comes out right on a
    // little-endian machine, which is the byte order RIFF asks for.
    std::string bytes;
    auto u32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    auto f32 = [&](float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    const uint32_t dataBytes = uint32_t(frames) * 2;
    bytes += "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 32 for the
    // acid chunk, then the data chunk. With 4000 frames that is 4 + 24 + 32 + 8008 = 8068.
    u32(4 + (8 + 16) + (8 + 24) + (8 + dataBytes));
    bytes += "WAVEfmt ";
    u32(16);
    u16(1), u16(1), u32(uint32_t(rate)), u32(uint32_t(rate) * 2), u16(2), u16(16);
    bytes += "acid";
    // Must equal what the next two statements append: 4 + 2 + 2 + 4 and 4 + 2 + 2 + 4 bytes. The
    // denominator goes in before the numerator, the reverse of the parameter order.
    u32(24);
    u32(flags), u16(rootNote), u16(0x8000), f32(0.0f);
    u32(beats), u16(denominator), u16(numerator), f32(tempo);
    bytes += "data";
    u32(dataBytes);
    // A ramp from -10000 up to 9900 that starts again every 200 frames, well inside the 16-bit
    // range.
    for (int32_t k = 0; k < frames; ++k)
        u16(uint16_t(int16_t((k % 200) * 100 - 10000)));
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Each channel has 2 samples in front and 39 behind that continue the sound as if it repeated, so
// negative indexes and indexes past the end are valid here. These 41 extra floats per channel are
// also what the memory bound counts.
TEST_F(ZxAudioFileTest, GuardsRepeatTheEndsOfEachChannel)
{
    std::vector<float> ten;
    for (int k = 0; k < 10; ++k)
        ten.push_back(0.05f * float(k + 1));
    const std::string tenPath = folder.path() + "/ten.wav";
    writeWav(tenPath, 48000, 1, ten, true);
    auto file = loaded(tenPath);
    ASSERT_EQ(file->getNumFrames(), 10u);
    const float* data = file->getChannelData(0);
    EXPECT_EQ(data[-2], ten[8]);
    EXPECT_EQ(data[-1], ten[9]);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(data[k], ten[size_t(k)]);
    // The tail is longer than the sound, so it has to wrap several times: the last guard,
    // data[48], is ten[38 % 10] = ten[8].
    for (int k = 0; k < 39; ++k)
        EXPECT_EQ(data[10 + k], ten[size_t(k % 10)]) << "guard " << k;

    // Seven frames is the longest sound that gets no guards. The samples are 0.5, so a 0 on either
    // side shows that the guard was left silent and not copied.
    const std::string sevenPath = folder.path() + "/seven.wav";
    writeWav(sevenPath, 48000, 1, std::vector<float>(7, 0.5f), true);
    auto seven = loaded(sevenPath);
    ASSERT_EQ(seven->getNumFrames(), 7u);
    EXPECT_EQ(seven->getChannelData(0)[6], 0.5f);
    EXPECT_EQ(seven->getChannelData(0)[-1], 0.0f) << "no guard is filled below 8 frames";
    for (int k = 0; k < 39; ++k)
        EXPECT_EQ(seven->getChannelData(0)[7 + k], 0.0f);

    // The pool's door lays samples out the same way.
    ZxAudioFile made("/made/ten.wav", 44100.0, {ten});
    EXPECT_EQ(made.getChannelData(0)[-2], ten[8]);
    EXPECT_EQ(made.getChannelData(0)[12], ten[2]);
    EXPECT_EQ(made.getSampleRate(), 44100);
}

TEST_F(ZxAudioFileTest, FortyChannelsKeepTheFirstThirtyTwoEachWithItsOwnSamples)
{
    // Frames add at most 19 x 0.0001 = 0.0019, less than the 0.01 between channels, so each value
    // belongs to one channel and one frame. A mix-up of either would show.
    const int32_t channels = 40, frames = 20;
    std::vector<float> interleaved;
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            interleaved.push_back(0.01f * float(c) + 0.0001f * float(f));
    const std::string path = folder.path() + "/forty.wav";
    writeWav(path, 48000, channels, interleaved, true);
    LogCapture log;
    auto file = loaded(path);
    EXPECT_TRUE(log.contains("there is more than 32 channels!"));
    ASSERT_EQ(file->getNumChannels(), 32u);
    // Index 32 is the first channel dropped; asking for it gives null and not a neighbour's
    // samples.
    EXPECT_EQ(file->getChannelData(32), nullptr);
    // The file still interleaves 40 channels though 32 are kept, so the source index steps by 40
    // per frame: frame 1 of channel 0 is interleaved[40].
    for (uint32_t c = 0; c < 32; ++c)
        for (int32_t f = 0; f < frames; ++f)
            ASSERT_EQ(file->getChannelData(c)[f], interleaved[size_t(f * channels) + c]) << c << " " << f;
}

TEST_F(ZxAudioFileTest, TheAlsaSampleEqualsLibsndfilesReadWholeAndCut)
{
    const SoundData reference = readSound(kFrontCenter);
    ASSERT_EQ(reference.frames(), 68545);
    auto file = loaded(kFrontCenter);
    EXPECT_EQ(file->getSampleRate(), 48000);
    ASSERT_EQ(file->getNumFrames(), 68545u);
    // Comparing bytes asks for identical floats, not close ones. It works on the whole block
    // because the sample is mono, where interleaved and per-channel order are the same.
    EXPECT_EQ(std::memcmp(file->getChannelData(0), reference.samples.data(), 68545 * sizeof(float)), 0);

    // The cut keeps the header, which still announces the full length, so the frame count has to
    // follow the bytes present: (70000 - 44) / 2 = 34978.
    std::ifstream whole(kFrontCenter, std::ios::binary);
    std::string bytes(70000, '\0');
    whole.read(&bytes[0], 70000);
    const std::string cut = folder.write("cut.wav", bytes);
    auto shortened = loaded(cut);
    ASSERT_EQ(shortened->getNumFrames(), 34978u);
    EXPECT_EQ(std::memcmp(shortened->getChannelData(0), reference.samples.data(), 34978 * sizeof(float)), 0);
}

// The header claims 1000 frames but holds 600. Loading must succeed with the smaller count, and
// everything derived from it, guards and info rows included, must use 600. Mono and stereo log
// different case names, so both are run.
TEST_F(ZxAudioFileTest, AnEstimatedFrameCountShrinksToWhatWasRead)
{
    struct Case
    {
        int32_t channels;
        const char* line;
    };
    for (const Case& c : {Case{1, "case1"}, Case{2, "case2"}})
    {
        const int32_t real = 600, claimed = 1000;
        std::vector<int16_t> samples;
        for (int32_t k = 0; k < real * c.channels; ++k)
            samples.push_back(int16_t(k * 16));
        const std::string path = folder.path() + "/estimated" + std::to_string(c.channels) + ".ktest";
        writeKtest(path, 44100, c.channels, claimed, 2, samples);
        LogCapture log;
        auto file = loaded(path);
        EXPECT_TRUE(log.contains(std::string(c.line) + " read less than anticipated: 600 instead of 1000 "
                                                       "assuming compressed file with estimation"))
            << log.text();
        ASSERT_EQ(file->getNumFrames(), 600u);
        const float* last = file->getChannelData(uint32_t(c.channels - 1));
        // Samples are k * 16 in interleaved order. For stereo the last one is k = 599 * 2 + 1 =
        // 1199, so 19184 / 32768, about 0.585; for mono it is 9584 / 32768.
        EXPECT_EQ(last[599], float(int16_t((599 * c.channels + c.channels - 1) * 16)) / 32768.0f);
        EXPECT_EQ(last[600], last[0]) << "the guards follow the new count";
        EXPECT_EQ(last[-1], last[599]);
        std::vector<MediaInfoRow> rows;
        file->getInfo(rows);
        EXPECT_EQ(rows[6].text, "600");
        // Row 8 is the memory in bytes at 4 per float, without the guards: 2400 for mono, 4800 for
        // stereo.
        EXPECT_EQ(rows[8].intValue, 600 * c.channels * 4);
    }
}

TEST_F(ZxAudioFileTest, AFrameCountBeyondTheMemoryBoundIsRefusedBeforeAllocating)
{
    // The factory is replaced so that its second library is the variant that reports a huge
    // length, whatever the file says.
    Singleton<KORM::Factory>::destroy();
    ASSERT_TRUE(Singleton<KORM::Factory>::instance().loadLibraries("libsndfile.so.1", fakeKormPath("_huge")));
    const std::string path = folder.path() + "/huge.ktest";
    writeKtest(path, 44100, 1, 100, 2, std::vector<int16_t>(100, 1));
    ZxAudioFile file(path);
    ASSERT_TRUE(file.openForReading());
    LogCapture log;
    EXPECT_EQ(file.internalizeIEEE(), -1);
    // The number is floats, guards included: 2^40 + 41 for one channel. The file itself claims
    // only 100 frames.
    EXPECT_TRUE(log.contains("internalizeIEEE - couldn't allocate: 1099511627817")) << log.text();
    EXPECT_EQ(file.getChannelData(0), nullptr);
    // A refused load through internalizeIEEE leaves the file open, so the caller still has to
    // close it.
    EXPECT_TRUE(file.close());

    // The bound is a setting: 2 x (300000 + 41) floats are 2.4 MB.
    loadStandardLibraries();
    const std::string stereo = folder.path() + "/stereo.wav";
    writeWav(stereo, 48000, 2, std::vector<float>(600000, 0.0f));
    // 600082 floats are 2400328 bytes: over a limit of 2 MB, under 3 MB. loadIntoMemory returns
    // true on failure, hence the comparison with the 2 MB case.
    for (int32_t megabytes : {2, 3})
    {
        Prefs::writeInt(ZxAudioFile::kMemoryLimitSetting, megabytes);
        ZxAudioFile bounded(stereo);
        ASSERT_TRUE(bounded.openForReading());
        LogCapture refusal;
        EXPECT_EQ(bounded.loadIntoMemory(), megabytes == 2) << megabytes << " MB";
        EXPECT_EQ(refusal.contains("internalizeIEEE - couldn't allocate: 600082"), megabytes == 2);
    }
    // Settings outlive the test, so the default goes back for the tests that follow.
    Prefs::writeInt(ZxAudioFile::kMemoryLimitSetting, ZxAudioFile::kDefaultMemoryLimitMegabytes);
}

// The pool's audio files together have a bound of their own: a file that
// fits its own bound but not the room the others leave is refused with its
// reason, and loads once the room is there.
TEST_F(ZxAudioFileTest, ThePoolsAudioTogetherStayUnderTheirOwnBound)
{
    const std::string first = folder.path() + "/first.wav";
    const std::string second = folder.path() + "/second.wav";
    writeWav(first, 48000, 2, std::vector<float>(600000, 0.0f));
    writeWav(second, 48000, 2, std::vector<float>(600000, 0.0f));
    // Each takes 2 x (300000 + 41) floats, 2.4 MB; the pool has room for 3 MB.
    Prefs::writeInt(ZxAudioFile::kPoolMemoryLimitSetting, 3);
    MediaPool& pool = Singleton<MediaPool>::instance();
    EXPECT_EQ(pool.load(first), MediaPool::kLoaded);
    EXPECT_EQ(pool.lastLoadProblem(), "");
    LogCapture log;
    EXPECT_EQ(pool.load(second), MediaPool::kAudioDataUnreadable);
    // The need is rounded up and the room left is rounded down: 2.4 MB reads as 3, the roughly 0.6
    // MB that remain read as 0. The message therefore never suggests that the file would fit.
    const std::string reason = second +
                               " is not loaded: it needs 3 MB, more than the 0 MB left of the media limit "
                               "(setting DiskIO.maxMediaMegabytes)";
    EXPECT_EQ(pool.lastLoadProblem(), reason);
    EXPECT_EQ(log.count(reason), 1u) << log.text();
    // Unloading gives the room back, so the same file that was just refused now loads under the
    // unchanged limit.
    EXPECT_TRUE(pool.unload(first));
    EXPECT_EQ(pool.load(second), MediaPool::kLoaded);
    // The pool is a singleton; a file left in it would take room from later tests.
    EXPECT_TRUE(pool.unload(second));
    Prefs::writeInt(ZxAudioFile::kPoolMemoryLimitSetting, ZxAudioFile::kDefaultPoolMemoryLimitMegabytes);
}

TEST_F(ZxAudioFileTest, AMissingPathIsFalseWithoutALogLine)
{
    LogCapture log;
    ZxAudioFile file(folder.path() + "/nothing.wav");
    EXPECT_FALSE(file.openForReading());
    EXPECT_TRUE(log.lines().empty()) << log.text();
}

// A progress service that records what a load does with its window. The windows write into their
// owner through a reference, so this object must outlive each window it opens, and must be
// unregistered before it goes out of scope.
class RecordingProgress : public ProgressWindowService
{
public:
    class Window : public ProgressWindow
    {
    public:
        explicit Window(RecordingProgress& owner) : owner(owner) {}
        ~Window() override { ++owner.closed; }
        void setProgress(uint32_t value, const std::string&) override { owner.values.push_back(value); }
        bool updateProgress(uint32_t value, const std::string& message) override
        {
            setProgress(value, message);
            owner.messages.push_back(message);
            // False asks the loader to stop. The value is recorded before the test, so cancelAt =
            // 2 refuses the second update with both values kept. With cancelAt = 0 the load runs
            // through, as the count is at least 1 here.
            return int32_t(owner.values.size()) != owner.cancelAt;
        }

    private:
        RecordingProgress& owner;
    };
    std::unique_ptr<ProgressWindow> openProgress(const std::string& title, const std::string& message,
                                                 uint32_t maximum) override
    {
        opened.push_back(title + "|" + message + "|" + std::to_string(maximum));
        return std::make_unique<Window>(*this);
    }
    int32_t cancelAt = 0;
    std::vector<std::string> opened;
    std::vector<uint32_t> values;
    std::vector<std::string> messages;
    int32_t closed = 0;
};

TEST_F(ZxAudioFileTest, ALongLoadShowsProgressAndCancelsAtTheChosenUpdate)
{
    const int32_t frames = 200000;
    std::vector<float> interleaved(size_t(frames) * 2, 0.25f);
    const std::string path = folder.path() + "/long.wav";
    writeWav(path, 48000, 2, interleaved);
    struct Case
    {
        int32_t cancelAt;
        int32_t result;
        size_t updates;
    };
    // Progress moves in blocks of 32768 frames: 200000 frames are six full blocks, 196608, and a
    // rest of 3392, so seven updates. Cancelling at the second stops at 65536 and yields -1 in
    // place of the frame count.
    for (const Case& c : {Case{0, frames, 7}, Case{2, -1, 2}})
    {
        RecordingProgress progress;
        progress.cancelAt = c.cancelAt;
        setProgressWindowService(&progress);
        ZxAudioFile file(path);
        ASSERT_TRUE(file.openForReading());
        EXPECT_EQ(file.internalizeIEEE(), c.result) << "cancel at " << c.cancelAt;
        setProgressWindowService(nullptr);
        EXPECT_EQ(progress.opened, std::vector<std::string>{"MediaPool loading...|" + path + "|200000"});
        ASSERT_EQ(progress.values.size(), c.updates);
        EXPECT_EQ(progress.values[0], 32768u);
        EXPECT_EQ(progress.values[1], 65536u);
        EXPECT_EQ(progress.values.back(), c.cancelAt ? 65536u : 200000u);
        EXPECT_EQ(progress.messages[0], "");
        // The window must be destroyed after a cancel just as after a full load.
        EXPECT_EQ(progress.closed, 1);
    }

    RecordingProgress unseen;
    setProgressWindowService(&unseen);
    const std::string shorter = folder.path() + "/shorter.wav";
    // One frame short of six blocks, 6 x 32768 = 196608, the length from which a window is opened.
    writeWav(shorter, 48000, 1, std::vector<float>(196607, 0.0f));
    loaded(shorter);
    setProgressWindowService(nullptr);
    EXPECT_TRUE(unseen.opened.empty()) << "below 196608 frames no window";
}

TEST_F(ZxAudioFileTest, LoopInformationComesFromTheAcidChunkOrIsGuessed)
{
    struct Case
    {
        const char* name;
        bool chunk;
        uint32_t flags;
        uint16_t numerator, denominator;
        uint32_t beats;
        float tempo;
        int32_t frames, rate;
        LoopInfo expected;
        // The bar's length in thirty-second notes, numerator * 32 / denominator: 3/4 and 6/8 both
        // give 24, 4/4 gives 32.
        int64_t timeSigNumber;
        const char* errorLine;
    };
    // The chunk cases last only 0.09 s, so 8 beats can come only from the chunk. Flag bit 0 turns
    // looping off. A tempo of 0.5 is logged and replaced by 120 while the other fields stay.
    // Without a chunk the guess is 4/4 at 120: 88200 frames at 44100 are 2 s, so 4 beats. The loop
    // end is the last frame, hence 3999.
    const std::vector<Case> cases = {
        {"looping 3/4",
         true,
         0x02,
         3,
         4,
         8,
         90.0f,
         4000,
         44100,
         {3, 4, 8.0, 90.0, 60, true, 0, 3999},
         24,
         ""},
        {"6/8", true, 0x02, 6, 8, 8, 90.0f, 4000, 44100, {6, 8, 8.0, 90.0, 60, true, 0, 3999}, 24, ""},
        {"one-shot", true, 0x03, 3, 4, 8, 90.0f, 4000, 44100, {3, 4, 8.0, 90.0, 60, false, 0, 3999}, 24, ""},
        {"bad tempo",
         true,
         0x02,
         4,
         4,
         8,
         0.5f,
         4000,
         44100,
         {4, 4, 8.0, 120.0, 60, true, 0, 3999},
         32,
         "bad bpm:0.5"},
        {"no chunk", false, 0, 0, 0, 0, 0, 88200, 44100, {4, 4, 4.0, 120.0, 255, true, 0, 88199}, 32, ""},
    };
    for (const Case& c : cases)
    {
        // The index comes from the address of c within the vector, so the loop variable must stay
        // a reference.
        const std::string path = folder.path() + "/loop" + std::to_string(&c - cases.data()) + ".wav";
        if (c.chunk)
            writeAcidWav(path, c.rate, c.frames, c.flags, 60, c.beats, c.numerator, c.denominator, c.tempo);
        else
            writeWav(path, c.rate, 1, std::vector<float>(size_t(c.frames), 0.0f));
        // Capturing starts before the file is opened so that no line about its loop information is
        // missed.
        LogCapture log;
        ZxAudioFile file(path);
        ASSERT_TRUE(file.openForReading()) << c.name;
        const LoopInfo& loop = file.getLoopInfo();
        EXPECT_EQ(loop.timeSigNum, c.expected.timeSigNum) << c.name;
        EXPECT_EQ(loop.timeSigDen, c.expected.timeSigDen) << c.name;
        EXPECT_DOUBLE_EQ(loop.numBeats, c.expected.numBeats) << c.name;
        EXPECT_DOUBLE_EQ(loop.bpm, c.expected.bpm) << c.name;
        EXPECT_EQ(loop.rootKey, c.expected.rootKey) << c.name;
        EXPECT_EQ(loop.looping, c.expected.looping) << c.name;
        EXPECT_EQ(loop.loopStart, c.expected.loopStart) << c.name;
        EXPECT_EQ(loop.loopEnd, c.expected.loopEnd) << c.name;
        EXPECT_EQ(log.contains("file contains some loop info:"), c.chunk) << c.name;
        if (*c.errorLine)
        {
            EXPECT_TRUE(log.contains(c.errorLine)) << log.text();
        }
        std::vector<MediaInfoRow> rows;
        file.getInfo(rows);
        EXPECT_EQ(rows[10].intValue, c.timeSigNumber) << c.name;
    }
}

TEST_F(ZxAudioFileTest, TheInfoRowsOfTheAlsaSample)
{
    auto file = loaded(kFrontCenter);
    std::vector<MediaInfoRow> rows;
    file->getInfo(rows);
    struct Row
    {
        const char* label;
        int32_t kind;
        int64_t number;
        std::string text;
    };
    // Kilobytes are cut, not rounded: 274180 / 1024 = 267.75 shows as 267. The beats are guessed
    // from the length at 120 bpm, 68545 / 48000 x 2 = 2.856042, and their integer is the rounded
    // 3.
    const std::vector<Row> expected = {
        {"File", 0, 0, kFrontCenter},
        {"Filename", 0, 0, "Front_Center.wav"},
        {"Type", 0, 0, "WAV (Microsoft)"},
        {"Sample Rate", 1, 48000, "48000"},
        {"Channels", 1, 1, "mono"},
        {"Encoding", 0, 0, "Signed 16 bit PCM"},
        {"Frames", 1, 68545, "68545"},
        {"File Size", 1, 137134, "133 kilobytes"},
        {"RAM Usage", 1, 274180, "267 kilobytes"},
        {"BPM", 1, 120, "120.000000"},
        {"Time Sig", 1, 32, "4/4"},
        {"Num Beats", 1, 3, "2.856042"},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].column, int32_t(i));
        EXPECT_EQ(rows[i].label, expected[i].label);
        EXPECT_EQ(rows[i].kind, expected[i].kind) << expected[i].label;
        EXPECT_EQ(rows[i].intValue, expected[i].number) << expected[i].label;
        EXPECT_EQ(rows[i].text, expected[i].text) << expected[i].label;
        // Text rows, kind 0, sort by their text; number rows leave the sort text empty and carry
        // intValue.
        EXPECT_EQ(rows[i].sortText, expected[i].kind == 0 ? expected[i].text : "") << expected[i].label;
    }
    std::vector<std::string> columns;
    ZxAudioFile::getInfoColumns(columns);
    // The headings are a list apart from the row labels: the last one is "Beats" here and "Num
    // Beats" in the row.
    EXPECT_EQ(columns,
              (std::vector<std::string>{"File", "Filename", "Type", "Sample Rate", "Channels", "Encoding",
                                        "Frames", "File Size", "RAM Usage", "BPM", "Time Sig", "Beats"}));
    EXPECT_EQ(file->getType(), 0);
}

// The format tag of a WAV file's fmt chunk.
uint16_t wavFormatTag(const std::string& path)
{
    const std::string bytes = readFile(path);
    uint16_t tag = 0;
    // The tag sits at byte 20 when fmt is the first chunk: 12 bytes of RIFF header and 8 of chunk
    // header come before it. A file too short for it yields 0, which matches no tag the callers
    // expect.
    if (bytes.size() > 22)
        std::memcpy(&tag, bytes.data() + 20, 2);
    return tag;
}

TEST_F(ZxAudioFileTest, WritingChoosesContainerHeaderAndDepthFromTheRequest)
{
    struct Case
    {
        const char* name;
        int32_t bits, channels, wavKind;
        bool opens;
        int32_t format;
        uint16_t formatTag;
        float tolerance;
    };
    // The extension picks the container whatever its case, and the depth follows what that
    // container can hold: 32 bits become 24 in FLAC and float in AIFF. More than two channels turn
    // a plain WAV into WAVEX, tag 0xFFFE. Tolerances allow two steps of 1/32768 at 16 bits and
    // none for float. A tag of 0 skips that check.
    const std::vector<Case> cases = {
        {"x.FLAC", 32, 2, 1, true, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0, 1e-6f},
        {"x.wav", 16, 2, 1, true, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1.0f / 16384},
        {"x3.wav", 16, 3, 1, true, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 0xFFFE, 1.0f / 16384},
        {"xf.aif", 32, 1, 1, true, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0, 0.0f},
        {"x.w64", 24, 2, 1, true, SF_FORMAT_W64 | SF_FORMAT_PCM_24, 0, 1e-6f},
        {"x.mp3", 16, 2, 1, false, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        const std::string path = folder.path() + "/" + c.name;
        ZxAudioFile file(path);
        ASSERT_EQ(file.openForWriting(44100, c.bits, c.channels, c.wavKind), c.opens) << c.name;
        // A refused name leaves no empty file behind.
        EXPECT_EQ(fileExists(path), c.opens) << c.name;
        if (!c.opens)
            continue;
        const int32_t frames = 300;
        std::vector<float> written;
        // Values run from -0.5 to about 0.49, so nothing clips. The period of 97 is no multiple of
        // 2 or 3, so swapped channels would not go unnoticed.
        for (int32_t k = 0; k < frames * c.channels; ++k)
            written.push_back(float(k % 97) / 97.0f - 0.5f);
        // write counts frames, while the pointer moves by samples, hence 100 * channels. Two calls
        // show that the second continues where the first ended.
        EXPECT_EQ(file.write(written.data(), 100), 100);
        EXPECT_EQ(file.write(written.data() + 100 * c.channels, 200), 200);
        // The file is closed before it is read back, so that its header and last samples are on
        // disk.
        EXPECT_TRUE(file.close());
        const SoundData back = readSound(path);
        EXPECT_EQ(back.format, c.format) << c.name;
        EXPECT_EQ(back.channels, c.channels);
        ASSERT_EQ(back.frames(), frames) << c.name;
        for (size_t k = 0; k < written.size(); ++k)
            ASSERT_NEAR(back.samples[k], written[k], c.tolerance) << c.name << " sample " << k;
        if (c.formatTag)
        {
            EXPECT_EQ(wavFormatTag(path), c.formatTag) << c.name;
        }
    }
    ZxAudioFile flac(folder.path() + "/y.flac");
    ASSERT_TRUE(flac.openForWriting(48000, 32, 1, 0));
    // The depth reported is the one in use, not the 32 bits asked for.
    EXPECT_EQ(flac.getWriteBits(), 24);
}

} // namespace
} // namespace zentor::test
