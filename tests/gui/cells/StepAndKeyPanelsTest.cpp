// The step-cell panels of the shift register and the gate/trigger sequencer,
// and the key stroke's panel, in real editor windows with real input.

#include "gui/cells/KeyStrokePanel.h"
#include "gui/cells/StepCellPanels.h"
#include "gui/widgets/Choice.h"
#include "modules/keys/KeyStroke.h"
#include "modules/triggers/TriggerProcessors.h"

#include "CellPanelFixture.h"
#include "support/ModuleBench.h"

#include <wx/uiaction.h>

#include <utility>
#include <vector>

namespace zentor
{
namespace
{

using test::CellPanels;

// The pixel at a point of a window, from a screenshot.
wxColour pixelAt(wxWindow* window, const wxPoint& point)
{
    test::settle();
    const wxImage shot = test::screenshot();
    const wxPoint at = window->ClientToScreen(point);
    return wxColour(shot.GetRed(at.x, at.y), shot.GetGreen(at.x, at.y), shot.GetBlue(at.x, at.y));
}

// The limits of 40 and 215 allow for small colour differences. A colour between them is neither
// black nor white, so a test for either fails on it.
bool isBlack(const wxColour& colour)
{
    return colour.Red() < 40 && colour.Green() < 40 && colour.Blue() < 40;
}

bool isWhite(const wxColour& colour)
{
    return colour.Red() > 215 && colour.Green() > 215 && colour.Blue() > 215;
}

// A user's choice in a drop-down: the selection and its event.
void choose(Choice* choice, int index)
{
    // Selecting from code sends no event in wxWidgets, so the event a user would cause is built by
    // hand.
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    // The handlers run before this returns, so callers can check the parameter straight away.
    choice->GetEventHandler()->ProcessEvent(event);
}

// The left edge of cell i, its top at 5.
int cellX(int i)
{
    // Cells lie 19 pixels apart: cell 20 starts at 5 + 380 = 385.
    return 5 + 19 * i;
}

TEST_F(CellPanels, ShiftRegisterDrawsCellsBeyondLengthBlackAndStillTogglesThem)
{
    test::ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.LFSR");
    auto* panel = open<LFSRGUI>(module);
    ASSERT_NE(panel, nullptr);
    LFSRCanvas* canvas = panel->canvas();
    EXPECT_EQ(panel->lengthChoice()->GetCount(), 32u);
    EXPECT_EQ(panel->lengthChoice()->GetSelection(), 31);

    choose(panel->lengthChoice(), 7);
    // The list counts from zero and Length from one, so entry 7 means 8.
    EXPECT_EQ(integer(module, 32), 8);
    // Cells 7 and 8 are the two sides of the new length; the others sample both ranges.
    for (int i : {0, 7, 8, 20, 31})
    {
        const wxColour inside = pixelAt(canvas, wxPoint(cellX(i) + 4, 12));
        EXPECT_TRUE(i < 8 ? isWhite(inside) : isBlack(inside)) << "cell " << i;
    }

    // A real click on a black cell toggles its tap; it shows crossed once
    // Length covers it.
    test::focusWindow(*panel);
    wxUIActionSimulator input;
    input.MouseMove(canvas->ClientToScreen(wxPoint(cellX(20) + 9, 14)));
    input.MouseClick();
    ASSERT_TRUE(test::pumpUntil([&] { return flag(module, 20); }));
    // The tap is on, but cell 20 is still beyond Length 8 and stays black, so only the parameter
    // shows the change.
    EXPECT_TRUE(isBlack(pixelAt(canvas, wxPoint(cellX(20) + 4, 12))));
    module.setParameterInt(module.getParameter(32), 32);
    idle(module);
    EXPECT_EQ(panel->lengthChoice()->GetSelection(), 31);
    // The probe is now the middle of the cell, where the lines of the cross meet.
    EXPECT_TRUE(isBlack(pixelAt(canvas, wxPoint(cellX(20) + 9, 14)))) << "the cross of tap 20";
    EXPECT_TRUE(isWhite(pixelAt(canvas, wxPoint(cellX(21) + 9, 14)))) << "tap 21 is off";

    // A real double-click toggles once; a press beyond the row nothing.
    input.MouseMove(canvas->ClientToScreen(wxPoint(cellX(3) + 9, 14)));
    input.MouseDblClick();
    test::pumpEvents(300);
    EXPECT_TRUE(flag(module, 3));
    // Cell 31 starts at 594 and is 19 wide, so 613 is the first pixel past the row.
    input.MouseMove(canvas->ClientToScreen(wxPoint(613, 14)));
    input.MouseClick();
    test::pumpEvents(300);
    // Tap 3 would be off again if the double-click had toggled twice, and the click past the row
    // would show up as an extra tap.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(flag(module, i), i == 3 || i == 20) << "tap " << i;

    choose(panel->directionChoice(), 1);
    EXPECT_EQ(panel->directionChoice()->GetString(1), "Left");
    EXPECT_EQ(integer(module, 33), 1);
    idle(module);
    // Taken after the idle call, so that work left over from the earlier changes is not counted.
    const int repaints = canvas->repaintCount();
    module.setParameterInt(module.getParameter(33), 0);
    idle(module);
    test::pumpEvents(200);
    EXPECT_EQ(panel->directionChoice()->GetSelection(), 0);
    EXPECT_EQ(canvas->repaintCount(), repaints) << "a Direction change repainted the cells";
    module.setParameterBool(module.getParameter(5), true);
    idle(module);
    EXPECT_EQ(canvas->repaintCount(), repaints + 1) << "a tap changed elsewhere";
    module.closeGUI();
}

TEST_F(CellPanels, SequencerOutlinesThePlayingStepOnIdleAndTakesStartAndEndInAnyOrder)
{
    test::ModuleBench bench(48000, 64);
    auto& module = static_cast<GateTriggerSequencer&>(bench.create("com.zentor.GateTriggerSequencer_32"));
    auto* panel = open<GateTriggerSeqGUI>(module);
    ASSERT_NE(panel, nullptr);
    GateTriggerSeqCanvas* canvas = panel->canvas();
    EXPECT_EQ(panel->startChoice()->GetCount(), 32u);
    EXPECT_EQ(panel->endChoice()->GetSelection(), 31);

    choose(panel->startChoice(), 9);
    choose(panel->endChoice(), 2);
    // Start is now step 10 and End step 3; both values are kept as chosen, neither swapped nor
    // limited by the other.
    EXPECT_EQ(integer(module, 32), 10);
    EXPECT_EQ(integer(module, 33), 3);
    // Restores the full range, so that the steps played below run on from the first.
    choose(panel->startChoice(), 0);
    choose(panel->endChoice(), 31);

    // A gate that rises every other block moves the sequencer a step.
    bench.setAudioInput(0, [](uint64_t frame) { return (frame / 64) % 2 == 1 ? 1.0f : 0.0f; });
    // Frames 0 to 63 are low and 64 to 127 high, so two blocks of 64 hold one rising edge and each
    // pass advances one step.
    for (int played = 1; played <= 3; ++played)
    {
        bench.run(2);
        ASSERT_EQ(module.currentStep(), played);
        // The module has already moved on; the canvas is compared only after the idle refresh that
        // passes the step to it.
        idle(module);
        EXPECT_EQ(canvas->getCurrentStep(), played);
    }
    // The probe lies on the cell's top edge at y = 5, where the outline runs. Step 3 was played
    // last, while cell 5 keeps its ordinary black outline.
    const wxColour outline = pixelAt(canvas, wxPoint(cellX(3) + 9, 5));
    EXPECT_GT(outline.Green(), 150);
    EXPECT_LT(outline.Red(), 60) << "the playing step's outline is green";
    EXPECT_TRUE(isBlack(pixelAt(canvas, wxPoint(cellX(5) + 9, 5))));

    module.setParameterBool(module.getParameter(4), true);
    idle(module);
    EXPECT_TRUE(isBlack(pixelAt(canvas, wxPoint(cellX(4) + 9, 14)))) << "step 4 crossed after the refresh";
    module.closeGUI();
}

// Records what the panel hands the module.
class RecordingKeys : public KeyStroke
{
public:
    // Forwards each key after noting it, so the module's outputs still react and can be checked
    // together with the list.
    void onKey(int32_t code, bool down) override
    {
        keys.emplace_back(code, down);
        KeyStroke::onKey(code, down);
    }
    std::vector<std::pair<int32_t, bool>> keys;
};

// A sample equal to the level is not counted, so a level of 64.5 picks out the key number 65.
int framesAbove(const std::vector<float>& samples, float level)
{
    int count = 0;
    for (float sample : samples)
        count += sample > level ? 1 : 0;
    return count;
}

TEST_F(CellPanels, KeysPressedInTheFocusedEditorReachTheKeyStrokeAndNothingElseDoes)
{
    test::ModuleBench bench(48000, 64);
    auto& module = static_cast<RecordingKeys&>(bench.adopt(std::make_unique<RecordingKeys>()));
    auto* panel = open<KeyStrokeGUI>(module);
    ASSERT_NE(panel, nullptr);
    test::focusWindow(*panel);
    // Key events go to the window with the focus, so typing before this holds would reach
    // something else.
    ASSERT_TRUE(test::pumpUntil([&] { return wxWindow::FindFocus() == panel; }))
        << "the panel did not take the focus with its window";

    wxUIActionSimulator input;
    // Held past the keyboard's repeat delay.
    input.KeyDown('A');
    // The press gets a block of its own before the long hold, and the release gets another one
    // after it. The block in between runs while the key repeats.
    test::pumpEvents(100);
    bench.run(1);
    test::pumpEvents(1200);
    bench.run(1);
    input.KeyUp('A');
    ASSERT_TRUE(test::pumpUntil([&] { return !module.keys.empty() && !module.keys.back().second; }));
    bench.run(1);
    // Four is the press, at least two repeats and the release.
    ASSERT_GE(module.keys.size(), 4u);
    for (size_t k = 0; k + 1 < module.keys.size(); ++k)
        EXPECT_EQ(module.keys[k], std::make_pair(65, true));
    EXPECT_EQ(module.keys.back(), std::make_pair(65, false));
    // The repeats reach onKey as further presses, yet the output pulses for a single frame over
    // all three blocks.
    EXPECT_EQ(framesAbove(bench.output(KeyStroke::OutputKeyDown), 0.5f), 1);
    EXPECT_EQ(framesAbove(bench.output(KeyStroke::OutputKeyUp), 0.5f), 1);
    EXPECT_EQ(framesAbove(bench.output(KeyStroke::OutputKeyNumber), 64.5f), 2)
        << "65 with the press and release";

    module.keys.clear();
    input.Char(WXK_LEFT);
    input.Char(WXK_F5);
    ASSERT_TRUE(test::pumpUntil([&] { return module.keys.size() >= 4; }));
    // Keys without a character arrive with code 0. Two keys, each pressed and released, make the
    // four entries awaited above.
    for (const auto& [code, down] : module.keys)
        EXPECT_EQ(code, 0);

    // With another window focused nothing arrives.
    test::ShownFrame other;
    test::focusWindow(*other.panel);
    other.panel->SetFocus();
    test::pumpEvents(200);
    // Cleared after the focus has moved, so that only the key typed next could fill the list.
    module.keys.clear();
    input.Char('B');
    // There is no event to wait for when nothing should arrive, so a fixed time has to do.
    test::pumpEvents(300);
    EXPECT_TRUE(module.keys.empty());
    module.closeGUI();
}

} // namespace
} // namespace zentor
