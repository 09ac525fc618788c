// The file and folder dialogs a plug-in asks the host for, with scripted
// dialogs: what each request shows and returns, and what a close frees.

#include "VSTTestPlugins.h"
#include "platform/dialogs/FileDialogHost.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace zentor::test
{
namespace
{

// Answers each dialog as scripted and keeps what it was asked.
class ScriptedFileDialogs : public platform::FileDialogHost
{
public:
    // The request is recorded even when the dialog is cancelled, so tests can count dialogs shown.
    // A cancel leaves the caller's paths untouched.
    bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) override
    {
        requests.push_back(request);
        if (cancel)
            return false;
        *paths = chosen;
        return true;
    }
    bool chooseFolder(const std::string& title, std::string* folder) override
    {
        folderTitles.push_back(title);
        // Answers with the first chosen path, so chosen must not be empty when a folder is asked
        // for.
        if (cancel)
            return false;
        *folder = chosen.front();
        return true;
    }

    bool cancel = false;
    // 33 characters, longer than the 8 bytes the small-buffer test declares, so that the cut
    // shows.
    std::vector<std::string> chosen{"/music/banks/a long bank name.fxb"};
    std::vector<FileRequest> requests;
    std::vector<std::string> folderTitles;
};

class FileSelector : public ::testing::Test
{
protected:
    // The plug-in is reset before init, and the scripted dialogs are installed once the module is
    // ready. TearDown removes them before the fixture's members, the dialogs among them, are
    // destroyed.
    void SetUp() override
    {
        holder.configure("reset", 0);
        ASSERT_TRUE(loaded.init());
        platform::setFileDialogHost(&dialogs);
    }
    void TearDown() override { platform::setFileDialogHost(nullptr); }

    // The plug-in's calls.
    intptr_t open(VstFileSelect& request)
    {
        // Enters through the same static callback a plug-in is given, on the calling thread, which
        // matters for the thread test below.
        return TrunelVST::hostCallback(loaded.module->getEffect(), audioMasterOpenFileSelector, 0, 0,
                                       &request, 0.0f);
    }
    intptr_t close(VstFileSelect& request)
    {
        return TrunelVST::hostCallback(loaded.module->getEffect(), audioMasterCloseFileSelector, 0, 0,
                                       &request, 0.0f);
    }
    // Zeroing the record leaves every pointer null and every count 0 unless set here. A null
    // ownPath asks the host to provide the text; otherwise size is what the plug-in claims its
    // buffer holds.
    static VstFileSelect request(int32_t command, char* ownPath = nullptr, int32_t size = 0)
    {
        VstFileSelect made;
        std::memset(&made, 0, sizeof made);
        made.command = command;
        std::snprintf(made.title, sizeof made.title, "%s", "Choose a bank");
        made.returnPath = ownPath;
        made.sizeReturnPath = size;
        return made;
    }

    // Declared before the module and so destroyed after it, which keeps the library loaded while
    // the module goes away.
    LoadedPlugin holder{testPluginPath("Gain"), true};
    PluginModule loaded{testPluginPath("Gain")};
    ScriptedFileDialogs dialogs;
};

TEST_F(FileSelector, TheDialogShowsTheTypesTitleAndAnExistingStartFolder)
{
    VstFileType types[2];
    std::memset(types, 0, sizeof types);
    std::strcpy(types[0].name, "Preset");
    std::strcpy(types[0].dosType, "fxp");
    std::strcpy(types[1].name, "Bank");
    std::strcpy(types[1].dosType, "fxb");
    TempFolder start;
    const std::string missing = start.path() + "/missing";
    const struct
    {
        int32_t command;
        const char* initialPath;
        platform::FileDialogHost::FileDialog dialog;
        // The start folder the dialog should receive: an existing path is passed on, while a
        // missing one or none at all becomes empty.
        std::string folder;
    } cases[] = {
        {kVstFileLoad, start.path().c_str(), platform::FileDialogHost::FileDialog::Open, start.path()},
        {kVstFileSave, missing.c_str(), platform::FileDialogHost::FileDialog::Save, ""},
        {kVstMultipleFilesLoad, nullptr, platform::FileDialogHost::FileDialog::OpenSeveral, ""},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.command);
        dialogs.requests.clear();
        VstFileSelect select = request(test.command);
        select.nbFileTypes = 2;
        select.fileTypes = types;
        // Lives for the whole round, as the record keeps a pointer to it until the close.
        char initial[512] = {};
        if (test.initialPath)
        {
            std::snprintf(initial, sizeof initial, "%s", test.initialPath);
            select.initialPath = initial;
        }
        EXPECT_EQ(open(select), 1);
        ASSERT_EQ(dialogs.requests.size(), 1u);
        const auto& shown = dialogs.requests.front();
        // Each type gives a label and a pattern separated by a bar, and the types are joined by
        // another bar: Preset with fxp becomes "Preset (*.fxp)|*.fxp".
        EXPECT_EQ(shown.filter, "Preset (*.fxp)|*.fxp|Bank (*.fxb)|*.fxb");
        EXPECT_EQ(shown.title, "Choose a bank");
        EXPECT_EQ(shown.dialog, test.dialog);
        EXPECT_EQ(shown.folder, test.folder);
        EXPECT_EQ(close(select), 1);
    }
}

