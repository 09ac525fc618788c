// The main window under the harness's X server with Mesa: its title, status
// bar, tool bar, menus and the patch window inside it.

#include "MainWindowFixture.h"

#include "app/mainwindow/MainCommands.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/PatchWindow.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToolBar.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace zentor::test
{
namespace
{

TEST_F(MainWindowTest, AnUntitledPatchInTheWindow)
{
    // The document is opened before the window is built, so the window finds a patch to show from
    // the start.
    document().openDefaultDocument();
    TrunelMainWindow& main = build();
    EXPECT_EQ(main.GetTitle().utf8_string(), "Zentor Trunel [ Untitled ]");
    EXPECT_EQ(main.GetName(), "TopFrame");
    ASSERT_EQ(main.GetStatusBar()->GetFieldsCount(), 4);
    EXPECT_EQ(field(3), "Stopped");
    EXPECT_EQ(field(1), "");
    EXPECT_EQ(instance->getMainWindow(), &main);

    // The tool bar: three groups of buttons, the parent button, the toggle.
    std::vector<std::string> bar;
    // Flattens the sizer into text so that one comparison covers order and grouping: a spacer
    // becomes "|", a ZButton its id, and an item of another kind is left out.
    for (wxSizerItem* item : main.getToolBar()->getSizer()->GetChildren())
    {
        if (item->IsSpacer())
            bar.push_back("|");
        else if (auto* button = dynamic_cast<ZButton*>(item->GetWindow()))
            bar.push_back(std::to_string(button->GetId()));
    }
    EXPECT_EQ(bar, (std::vector<std::string>{"|", "1002", "1003", "1004", "|", "5007", "5008", "|", "1020",
                                             "|", "1010", "1009", "1011", "|", "1008"}));
    // The canvas shows the root group, as checked below, and there is no group above it to go to.
    EXPECT_FALSE(main.getParentButton()->IsEnabled());

    // The canvas: asked for the software renderer, 600 by 500, inside the frame.
    EXPECT_EQ(main.getRequestedGLAttributes(), (std::vector<int>{51914, 0}));
    canvas::PatchWindow* canvas = main.getPatchWindow();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetName(), "Patchbay");
    EXPECT_EQ(canvas->currentGroup(), root());
    EXPECT_EQ(canvas->GetSize(), wxSize(600, 500));
    // The screenshot reads real pixels, so at least one frame must have been drawn first.
    // Otherwise the colour check could run on a canvas that is still blank.
    ASSERT_TRUE(pumpUntil([&] { return canvas->getFramesDrawn() > 0; }));
    settle();
    const wxRect onScreen = canvas->GetScreenRect();
    EXPECT_TRUE(main.GetScreenRect().Contains(onScreen));
    const wxImage shot = screenshot();
    ASSERT_TRUE(shot.IsOk());
    // Samples the middle of the canvas, 300 across and 250 down from its corner at 600 by 500.
    // Screen coordinates index the shot directly. The expected colour is the background that the
    // fixture wrote into the skin.
    const int x = onScreen.x + onScreen.width / 2;
    const int y = onScreen.y + onScreen.height / 2;
    EXPECT_EQ((std::array<int, 3>{shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)}),
              (std::array<int, 3>{30, 60, 90}));
}

TEST_F(MainWindowTest, TheEditAndToolsMenusInAndOutOfSlaveMode)
{
    struct Case
    {
        bool slave;
        bool offlineItem;
        const char* defaultLabel;
    };
    for (const Case& c : {Case{true, false, "Set &current patch as ReWire default"},
                          Case{false, true, "Set &current patch as default"}})
    {
        SCOPED_TRACE(c.slave ? "slave" : "normal");
        // Set before build(), because menus and title are checked as the new window made them.
        // Each pass therefore needs a window of its own.
        application.reWireMode = c.slave;
        document().openDefaultDocument();
        TrunelMainWindow& main = build();
        wxMenuBar* bar = main.GetMenuBar();
        ASSERT_EQ(bar->GetMenuCount(), 4u);
        wxMenu* edit = bar->GetMenu(1);
        EXPECT_EQ(edit->FindItem(MainCommand::Offline) != nullptr, c.offlineItem);
        EXPECT_EQ(edit->FindItem(MainCommand::ClearReWireMode) != nullptr, c.slave);
        EXPECT_EQ(edit->GetLabel(MainCommand::SetAsDefault).utf8_string(), c.defaultLabel);
        // Expected in both modes: the devices entry is disabled even in slave mode, while help
        // stays available.
        EXPECT_FALSE(bar->IsEnabled(MainCommand::ReWireDevicesConfig));
        EXPECT_TRUE(bar->IsEnabled(MainCommand::HelpContent));
        EXPECT_EQ(main.GetTitle().utf8_string(),
                  c.slave ? "Zentor Trunel (ReWire Mode) [ Untitled ]" : "Zentor Trunel [ Untitled ]");
        // The next build() overwrites the pointer, so this window has to go first. After the last
        // pass, null tells the fixture's destructor that nothing is left to destroy.
        window->Destroy();
        window = nullptr;
        pumpEvents(20);
    }
    application.reWireMode = false;
}

