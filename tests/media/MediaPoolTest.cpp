// The media pool over real files: load results by kind of file, users told
// once, references that hold a file in the pool, the audio load order, the
// file-type lists from libsndfile, and the files of a patch saved and opened
// again. The processing side's acquire and removeRef run against loads and
// unloads on another thread under the real-time guard.

#include "MIDITestFiles.h"
#include "MediaTestFiles.h"

#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/MIDIFile.h"
#include "media/MediaPool.h"
#include "media/PVOCFile.h"
#include "media/ZxAudioFile.h"
#include "model/groups/TrunelGroup.h"
#include "serialization/ParserLibrary.h"
#include "serialization/PatchServices.h"
#include "serialization/XMLSerializer.h"

#include "support/BuildPaths.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"
#include "support/RecordingContext.h"
#include "support/ScriptedPrompt.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace zentor::test
{
namespace
{

// Sounds installed on the system. The tests load copies of them, so they can delete a file without
// touching the originals.
const std::string kSounds = "/usr/share/sounds/alsa/";

// One track with one note a quarter note long at 480 ticks, which gives two channel events when
// loaded.
const char* kSong = "0, 0, Header, 1, 1, 480\n"
                    "1, 0, Start_track\n"
                    "1, 0, Note_on_c, 0, 60, 100\n"
                    "1, 480, Note_off_c, 0, 60, 0\n"
                    "1, 960, End_track\n"
                    "0, 0, End_of_file\n";

// Notes down what the pool tells it, in order. The fixture has one for each file type, so a
// message sent to users of the wrong type shows up in the wrong list.
class RecordingUser : public MediaPoolUser
{
public:
    void mediaFileLoaded(const std::string& path, const std::string& name) override
    {
        told.push_back("loaded " + path + " as " + name);
    }
    void mediaFileUnloaded(const std::string& path, const std::string& name) override
    {
        told.push_back("unloaded " + path + " as " + name);
        // The file is gone and the pool lock is held (re-entrant).
        stillThere = Singleton<MediaPool>::instance().getMediaFile(path) != nullptr;
    }
    std::vector<std::string> told;
    // Set anew by each unload, so it holds the answer for the last one.
    bool stillThere = false;
};

// The tests work on the program's single pool, so each must start and end with it empty. Copied
// files live in a temporary folder of the fixture.
class MediaPoolTest : public ::testing::Test
{
protected:
    MediaPoolTest() : pool(Singleton<MediaPool>::instance())
    {
        // The libraries have to be there first, because the list of file types is built from the
        // formats they report.
        loadStandardLibraries();
        pool.buildFileTypeList();
    }
    ~MediaPoolTest() override
    {
        // The pool outlives this object, so the users must be taken out before they are destroyed.
        // This also runs for tests that never called listen.
        for (int32_t type = 0; type < MediaPool::kTypes; ++type)
            pool.removeUser(&users[type], type);
        std::vector<std::string> paths;
        pool.getAllPaths(paths);
        // An unload is refused while a file is referenced, so a test that forgets a removeRef
        // fails here.
        for (const std::string& path : paths)
            EXPECT_TRUE(pool.unload(path)) << path << " stays referenced";
    }

    // Registers each user under the type equal to its index: 0 audio, 1 MIDI, 2 PVOC. Loads made
    // before this call are not recorded.
    void listen()
    {
        for (int32_t type = 0; type < MediaPool::kTypes; ++type)
            pool.addUser(&users[type], type);
    }

    // Copies a system sound into the test folder under a new name, which may include a subfolder,
    // and returns its full path.
    std::string sound(const std::string& name, const std::string& as)
    {
        const std::string path = folder.path() + "/" + as;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(kSounds + name, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    // Makes the song as song.mid and copies it to the wanted name. If csvmidi fails, the source
    // path is empty and the copy throws, which fails the test.
    std::string song(const std::string& as)
    {
        const std::string made = csvToMidi(folder.path(), "song", kSong, false);
        const std::string path = folder.path() + "/" + as;
        // For song.mid source and target are the same file, and copy_file reports an error for
        // that.
        if (made != path)
            std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    MediaPool& pool;
    TempFolder folder;
    RecordingUser users[MediaPool::kTypes];
};

TEST_F(MediaPoolTest, LoadAnswersByTheKindOfFileAndTellsTheUsersOnce)
{
    listen();
    const std::string wav = sound("Front_Center.wav", "a/one.wav");
    const std::string gone = sound("Front_Left.wav", "gone.wav");
    // The same song under three extensions. Matching minds the case, so x.MID counts as audio and
    // answers kNotAudio below.
    const std::string mid = song("song.mid");
    const std::string midi = song("copy.midi");
    const std::string capitals = song("x.MID");
    const std::string text = folder.write("t.mid", "not a MIDI file\n");
    const std::string folderPath = folder.path() + "/dir.wav";
    std::filesystem::create_directories(folderPath);
    const std::string fifo = folder.path() + "/pipe.mid";
    // Opening a pipe without a writer for reading would normally block, so the pool has to refuse
    // it by its kind before it opens it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string pv = folder.path() + "/good.pv";
    // One frame of 24 bytes: six floats of four bytes, in pairs.
    PvocHeader oneFrame;
    oneFrame.frameSize = 4;
    oneFrame.frameBytes = 24;
    oneFrame.dataBytes = 24;
    writeBytes(pv, pvocBytes(oneFrame, {1, 2, 3, 4, 5, 6}, false));
    const std::string badPv = folder.write("bad.pv", "no analysis");

    struct Step
    {
        std::string path;
        int32_t code;
    };
    LogCapture log;
    // The order matters: the second load of the same sound has to find the first one still in the
    // pool.
    for (const Step& step : std::vector<Step>{
             {wav, MediaPool::kLoaded},
             {wav, MediaPool::kAlreadyLoaded},
             {gone, MediaPool::kLoaded},
             {mid, MediaPool::kLoaded},
             {midi, MediaPool::kLoaded},
             {capitals, MediaPool::kNotAudio},
             {text, MediaPool::kLoadFailed},
             {folder.path() + "/missing.wav", MediaPool::kFileMissing},
             {folderPath, MediaPool::kFileMissing},
             {fifo, MediaPool::kFileMissing},
             {"/dev/null", MediaPool::kFileMissing},
             {pv, MediaPool::kLoaded},
             {badPv, MediaPool::kLoadFailed},
         })
        EXPECT_EQ(pool.load(step.path), step.code) << step.path;
    ASSERT_TRUE(std::filesystem::remove(gone));
    // The answer is kFileMissing and not kAlreadyLoaded, so the disk is asked before the list of
    // loaded files. The entry stays in the pool, as the path list below shows.
    EXPECT_EQ(pool.load(gone), MediaPool::kFileMissing) << "a deleted file, though still loaded";

    for (const std::string& refused : {folderPath, fifo, std::string("/dev/null")})
        EXPECT_TRUE(log.contains("Mediapool refused, not a regular file: " + refused)) << refused;
    EXPECT_TRUE(log.contains("Mediapool load " + wav));
    // One message for each file: the repeated load, the failed ones and the load after the
    // deletion told nobody.
    EXPECT_EQ(users[0].told,
              (std::vector<std::string>{"loaded " + wav + " as one.wav", "loaded " + gone + " as gone.wav"}));
    EXPECT_EQ(users[1].told, (std::vector<std::string>{"loaded " + mid + " as song.mid",
                                                       "loaded " + midi + " as copy.midi"}));
    EXPECT_EQ(users[2].told, (std::vector<std::string>{"loaded " + pv + " as good.pv"}));

    ASSERT_NE(pool.getAudioFile(wav), nullptr);
    // The getters for one type give null for a file of another type.
    EXPECT_EQ(pool.getMIDIFile(wav), nullptr);
    ASSERT_NE(pool.getMIDIFile(mid), nullptr);
    EXPECT_EQ(pool.getMIDIFile(mid)->mergedTrack.events.size(), 2u);
    EXPECT_EQ(pool.getAudioFile(mid), nullptr);
    ASSERT_NE(pool.getPVOCFile(pv), nullptr);
    // The second pair of the frame starts with 3, which comes back as the amplitude 3 / 4.
    EXPECT_EQ(pool.getPVOCFile(pv)->getAmplitudes()[0][1], 3.0f / 4.0f);
    EXPECT_EQ(pool.getMediaFile(pv)->getType(), MediaPool::kPVOC);
    std::vector<std::string> all;
    pool.getAllPaths(all);
    EXPECT_EQ(all, (std::vector<std::string>{wav, gone, mid, midi, pv})) << "audio, MIDI, then PVOC";

    EXPECT_TRUE(pool.unload(mid));
    EXPECT_EQ(users[1].told.back(), "unloaded " + mid + " as song.mid");
    // The user asked the pool from inside the callback, so this shows that the file is taken out
    // before the users are told.
    EXPECT_FALSE(users[1].stillThere);
    EXPECT_FALSE(pool.unload(mid)) << "not loaded any more";
    EXPECT_EQ(pool.getPathFromName("song.mid"), "") << "the name is free again";
}

TEST_F(MediaPoolTest, AReferencedFileStaysUntilItsCountIsBackAtZero)
{
    const std::string wav = sound("Front_Right.wav", "right.wav");
    ASSERT_EQ(pool.load(wav), MediaPool::kLoaded);
    // A new file starts with count 0, and 0 is the one count that lets it go.
    EXPECT_TRUE(pool.unload(wav)) << "right after the load";
    ASSERT_EQ(pool.load(wav), MediaPool::kLoaded);
    pool.addRef(wav);
    EXPECT_FALSE(pool.unload(wav));
    // The count goes from 1 to 0 and then to -1; it is not stopped at zero.
    pool.removeRef(wav);
    pool.removeRef(wav);
    EXPECT_EQ(pool.getRefCount(wav), -1);
    EXPECT_FALSE(pool.unload(wav)) << "below zero holds it too";
    pool.addRef(wav);
    EXPECT_EQ(pool.getRefCount(wav), 0);
    EXPECT_TRUE(pool.unload(wav));

    LogCapture log;
    // For a path that is not loaded, removeRef only logs. It leaves no count of -1 behind, which
    // would otherwise hold the next load of this path.
    pool.removeRef(wav);
    EXPECT_TRUE(log.contains("MediaPool::removeRef - can't find ref for: " + wav));
    EXPECT_EQ(pool.getRefCount(wav), 0);
    ASSERT_EQ(pool.load(wav), MediaPool::kLoaded);
    EXPECT_EQ(pool.getRefCount(wav), 0) << "a new load starts at 0";
}

TEST_F(MediaPoolTest, AudioPositionsFollowTheLoadOrder)
{
    const std::string first = sound("Front_Left.wav", "first.wav");
    const std::string second = sound("Front_Right.wav", "second.wav");
    ASSERT_EQ(pool.load(first), MediaPool::kLoaded);
    // Loaded between the two sounds to show that positions count audio files alone: second is at
    // 1, not at 2.
    ASSERT_EQ(pool.load(song("between.mid")), MediaPool::kLoaded);
    ASSERT_EQ(pool.load(second), MediaPool::kLoaded);
    ASSERT_NE(pool.getAudioFileAt(1), nullptr);
    EXPECT_EQ(pool.getAudioFileAt(1)->getPath(), second) << "MIDI files are not counted";
    // The files behind an unloaded one move up, so second goes from position 1 to 0. A position is
    // therefore good only until the next unload.
    EXPECT_TRUE(pool.unload(first));
    ASSERT_NE(pool.getAudioFileAt(0), nullptr);
    EXPECT_EQ(pool.getAudioFileAt(0)->getPath(), second);
    EXPECT_EQ(pool.getAudioFileAt(1), nullptr);

    // Finds the file and adds a reference in one call, so the caller must give it back with
    // removeRef.
    ZxAudioFile* held = pool.acquireAudioFileAt(0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(pool.getRefCount(second), 1);
    EXPECT_FALSE(pool.unload(second));
    // An acquire that finds nothing, or a file of another type, gives null and adds no reference:
    // the count is still 1 afterwards.
    EXPECT_EQ(pool.acquireAudioFileAt(1), nullptr);
    EXPECT_EQ(pool.acquireMIDIFile(second), nullptr) << "of another type";
    EXPECT_EQ(pool.getRefCount(second), 1);
    pool.removeRef(held->getPath());
    EXPECT_TRUE(pool.unload(second));
}

TEST_F(MediaPoolTest, FileTypesAndFiltersComeFromLibsndfile)
{
    int count = 0;
    // The expected text is built from what the installed libsndfile reports, so the test follows
    // its version. The fixed number is checked only for the one version it belongs to.
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    char version[64] = {};
    sf_command(nullptr, SFC_GET_LIB_VERSION, version, sizeof version);
    if (std::string(version) == "libsndfile-1.2.0")
    {
        EXPECT_EQ(count, 26);
    }
    std::string audio;
    pool.getAudioFileFilter(audio, false);
    std::string expected;
    for (int index = 0; index < count; ++index)
    {
        SF_FORMAT_INFO format = {};
        format.format = index;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof format);
        // Each format gives a label and a pattern with a bar after each, for example "WAV
        // (Microsoft) (*.wav)|*.wav|".
        expected += std::string(format.name) + " (*." + format.extension + ")|*." + format.extension + "|";
        // The folder has a dot in its name too, so the extension must be read from the end of the
        // path.
        EXPECT_EQ(pool.getFileType(std::string("/a.b/x.") + format.extension), MediaPool::kAudio);
    }
    // The pool adds *.aif itself at the end, and the last pattern has no bar after it.
    expected += "AIFF (*.aif)|*.aif";
    EXPECT_EQ(audio, expected);
    std::string flagged;
    pool.getAudioFileFilter(flagged, true);
    EXPECT_EQ(flagged, "All Files|*.*|" + expected);

    struct TypeCase
    {
        const char* path;
        int32_t type;
    };
    // Everything that is not known as MIDI or PVOC counts as type 0, audio: unknown extensions,
    // capitals and a name without any extension, even in a folder called m.mid.
    for (const TypeCase& example : {TypeCase{"/m/x.mid", 1},
                                    {"/m/x.midi", 1},
                                    {"/m/x.pv", 2},
                                    {"/m/x.MID", 0},
                                    {"/m/x.txt", 0},
                                    {"/m.mid/x", 0},
                                    {"/m/x.aif", 0}})
        EXPECT_EQ(pool.getFileType(example.path), example.type) << example.path;

    std::string filter;
    pool.getMIDIFileFilter(filter, true);
    EXPECT_EQ(filter, "All Files|*.*|MIDI files (*.mid)|*.mid|MIDI files (*.midi)|*.midi");
    // The same string is used again without clearing it, so the call must replace the old text and
    // not append to it.
    pool.getPVOCFileFilter(filter, false);
    EXPECT_EQ(filter, "PVOC files (*.pv)|*.pv");
    pool.getAllFileFilters(filter);
    EXPECT_EQ(filter, "All Files|*.*|" + expected +
                          "|MIDI files (*.mid)|*.mid|MIDI files (*.midi)|*.midi|PVOC files (*.pv)|*.pv");

    // Without the factory no library reports formats, and the rebuilt list keeps only the pool's
    // own *.aif entry.
    Singleton<KORM::Factory>::destroy();
    pool.buildFileTypeList();
    pool.getAudioFileFilter(filter, true);
    EXPECT_EQ(filter, "All Files|*.*|AIFF (*.aif)|*.aif") << "without libsndfile";
    pool.getAudioFileFilter(filter, false);
    EXPECT_EQ(filter, "AIFF (*.aif)|*.aif");
    // Brings the libraries and the full list back, since the factory and the pool are shared with
    // the tests that follow.
    loadStandardLibraries();
    pool.buildFileTypeList();
}

// The program's door between the patch files and the pool.
class PoolForPatches : public PatchMediaPool
{
public:
    void getAllPaths(std::vector<std::string>& out) override
    {
        Singleton<MediaPool>::instance().getAllPaths(out);
    }
    int32_t load(const std::string& path) override { return Singleton<MediaPool>::instance().load(path); }
};

TEST_F(MediaPoolTest, APatchSavesItsFilesAudioFirstAndLoadsThemAgain)
{
    ParserLibrary library;
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    RecordingContext context(&dsp);
    Factory::instance();
    PoolForPatches door;
    // The services are global, so the old ones are kept and put back at the end. Only the media
    // pool is replaced.
    const PatchServices saved = getPatchServices();
    PatchServices services = saved;
    services.mediaPool = &door;
    setPatchServices(services);
    Prefs::writeString("Application.mediaDir", folder.path() + "/nowhere");
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);

    const std::string mid = song("take.mid");
    const std::string left = sound("Front_Left.wav", "left.wav");
    const std::string right = sound("Front_Right.wav", "right.wav");
    // The MIDI file is loaded first on purpose: audio before MIDI in the patch then cannot come
    // from the load order.
    for (const std::string& path : {mid, left, right})
        ASSERT_EQ(pool.load(path), MediaPool::kLoaded);
    auto* group = new TrunelGroup();
    group->applyName("Root");
    ASSERT_TRUE(group->init(&context, &dsp));
    GroupHandle root(group);
    const std::string patch = folder.path() + "/media.trunel";
    {
        XMLSerializer writer;
        writer.setWholeDocument(true);
        ASSERT_TRUE(writer.save(root, patch, &context, true));
    }
    const std::string text = readFile(patch);
    const size_t a = text.find("filename =\"" + left), b = text.find("filename =\"" + right),
                 c = text.find("filename =\"" + mid);
    // Checking the last position is enough. find gives npos, the largest size_t, for a missing
    // text, so a missing first or second path would fail one of the two comparisons below.
    ASSERT_NE(c, std::string::npos) << text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c) << "audio first";

    // Empties the pool before reading, so the paths found afterwards come from the patch. The
    // result of unload is not checked, because after the deletion one of the three may not be
    // loaded.
    const auto reopen = [&]()
    {
        for (const std::string& path : {mid, left, right})
            pool.unload(path);
        XMLSerializer reader;
        reader.setWholeDocument(true);
        return reader.load(patch, &context, nullptr);
    };
    ASSERT_NE(reopen(), nullptr);
    std::vector<std::string> paths;
    pool.getAllPaths(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{left, right, mid}));

    ASSERT_TRUE(std::filesystem::remove(right));
    ScriptedPrompt prompt;
    // The reader asks whether to browse for missing files; the scripted answer is no.
    prompt.answerYesNo(false);
    ASSERT_NE(reopen(), nullptr);
    paths.clear();
    pool.getAllPaths(paths);
    // One missing file does not stop the patch from opening; the others are loaded in their old
    // order.
    EXPECT_EQ(paths, (std::vector<std::string>{left, mid}));
    EXPECT_EQ(prompt.questions,
              std::vector<std::string>{"Zentor Trunel|Cannot find some Mediapool files. Browse for them?"})
        << "the reader reports the deleted file";
    // The services point to door, a local object, so they must be put back before it goes out of
    // scope.
    setPatchServices(saved);
    Factory::destroy();
}

// A processing thread picks files by position and by path, reads them and
// releases them, every block, while the GUI thread loads and unloads them.
TEST_F(MediaPoolTest, ProcessingAcquiresWhileTheGuiThreadLoadsAndUnloads)
{
    // Two ways into the pool are tried: this file is read from disk by load, while memory.wav
    // exists only as an object given to addAudioFile, with 64 frames of 0.25.
    const std::string disk = sound("Front_Center.wav", "center.wav");
    const std::string memory = folder.path() + "/memory.wav";
    const auto addMemory = [&]()
    {
        pool.addAudioFile(std::make_unique<ZxAudioFile>(
            memory, 48000.0, std::vector<std::vector<float>>{std::vector<float>(64, 0.25f)}));
    };
    RealtimeGuard guard;
    std::atomic<bool> running{true};
    std::atomic<uint32_t> held{0};
    std::thread processing(
        [&]()
        {
            while (running.load())
            {
                // Marks one pass of the loop as real-time code for the guard, so the acquires, the
                // reading and the releases are all watched.
                RealtimeSection block;
                // Either position may be empty at any moment, as the other thread unloads files,
                // so null is a normal answer here.
                for (uint32_t position : {0u, 1u})
                    if (ZxAudioFile* file = pool.acquireAudioFileAt(position))
                    {
                        float sum = 0.0f;
                        const float* samples = file->getChannelData(0);
                        for (uint32_t k = 0; k < std::min(file->getNumFrames(), 64u); ++k)
                            sum += samples[k];
                        held.fetch_add(sum != 0.0f || file->getNumFrames() > 0 ? 1 : 0);
                        // The release comes after the last sample is read: from then on the GUI
                        // thread may unload the file and destroy it.
                        pool.removeRef(file->getPath());
                    }
                if (ZxAudioFile* file = pool.acquireAudioFile(memory))
                {
                    // Reads the last of the 64 samples, which has its value only while the file is
                    // alive and whole.
                    held.fetch_add(file->getChannelData(0)[63] == 0.25f ? 1 : 0);
                    pool.removeRef(memory);
                }
            }
        });
    // At least 800 ms, and on a slow machine until processing held a file
    // at least once (at most 20 s).
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::milliseconds(800);
    const auto limit = start + std::chrono::seconds(20);
    uint32_t unloads = 0;
    // Goes on for the full 800 ms in any case, and after that only while nothing has been held and
    // the 20 s are not over.
    for (auto now = start; now < until || (held.load() == 0 && now < limit);
         now = std::chrono::steady_clock::now())
    {
        pool.load(disk);
        addMemory();
        // unload gives false while processing holds a reference. The loop gives way and tries
        // again; the references are short, since each is returned within the same pass.
        for (const std::string& path : {memory, disk})
            while (!pool.unload(path))
                std::this_thread::yield();
        unloads += 2;
    }
    // The thread is stopped and joined before the checks, so the counters no longer change, and a
    // std::thread must not be destroyed while it is still joinable.
    running.store(false);
    processing.join();
    // Each round adds two, so more than 10 means at least six full rounds of loading and
    // unloading.
    EXPECT_GT(unloads, 10u);
    // Without a single held file the clean guard below would say nothing about acquire and
    // removeRef on a loaded file.
    EXPECT_GT(held.load(), 0u);
    EXPECT_TRUE(guard.takeCounts().clean()) << guard.describe();
    EXPECT_EQ(pool.getRefCount(disk), 0);
}

} // namespace
} // namespace zentor::test
