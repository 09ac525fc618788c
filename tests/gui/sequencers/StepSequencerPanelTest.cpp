// The step sequencer's panel, note grid and play-list window in a real
// editor window, driven by real mouse and key input.

#include "gui/stepseq/StepSequencerPanel.h"
#include "foundation/LookupTables.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/stepseq/PlayListWindow.h"
#include "gui/stepseq/SequencerCanvas.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/editors/StepSequencerPort.h"
#include "platform/dialogs/FileDialogHost.h"

#include "gui/cells/CellPanelFixture.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <wx/bmpbuttn.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <vector>

namespace zentor
{
namespace
{

// Opens the sequencer module's editor in a real window and lets a test compare three views of one
// state: the cells in the module, its parameters and the pixels on the screen. Steps and notes
// become mouse positions through screenOf, and results come back through row, status and pixel.
// Input and painting are asynchronous, so tests pump events or wait with pumpUntil before they
// look. Call showNote before screenOf, which gives a usable point only for a row that is in view.
class StepSequencerEditor : public test::CellPanels
{
public:
    // A failed ASSERT leaves the test body early, but this still runs and closes the editor before
    // the fixture and the bench go. Tests that closed it themselves reach closeGUI a second time,
    // so a repeated call has to be harmless.
    void TearDown() override
    {
        module.closeGUI();
        test::CellPanels::TearDown();
    }
    // Returns null when the panel does not open, so callers assert on the result; gtest's ASSERT
    // macros cannot stand here because the function returns a value.
    MIDIStepSequencerGUI* openEditor()
    {
        MIDIStepSequencerGUI* panel = open<MIDIStepSequencerGUI>(module);
        if (panel)
            editorOf(module)->SetSize(wxSize(900, 500));
        test::settle();
        test::pumpEvents(100);
        return panel;
    }
    // Scrolls the row of the note to some 40 pixels below the grid's top.
    static void showNote(SequencerCanvas* canvas, int note)
    {
        int unitX = 0;
        int unitY = 0;
        canvas->GetScrollPixelsPerUnit(&unitX, &unitY);
        // Rows run down from note 127 at the top, below a margin of 5 pixels.
        const int y = 5 + canvas->getGeometry().rowHeight * (127 - note);
        // Scroll takes whole units, so the truncated division leaves the row 40 pixels down or
        // lower by less than one unit.
        canvas->Scroll(0, (y - 40) / unitY);
        canvas->Update();
        test::settle();
        test::pumpEvents(100);
    }
    // The screen point of a pixel of the cell's row at a step.
    static wxPoint screenOf(SequencerCanvas* canvas, int step, int note, int dx = 8, int dy = -1)
    {
        const int rh = canvas->getGeometry().rowHeight;
        // Step 4 with the default dx lies at 28 + 64 + 8 = 100. A negative dy stands for the
        // middle of the row at the current height. The result is in unscrolled coordinates and has
        // to pass CalcScrolledPosition before it can become a screen point.
        const wxPoint logical(28 + 16 * step + dx, 5 + rh * (127 - note) + (dy < 0 ? rh / 2 : dy));
        return canvas->ClientToScreen(canvas->CalcScrolledPosition(logical));
    }
    // Settles first so that pending paints are on the screen before it is captured.
    static wxColour pixel(const wxPoint& screen)
    {
        test::settle();
        const wxImage shot = test::screenshot();
        return wxColour(shot.GetRed(screen.x, screen.y), shot.GetGreen(screen.x, screen.y),
                        shot.GetBlue(screen.x, screen.y));
    }
    // Reads sequence 0 with both end steps included. A cell holds the velocity on a note's first
    // step, -1 on a held step, -2 on its last step and 0 when empty.
    std::vector<int> row(int note, int from, int to)
    {
        std::vector<int> values;
        for (int step = from; step <= to; ++step)
            values.push_back(cells.getCell(0, step, note));
        return values;
    }
    std::string status() { return editorOf(module)->statusText().utf8_string(); }
    // SetSelection sends no event in wxWidgets, so the one a user's choice would cause is built
    // and sent by hand.
    static void choose(Choice* choice, int index)
    {
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    // Sends the event straight to the handler without the mouse, so it arrives even at a disabled
    // button. The type varies because some controls here answer to a menu or checkbox event.
    static void click(wxWindow* button, wxEventType type = wxEVT_BUTTON)
    {
        wxCommandEvent event(type, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    // Members are built in this order and destroyed in reverse: the settings stand before the
    // module is created and outlast it, and the two references below depend on the bench.
    test::TempSettings settings;
    test::ModuleBench bench{48000, 64};
    Trunel& module = bench.create("com.zentor.MidiStepSequencer");
    // The same module seen through its sequencer interface, so edits made here bypass the panel.
    // Sequences and steps count from 0.
    StepSequencerPort& cells = *dynamic_cast<StepSequencerPort*>(&module);
};

TEST_F(StepSequencerEditor, MouseDrawsLengthensReVelocitiesAndErasesNotes)
{
    MIDIStepSequencerGUI* panel = openEditor();
    ASSERT_NE(panel, nullptr);
    SequencerCanvas* canvas = panel->grid();
    showNote(canvas, 60);
    test::focusWindow(*panel);
    wxUIActionSimulator input;
    const int bandPaints = canvas->bandPaintCount();

    input.MouseMove(screenOf(canvas, 4, 60));
    input.MouseDown(wxMOUSE_BTN_LEFT);
    // The press alone writes the start at full velocity, before any movement or release.
    ASSERT_TRUE(test::pumpUntil([&] { return cells.getCell(0, 4, 60) == 127; }));
    input.MouseMove(screenOf(canvas, 7, 60));
    // Dragging from step 4 to 7 makes steps 5 and 6 held and puts the end on 7.
    EXPECT_TRUE(test::pumpUntil([&] { return row(60, 4, 7) == std::vector<int>{127, -1, -1, -2}; }));
    input.MouseMove(screenOf(canvas, 5, 60));
    // Shrinking the note in the same drag moves the end to step 5 and has to clear 6 and 7, or
    // stale held cells would remain.
    EXPECT_TRUE(test::pumpUntil([&] { return row(60, 4, 7) == std::vector<int>{127, -2, 0, 0}; }));
    input.MouseUp(wxMOUSE_BTN_LEFT);
    test::pumpEvents(100);
    EXPECT_GT(canvas->bandPaintCount(), bandPaints) << "the edits painted their band";
    const float* rgb = noteColour(60);
    // A note is painted at twice its velocity times its colour, so 127 gives 254 * rgb; the
    // tolerance of 1 allows for rounding.
    const wxColour drawn = pixel(screenOf(canvas, 4, 60, 12, 7));
    EXPECT_NEAR(drawn.Red(), int(254 * rgb[0]), 1);
    EXPECT_NEAR(drawn.Green(), int(254 * rgb[1]), 1);
    EXPECT_NEAR(drawn.Blue(), int(254 * rgb[2]), 1);

    // A left press on a note adds nothing.
    input.MouseMove(screenOf(canvas, 5, 60));
    input.MouseDown(wxMOUSE_BTN_LEFT);
    input.MouseMove(screenOf(canvas, 9, 60));
    input.MouseUp(wxMOUSE_BTN_LEFT);
    test::pumpEvents(200);
    // Step 5 is the end of the existing note, so the whole drag to step 9 is ignored rather than
    // lengthening it.
    EXPECT_EQ(row(60, 4, 9), (std::vector<int>{127, -2, 0, 0, 0, 0}));

    // A right drag 20 pixels up from 100 gives 120; beyond 127 it stays.
    cells.setCell(0, 12, 60, 100);
    input.MouseMove(screenOf(canvas, 12, 60, 8, 8));
    input.MouseDown(wxMOUSE_BTN_RIGHT);
    test::pumpEvents(100);
    // The change is measured from the press point, one velocity per pixel, so the pointer may
    // leave the row during the drag.
    input.MouseMove(screenOf(canvas, 12, 60, 8, 8) - wxPoint(0, 20));
    EXPECT_TRUE(test::pumpUntil([&] { return cells.getCell(0, 12, 60) == 120; }));
    EXPECT_EQ(status(), "Velocity: 120");
    // 30 pixels up would be 130. That is refused, not clamped to 127, and the last valid 120
    // remains.
    input.MouseMove(screenOf(canvas, 12, 60, 8, 8) - wxPoint(0, 30));
    test::pumpEvents(200);
    EXPECT_EQ(cells.getCell(0, 12, 60), 120);
    input.MouseUp(wxMOUSE_BTN_RIGHT);
    test::pumpEvents(100);

    // A middle press on a held step and Ctrl+left on a start delete.
    input.MouseMove(screenOf(canvas, 5, 60));
    input.MouseClick(wxMOUSE_BTN_MIDDLE);
    // Pressing the last step removes the whole note, including its start on step 4.
    EXPECT_TRUE(test::pumpUntil([&] { return row(60, 4, 5) == std::vector<int>{0, 0}; }));
    input.MouseMove(screenOf(canvas, 12, 60));
    input.KeyDown(WXK_CONTROL);
    input.MouseClick(wxMOUSE_BTN_LEFT);
    input.KeyUp(WXK_CONTROL);
    EXPECT_TRUE(test::pumpUntil([&] { return cells.getCell(0, 12, 60) == 0; }));
    module.closeGUI();
}

TEST_F(StepSequencerEditor, GridDrawsNotesInTheirColoursLinesByStepsAndTheCursor)
{
    // Set before the editor opens, so the first paint has to take the note from the module.
    cells.setCell(0, 2, 60, 100);
    MIDIStepSequencerGUI* panel = openEditor();
    ASSERT_NE(panel, nullptr);
    SequencerCanvas* canvas = panel->grid();
    showNote(canvas, 60);
    const float* rgb = noteColour(60);
    const wxColour note = pixel(screenOf(canvas, 2, 60, 8, 7));
    EXPECT_NEAR(note.Red(), int(200 * rgb[0]), 1);
    EXPECT_NEAR(note.Green(), int(200 * rgb[1]), 1);
    EXPECT_NEAR(note.Blue(), int(200 * rgb[2]), 1);

    // The column lines at steps 21 and 26, and a row line beyond the steps.
    auto grey = [&](int step, int dx, int dy) { return pixel(screenOf(canvas, step, 61, dx, dy)).Red(); };
    EXPECT_EQ(grey(21, 0, 8), 125);
    EXPECT_EQ(grey(22, 8, 0), 225);
    // Index 19 means 20 steps. Steps count from 0, so 19 is the last active one, and the row line
    // falls from 225 there to 75 at step 22.
    choose(panel->stepsChoice(), 19);
    EXPECT_EQ(integer(module, 2), 20);
    test::pumpEvents(100);
    EXPECT_EQ(grey(21, 0, 8), 125) << "the last active pen goes on";
    EXPECT_EQ(grey(26, 0, 8), 25);
    EXPECT_EQ(grey(22, 8, 0), 75);
    EXPECT_EQ(grey(19, 8, 0), 225);

    // The cursor at the play position, repainted by the poll when it moved.
    EXPECT_EQ(pixel(screenOf(canvas, 0, 61, 0, 8)), wxColour(0, 255, 0));
    bench.setParameter(5, 1.0);
    bench.runCycles(200);
    const double position = cells.getPlayPosition();
    // At 0.1 the cursor is already 12 pixels from the start, so the old and new positions checked
    // below cannot coincide.
    ASSERT_GT(position, 0.1);
    const int requests = canvas->fullRepaintRequests();
    canvas->onGuiIdle(60.0);
    EXPECT_EQ(canvas->fullRepaintRequests(), requests) << "before 100 ms";
    // The idle times add up: 60 + 60 passes the 100 ms at which the position is polled.
    canvas->onGuiIdle(60.0);
    EXPECT_EQ(canvas->fullRepaintRequests(), requests + 1);
    // Enough time has passed again, but no cycles ran in between, so the poll finds the same
    // position and asks for no repaint.
    canvas->onGuiIdle(120.0);
    EXPECT_EQ(canvas->fullRepaintRequests(), requests + 1) << "the position did not move";
    test::pumpEvents(100);
    // One unit of play position spans 128 pixels, or 8 steps of 16; position 0.25 would be at x =
    // 60. screenOf adds the 28 itself, so it is subtracted again below.
    const int x = int(position * 128 + 28);
    EXPECT_EQ(pixel(screenOf(canvas, 0, 61, x - 28, 8)), wxColour(0, 255, 0));
    EXPECT_NE(pixel(screenOf(canvas, 0, 61, 0, 8)), wxColour(0, 255, 0));
    module.closeGUI();

    // Hidden by the setting.
    ASSERT_TRUE(Prefs::writeInt(SettingsKeys::StepSequencer_showCursor, 0));
    // The setting is written while the editor is closed and has to be picked up by the new grid.
    // The module has not run since, so x is still where a cursor would be drawn.
    panel = openEditor();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->grid()->showsCursor());
    showNote(panel->grid(), 60);
    EXPECT_NE(pixel(screenOf(panel->grid(), 0, 61, x - 28, 8)), wxColour(0, 255, 0));
    module.closeGUI();
}

TEST_F(StepSequencerEditor, ZoomStaysWithinItsRange)
{
    MIDIStepSequencerGUI* panel = openEditor();
    ASSERT_NE(panel, nullptr);
    SequencerCanvas* canvas = panel->grid();
    // The editor opens at its largest zoom, which is why only zooming out is possible.
    EXPECT_FALSE(panel->zoomInButton()->IsEnabled());
    EXPECT_TRUE(panel->zoomOutButton()->IsEnabled());
    std::vector<int> zooms;
    // Nine clicks go down by 2 from 30 to 14. The tenth reaches the handler too and must not go
    // below 14.
    for (int k = 0; k < 10; ++k)
    {
        click(panel->zoomOutButton());
        zooms.push_back(canvas->getZoom());
    }
    EXPECT_EQ(zooms, (std::vector<int>{30, 28, 26, 24, 22, 20, 18, 16, 14, 14}));
    EXPECT_FALSE(panel->zoomOutButton()->IsEnabled());
    EXPECT_TRUE(panel->zoomInButton()->IsEnabled());
    int unitX = 0;
    int unitY = 0;
    canvas->GetScrollPixelsPerUnit(&unitX, &unitY);
    EXPECT_EQ(unitY, 20);
    EXPECT_EQ(canvas->GetVirtualSize().y, 50 * 20);
    click(panel->zoomInButton());
    EXPECT_EQ(canvas->getZoom(), 16);
    module.closeGUI();
}

// Stands in for the file dialogs: it records each request and replies with the path in answer. An
// empty answer acts as a cancelled dialog and adds no path.
class SequenceFiles : public platform::FileDialogHost
{
public:
    bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) override
    {
        requests.push_back(request);
        if (answer.empty())
            return false;
        paths->push_back(answer);
        return true;
    }
    bool chooseFolder(const std::string&, std::string*) override { return false; }
    std::vector<FileRequest> requests;
    std::string answer;
};

TEST_F(StepSequencerEditor, PanelControlsSetTheModule)
{
    // Started before the panel exists, so the buttons have to take their first state from the
    // module and not from a click.
    cells.togglePlay();
    MIDIStepSequencerGUI* panel = openEditor();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->playButton()->IsEnabled()) << "opened while playing";
    EXPECT_TRUE(panel->stopButton()->IsEnabled());
    click(panel->stopButton());
    EXPECT_FALSE(cells.isPlaying());
    EXPECT_TRUE(panel->playButton()->IsEnabled());
    EXPECT_FALSE(panel->stopButton()->IsEnabled());

