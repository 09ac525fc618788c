// The panels of the variables, the XY pad and the absolute parameter
// modulator in real editor windows, through the program's panel factory.

#include "ControlPanelFixture.h"

#include "gui/panels/control/ParameterModulatorPanel.h"
#include "gui/panels/control/VariablePanel.h"
#include "gui/panels/control/XYPanel.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Slider.h"
#include "model/parameters/Parameter.h"

#include "../../GuiFixtures.h"
#include "support/ModuleBench.h"

#include <wx/uiaction.h>

namespace zentor::test
{
namespace
{

// Reads the parameter through the double overload of getValue. Tests that need the text, the
// integer or the flag call getValue themselves with a variable of that type.
double valueOf(Trunel& module, int32_t id)
{
    double value = 0.0;
    module.getParameter(id)->getValue(value);
    return value;
}

// Stands in for a user's move of the slider. In wxWidgets SetValue moves the thumb without sending
// an event, so the position is set first and a slider event with the same id, object and position
// is then handed to the handlers. Without that second half the module would not hear of the move.
void moveSlider(Slider* slider, int position)
{
    slider->SetValue(position);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(position);
    slider->GetEventHandler()->ProcessEvent(event);
}

// Each type gets a bench of its own, so no range or open editor carries over from one row to the
// next. The expected texts are the ranges of a freshly created module, before anything is typed.
TEST_F(ControlPanels, EachVariableOpensTheVariablePanelOnItsOwnRange)
{
    struct Row
    {
        const char* type;
        const char* minimum;
        const char* maximum;
    };
    const Row rows[] = {
        {"com.zentor.Variable", "0.0", "1.0"},
        {"com.zentor.VariableInt", "0.0", "100.0"},
        {"com.zentor.FrequencyVariable", "0.0", "10000.0"},
        {"com.zentor.MagnitudeVariable", "0.0", "1.0"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(row.type);
        auto* panel = open<VariableGUI>(module);
        // open gives null when the editor that came up holds another kind of panel, so this also
        // checks the factory's choice. It must stop the test, as the lines below go through the
        // pointer.
        ASSERT_NE(panel, nullptr) << "not the variable panel";
        EXPECT_EQ(textOf(panel->minimumField()), row.minimum);
        EXPECT_EQ(textOf(panel->maximumField()), row.maximum);
        // The slider's id leads to parameter 0, while the id of the text field leads to no
        // parameter.
        EXPECT_EQ(panel->getControlParameter(panel->slider()->GetId()), module.getParameter(0));
        EXPECT_EQ(panel->getControlParameter(panel->valueField()->GetId()), nullptr);
        module.closeGUI();
    }
}

// One module goes through all the steps, so each step starts from the state the last one left:
// value 0.5 in 0 to 1, then 0.5 in 0 to 2, then the slider's ends, then a range of -2 to 2. Moving
// a step changes the numbers expected after it.
TEST_F(ControlPanels, TheVariablePanelTakesValuesAndRangesInOrderAndShowsRefusalsAgain)
{
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.Variable");
    auto* panel = open<VariableGUI>(module);
    ASSERT_NE(panel, nullptr);

    enter(panel->valueField(), "0.5");
    EXPECT_DOUBLE_EQ(valueOf(module, 0), 0.5);
    // The slider runs from 0 to 255 and the position is cut, not rounded: 0.5 * 255 = 127.5 gives
    // 127.
    EXPECT_EQ(panel->slider()->GetValue(), 127);
    EXPECT_EQ(textOf(panel->valueField()), "0.5") << "the text stays as typed";

    // The parameter's own text for 0.5 is kept here, because the field holds the typed text at
    // this point and the two need not be spelled alike. After the refused entry the field must
    // show the parameter's text.
    std::string shown;
    module.getParameter(0)->getValue(shown);
    enter(panel->valueField(), "2");
    EXPECT_DOUBLE_EQ(valueOf(module, 0), 0.5) << "outside the range";
    EXPECT_EQ(textOf(panel->valueField()), shown) << "the value's text again";

    enter(panel->maximumField(), "2");
    EXPECT_DOUBLE_EQ(module.getParameter(0)->getUserMax(), 2.0);
    EXPECT_DOUBLE_EQ(valueOf(module, 0), 0.5) << "the value stays";
    // The value is unchanged but now lies a quarter of the way up the range 0 to 2: 0.25 * 255 =
    // 63.75, cut to 63.
    EXPECT_EQ(panel->slider()->GetValue(), 63) << "at half its old place";

    // The maximum is 2 by now, so a minimum of 3 would turn the range round. The entry is dropped
    // whole: the bound keeps 0 and the field goes back to the bound's text.
    enter(panel->minimumField(), "3");
    EXPECT_DOUBLE_EQ(module.getParameter(0)->getUserMin(), 0.0) << "a minimum above the maximum";
    EXPECT_EQ(textOf(panel->minimumField()), "0.0");
    // Text that is no number is refused in the same way. The field then reads "2.0", the
    // parameter's spelling, and not the "2" that was typed and accepted earlier.
    enter(panel->maximumField(), "x2");
    EXPECT_EQ(textOf(panel->maximumField()), "2.0");

    // The two ends of the slider must hit the user bounds exactly: 255 gives the new maximum 2.0,
    // not the 1.0 the module began with, and 0 gives 0.0.
    moveSlider(panel->slider(), 255);
    EXPECT_DOUBLE_EQ(valueOf(module, 0), 2.0);
    moveSlider(panel->slider(), 0);
    EXPECT_DOUBLE_EQ(valueOf(module, 0), 0.0);

    // A change elsewhere moves the slider and the three fields.
    module.getParameter(0)->setUserMin(-2.0);
    module.setParameterDouble(module.getParameter(0), 1.0);
    // The panel takes over outside changes in its idle pass, so the checks have to come after this
    // call.
    idle(module);
    // The value 1 in the range -2 to 2 lies at (1 + 2) / 4 = 0.75, and 0.75 * 255 = 191.25 is cut
    // to 191.
    EXPECT_EQ(panel->slider()->GetValue(), 191);
    EXPECT_EQ(textOf(panel->minimumField()), "-2.0");
    std::string now;
    module.getParameter(0)->getValue(now);
    EXPECT_EQ(textOf(panel->valueField()), now);
    module.closeGUI();
}

// 16777217 is 2^24 + 1, the first positive integer a float cannot hold. If the typed value passed
// through single precision anywhere between the field and the parameter, it would come back as
// 16777216.
TEST_F(ControlPanels, AnIntegerVariableKeepsAnIntegerBeyondSinglePrecision)
{
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.VariableInt");
    auto* panel = open<VariableGUI>(module);
    ASSERT_NE(panel, nullptr);
    // The maximum has to go first: a new integer variable ends at 100, and a value outside the
    // user range is refused.
    enter(panel->maximumField(), "20000000");
    enter(panel->valueField(), "16777217");
    int value = 0;
    module.getParameter(0)->getValue(value);
    EXPECT_EQ(value, 16777217);
    module.closeGUI();
}

// Uses the simulated mouse and keyboard instead of the enter helper, because the commit has to
// come from the focus leaving the field, which only real focus changes bring about.
TEST_F(ControlPanels, LeavingAVariableFieldByTabCommitsItLikeEnter)
{
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.Variable");
    auto* panel = open<VariableGUI>(module);
    ASSERT_NE(panel, nullptr);
    focusWindow(*panel);
    wxUIActionSimulator input;
    input.MouseMove(screenCentre(panel->valueField()));
    input.MouseClick();
    // Keys go to whichever window has the focus, so the typing waits until the click has really
    // moved it into the field.
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == panel->valueField(); }));
    // With the old text selected, the typed characters replace it. Otherwise 0.25 would be
    // inserted into the text already there.
    panel->valueField()->SelectAll();
    input.Text("0.25");
    input.Char(WXK_TAB);
    // The input arrives through the event loop, so the value is awaited and not read at once. The
    // exact comparison is sound because 0.25 has an exact binary form.
    EXPECT_TRUE(pumpUntil([&] { return valueOf(module, 0) == 0.25; })) << "Tab did not take 0.25";
    EXPECT_EQ(panel->slider()->GetValue(), 63);
    module.closeGUI();
}

