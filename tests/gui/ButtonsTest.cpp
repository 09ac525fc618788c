/*
 * Tests the drawn buttons, the tool bar that lays them out and the timed lamp, each as a real
 * widget in a shown frame. Button tests send scripted mouse events and compare the commands that
 * the frame records, then the state, look and mouse capture left behind. Image tests compare
 * pixels or the list of copies that builds a button from a smaller picture. The lamp is driven by
 * explicit time steps, so its tests do not wait for a clock.
 */
#include "gui/widgets/ButtonLook.h"
#include "gui/widgets/LED2.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToggleButton.h"
#include "gui/widgets/ZToolBar.h"

#include "GuiFixtures.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <cstring>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

using test::MenuCommand;
using test::sendMouse;
using test::ShownFrame;

// A copy is target x and y, width and height, then source x and y. The corners are 5 by 5, so 30
// pixels remain between them at width 40: seven pieces of 4 and one of 2, starting at x 33. At
// height 17 one side piece of 7 fills the space from y 5 to 12. The comparison includes the order
// of the copies.
TEST(ButtonLook, NineSliceCopiesOfAForty17Button)
{
    const std::vector<SliceCopy> expected = {
        // corners
        {0, 0, 5, 5, 0, 0},
        {35, 0, 5, 5, 35, 0},
        {0, 12, 5, 5, 0, 12},
        {35, 12, 5, 5, 35, 12},
        // top and bottom edges, 4 wide from x 3, the last one cut to 2
        {5, 0, 4, 5, 3, 0},
        {5, 12, 4, 5, 3, 12},
        {9, 0, 4, 5, 3, 0},
        {9, 12, 4, 5, 3, 12},
        {13, 0, 4, 5, 3, 0},
        {13, 12, 4, 5, 3, 12},
        {17, 0, 4, 5, 3, 0},
        {17, 12, 4, 5, 3, 12},
        {21, 0, 4, 5, 3, 0},
        {21, 12, 4, 5, 3, 12},
        {25, 0, 4, 5, 3, 0},
        {25, 12, 4, 5, 3, 12},
        {29, 0, 4, 5, 3, 0},
        {29, 12, 4, 5, 3, 12},
        {33, 0, 2, 5, 3, 0},
        {33, 12, 2, 5, 3, 12},
        // left and right edges, 7 high from y 6
        {0, 5, 5, 7, 0, 6},
        {35, 5, 5, 7, 35, 6},
    };
    EXPECT_EQ(expected, buttonSliceCopies(40, 17, 40, 17));
    // A taller button from the same image: the right edge comes from the
    // image's right edge, the second left piece is cut to what is left.
    const std::vector<SliceCopy> tall = buttonSliceCopies(12, 24, 40, 17);
    // The side pieces come last in the list, left and right in turn, so the last four are the ones
    // of interest.
    const std::vector<SliceCopy> tallEdges(tall.end() - 4, tall.end());
    EXPECT_EQ((std::vector<SliceCopy>{
                  {0, 5, 5, 7, 0, 6}, {7, 5, 5, 7, 35, 6}, {0, 12, 5, 7, 0, 6}, {7, 12, 5, 7, 35, 6}}),
              tallEdges);
}

// One step of a scripted mouse sequence on the button.
struct Step
{
    wxEventType type;
    bool inside;
    int modifiers;
    // Matters for double-clicks: two press events with the same time count as one press.
    long timestamp;
};

const Step down{wxEVT_LEFT_DOWN, true, test::NoModifier, 10};
const Step up{wxEVT_LEFT_UP, true, test::NoModifier, 20};
const Step upOutside{wxEVT_LEFT_UP, false, test::NoModifier, 20};

// One row of the table: how the button is set up, what the mouse does, and which commands and
// state must result.
struct ButtonCase
{
    const char* what;
    bool toggle;
    bool firesOnPress;
    std::vector<Step> steps;
    std::vector<std::pair<int, long>> commands; // integer, modifiers
    bool downAfter;
};