    // A tempo left by Tab applies; a wrong one shows the tempo again.
    test::focusWindow(*panel);
    panel->tempoBox()->SetFocus();
    // With the old text selected, the typed digits replace it instead of being added to it.
    panel->tempoBox()->SelectAll();
    test::pumpEvents(100);
    wxUIActionSimulator input;
    input.Text("90");
    input.Char(WXK_TAB);
    ASSERT_TRUE(test::pumpUntil(
        [&]
        {
            double tempo = 0;
            module.getParameter(0)->getValue(tempo);
            return tempo == 90.0;
        }));
    // The parameter's own text for 90 is what the box has to return to after each refused entry.
    std::string shown;
    module.getParameter(0)->getValue(shown);
    for (const char* wrong : {"abc", "0", "1000"})
    {
        enter(panel->tempoBox(), wrong);
        EXPECT_EQ(panel->tempoBox()->GetValue().utf8_string(), shown) << wrong;
        double tempo = 0;
        module.getParameter(0)->getValue(tempo);
        EXPECT_EQ(tempo, 90.0) << wrong;
    }

    // Channel 3 makes the sequence follow it; a sequence goes to the channel.
    cells.setChannelSequence(2, 9);
    choose(panel->channelChoice(), 2);
    // The parameters count from 1 and the lists from 0: index 2 is channel 3, and its sequence 9
    // becomes parameter value 10.
    EXPECT_EQ(integer(module, 3), 3);
    EXPECT_EQ(integer(module, 1), 10);
    EXPECT_EQ(panel->sequenceChoice()->GetSelection(), 9);
    choose(panel->sequenceChoice(), 4);
    EXPECT_EQ(cells.getChannelSequence(2), 4);
    EXPECT_EQ(integer(module, 1), 5);
    EXPECT_EQ(panel->grid()->sequence(), 4);