// A press at a pad pixel, a drag to another, a release.
void press(XYCanvas* pad, wxPoint at)
{
    sendMouse(pad, wxEVT_LEFT_DOWN, at);
}
// The left button has to be marked as down: wxMouseEvent counts a motion as dragging only while a
// button is held, and a plain motion event would look like the pointer passing over the pad.
void drag(XYCanvas* pad, wxPoint to)
{
    wxMouseEvent event(wxEVT_MOTION);
    event.SetEventObject(pad);
    event.SetPosition(to);
    event.SetLeftDown(true);
    pad->GetEventHandler()->ProcessEvent(event);
}
// Ends a drag begun by press. The tests send it after each press, so that the pad lets go of the
// mouse before its state is checked.
void release(XYCanvas* pad, wxPoint at)
{
    sendMouse(pad, wxEVT_LEFT_UP, at);
}

// The pad spans the positions 0 to 250 on both axes, so a value is the pixel divided by 250: x 125
// gives 0.5 and y 50 gives 0.2. With the origin at the bottom Y is counted from the other edge, 1
// - 0.2 = 0.8, while the cross stays on the same pixel.
TEST_F(ControlPanels, TheXYPadPlacesItsCrossByClicksAndDragsWithinItsEdges)
{
    struct Row
    {
        const char* name;
        bool originAtBottom;
        wxPoint pressed;
        // An x of -1 means the row has no drag; the test looks at x alone. Real targets may be
        // negative in y, as the last row's is.
        wxPoint dragged;
        int crossX, crossY;
        double x, y;
        const char* readout;
    };
    // The last two rows leave the pad. The press at 258 is held at 250, which gives 1.0, and the
    // drag to (300, -20) ends at (250, 0), which gives 1.0 and 0.0.
    const Row rows[] = {
        {"a click", false, {125, 50}, {-1, -1}, 125, 50, 0.5, 0.2, " X: 0.500 Y: 0.200"},
        {"a click, origin at the bottom", true, {125, 50}, {-1, -1}, 125, 50, 0.5, 0.8, " X: 0.500 Y: 0.800"},
        {"right of the pad", false, {258, 10}, {-1, -1}, 250, 10, 1.0, 0.04, " X: 1.000 Y: 0.040"},
        {"dragged past the top right", false, {200, 100}, {300, -20}, 250, 0, 1.0, 0.0, " X: 1.000 Y: 0.000"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create("com.zentor.XY");
        // Set before the editor opens, so the panel starts with this origin and no click on its
        // box is needed.
        module.getParameter(2)->setValue(row.originAtBottom);
        auto* panel = open<XYGUI>(module);
        ASSERT_NE(panel, nullptr) << "not the XY panel";
        XYCanvas* pad = panel->pad();
        // Pending paints are let through first, so that the cross stands at its starting place,
        // the middle, before it is read. All presses in the table lie well away from that point
        // and so move the cross instead of picking it up.
        pad->Update();
        pumpEvents(20);
        ASSERT_EQ(pad->getCrossX(), 125);
        press(pad, row.pressed);
        if (row.dragged.x != -1)
            drag(pad, row.dragged);
        // Read while the button is still down: the readout has to follow the press and the drag,
        // not wait for the release.
        EXPECT_EQ(status(module), row.readout);
        release(pad, row.dragged.x != -1 ? row.dragged : row.pressed);
        EXPECT_EQ(pad->getCrossX(), row.crossX);
        EXPECT_EQ(pad->getCrossY(), row.crossY);
        EXPECT_NEAR(valueOf(module, 0), row.x, 1e-6);
        EXPECT_NEAR(valueOf(module, 1), row.y, 1e-6);
        // After the release the pad must have given up both its drag state and the mouse capture.
        // A capture left behind would keep sending the mouse to this pad.
        EXPECT_FALSE(pad->isDragging());
        EXPECT_FALSE(pad->HasCapture());
        module.closeGUI();
    }
}

// On the screen: the cross's centre is the clicked pixel, its arms reach
// both ways, and a border frames the pad.
TEST_F(ControlPanels, TheXYCrossIsDrawnOnTheClickedPointInsideABorder)
{
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.XY");
    auto* panel = open<XYGUI>(module);
    ASSERT_NE(panel, nullptr);
    XYCanvas* pad = panel->pad();
    // The point lies off the middle and has different x and y, so a cross left at its start or
    // drawn with the axes swapped fails the check.
    press(pad, {60, 90});
    release(pad, {60, 90});
    pad->Refresh();
    pad->Update();
    const wxImage screen = screenshot();
    ASSERT_TRUE(screen.IsOk());
    // The screenshot covers the screen, so pad positions have to be shifted by the pad's own place
    // on it.
    const wxPoint origin = pad->GetScreenPosition();
    const auto dark = [&](int x, int y)
    {
        const int sx = origin.x + x;
        const int sy = origin.y + y;
        // The three channels add up to at most 765. A sum under 150 accepts a nearly black pixel
        // as well, so the exact shade of the pen does not matter.
        return screen.GetRed(sx, sy) + screen.GetGreen(sx, sy) + screen.GetBlue(sx, sy) < 150;
    };
    struct Pixel
    {
        int x, y;
        bool drawn;
    };
    // Three pixels out along each arm must be dark, while the diagonal points (63, 93) and (57,
    // 87) must not, which tells a + from a filled block. The border is looked for at 0 and 250 on
    // both axes, and (130, 130) shows that the inside stays light.
    const Pixel pixels[] = {
        {60, 90, true},   {57, 90, true},  {63, 90, true},   {60, 87, true},
        {60, 93, true},   {63, 93, false}, {57, 87, false},  {0, 130, true},
        {250, 130, true}, {130, 0, true},  {130, 250, true}, {130, 130, false},
    };
    for (const Pixel& pixel : pixels)
        EXPECT_EQ(dark(pixel.x, pixel.y), pixel.drawn) << pixel.x << "," << pixel.y;
    module.closeGUI();
}

TEST_F(ControlPanels, APressOnTheCrossPicksItUpAndAChangeElsewhereMovesItToItsPixel)
{
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.XY");
    auto* panel = open<XYGUI>(module);
    ASSERT_NE(panel, nullptr);
    XYCanvas* pad = panel->pad();
    pad->Refresh();
    pad->Update();
    pumpEvents(20);

    // The press is 2 and 3 pixels off the centre at (125, 125), near enough to take hold of the
    // cross. The cross stays put and the drag begins.
    press(pad, {127, 128});
    EXPECT_EQ(pad->getCrossX(), 125) << "the press on the + moved it";
    EXPECT_EQ(pad->getCrossY(), 125);
    EXPECT_TRUE(pad->isDragging());
    // The centre goes to the pointer itself; the offset of 2 and 3 pixels from the press is not
    // carried along.
    drag(pad, {100, 60});
    EXPECT_EQ(pad->getCrossX(), 100);
    EXPECT_EQ(pad->getCrossY(), 60);
    release(pad, {100, 60});

    // The refresh writes the value (0.333); the paint that follows, which the
    // status bar's own update may run at once, the pixel's.
    module.setParameterDouble(module.getParameter(0), 0.333);
    idle(module);
    // 0.333 * 250 = 83.25 is cut to pixel 83, and that pixel reads back as 83 / 250 = 0.332. The
    // 0.240 is the Y left by the drag, 60 / 250.
    EXPECT_EQ(pad->getCrossX(), 83);
    EXPECT_TRUE(pumpUntil([&] { return status(module) == " X: 0.332 Y: 0.240"; })) << status(module);

    // The origin box turns the axis over and moves nothing.
    panel->originBox()->SetValue(true);
    // SetValue on a check box sends no event in wxWidgets, so the click is built by hand, with the
    // new state in its integer.
    wxCommandEvent click(wxEVT_CHECKBOX, panel->originBox()->GetId());
    click.SetEventObject(panel->originBox());
    click.SetInt(1);
    panel->originBox()->GetEventHandler()->ProcessEvent(click);
    bool bottom = false;
    module.getParameter(2)->getValue(bottom);
    EXPECT_TRUE(bottom);
    EXPECT_EQ(pad->getCrossY(), 60);
    EXPECT_NEAR(valueOf(module, 1), 0.24, 1e-6) << "Y was rewritten";
    // The cross is still at pixel 60, which now counts from the bottom as 1 - 60 / 250 = 0.76. The
    // parameter keeps 0.24, so at this point the pad's reading and the stored Y differ.
    EXPECT_NEAR(pad->yOfCross(), 0.76, 1e-6);
    module.closeGUI();
}

// A bound is taken only if it keeps the minimum strictly below the maximum and lies in the
// parameter's absolute range. An accepted entry leaves the text as typed ("0"); a refused one
// brings back the parameter's text ("0.0") and leaves both bounds alone.
TEST_F(ControlPanels, TheModulatorRangeTakesOnlyOrderedBoundsInsideItsAbsoluteRange)
{
    struct Row
    {
        const char* name;
        bool minimumField;
        const char* typed;
        // The range before, the range after and the field's text.
        double low, high, lowAfter, highAfter;
        const char* shown;
    };
    // Equal bounds are refused from either side, as the rows typing 1 and 0.5 show. The entries of
    // 1e39 and -1e39 are valid doubles but lie beyond the single-precision limits of the absolute
    // range, about 3.4e38 either way.
    const Row rows[] = {
        {"min and max", true, "0", -1.0, 1.0, 0.0, 1.0, "0"},
        {"max as typed", false, "0.75", 0.0, 1.0, 0.0, 0.75, "0.75"},
        {"min above max", true, "2", 0.0, 1.0, 0.0, 1.0, "0.0"},
        {"min equal to max", true, "1", 0.0, 1.0, 0.0, 1.0, "0.0"},
        {"no number", true, "abc", 0.0, 1.0, 0.0, 1.0, "0.0"},
        {"max equal to min", false, "0.5", 0.5, 1.0, 0.5, 1.0, "1.0"},
        {"below the absolute range", true, "-1e39", 0.0, 1.0, 0.0, 1.0, "0.0"},
        {"above the absolute range", false, "1e39", 0.0, 1.0, 0.0, 1.0, "1.0"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create("com.zentor.ParameterModulator");
        Parameter* modulation = module.getParameter(0);
        // The row's starting range is set before the editor opens, and asserted, since a refused
        // bound here would make the later comparison meaningless.
        ASSERT_TRUE(modulation->setUserMax(row.high));
        ASSERT_TRUE(modulation->setUserMin(row.low));
        auto* panel = open<ParameterModulatorGUI>(module);
        ASSERT_NE(panel, nullptr) << "not the modulator panel";
        TextBox* field = row.minimumField ? panel->minimumField() : panel->maximumField();
        enter(field, row.typed);
        EXPECT_DOUBLE_EQ(modulation->getUserMin(), row.lowAfter);
        EXPECT_DOUBLE_EQ(modulation->getUserMax(), row.highAfter);
        EXPECT_EQ(textOf(field), row.shown);
        module.closeGUI();
    }
}

TEST_F(ControlPanels, TheModulatorShowsItsFullRangeAndARangeSetElsewhereOnTheNextIdle)
{
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.ParameterModulator");
    // The whole range of the parameter, as a user may set it.
    Parameter* modulation = module.getParameter(0);
    ASSERT_TRUE(modulation->setUserMax(modulation->getMax()));
    ASSERT_TRUE(modulation->setUserMin(modulation->getMin()));
    auto* panel = open<ParameterModulatorGUI>(module);
    ASSERT_NE(panel, nullptr);
    // These are the largest finite float values written out as doubles, with enough digits to show
    // that the text is not shortened.
    EXPECT_EQ(textOf(panel->minimumField()), "-3.4028234663852886e+38");
    EXPECT_EQ(textOf(panel->maximumField()), "3.4028234663852886e+38");

    // Setting the user bounds alone does not reach the panel: the idle pass that follows still
    // shows the old text. Only after setParameterDouble has reported a change does the next idle
    // read the bounds again.
    modulation->setUserMax(4.0);
    modulation->setUserMin(-4.0);
    idle(module);
    EXPECT_EQ(textOf(panel->minimumField()), "-3.4028234663852886e+38") << "no change reported yet";
    module.setParameterDouble(modulation, 1.0);
    idle(module);
    EXPECT_EQ(textOf(panel->minimumField()), "-4.0");
    EXPECT_EQ(textOf(panel->maximumField()), "4.0");

    ModuleBench other(48000, 64);
    Trunel& relative = other.create("com.zentor.ParameterModulatorRelative");
    // Null means only that the panel is of another kind. An editor was asked for all the same, so
    // it is closed below like the other one.
    EXPECT_EQ(open<ParameterModulatorGUI>(relative), nullptr) << "the relative one keeps the generic panel";
    relative.closeGUI();
    module.closeGUI();
}

} // namespace
} // namespace zentor::test