TEST(ZButtonClicks, PressAndReleaseTable)
{
    const int shiftRelease = test::Shift;
    // The modifiers arrive in the command as bits of their own numbering: shift gives 4, control
    // with alt gives 3.
    const int controlAltRelease = test::Control | test::Alt;
    // A normal button sends one command with integer 0 when it is released inside, and nothing
    // when released outside; a toggle changes its state on the same condition. One that fires on
    // press sends 1 at the press and 0 at the release.
    const ButtonCase cases[] = {
        {"push inside", false, false, {down, up}, {{0, 0}}, false},
        {"push released outside", false, false, {down, upOutside}, {}, false},
        {"toggle inside flips down", true, false, {down, up}, {{0, 0}}, true},
        {"toggle twice ends up", true, false, {down, up, down, up}, {{0, 0}, {0, 0}}, false},
        {"toggle released outside keeps up", true, false, {down, upOutside}, {}, false},
        {"toggle down released outside keeps down", true, false, {down, up, down, upOutside}, {{0, 0}}, true},
        {"fires on press", false, true, {down, up}, {{1, 0}, {0, 0}}, false},
        {"shift", false, false, {down, {wxEVT_LEFT_UP, true, shiftRelease, 20}}, {{0, 4}}, false},
        {"control and alt",
         false,
         false,
         {down, {wxEVT_LEFT_UP, true, controlAltRelease, 20}},
         {{0, 3}},
         false},
        // GTK's double-click: the second press comes as a press and as a
        // double-click at the same time; it is one press.
        {"double-click fires two presses",
         false,
         true,
         {down,
          up,
          {wxEVT_LEFT_DOWN, true, 0, 30},
          {wxEVT_LEFT_DCLICK, true, 0, 30},
          {wxEVT_LEFT_UP, true, 0, 40}},
         {{1, 0}, {0, 0}, {1, 0}, {0, 0}},
         false},
        {"double-click without the doubled press",
         false,
         true,
         {down, up, {wxEVT_LEFT_DCLICK, true, 0, 30}, {wxEVT_LEFT_UP, true, 0, 40}},
         {{1, 0}, {0, 0}, {1, 0}, {0, 0}},
         false},
        {"right button does nothing",
         false,
         false,
         {{wxEVT_RIGHT_DOWN, true, 0, 1}, {wxEVT_RIGHT_UP, true, 0, 2}},
         {},
         false},
    };
    for (const ButtonCase& c : cases)
    {
        // A new frame and button per row, so neither commands nor a down state carry over.
        ShownFrame shown;
        auto* button = new ZButton(shown.panel, 301, wxSize(40, 17), "Go", c.toggle);
        button->setFiresOnPress(c.firesOnPress);
        test::settle();
        // The button is 40 wide, so x 20 lies on it and x 60 beside it.
        for (const Step& step : c.steps)
            sendMouse(button, step.type, step.inside ? wxPoint(20, 8) : wxPoint(60, 8), step.modifiers,
                      step.timestamp);
        std::vector<MenuCommand> expected;
        for (const auto& [integer, modifiers] : c.commands)
            expected.push_back({301, integer, modifiers});
        EXPECT_EQ(expected, shown.commands) << c.what;
        EXPECT_EQ(c.downAfter, button->isDown()) << c.what;
        EXPECT_EQ(c.downAfter ? ZButton::LookDown : ZButton::LookUp, button->getLook()) << c.what;
        // However the sequence went, no press may stay open and the mouse must be free again.
        EXPECT_FALSE(button->isPressed()) << c.what;
        EXPECT_FALSE(button->HasCapture()) << c.what;
    }
}

TEST(ZButtonClicks, HeldWhileDownAndALostCaptureReleases)
{
    ShownFrame shown;
    auto* button = new ZButton(shown.panel, 302, wxSize(40, 17), "Go", false);
    test::settle();
    EXPECT_FALSE(button->showsDownImage());
    sendMouse(button, wxEVT_LEFT_DOWN, wxPoint(5, 5));
    EXPECT_TRUE(button->showsDownImage());
    EXPECT_TRUE(button->HasCapture());
    // Stands for the system taking the mouse away in the middle of a press. The button has to give
    // up the press without sending a command, since the release may never reach it.
    wxMouseCaptureLostEvent lost(button->GetId());
    button->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(button->isPressed());
    EXPECT_FALSE(button->showsDownImage());
    // The event was made by hand, so the real capture may still be held. It has to go before the
    // window is destroyed, which wxWidgets demands.
    if (button->HasCapture())
        button->ReleaseMouse();
    EXPECT_TRUE(shown.commands.empty());
}

