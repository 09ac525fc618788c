// The file selector panel: its "..." button opens the dialog the
// parameter's attributes choose, an audio save gets the chosen filter's
// extension, the chosen path reaches the parameter and its update, and the
// label shows only the file's name.

#include "gui/framework/FileSelectorPanel.h"

#include "GuiFixtures.h"
#include "ParameterFakes.h"

#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "media/MediaPool.h"
#include "platform/dialogs/FileDialogHost.h"
#include "platform/paths/XdgPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// The control kind the generic panel makes a file selector for.
constexpr int32_t kFileSelectorKind = 7;

// Answers the next file dialog with the path and the filter index; an empty
// path cancels.
class SelectorDialogs : public platform::FileDialogHost
{
public:
    // The request is recorded before the answer is looked at, so cancelled dialogs count too. On a
    // cancel neither the paths nor the filter index are written.
    bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) override
    {
        requests.push_back(request);
        if (answer.empty())
            return false;
        // The filter pointer is optional: a request that doesn't ask for the chosen filter leaves
        // it null.
        if (request.chosenFilter)
            *request.chosenFilter = filter;
        *paths = {answer};
        return true;
    }
    bool chooseFolder(const std::string&, std::string*) override { return false; }
    std::string answer;
    int filter = 0;
    std::vector<FileRequest> requests;
};

class FileSelectorPanels : public ::testing::Test
{
public:
    // The host keeps a pointer to the member dialogs, so TearDown has to take it away before the
    // fixture is destroyed. The media pool's file types are built here for each test and dropped
    // with the pool afterwards.
    void SetUp() override
    {
        platform::setFileDialogHost(&dialogs);
        Singleton<MediaPool>::instance().buildFileTypeList();
        parameter = source.text(0, "File", kFileSelectorKind);
    }
    void TearDown() override
    {
        platform::setFileDialogHost(nullptr);
        Singleton<MediaPool>::destroy();
    }

    // The panel belongs to its parent window, which deletes its children, so the tests hold a
    // plain pointer.
    FileSelectorPanel* makePanel()
    {
        auto* panel = new FileSelectorPanel(frame.panel, wxID_ANY, parameter, true);
        test::pumpEvents(20);
        return panel;
    }
    // The click a user makes on "...".
    void clickBrowse(FileSelectorPanel& panel)
    {
        // Press and release go through the button's own mouse handling, so the button itself
        // decides whether it was clicked. That is what lets a test see a disabled one refuse.
        ZButton* button = panel.browseButton();
        test::sendMouse(button, wxEVT_LEFT_DOWN, wxPoint(3, 3), test::NoModifier, 10);
        test::sendMouse(button, wxEVT_LEFT_UP, wxPoint(3, 3), test::NoModifier, 20);
    }

    test::TempSettings settings;
    test::TempFolder folder;
    test::ShownFrame frame;
    SelectorDialogs dialogs;
    test::RecordingSource source{"UID_9"};
    Parameter* parameter = nullptr;
};

TEST_F(FileSelectorPanels, TheDialogAndThePathFollowTheAttributesAndTheChosenFilter)
{
    struct Row
    {
        const char* what;
        const char* operation; // the "fileOperation" attribute, null for none
        const char* type;      // the "fileType" attribute, null for none
        const char* chosen;    // the file name picked in the dialog
        int filter;
        // What the dialog was, none when no dialog opened.
        bool opens;
        platform::FileDialogHost::FileDialog dialog;
        const char* title;
        const char* key; // the remembered folder
        const char* stored;
    };
    using Dialog = platform::FileDialogHost::FileDialog;
    // Without attributes the panel saves audio. The chosen filter then settles the extension:
    // filter 1 turns take.AIF into take.aiff, filter 2 adds .flac to a bare name, and filter 0
    // keeps take.WAV because it matches apart from case. Loads and MIDI saves keep the name as it
    // is. The type itself is compared with case, so "midi" opens nothing.
    const Row rows[] = {
        {"AIFF filter", nullptr, nullptr, "take.AIF", 1, true, Dialog::Save, "Select a file",
         SettingsKeys::Application_audioDir, "take.aiff"},
        {"Wave filter, its extension in capitals", nullptr, nullptr, "take.WAV", 0, true, Dialog::Save,
         "Select a file", SettingsKeys::Application_audioDir, "take.WAV"},
        {"FLAC filter, no extension", "save", "audio", "take", 2, true, Dialog::Save, "Select a file",
         SettingsKeys::Application_audioDir, "take.flac"},
        {"MIDI save keeps the name", "save", "MIDI", "song.txt", 0, true, Dialog::Save, "Select a file",
         SettingsKeys::Application_midiDir, "song.txt"},
        {"MIDI load", "load", "MIDI", "song.mid", 0, true, Dialog::Open, "Open a MIDI file",
         SettingsKeys::Application_midiDir, "song.mid"},
        {"audio load keeps the name", "load", "audio", "loop.AIF", 1, true, Dialog::Open,
         "Open an audio file", SettingsKeys::Application_audioDir, "loop.AIF"},
        {"type in lower case", "load", "midi", "song.mid", 0, false, Dialog::Open, "", "", ""},
        {"unknown operation", "append", "audio", "take.wav", 0, false, Dialog::Open, "", "", ""},
    };
    // Id 0 is taken by the parameter from SetUp.
    int32_t id = 1;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Parameter* fresh = source.text(id++, "File", kFileSelectorKind);
        if (row.operation)
            fresh->setAttribute("fileOperation", row.operation);
        if (row.type)
            fresh->setAttribute("fileType", row.type);
        auto* panel = new FileSelectorPanel(frame.panel, wxID_ANY, fresh, true);
        // Cleared after the panel is made, so that what its construction may log doesn't count as
        // an effect of the click.
        dialogs.requests.clear();
        source.log.clear();
        dialogs.answer = folder.path() + "/" + row.chosen;
        dialogs.filter = row.filter;
        clickBrowse(*panel);
        if (!row.opens)
        {
            EXPECT_TRUE(dialogs.requests.empty());
            EXPECT_TRUE(source.log.empty());
            EXPECT_EQ(fresh->getTextValue(), "");
            panel->Destroy();
            continue;
        }
        ASSERT_EQ(dialogs.requests.size(), 1u);
        const platform::FileDialogHost::FileRequest& request = dialogs.requests[0];
        EXPECT_EQ(request.dialog, row.dialog);
        EXPECT_EQ(request.title, row.title);
        EXPECT_EQ(request.overwritePrompt, row.dialog == Dialog::Save);
        // The operation is tested first because type may be null, and a string can't be made from
        // a null pointer. The rows that open a file all have a type.
        if (row.dialog == Dialog::Open && std::string(row.type) != "PVOC")
        {
            EXPECT_EQ(request.filter.rfind("All Files|*|", 0), 0u) << request.filter;
        }
        const std::string stored = folder.path() + "/" + row.stored;
        EXPECT_EQ(fresh->getTextValue(), stored);
        // The whole log is compared: the text is set first and the update fired after it, each
        // once, so a listener finds the new path.
        EXPECT_EQ(source.log, (std::vector<std::string>{"setText File " + stored, "fire File"}));
        EXPECT_EQ(panel->fileLabel()->GetLabel().utf8_string(), row.stored) << "the name without folders";
        std::string remembered;
        ASSERT_TRUE(Prefs::readString(row.key, &remembered));
        EXPECT_EQ(remembered, folder.path());
        panel->Destroy();
        // Several rows share a key. Emptying it makes the next row prove that it stored the folder
        // itself.
        Prefs::writeString(row.key, "");
    }
    test::pumpEvents(20);
}

