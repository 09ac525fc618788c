// The media-file chooser: each chosen file loaded into the media pool, each
// failure reported alone, the folder remembered only when the dialog ends
// with OK.

#include "gui/framework/MediaFileChooser.h"

#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "platform/dialogs/FileDialogHost.h"
#include "platform/paths/XdgPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Answers the next file dialog with the paths; none cancels.
class ChooserDialogs : public platform::FileDialogHost
{
public:
    // The request is recorded before the answer is looked at, so a cancelled dialog can still be
    // checked for what it asked. On a cancel, paths is left as the caller passed it.
    bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) override
    {
        requests.push_back(request);
        if (answer.empty())
            return false;
        *paths = answer;
        return true;
    }
    bool chooseFolder(const std::string&, std::string*) override { return false; }
    std::vector<std::string> answer;
    std::vector<FileRequest> requests;
};

// The smallest standard MIDI file: one track holding its end.
void writeMidiFile(const std::string& path)
{
    const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                   96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is whole before anything tries to load it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Both the dialog host and the pool are process-wide, so SetUp puts them in place for each test
// and TearDown takes them away again. A test fills dialogs.answer, calls choose() and then reads
// dialogs.requests and errors.
class MediaChooser : public ::testing::Test
{
public:
    void SetUp() override
    {
        platform::setFileDialogHost(&dialogs);
        // The kinds of file by extension, as start-up lists them.
        Singleton<MediaPool>::instance().buildFileTypeList();
    }
    void TearDown() override
    {
        // The host points at a member of this fixture, which is destroyed soon after TearDown, so
        // the pointer must be withdrawn here.
        platform::setFileDialogHost(nullptr);
        Singleton<MediaPool>::destroy();
    }
    void choose(int kind)
    {
        chooseMediaFiles(kind, [this](const std::string& text) { errors.push_back(text); });
    }

    // No test uses this by name; it is held for its lifetime, and being declared first it outlasts
    // the other members.
    test::TempSettings settings;
    test::TempFolder folder;
    ChooserDialogs dialogs;
    std::vector<std::string> errors;
};

TEST_F(MediaChooser, OfThreeFilesTheMissingOneIsReportedAndTheOthersLoad)
{
    const std::string first = folder.path() + "/first.mid";
    const std::string missing = folder.path() + "/missing.mid";
    const std::string third = folder.path() + "/third.mid";
    writeMidiFile(first);
    writeMidiFile(third);
    // The missing file stands in the middle, so the third loads only if the chooser goes on after
    // a failure.
    dialogs.answer = {first, missing, third};
    choose(MediaKind::MIDI);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Open a MIDI file");
    EXPECT_EQ(dialogs.requests[0].dialog, platform::FileDialogHost::FileDialog::OpenSeveral);
    // With a start position of 0, rfind can match only at the beginning: it gives 0 when the
    // filter starts with this text and npos otherwise.
    EXPECT_EQ(dialogs.requests[0].filter.rfind("All Files|*|", 0), 0u) << dialogs.requests[0].filter;
    // Comparing the whole vector also proves that neither good file was reported.
    EXPECT_EQ(errors, std::vector<std::string>{"File not found : " + missing});
    // The pool itself is the witness: a second load answers kAlreadyLoaded only if the chooser has
    // put the file there.
    EXPECT_EQ(Singleton<MediaPool>::instance().load(first), MediaPool::kAlreadyLoaded);
    EXPECT_EQ(Singleton<MediaPool>::instance().load(third), MediaPool::kAlreadyLoaded);
    std::string stored;
    ASSERT_TRUE(Prefs::readString(SettingsKeys::Application_midiDir, &stored));
    EXPECT_EQ(stored, folder.path());
}

TEST_F(MediaChooser, ATextFileIsNoAudioFile)
{
    // The extension is that of a sound file, so the refusal has to come from the content.
    const std::string text = folder.path() + "/notes.wav";
    std::ofstream(text) << "not a sound\n";
    dialogs.answer = {text};
    choose(MediaKind::Audio);
    EXPECT_EQ(errors, std::vector<std::string>{"This is not an audio file : " + text});
}

TEST_F(MediaChooser, TheFolderIsStoredOnlyOnOKAndAGoneOneIsNotOffered)
{
    // This subfolder is never created, so the stored preference names a folder that does not
    // exist.
    Prefs::writeString(SettingsKeys::Application_audioDir, folder.path() + "/gone");
    dialogs.answer.clear();
    choose(MediaKind::Audio);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    // A folder that does not exist: the user's music folder, never the working one.
    EXPECT_EQ(dialogs.requests[0].folder, platform::userFolder("MUSIC"));
    std::string stored;
    ASSERT_TRUE(Prefs::readString(SettingsKeys::Application_audioDir, &stored));
    // The dialog was offered the music folder instead, so this also shows that the replacement was
    // not written back to the preference.
    EXPECT_EQ(stored, folder.path() + "/gone") << "cancelled: unchanged";
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace zentor