TEST(ZButtonClicks, ADisabledButtonShowsTheDownImageAndIgnoresClicks)
{
    // Runs with the toggle up and then down, because both must look the same while disabled and
    // differ again afterwards.
    for (bool toggleDown : {false, true})
    {
        ShownFrame shown;
        auto* button = new ZButton(shown.panel, 303, wxSize(40, 17), "Go", true);
        if (toggleDown)
            button->press();
        button->Enable(false);
        EXPECT_EQ(ZButton::LookDisabled, button->getLook());
        EXPECT_TRUE(button->showsDownImage());
        sendMouse(button, wxEVT_LEFT_DOWN, wxPoint(5, 5), 0, 10);
        sendMouse(button, wxEVT_LEFT_UP, wxPoint(5, 5), 0, 20);
        EXPECT_TRUE(shown.commands.empty());
        // The click on the disabled button has neither sent a command nor flipped the toggle.
        EXPECT_EQ(toggleDown, button->isDown());
        button->Enable(true);
        EXPECT_EQ(toggleDown, button->showsDownImage()) << "the image of its down state";
    }
}

TEST(ZButtonClicks, AHandlerThatDisablesTheButtonLeavesItDisabledLooking)
{
    ShownFrame shown;
    auto* button = new ZButton(shown.panel, 304, wxSize(40, 17), "Go", false);
    // The handler runs inside the button's own release handling. Whatever the button does after
    // sending the command must not put the normal look back over the disabled one. Skip() passes
    // the event on to handlers bound earlier.
    shown.frame->Bind(wxEVT_MENU,
                      [button](wxCommandEvent& event)
                      {
                          button->Enable(false);
                          event.Skip();
                      });
    sendMouse(button, wxEVT_LEFT_DOWN, wxPoint(5, 5), 0, 10);
    sendMouse(button, wxEVT_LEFT_UP, wxPoint(5, 5), 0, 20);
    EXPECT_EQ(ZButton::LookDisabled, button->getLook());
}

TEST(ZButtonLooks, SizesAndLabels)
{
    ShownFrame shown;
    // No size is given here, so the button fits itself to its label, and both images have to match
    // that size exactly.
    auto* fitted = new ZButton(shown.panel, wxID_ANY, "Presets", false);
    const wxSize fittedSize = fitted->GetClientSize();
    // The two 5-pixel corners alone take 10, so a label needs more.
    EXPECT_GT(fittedSize.x, 10);
    EXPECT_EQ(fittedSize, fitted->upImage().GetSize());
    EXPECT_EQ(fittedSize, fitted->downImage().GetSize());

    // The same two labels in opposite roles: the width must not depend on which of them is the up
    // label.
    auto* narrowUp = new ZToggleButton(shown.panel, wxID_ANY, "A", "A much longer label");
    auto* wideUp = new ZToggleButton(shown.panel, wxID_ANY, "A much longer label", "A");
    EXPECT_EQ(wideUp->GetClientSize().x, narrowUp->GetClientSize().x) << "the wider label sets the width";
    EXPECT_EQ(narrowUp->GetClientSize(), narrowUp->upImage().GetSize());
    EXPECT_EQ(narrowUp->GetClientSize(), narrowUp->downImage().GetSize());
    EXPECT_EQ("A", narrowUp->GetLabel()) << "the window label stays the up label";
    EXPECT_GT(narrowUp->GetClientSize().x, fittedSize.x);

    // Both looks carry their own label: the down look differs beyond the
    // fill colour and the one-pixel shift.
    const wxImage downBefore = narrowUp->downImage().ConvertToImage();
    // The up label is "A" already, so this changes the down label alone. Had the down image been
    // drawn with the up label before, the pixels would not change.
    narrowUp->setLabelText("A");
    const wxImage downAfter = narrowUp->downImage().ConvertToImage();
    EXPECT_NE(0, std::memcmp(downBefore.GetData(), downAfter.GetData(),
                             downBefore.GetWidth() * downBefore.GetHeight() * 3));
    EXPECT_EQ(narrowUp->GetClientSize(), narrowUp->downImage().GetSize()) << "no resize";
}