TEST_F(FileSelectorPanels, TheAudioSaveFilterStartsInTheRememberedFolderAndACancelChangesNothing)
{
    FileSelectorPanel* panel = makePanel();
    EXPECT_EQ(panel->fileLabel()->GetLabel(), "No Selection               ");
    // The folder is stored after the panel was made and still turns up in the request, so it is
    // read at the click.
    Prefs::writeString(SettingsKeys::Application_audioDir, folder.path());
    dialogs.answer.clear();
    clickBrowse(*panel);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].folder, folder.path());
    // The order of these filters is what the index counts: 0 is Wave, 1 AIFF, 2 FLAC and 3 Wave64.
    // A change of order here changes the extension a save gets.
    EXPECT_EQ(dialogs.requests[0].filter,
              "Wave (*.wav)|*.wav|AIFF (*.aiff)|*.aiff|FLAC (*.flac)|*.flac|Wave64 (*.w64)|*.w64");
    EXPECT_EQ(dialogs.requests[0].fileName, "");
    EXPECT_TRUE(source.log.empty());
    EXPECT_EQ(parameter->getTextValue(), "");

    // A remembered folder that is gone is not offered, and stays stored.
    Prefs::writeString(SettingsKeys::Application_audioDir, folder.path() + "/gone");
    clickBrowse(*panel);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    // The fallback is the user's music folder. It is offered for this dialog alone and the
    // cancelled dialog doesn't store it.
    EXPECT_EQ(dialogs.requests[1].folder, platform::userFolder("MUSIC"));
    std::string remembered;
    ASSERT_TRUE(Prefs::readString(SettingsKeys::Application_audioDir, &remembered));
    EXPECT_EQ(remembered, folder.path() + "/gone");

    // The label shows names; an empty path leaves it empty.
    panel->setFileName("/somewhere/else/voice.wav");
    EXPECT_EQ(panel->fileLabel()->GetLabel(), "voice.wav");
    panel->setFileName("");
    EXPECT_EQ(panel->fileLabel()->GetLabel(), "");
}

TEST_F(FileSelectorPanels, DisablingThePanelDisablesTheButton)
{
    // Set before the panel exists, so the label has to take the name from the parameter's value on
    // construction.
    parameter->setValue(folder.path() + "/kept.wav");
    FileSelectorPanel* panel = makePanel();
    EXPECT_EQ(panel->fileLabel()->GetLabel(), "kept.wav");
    panel->Enable(false);
    EXPECT_FALSE(panel->IsEnabled());
    EXPECT_FALSE(panel->browseButton()->IsThisEnabled());
    EXPECT_EQ(panel->browseButton()->getLook(), ZButton::LookDisabled);
    // With an answer ready, a dialog opened by mistake would go through and be recorded.
    dialogs.answer = folder.path() + "/other.wav";
    clickBrowse(*panel);
    EXPECT_TRUE(dialogs.requests.empty()) << "a disabled button opens nothing";
    panel->Enable(true);
    EXPECT_TRUE(panel->browseButton()->IsThisEnabled());
    EXPECT_EQ(panel->browseButton()->getLook(), ZButton::LookUp);
    // The same click opens one dialog now, which shows that the empty list above came from the
    // disabled button and not from a click that missed.
    clickBrowse(*panel);
    EXPECT_EQ(dialogs.requests.size(), 1u);
}

} // namespace
} // namespace zentor