TEST_F(MainWindowTest, UndoAndRedoNameTheirCommands)
{
    // Does nothing but succeed, since only its name matters to the labels.
    struct Named : UndoableCommand
    {
        bool doCommand() override { return true; }
        bool undoCommand() override { return true; }
        std::string getName() const override { return "Add trunel"; }
    };
    document().openDefaultDocument();
    TrunelMainWindow& main = build();
    UndoHistory* history = instance->getCommandProcessor();
    ASSERT_NE(history, nullptr);
    wxMenuBar* bar = main.GetMenuBar();
    // Plays the user opening the Edit menu, at index 1, and reads the labels after the window has
    // handled that event. Each call therefore sees labels brought up to date with the history.
    auto labels = [&]
    {
        wxMenuEvent opened(wxEVT_MENU_OPEN, 0, bar->GetMenu(1));
        main.ProcessWindowEvent(opened);
        return bar->GetLabel(MainCommand::Undo).utf8_string() + "|" +
               bar->GetLabel(MainCommand::Redo).utf8_string();
    };
    EXPECT_EQ(labels(), "Undo|Redo");
    ASSERT_TRUE(history->submit(std::make_unique<Named>(), true));
    EXPECT_EQ(labels(), "Undo Add trunel|Redo");
    // Undoing the only command moves its name from one entry to the other: with nothing left to
    // undo, the first label falls back to plain "Undo".
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(labels(), "Undo|Redo Add trunel");
}