TEST_F(FileSelector, HostPathsLastUntilTheirRecordIsClosed)
{
    // A save selector without a buffer gets a host text.
    VstFileSelect save = request(kVstFileSave);
    ASSERT_EQ(open(save), 1);
    ASSERT_NE(save.returnPath, nullptr);
    EXPECT_STREQ(save.returnPath, dialogs.chosen.front().c_str());
    // The length without the closing zero, 33 for this path.
    EXPECT_EQ(save.sizeReturnPath, int32_t(dialogs.chosen.front().size()));
    EXPECT_EQ(save.nbReturnPath, 1);

    // Several files: an array of host texts.
    dialogs.chosen = {"/music/a.fxp", "/music/b.fxp"};
    VstFileSelect several = request(kVstMultipleFilesLoad);
    ASSERT_EQ(open(several), 1);
    // With several files the texts are reached through returnMultiplePaths, and nbReturnPath says
    // how many entries may be read.
    ASSERT_EQ(several.nbReturnPath, 2);
    EXPECT_STREQ(several.returnMultiplePaths[1], "/music/b.fxp");

    // A folder.
    VstFileSelect folder = request(kVstDirectorySelect);
    ASSERT_EQ(open(folder), 1);
    EXPECT_EQ(dialogs.folderTitles, std::vector<std::string>{"Choose a bank"});
    EXPECT_STREQ(folder.returnPath, "/music/a.fxp");

    // Closed, in any order: each record frees its own (the address checker
    // would see a leak or a double free).
    EXPECT_EQ(close(several), 1);
    EXPECT_EQ(several.returnMultiplePaths, nullptr);
    EXPECT_EQ(close(save), 1);
    EXPECT_EQ(save.returnPath, nullptr);
    // The first close set returnPath to null, so a repeated close has nothing left to free and
    // still answers 1. The same goes for a record that was never opened, below.
    EXPECT_EQ(close(save), 1);
    EXPECT_EQ(close(folder), 1);
    VstFileSelect unknown = request(kVstFileLoad);
    EXPECT_EQ(close(unknown), 1);
    // Another command: no dialog.
    VstFileSelect other = request(7);
    EXPECT_EQ(open(other), 0);
    // Two, from the save and the several-files requests; the folder request went to chooseFolder
    // and is kept in folderTitles.
    EXPECT_EQ(dialogs.requests.size(), 2u);
}

TEST_F(FileSelector, ThePluginsOwnBufferIsFilledWithinItsSizeAndNeverFreed)
{
    // A stale request that was never closed.
    VstFileSelect stale = request(kVstFileLoad);
    // Left open until the end of the test, so the requests in between run while the host still
    // holds a text for another record.
    ASSERT_EQ(open(stale), 1);

    // Then one with the plug-in's own buffer, cancelled and closed.
    char own[32];
    // The filler shows which bytes the host wrote, and the last zero keeps the array a valid
    // string.
    std::memset(own, '#', sizeof own);
    own[sizeof own - 1] = 0;
    // Declares 8 of the 32 real bytes, so a write past the declared size lands on filler and is
    // noticed.
    VstFileSelect mine = request(kVstFileLoad, own, 8);
    dialogs.cancel = true;
    EXPECT_EQ(open(mine), 0);
    EXPECT_EQ(close(mine), 1);
    EXPECT_EQ(mine.returnPath, own);
    EXPECT_EQ(own[0], '#');

    // Confirmed: the path cut to the declared size less one, and a zero.
    dialogs.cancel = false;
    EXPECT_EQ(open(mine), 1);
    EXPECT_EQ(mine.returnPath, own);
    // Size 8 leaves room for seven characters, "/music/", and the zero in own[7]; own[8] must
    // still be filler.
    EXPECT_STREQ(own, dialogs.chosen.front().substr(0, 7).c_str());
    EXPECT_EQ(own[8], '#');
    EXPECT_EQ(close(mine), 1);
    EXPECT_EQ(mine.returnPath, own);

    // A buffer of no size gets nothing, and no dialog is shown.
    const size_t shown = dialogs.requests.size();
    // The buffer pointer is set here, so the host must not fall back to a text of its own as it
    // does for a null pointer.
    for (int32_t size : {0, -5})
    {
        VstFileSelect none = request(kVstFileSave, own, size);
        EXPECT_EQ(open(none), 0);
        VstFileSelect folder = request(kVstDirectorySelect, own, size);
        EXPECT_EQ(open(folder), 0);
    }
    EXPECT_EQ(dialogs.requests.size(), shown);
    EXPECT_TRUE(dialogs.folderTitles.empty());
    EXPECT_EQ(close(stale), 1);
}

TEST_F(FileSelector, OffTheGUIThreadNothingIsShownOrFreed)
{
    VstFileSelect save = request(kVstFileSave);
    intptr_t opened = -1;
    // The join makes it sound to read opened afterwards; its start value of -1 shows that the 0
    // came from the call.
    std::thread([&]() { opened = open(save); }).join();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(save.returnPath, nullptr);

    ASSERT_EQ(open(save), 1);
    intptr_t closed = -1;
    std::thread([&]() { closed = close(save); }).join();
    // A refused close leaves the path in place, so the record can still be closed on the GUI
    // thread, which the next lines do.
    EXPECT_EQ(closed, 0);
    EXPECT_NE(save.returnPath, nullptr);
    EXPECT_EQ(close(save), 1);

    // A plug-in no module holds yet: the loading thread is the GUI thread.
    auto unattached = [](int32_t opcode, VstFileSelect& record)
    { return TrunelVST::hostCallback(nullptr, opcode, 0, 0, &record, 0.0f); };
    // With a null effect there is no module to ask, yet the thread rule holds: the other thread is
    // refused and this one, which loaded the plug-ins, is served.
    VstFileSelect early = request(kVstFileSave);
    std::thread([&]() { opened = unattached(audioMasterOpenFileSelector, early); }).join();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(unattached(audioMasterOpenFileSelector, early), 1);
    ASSERT_NE(early.returnPath, nullptr);
    EXPECT_EQ(unattached(audioMasterCloseFileSelector, early), 1);
    EXPECT_EQ(early.returnPath, nullptr);
}

} // namespace
} // namespace zentor::test
