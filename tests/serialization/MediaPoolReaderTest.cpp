// The media pool section: entries load from their paths, a missing file is
// looked for in the media folder and below the program's folder, the user is
// asked once whether to browse, and files that exist but cannot be opened
// are reported. The pool double loads real WAV files (the sounds that
// alsa-utils installs) and refuses anything that is no RIFF/WAVE file.

#include "SelectionFixture.h"

#include "foundation/Prefs.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

namespace zentor::test
{
namespace
{

const std::string kSounds = "/usr/share/sounds/alsa/";
const std::string kQuestion = "Zentor Trunel|Cannot find some Mediapool files. Browse for them?";

// Loads a path when a RIFF/WAVE file is there: 0, 2 for a path loaded
// before, 3 without a file, 4 for a file that is no WAV file; `forced`
// answers chosen paths instead.
class FileMediaPool : public PatchMediaPool
{
public:
    void getAllPaths(std::vector<std::string>& out) override { out = loaded; }
    int32_t load(const std::string& path) override
    {
        requests.push_back(path);
        if (const auto found = forced.find(path); found != forced.end())
            return found->second;
        if (std::find(loaded.begin(), loaded.end(), path) != loaded.end())
            return MediaAlreadyInPool;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return MediaFileMissing;
        std::ifstream in(path, std::ios::binary);
        char header[12] = {};
        in.read(header, sizeof header);
        if (!in || std::string(header, 4) != "RIFF" || std::string(header + 8, 4) != "WAVE")
            return MediaAudioUnopenable;
        loaded.push_back(path);
        return MediaLoaded;
    }

    std::vector<std::string> loaded;
    std::vector<std::string> requests;
    std::map<std::string, int32_t> forced;
};

class MediaPoolReader : public SelectionTest
{
protected:
    MediaPoolReader()
    {
        mediaFolder = folder.path() + "/media";
        baseFolder = folder.path() + "/program";
        elsewhere = folder.path() + "/elsewhere";
        for (const std::string& made : {mediaFolder, baseFolder + "/sounds", elsewhere})
            std::filesystem::create_directories(made);
        Prefs::writeString("Application.mediaDir", mediaFolder);
        Prefs::writeString("Application.baseDir_x64", baseFolder);
        PatchServices services = getPatchServices();
        services.mediaPool = &pool;
        setPatchServices(services);
    }

    static void copySound(const std::string& name, const std::string& to)
    {
        std::filesystem::copy_file(kSounds + name, to, std::filesystem::copy_options::overwrite_existing);
    }

    void readPool(const std::vector<std::string>& paths)
    {
        std::string text = "<MediaPool>";
        for (const std::string& path : paths)
            text += "<MediaEntry filename =\"" + path + "\" />";
        text += "</MediaPool>";
        reader.read(text, &XMLSerializer::buildMediaPool);
    }

    static std::string mediaDir()
    {
        std::string value;
        Prefs::readString("Application.mediaDir", &value);
        return value;
    }

