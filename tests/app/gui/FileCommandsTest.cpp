// The main window's file commands with scripted dialogs: the changes
// question, open, save, save as and auto-save.

#include "MainWindowFixture.h"

#include "app/mainwindow/MainCommands.h"
#include "canvas/PatchWindow.h"
#include "engine/DeviceManager.h"
#include "foundation/FileUtilities.h"
#include "foundation/Prefs.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/widgets/ZToggleButton.h"
#include "model/groups/TrunelGroup.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/menu.h>

namespace zentor::test
{
namespace
{

// Runs the main window's file commands with dialogs that answer from prepared lists and record
// what they were asked. A test starts from openSaved, fills in the answers and file names before
// the command that needs them, and then checks the document, the disk, the log and the recorded
// boxes. unwritable supplies a path that makes a save fail, and holdsKept tells by name whether
// the patch with the "Kept" module is the current one, which also works after an open has built
// new module objects.
class FileCommands : public MainWindowTest
{
protected:
    // A saved patch of one gain module, opened, with the window built.
    std::string openSaved(const std::string& name)
    {
        startEmpty();
        addGain("Kept");
        const std::string path = DocumentWorld::folder.path() + "/" + name;
        EXPECT_TRUE(document().saveDocument(path, nullptr, true, true));
        if (!window)
            build();
        return path;
    }
    // A path no save can reach: its folder is a file.
    std::string unwritable()
    {
        DocumentWorld::folder.write("blocker", "x");
        return DocumentWorld::folder.path() + "/blocker/a.trunel";
    }
    bool holdsKept()
    {
        for (const auto& entry : root()->getChildren())
        {
            if (entry.second->getName() == "Kept")
                return true;
        }
        return false;
    }
    bool processing() { return Singleton<DeviceManager>::instance().isPlaying(instance.get(), true); }
};

// Every way through the question: whether the caller may go on, what stays
// modified, what was asked and saved.
TEST_F(FileCommands, TheChangesQuestion)
{
    using Answer = MainWindowDialogs::Answer;
    struct Case
    {
        const char* name;
        bool neverAsk;
        bool modified;
        bool untitled;
        // Handed out in order; a row that must not ask has none.
        std::vector<Answer> answers;
        // The Save As dialog: empty cancels, "bad" is a path no save reaches.
        std::string chosen;
        bool goOn;
        bool modifiedAfter;
        size_t questions;
        bool saved;
    };
    // Going on does not imply a save: "never ask" goes on with the patch still modified, and "no"
    // goes on with the mark cleared although nothing was written. After "yes" the outcome of the
    // save decides, so a failed save and a cancelled Save As dialog both answer false and keep the
    // mark.
    const Case cases[] = {
        {"never ask", true, true, false, {}, "", true, true, 0, false},
        {"not modified", false, false, false, {}, "", true, false, 0, false},
        {"cancel", false, true, false, {Answer::Cancel}, "", false, true, 1, false},
        {"no", false, true, false, {Answer::No}, "", true, false, 1, false},
        {"yes, saved", false, true, false, {Answer::Yes}, "", true, false, 1, true},
        {"yes, the save fails", false, true, false, {Answer::Yes}, "", false, true, 1, false},
        {"yes, untitled, cancelled", false, true, true, {Answer::Yes}, "", false, true, 1, false},
        {"yes, untitled, saved as", false, true, true, {Answer::Yes}, "as", true, false, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = openSaved("asked.trunel");
        Prefs::writeInt("Application.neverAskAboutChanges", c.neverAsk ? 1 : 0);
        // The document's name steers the save: the path just saved, a path that fails, or the
        // translated "Untitled", which brings up the Save As dialog.
        std::string target = path;
        if (std::string(c.name) == "yes, the save fails")
            target = unwritable();
        if (c.untitled)
            target = translate("Untitled");
        document().setFilePath(target);
        const std::string savedAs = DocumentWorld::folder.path() + "/chosen.trunel";
        deleteFile(savedAs);
        // openSaved has just written this file. With both files gone, one that exists afterwards
        // can only come from the save under test.
        deleteFile(path);
        dialogs.files.clear();
        dialogs.questions.clear();
        // An empty optional is a cancelled dialog. Rows that never reach the dialog leave the
        // entry unused, and the next row clears it.
        dialogs.files.push_back(c.chosen == "as" ? std::optional<std::string>(savedAs) : std::nullopt);
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        instance->setModified(c.modified);
        LogCapture log;

        EXPECT_EQ(window->askSaveChanges(), c.goOn);
        EXPECT_EQ(instance->isModified(), c.modifiedAfter);
        EXPECT_EQ(dialogs.questions.size(), c.questions);
        // In the failing row this looks at the original path, which stays missing because the save
        // was aimed elsewhere.
        EXPECT_EQ(fileExists(c.untitled ? savedAs : path), c.saved);
        EXPECT_EQ(log.contains("neverAskAboutChanges is ON"), c.neverAsk);
        if (c.questions > 0)
        {
            EXPECT_EQ(dialogs.questions.back(), "Zentor Trunel|Save changes to " + target);
        }
    }
}

// A failed save answers "stop": New keeps the patch, still modified.
TEST_F(FileCommands, NewKeepsThePatchWhenTheSaveFails)
{
    openSaved("kept.trunel");
    // A real path and not "Untitled", so the answer Yes leads straight to the failing save with no
    // Save As dialog.
    document().setFilePath(unwritable());
    instance->setModified(true);
    dialogs.answers = {MainWindowDialogs::Yes};
    window->onNew();
    EXPECT_TRUE(holdsKept());
    EXPECT_TRUE(instance->isModified());
    ASSERT_FALSE(dialogs.errors.empty());
    EXPECT_EQ(dialogs.errors.back(), "Saving of layout failed, destination is read-only?|logged");
}

TEST_F(FileCommands, OpeningAMissingFileChangesNothing)
{
    openSaved("here.trunel");
    window->openFile(DocumentWorld::folder.path() + "/gone.trunel");
    // Compares the whole list, so exactly one box is allowed. The patch is unmodified here, and no
    // changes question comes before it.
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"The specified file cannot be found|logged"}));
    EXPECT_TRUE(holdsKept());
}