// Disabled, a two-label button keeps the label of its state: an idle
// recorder's "Start" does not read "Stop".
TEST(ZButtonLooks, ADisabledToggleShowsTheLabelOfItsState)
{
    ShownFrame shown;
    const auto same = [](const wxBitmap& a, const wxBitmap& b)
    {
        const wxImage first = a.ConvertToImage();
        const wxImage second = b.ConvertToImage();
        // The sizes are compared first, so that memcmp reads equally long buffers. A wxImage keeps
        // three colour bytes per pixel there.
        return first.GetSize() == second.GetSize() &&
               std::memcmp(first.GetData(), second.GetData(), first.GetWidth() * first.GetHeight() * 3) == 0;
    };
    auto* record = new ZToggleButton(shown.panel, wxID_ANY, "Start", "Stop");
    // Stays disabled and up for the whole test and serves as the fixed picture of a disabled
    // "Start".
    auto* plain = new ZToggleButton(shown.panel, wxID_ANY, "Start", "Start");
    plain->Enable(false);
    for (const bool down : {false, true})
    {
        SCOPED_TRACE(down ? "down" : "up");
        // Enabled first, so that the state is set on a live button and the disabled look is then
        // chosen for it.
        record->Enable(true);
        record->setDown(down);
        record->Enable(false);
        EXPECT_EQ(ZButton::LookDisabled, record->getLook());
        // Up: the disabled look of a button whose labels are both "Start".
        EXPECT_EQ(!down, same(record->shownImage(), plain->shownImage()));
        EXPECT_EQ(down, same(record->shownImage(), record->downImage()));
    }
}

TEST(ZToolBarLayout, AddsWithABorderAndFitsItselfUnlessSkipped)
{
    ShownFrame shown;
    auto* bar = new ZToolBar(shown.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, true);
    EXPECT_EQ("ZToolBar", bar->GetName());
    auto* first = bar->addButton(new ZButton(bar, 401, wxSize(40, 17), "One", false));
    EXPECT_EQ(401, first->GetId());
    // A border of 2 on each side turns 40 by 17 into 44 by 21.
    EXPECT_EQ(wxSize(44, 21), bar->GetSize());
    // With true nothing is added and the count stays at one; with false the space becomes an item
    // of its own.
    bar->addSpace(10, true);
    EXPECT_EQ(1u, bar->getSizer()->GetItemCount());
    bar->addSpace(10, false);
    EXPECT_EQ(2u, bar->getSizer()->GetItemCount());
    bar->addButton(new ZButton(bar, 402, wxSize(30, 25), "Two", false));
    // The widths add up, 44 + 10 + 34 = 88, while the height is that of the tallest button, 25 + 4
    // = 29.
    EXPECT_EQ(wxSize(44 + 10 + 34, 29), bar->GetSize());
}

TEST(LED2Timing, TimedModes)
{
    ShownFrame shown;
    auto* lamp = new LED2(shown.panel, wxID_ANY, *wxRED, wxSize(12, 12));
    EXPECT_EQ(LED2::Dark, lamp->getMode());
    EXPECT_FALSE(lamp->isLit());

    // The flash lasts 500 time units: after nine steps of 50, at 450, the lamp is still lit, and
    // the tenth ends it.
    lamp->setMode(LED2::Flash);
    for (int tick = 1; tick <= 9; ++tick)
    {
        lamp->advance(50.0);
        EXPECT_TRUE(lamp->isLit()) << "tick " << tick;
    }
    lamp->advance(50.0);
    EXPECT_FALSE(lamp->isLit()) << "dark on the tenth tick";

    // Lights at once, though the flash before it had run out, and goes dark with the first step of
    // 50.
    lamp->setMode(LED2::Blip);
    EXPECT_TRUE(lamp->isLit());
    lamp->advance(50.0);
    EXPECT_FALSE(lamp->isLit());

    ASSERT_FALSE(lamp->getFlag());
    // The lamp shows the flag's value for 1000 units, twenty steps of 50. The flag flips at the
    // end and the mode falls back to Dark, so the first period is dark and the one after it lit.
    lamp->setMode(LED2::ShowFlag);
    for (int tick = 1; tick < 20; ++tick)
    {
        lamp->advance(50.0);
        EXPECT_FALSE(lamp->isLit()) << "tick " << tick;
        EXPECT_FALSE(lamp->getFlag()) << "tick " << tick;
    }
    lamp->advance(50.0);
    EXPECT_EQ(LED2::Dark, lamp->getMode());
    EXPECT_TRUE(lamp->getFlag());
    lamp->setMode(LED2::ShowFlag);
    EXPECT_TRUE(lamp->isLit()) << "the next period shows it lit";

    lamp->setMode(LED2::Lit);
    // Far longer than the timed periods above, so a steady mode that did count time would run out
    // here.
    lamp->advance(10000.0);
    EXPECT_TRUE(lamp->isLit()) << "steady modes have no time";
}

} // namespace
} // namespace zentor