    std::string mediaFolder;
    std::string baseFolder;
    std::string elsewhere;
    FileMediaPool pool;
    ReaderHarness reader;
};

TEST_F(MediaPoolReader, YesBrowsesOnlyForFilesStillMissingAfterTheFolderSearches)
{
    ASSERT_TRUE(std::filesystem::exists(kSounds + "Front_Center.wav")) << "alsa-utils is not installed";
    copySound("Front_Left.wav", mediaFolder + "/Front_Left.wav");
    copySound("Front_Right.wav", baseFolder + "/sounds/Front_Right.wav");
    copySound("Rear_Left.wav", elsewhere + "/Rear_Left.wav");
    prompt.answerYesNo(true);
    prompt.answerFile(elsewhere + "/Rear_Left.wav");
    prompt.answerFile("");

    readPool({kSounds + "Front_Center.wav", "C:\\Samples\\Front_Left.wav", "sounds/Front_Right.wav",
              "/gone/Rear_Left.wav", "/gone/Rear_Right.wav"});

    EXPECT_EQ(pool.loaded, (std::vector<std::string>{
                               kSounds + "Front_Center.wav", mediaFolder + "/Front_Left.wav",
                               baseFolder + "/sounds/Front_Right.wav", elsewhere + "/Rear_Left.wav"}));
    EXPECT_EQ(prompt.questions, std::vector<std::string>{kQuestion});
    ASSERT_EQ(prompt.fileRequests.size(), 2u);
    const ScriptedPrompt::FileRequest& first = prompt.fileRequests[0];
    EXPECT_EQ(first.title, "Locate media file: Rear_Left.wav");
    EXPECT_EQ(first.folder, mediaFolder);
    EXPECT_EQ(first.fileName, "Rear_Left.wav");
    EXPECT_EQ(first.wildcard, "Rear_Left.wav");
    // The located file's folder became the media folder for the next search.
    EXPECT_EQ(prompt.fileRequests[1].title, "Locate media file: Rear_Right.wav");
    EXPECT_EQ(prompt.fileRequests[1].folder, elsewhere);
    EXPECT_EQ(mediaDir(), elsewhere);
    EXPECT_TRUE(prompt.messages.empty());
}

// The pool only ever opens regular files: a device, a FIFO, a folder or a
// URL from a document, or one chosen when browsing, never reaches it, and
// each is logged.
TEST_F(MediaPoolReader, OnlyRegularFilesReachThePool)
{
    const std::string fifo = mediaFolder + "/pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string url = "http://example.invalid/a.wav";
    prompt.answerYesNo(true);
    prompt.answerFile("/dev/zero");
    LogCapture log;

    readPool({"/dev/zero", fifo, elsewhere, url});

    for (const std::string& refused : {std::string("/dev/zero"), fifo, elsewhere, url})
    {
        SCOPED_TRACE(refused);
        EXPECT_EQ(std::count(pool.requests.begin(), pool.requests.end(), refused), 0);
        EXPECT_TRUE(log.contains("Media file refused, it is no regular file: " + refused)) << log.text();
    }
    EXPECT_TRUE(pool.loaded.empty());
    // Paths that name nothing still go to the pool, which reports them
    // missing: the URL's file name is looked for in the media folder.
    EXPECT_TRUE(std::any_of(pool.requests.begin(), pool.requests.end(),
                            [](const std::string& path)
                            { return path.size() > 6 && path.compare(path.size() - 6, 6, "/a.wav") == 0; }));
}

TEST_F(MediaPoolReader, NoLoadsNoneAndSearchesNoFurther)
{
    ASSERT_TRUE(std::filesystem::exists(kSounds + "Rear_Center.wav")) << "alsa-utils is not installed";
    // Only the media folder would hold the second file; after "No" nobody looks.
    copySound("Rear_Center.wav", mediaFolder + "/Rear_Center.wav");
    prompt.answerYesNo(false);

    readPool({"/gone/Side_Left.wav", "/gone/Rear_Center.wav", "/gone/Side_Right.wav"});

    EXPECT_TRUE(pool.loaded.empty());
    EXPECT_EQ(prompt.questions, std::vector<std::string>{kQuestion});
    EXPECT_TRUE(prompt.fileRequests.empty());
    EXPECT_EQ(pool.requests, (std::vector<std::string>{"/gone/Side_Left.wav", mediaFolder + "/Side_Left.wav",
                                                       baseFolder + "//gone/Side_Left.wav",
                                                       "/gone/Rear_Center.wav", "/gone/Side_Right.wav"}));
    EXPECT_EQ(mediaDir(), mediaFolder);
}

TEST_F(MediaPoolReader, FilesThatCannotBeOpenedAreReportedOnce)
{
    ASSERT_TRUE(std::filesystem::exists(kSounds + "Noise.wav")) << "alsa-utils is not installed";
    const std::string notAudio = folder.write("notes.wav", "plain text, no RIFF header");
    copySound("Noise.wav", mediaFolder + "/Noise.wav");
    pool.forced["/data/unreadable.wav"] = MediaDataUnreadable;
    pool.forced["/data/broken.mid"] = MediaFileUnreadable;
    prompt.answerYesNo(true);
    prompt.answerFile(notAudio);

    readPool({notAudio, "/data/unreadable.wav", "/data/broken.mid", "/gone/Noise.wav", "/gone/Lost.wav",
              kSounds + "Noise.wav", kSounds + "Noise.wav"});

    // One box for them all, each file with its reason.
    EXPECT_EQ(prompt.errorTexts(),
              (std::vector<std::string>{"Unable to load 3 media files:\n" + notAudio +
                                        " (not an audio file)\n/data/broken.mid (the file "
                                        "could not be read)\n/gone/Lost.wav (not an audio "
                                        "file)"}));
    // Found in the media folder: loaded silently, the setting as it was
    // until the dialog located a file.
    EXPECT_EQ(pool.loaded, (std::vector<std::string>{mediaFolder + "/Noise.wav", kSounds + "Noise.wav"}));
    EXPECT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(mediaDir(), folder.path());
}

} // namespace
} // namespace zentor::test