// Open while playing stops, opens and restarts (unless autoProcess is 0);
// open while stopped never starts.
TEST_F(FileCommands, OpenAroundProcessing)
{
    struct Case
    {
        bool playing;
        int autoProcess;
        bool playingAfter;
    };
    const std::string path = openSaved("played.trunel");
    for (const Case& c : {Case{true, 1, true}, Case{true, 0, false}, Case{false, 1, false}})
    {
        SCOPED_TRACE(std::to_string(c.playing) + " " + std::to_string(c.autoProcess));
        Prefs::writeInt("Application.autoProcess", c.autoProcess);
        // The state carries over from the row before, so the toggle is used only where it differs:
        // the first row ends playing, which the second needs, and that one ends stopped, as the
        // third needs.
        if (processing() != c.playing)
            window->togglePlay();
        ASSERT_EQ(processing(), c.playing);
        LogCapture log;
        window->openFile(path);
        EXPECT_TRUE(holdsKept());
        EXPECT_EQ(processing(), c.playingAfter);
        EXPECT_EQ(log.contains("openFile Processing is on, so stopping audio"), c.playing);
        EXPECT_EQ(log.contains("openFile Processing at startup is on, so starting audio"), c.playingAfter);
        // The menu check and the play button must follow the engine in each row, including the one
        // where the open stops the audio and does not restart it.
        EXPECT_EQ(window->GetMenuBar()->IsChecked(MainCommand::Processing), c.playingAfter);
        EXPECT_EQ(window->getPlayButton()->isDown(), c.playingAfter);
    }
    // Leaves the audio stopped for whatever comes after this test.
    if (processing())
        window->togglePlay();
}

TEST_F(FileCommands, TheTenthRecentFileDropsTheOldest)
{
    std::vector<std::string> paths;
    // All ten files are made first. openSaved saves through the document and adds nothing to the
    // history, so only the openFile calls below fill it, in a known order.
    for (int i = 0; i < 10; ++i)
        paths.push_back(openSaved("recent" + std::to_string(i) + ".trunel"));
    for (const std::string& path : paths)
        window->openFile(path);
    wxFileHistory& history = window->getFileHistory();
    // Nine entries are kept, the newest at index 0. After ten opens paths[9] is first, paths[1]
    // sits at index 8, and paths[0] has dropped out.
    ASSERT_EQ(history.GetCount(), 9u);
    EXPECT_EQ(history.GetHistoryFile(0).utf8_string(), paths[9]);
    EXPECT_EQ(history.GetHistoryFile(8).utf8_string(), paths[1]);

    // A recent-file command opens its entry.
    instance->setModified(false);
    // The command number is the first one plus the index, so 8 picks the last entry, paths[1].
    command(MainCommand::FirstRecentFile + 8);
    EXPECT_EQ(document().filePath(), paths[1]);
}