    // Play-list mode disables tempo, steps and channel.
    panel->playListModeBox()->SetValue(true);
    // SetValue sends no event, and the one sent here carries no state of its own, so the box has
    // to be set first.
    click(panel->playListModeBox(), wxEVT_CHECKBOX);
    EXPECT_TRUE(flag(module, 4));
    EXPECT_FALSE(panel->tempoBox()->IsEnabled());
    EXPECT_FALSE(panel->stepsChoice()->IsEnabled());
    EXPECT_FALSE(panel->channelChoice()->IsEnabled());
    panel->playListModeBox()->SetValue(false);
    click(panel->playListModeBox(), wxEVT_CHECKBOX);
    EXPECT_TRUE(panel->tempoBox()->IsEnabled() && panel->stepsChoice()->IsEnabled() &&
                panel->channelChoice()->IsEnabled());
    // Following a sync source, the mode touches the channel only.
    bench.follow(bench.scriptedSource());
    ASSERT_NE(module.getSource(), nullptr);
    // Disabled by hand so that the loop can show the mode change leaves the tempo box alone;
    // without a source, switching the mode off enabled it above.
    panel->tempoBox()->Disable();
    for (const bool on : {true, false})
    {
        panel->playListModeBox()->SetValue(on);
        click(panel->playListModeBox(), wxEVT_CHECKBOX);
        EXPECT_EQ(panel->channelChoice()->IsEnabled(), !on) << on;
        EXPECT_FALSE(panel->tempoBox()->IsEnabled()) << on;
        EXPECT_TRUE(panel->stepsChoice()->IsEnabled()) << on;
    }
    EXPECT_EQ(panel->getControlParameter(panel->playListModeBox()->GetId()), module.getParameter(4));
    // The tempo box reports no parameter, unlike the mode box, which is tied to parameter 4.
    EXPECT_EQ(panel->getControlParameter(panel->tempoBox()->GetId()), nullptr);