// Each button of the tool bar, clicked with the pointer, runs its command.
TEST_F(MainWindowTest, EachToolBarButtonRunsItsCommandWhenClicked)
{
    struct Step : UndoableCommand
    {
        bool doCommand() override { return true; }
        bool undoCommand() override { return true; }
        std::string getName() const override { return "Add trunel"; }
    };
    document().openDefaultDocument();
    TrunelMainWindow& main = build();
    UndoHistory* history = instance->getCommandProcessor();
    ASSERT_NE(history, nullptr);
    ASSERT_NE(main.getPalette(), nullptr);
    struct Row
    {
        const char* label;
        int id;
        std::function<void()> before;
        // Empty when the command ran, else what is wrong.
        std::function<std::string()> check;
    };
    // State from just before the click. A row's before() writes it and its check() compares
    // against it, both through references, so these must outlive the rows.
    size_t asked = 0;
    bool paletteShown = false;
    // The order matters. The Undo row submits a step and its click undoes it; the Redo row
    // prepares nothing and relies on that undone step being there to redo.
    const Row rows[] = {
        {"Undo", MainCommand::Undo, [&] { ASSERT_TRUE(history->submit(std::make_unique<Step>(), true)); },
         [&]() -> std::string { return history->canRedo() && !history->canUndo() ? "" : "nothing undone"; }},
        {"Redo", MainCommand::Redo, [] {},
         [&]() -> std::string { return history->canUndo() && !history->canRedo() ? "" : "nothing redone"; }},
        {"Palette", MainCommand::Palette, [&] { paletteShown = main.getPalette()->IsShown(); },
         [&]() -> std::string
         { return main.getPalette()->IsShown() != paletteShown ? "" : "the palette stayed as it was"; }},
        {"Open", MainCommand::Open,
         [&]
         {
             asked = dialogs.requests.size();
             // Cancels the file dialog, so the click only adds one request and no patch is opened.
             dialogs.files.push_back(std::nullopt);
         },
         [&]() -> std::string { return dialogs.requests.size() == asked + 1 ? "" : "no file asked for"; }},
        {"New", MainCommand::New,
         [&]
         {
             // A modified document is what makes New ask. No answer is queued, so the scripted
             // dialog returns Cancel.
             instance->setModified(true);
             asked = dialogs.questions.size();
         },
         [&]() -> std::string
         { return dialogs.questions.size() == asked + 1 ? "" : "the changes were not asked about"; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        wxWindow* button = main.getToolBar()->FindWindow(row.id);
        ASSERT_NE(button, nullptr);
        row.before();
        const wxRect rect = button->GetScreenRect();
        wxUIActionSimulator mouse;
        // Aims at the button's centre, then pumps so that the button sees the pointer arrive
        // before it is pressed.
        mouse.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        pumpEvents(50);
        mouse.MouseClick();
        // The result is ignored on purpose: on a timeout the next line fails with the row's own
        // message, which says what went wrong.
        pumpUntil([&] { return row.check().empty(); }, 2000);
        EXPECT_EQ(row.check(), "");
    }
    instance->setModified(false);
}

TEST_F(MainWindowTest, TheEditEntriesShowTheirOwnLabelsWithNoKeysOfTheToolkit)
{
    document().openDefaultDocument();
    TrunelMainWindow& main = build();
    wxMenuBar* bar = main.GetMenuBar();
    struct Case
    {
        int id;
        const char* label;
    };
    // GetItemLabel returns the raw text, so the mnemonic ampersands count, and so does the space
    // at the end of the Import label.
    for (const Case& c : {Case{MainCommand::Cut, "Cu&t"}, Case{MainCommand::Copy, "&Copy"},
                          Case{MainCommand::Paste, "&Paste"}, Case{MainCommand::CopyPaste, "Copy+Paste"},
                          Case{MainCommand::Import, "&Import... "}})
    {
        wxMenuItem* item = bar->FindItem(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        // The whole text: a stock id would add the toolkit's own key after a tab.
        EXPECT_EQ(item->GetItemLabel().utf8_string(), c.label) << c.id;
        EXPECT_FALSE(wxIsStockID(c.id)) << c.id;
    }
    EXPECT_TRUE(bar->IsEnabled(MainCommand::Import));
}

TEST_F(MainWindowTest, AMessageInFieldThreeGivesWayToTheTransportState)
{
    document().openDefaultDocument();
    TrunelMainWindow& main = build();
    main.setStatusClockRate(20.0);
    main.setLastError("Cannot create trunel");
    main.onGuiIdle(0.0);
    EXPECT_EQ(field(3), "Cannot create trunel");
    // The real clock and the value passed to onGuiIdle both advance by 80, so the message has aged
    // by either measure when the field is read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    main.onGuiIdle(80.0);
    EXPECT_EQ(field(3), "Stopped");
}

TEST_F(MainWindowTest, RecentFilesComeFromTheSettings)
{
    // With false, Get returns only a configuration that already exists and creates none, so null
    // here means that the fixture has not set one up.
    wxConfigBase* config = wxConfigBase::Get(false);
    ASSERT_NE(config, nullptr);
    // Written before build(), because the window is expected to have loaded the list once it is
    // built. file1 becomes entry 0.
    config->Write("file1", "/patches/b.trunel");
    config->Write("file2", "/patches/a.trunel");
    document().openDefaultDocument();
    TrunelMainWindow& main = build();
    ASSERT_EQ(main.getFileHistory().GetCount(), 2u);
    EXPECT_EQ(main.getFileHistory().GetHistoryFile(0).utf8_string(), "/patches/b.trunel");
    EXPECT_NE(main.GetMenuBar()->FindItem(MainCommand::FirstRecentFile), nullptr);

    // Goes through the menu command, so the test covers the window's handler as well as the list.
    wxCommandEvent clear(wxEVT_MENU, MainCommand::ClearFileHistory);
    main.GetEventHandler()->ProcessEvent(clear);
    EXPECT_EQ(main.getFileHistory().GetCount(), 0u);
}

// Opening a patch with the window up: a new patch window for its group, the
// window moved to the rectangle saved with it, the title refreshed.
TEST_F(MainWindowTest, OpeningAPatchShowsItsGroupAndItsRectangle)
{
    startEmpty();
    addGain("Shown");
    // The rectangle travels with the patch file. It is handed to saveDocument here, before any
    // window exists, and has to come back as the window's own rectangle.
    const Geometry saved{100.0f, 80.0f, 900.0f, 700.0f};
    const std::string path = DocumentWorld::folder.path() + "/moved.trunel";
    ASSERT_TRUE(document().saveDocument(path, &saved, true, true));
    // Replaces the saved document, so that opening the path later is a real change of patch for a
    // window that is already up.
    document().openDefaultDocument();
    TrunelMainWindow& main = build();
    instance->setModified(true);
    // The title picks up the modified mark on an idle tick, so one is delivered by hand.
    main.onGuiIdle(0.0);
    EXPECT_EQ(main.GetTitle().utf8_string(), "Zentor Trunel [ Untitled ]*");

    ASSERT_TRUE(document().openDocument(path, ""));
    settle();
    // Fetched again after opening, since the patch window is a new one; a pointer kept from before
    // must not be used.
    ASSERT_NE(main.getPatchWindow(), nullptr);
    EXPECT_EQ(main.getPatchWindow()->currentGroup(), root());
    EXPECT_EQ(main.GetTitle().utf8_string(), "Zentor Trunel [ " + path + " ]");
    EXPECT_EQ(main.GetRect(), wxRect(100, 80, 900, 700));
    // Reads the rectangle back in the form that saveDocument takes, so the float width must equal
    // the 900 that was saved.
    Geometry reported;
    ASSERT_TRUE(main.getWindowRect(reported));
    EXPECT_EQ(reported.w, 900.0f);
}

} // namespace
} // namespace zentor::test