TEST_F(FileCommands, SaveProposesAndCompletesNames)
{
    openSaved("a.trunel");
    // Untitled, the shown group named Drums: "Drums.trunel" proposed; the
    // chosen "mix" gets the extension.
    document().setFilePath(translate("Untitled"));
    window->getPatchWindow()->currentGroup()->applyName("Drums");
    const std::string mix = DocumentWorld::folder.path() + "/mix";
    dialogs.files = {mix};
    // With the name "Untitled" a plain Save has to ask for a file, so it uses up the one prepared
    // above.
    ASSERT_TRUE(window->onSave());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].defaultName, "Drums.trunel");
    EXPECT_EQ(dialogs.requests[0].wildcard, "Trunel files (*.trunel)|*.trunel");
    EXPECT_TRUE(dialogs.requests[0].save);
    EXPECT_TRUE(fileExists(mix + ".trunel"));
    EXPECT_EQ(document().filePath(), mix + ".trunel");
    std::string stored;
    // The folder of the chosen file is stored as a preference.
    Prefs::readString("Application.trunelDir", &stored);
    EXPECT_EQ(stored, DocumentWorld::folder.path());

    // Save As of a named patch proposes its file name.
    const std::string other = DocumentWorld::folder.path() + "/b.trunel";
    dialogs.files = {other};
    command(MainCommand::SaveAs);
    // The proposal comes from the document's current name, completed to "mix.trunel" by the save
    // before, and no longer from the group's name "Drums".
    EXPECT_EQ(dialogs.requests.back().defaultName, "mix.trunel");
    EXPECT_EQ(document().filePath(), other);
    EXPECT_EQ(window->getFileHistory().GetHistoryFile(0).utf8_string(), other);

    // Save Copy writes the file and keeps name and modified mark.
    const std::string copy = DocumentWorld::folder.path() + "/copy.trunel";
    instance->setModified(true);
    dialogs.files = {copy};
    command(MainCommand::SaveCopy);
    EXPECT_TRUE(fileExists(copy));
    // The copy does not become the document: the name is still that of the last Save As.
    EXPECT_EQ(document().filePath(), other);
    EXPECT_TRUE(instance->isModified());

    // A failure shows the box.
    dialogs.files = {unwritable()};
    EXPECT_FALSE(window->onSaveAs(false));
    EXPECT_EQ(dialogs.errors.back(), "Saving of layout failed, destination is read-only?|logged");
}

TEST_F(FileCommands, AutoSaveWritesACopyAndLeavesTheTitle)
{
    const std::string path = openSaved("song.trunel");
    Prefs::writeInt("Application.autoSaveTime", 1);
    window->setAutoSave(true);
    instance->setModified(true);
    // An idle call with no time passed brings the title up to date, with the mark and the mode,
    // before it is read for the comparison below.
    window->onGuiIdle(0.0);
    const std::string title = window->GetTitle().utf8_string();
    EXPECT_EQ(title, "Zentor Trunel [ " + path + " ]* (auto-save mode)");
    // The suffix goes between the name and the extension, in the folder of the patch itself.
    const std::string copy = DocumentWorld::folder.path() + "/song(Autosaved).trunel";
    // The values passed to the idle calls add up: 600 writes nothing yet, and with 400 more, 1000
    // in all, the copy is there.
    window->onGuiIdle(600.0);
    EXPECT_FALSE(fileExists(copy));
    window->onGuiIdle(400.0);
    EXPECT_TRUE(fileExists(copy));
    EXPECT_EQ(document().filePath(), path);
    // The patch proper has not been saved, so its modified mark must outlive the automatic copy,
    // and the copy must stay out of the recent files.
    EXPECT_TRUE(instance->isModified());
    EXPECT_EQ(window->GetTitle().utf8_string(), title);
    EXPECT_EQ(window->getFileHistory().GetCount(), 0u);
}

// Closing asks first: Cancel keeps the window; No closes it, storing the
// window state and the file history.
TEST_F(FileCommands, ClosingAsksAboutChanges)
{
    const std::string path = openSaved("closing.trunel");
    window->openFile(path);
    instance->setModified(true);
    dialogs.answers = {MainWindowDialogs::Cancel};
    // Cancel vetoes the close, which Close reports as false. The events pumped next would carry
    // out a pending destruction, so the window is still shown because it was really kept.
    EXPECT_FALSE(window->Close(false));
    pumpEvents(20);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(dialogs.questions.size(), 1u);

    // Stored as 1 beforehand, so the 0 read at the end must have been written by the close.
    Prefs::writeInt("MainWindow.maximized", 1);
    dialogs.answers = {MainWindowDialogs::No};
    LogCapture log;
    command(MainCommand::Quit);
    // Quitting destroys the window, so the fixture's pointer is dropped before the events are
    // pumped and is not used again.
    window = nullptr;
    pumpEvents(50);
    EXPECT_TRUE(log.contains("TrunelMainWindow closing..."));
    EXPECT_EQ(instance->getMainWindow(), nullptr);
    EXPECT_EQ(instance->getPatchbay(), nullptr);
    // Starts at a value that neither state uses, so a failed read cannot pass for 0.
    int32_t maximized = -1;
    Prefs::readInt("MainWindow.maximized", &maximized);
    EXPECT_EQ(maximized, 0);
    wxString first;
    // False asks for the existing configuration without creating one. wxFileHistory stores its
    // newest entry as "file1", which is the path opened above.
    ASSERT_TRUE(wxConfigBase::Get(false)->Read("file1", &first));
    EXPECT_EQ(first.utf8_string(), path);
}

} // namespace
} // namespace zentor::test