    // Save, change, open: the bank comes back.
    SequenceFiles dialogs;
    platform::setFileDialogHost(&dialogs);
    test::TempFolder folder;
    // The remembered folder does not exist, so the dialog has to be asked for with an empty folder
    // instead.
    ASSERT_TRUE(Prefs::writeString(SettingsKeys::Application_tmsdDir, folder.path() + "/gone"));
    dialogs.answer = folder.path() + "/bank.tmsd";
    cells.setCell(4, 3, 60, 90);
    cells.setCell(4, 4, 60, -2);
    click(panel->saveButton());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].folder, "") << "a folder that is gone";
    EXPECT_EQ(dialogs.requests[0].dialog, platform::FileDialogHost::FileDialog::Save);
    EXPECT_TRUE(dialogs.requests[0].overwritePrompt);
    EXPECT_EQ(dialogs.requests[0].filter, "Trunel MIDISeq files (*.tmsd)|*.tmsd");
    // Both cells are cleared after saving, so only the file can bring back the velocity and the
    // end mark.
    cells.setCell(4, 3, 60, 0);
    cells.setCell(4, 4, 60, 0);
    click(panel->openButton());
    ASSERT_EQ(dialogs.requests.size(), 2u);
    // The save stored its folder, so the next dialog starts there.
    EXPECT_EQ(dialogs.requests[1].folder, folder.path());
    EXPECT_EQ(cells.getCell(4, 3, 60), 90);
    EXPECT_EQ(cells.getCell(4, 4, 60), -2);
    dialogs.answer.clear();
    const int requests = panel->grid()->fullRepaintRequests();
    click(panel->openButton());
    EXPECT_EQ(panel->grid()->fullRepaintRequests(), requests) << "a cancelled dialog";
    // The host is a local object, so it is taken out before it goes out of scope.
    platform::setFileDialogHost(nullptr);

    // Changes made elsewhere show on idle.
    module.setParameterInt(module.getParameter(2), 12);
    module.setParameterInt(module.getParameter(3), 1);
    // Setting the parameters directly bypasses the controls; the idle call is what brings 12 steps
    // to index 11 and channel 1 to index 0.
    idle(module);
    EXPECT_EQ(panel->stepsChoice()->GetSelection(), 11);
    EXPECT_EQ(panel->channelChoice()->GetSelection(), 0);
    module.closeGUI();
}

TEST_F(StepSequencerEditor, PlayListWindowEditsTheListAndGoesWithTheEditor)
{
    MIDIStepSequencerGUI* panel = openEditor();
    ASSERT_NE(panel, nullptr);
    click(panel->editPlayListButton(), wxEVT_MENU);
    PlayListGridFrame* list = panel->playList();
    ASSERT_NE(list, nullptr);
    // A second click with the window open must keep the same frame, not open another.
    click(panel->editPlayListButton(), wxEVT_MENU);
    EXPECT_EQ(panel->playList(), list) << "one window";
    test::settle();

    wxGrid* grid = list->getGrid();
    EXPECT_EQ(grid->GetNumberRows(), 18);
    EXPECT_EQ(grid->GetNumberCols(), int(cells.playListSize()));
    // A length that is too large is refused and the field shows the old one again, unlike the
    // negative entry below, which leaves even the text as typed.
    enter(list->field(PlayListGridFrame::LengthId), "5000");
    EXPECT_EQ(list->field(PlayListGridFrame::LengthId)->GetValue(),
              wxString::Format("%d", grid->GetNumberCols()));
    enter(list->field(PlayListGridFrame::LengthId), "6");
    EXPECT_EQ(cells.playListSize(), 6u);
    EXPECT_EQ(grid->GetNumberCols(), 6);
    enter(list->field(PlayListGridFrame::EndId), "6");
    // The end was at 6, beyond the new length of 3, so its field has to be refreshed from the
    // module as well.
    enter(list->field(PlayListGridFrame::LengthId), "3");
    EXPECT_EQ(grid->GetNumberCols(), 3);
    EXPECT_EQ(list->field(PlayListGridFrame::EndId)->GetValue(),
              wxString::Format("%u", cells.getPlayListEndEvent()));
    enter(list->field(PlayListGridFrame::LengthId), "-3");
    EXPECT_EQ(list->field(PlayListGridFrame::LengthId)->GetValue(), "-3") << "nothing at all";
    EXPECT_EQ(cells.playListSize(), 3u);

    // Odd rows shaded; cells edit the list.
    EXPECT_EQ(grid->GetCellBackgroundColour(1, 0), *wxLIGHT_GREY);
    EXPECT_EQ(grid->GetCellBackgroundColour(17, 2), *wxLIGHT_GREY);
    EXPECT_NE(grid->GetCellBackgroundColour(0, 0), *wxLIGHT_GREY);
    // Columns are the list's events and the first rows are channels, both from 0, while the text
    // counts sequences from 1: "7" is stored as 6.
    grid->GetTable()->SetValue(3, 1, "7");
    EXPECT_EQ(cells.playListSequence(1, 3), 6);
    EXPECT_EQ(grid->GetCellValue(3, 1), "7");
    // ChangeValue sends no text event, so nothing applies until the button is clicked. The 0 is
    // refused and the field returns to the valid tempo.
    list->field(PlayListGridFrame::TempoId)->ChangeValue("0");
    click(list->FindWindow(PlayListGridFrame::SetTempoId));
    EXPECT_EQ(list->field(PlayListGridFrame::TempoId)->GetValue(), "120.000");
    list->field(PlayListGridFrame::TempoId)->ChangeValue("95");
    click(list->FindWindow(PlayListGridFrame::SetTempoId));
    // Row 16 holds the tempo of each event.
    EXPECT_EQ(grid->GetCellValue(16, 2), "95");
    click(list->FindWindow(PlayListGridFrame::ResetId));
    EXPECT_EQ(grid->GetCellValue(3, 1), "none");

    wxTimerEvent tick;
    // Calls the handler directly, so the status text does not depend on when the real timer fires.
    list->onTimer(tick);
    EXPECT_EQ(list->GetStatusBar()->GetStatusText(1), "Current event: 1");

    // Closed by the user, the button opens a new one; closing the editor
    // with the list open takes it along.
    list->Close();
    // wxWidgets destroys a closed frame only once events are processed, so the panel is asked
    // after pumping.
    test::pumpEvents(100);
    EXPECT_FALSE(panel->isPlayListWindowOpen());
    click(panel->editPlayListButton(), wxEVT_MENU);
    EXPECT_TRUE(panel->isPlayListWindowOpen());
    test::settle();
    module.closeGUI();
    test::pumpEvents(100);
    // The cast gives null for any other kind of window, so the check fails only for a play-list
    // frame left behind.
    for (wxWindow* top : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<PlayListGridFrame*>(top), nullptr);
}

} // namespace
} // namespace zentor
