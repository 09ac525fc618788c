// The graph editors of the lookup table, the FIR table and the MIDI remap
// curves in real editor windows, made by the program's module panel
// factory: drawing with the pointer (mouse events at canvas points, and a
// real drag and double click through the X server), the "Graph Settings"
// dialogs, the FIR length controls, files dropped and pooled, and refreshes
// from elsewhere.

#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/GUIContainer.h"
#include "gui/graphs/GraphGUI.h"
#include "gui/graphs/GraphGUI2.h"
#include "gui/graphs/MIDIGraphGUI.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/panels/PanelFactories.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "media/MediaPool.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterUpdateCallback.h"
#include "platform/dialogs/FileDialogHost.h"

#include "CurveEditorFixtures.h"
#include "GuiFixtures.h"
#include "ModalScript.h"
#include "support/AttachSndfile.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <cmath>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Parameter ids of the FIR table module, as passed to getParameter(). The curve's points have the
// ids from 0 upwards, far below these.
constexpr int32_t kFIRFile = 1560000;
constexpr int32_t kFIRLength = 1560002;
constexpr int32_t kFIRFade = 1560003;
// A marker and not a real height: the test of the heights replaces it by the canvas's actual
// bottom. It lies far outside the other heights in that table, so it cannot be mistaken for one.
constexpr int kBottomEdge = -1000000;

// A curve's points are the module's parameters 0 to count - 1, so the index serves as the id. The
// parameters are used without a null check, so count must not exceed the number of points.
std::vector<double> graphPoints(Trunel& module, int count)
{
    std::vector<double> values;
    for (int index = 0; index < count; ++index)
    {
        double value = 0.0;
        module.getParameter(index)->getValue(value);
        values.push_back(value);
    }
    return values;
}

// A press at the first point, a drag through the others, a release at the
// last.
void graphStroke(PointCanvas* canvas, const std::vector<wxPoint>& points)
{
    // The list must not be empty. With a single point the loop does not run and the stroke is a
    // press and a release without motion. The last argument tells whether the button is held.
    test::canvasMouse(canvas, wxEVT_LEFT_DOWN, points.front(), true);
    for (size_t index = 1; index < points.size(); ++index)
        test::canvasMouse(canvas, wxEVT_MOTION, points[index], true);
    test::canvasMouse(canvas, wxEVT_LEFT_UP, points.back(), false);
}

wxPoint graphScreenPoint(PointCanvas* canvas, const wxPoint& at)
{
    // Canvas points count from the start of the drawing, so the scroll offset has to be applied
    // before the conversion to the screen.
    return canvas->ClientToScreen(canvas->CalcScrolledPosition(at));
}

// The translation hook of one test: "Point" as a long accented word.
std::string graphLongPoint(const std::string& text)
{
    if (text != "Point")
        return text;
    // 70 letters of two bytes each make 140 bytes, longer than both status limits tested below, 31
    // and 63 characters. A cut that counted bytes would come out at half the letters.
    std::string word;
    for (int letter = 0; letter < 70; ++letter)
        word += "\xc3\xa9";
    return word;
}

// Adds the handling of the modal "Graph Settings" dialog to the curve editor fixture. The opening
// of editors, the status text and the idle pass come from the base class.
class GraphEditors : public test::CurveEditorTest
{
public:
    // Double-clicks the canvas; the dialog gets the action once it shows.
    static void withSettings(PointCanvas* canvas, std::function<void(wxDialog&)> action)
    {
        // Has to exist before the double click: the dialog is modal, so the click returns after
        // the dialog has closed. The action itself must close the dialog, or the test would hang
        // there.
        test::WhenModal script(std::move(action));
        test::canvasMouse(canvas, wxEVT_LEFT_DCLICK, wxPoint(canvas->plotArea().margin + 5, 60), true);
        EXPECT_TRUE(script.ran()) << "no \"Graph Settings\" dialog";
    }
    static void pressOK(wxDialog& dialog)
    {
        // The dialog's buttons report through wxEVT_MENU, so OK arrives as a menu event with
        // wxID_OK. It is handled before this returns.
        wxCommandEvent ok(wxEVT_MENU, wxID_OK);
        ok.SetEventObject(&dialog);
        dialog.ProcessWindowEvent(ok);
    }
};

TEST_F(GraphEditors, EachTypeOpensItsGraphEditorUnderItsWindowsIdsWithItsMargin)
{
    struct Row
    {
        // The first column is the module type to create, the next the number of ids its panel
        // takes from the window.
        const char* type;
        int ids;
        // 0: the small font's.
        int margin;
    };
    const Row rows[] = {
        {"com.zentor.LookupTable", 3, 0},
        {"com.zentor.FIRTable", 5, 40},
        {"com.zentor.MIDICCValueRemapper", 0, 0},
        {"com.zentor.MIDINoteVelocityRemapper", 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        // A new bench for each row, so no module sees what an earlier one changed.
        test::ModuleBench bench(48000, 64);
        Trunel& module = bench.create(row.type);
        module.showGUI(nullptr);
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        ASSERT_NE(editor, nullptr);
        test::settle();
        test::pumpEvents(50);
        auto* panel = dynamic_cast<wxWindow*>(editor->getPanel());
        ASSERT_NE(panel, nullptr);
        PointCanvas* canvas = nullptr;
        std::vector<int> ids;
        for (wxWindow* child : panel->GetChildren())
        {
            // Ids from 221 upwards are those handed out by the editor window; the toolkit's
            // automatic ids are negative and are skipped. Children are listed in the order they
            // were made, so the vector shows that order too.
            if (child->GetId() >= 221)
                ids.push_back(child->GetId());
            if (auto* found = dynamic_cast<PointCanvas*>(child))
                canvas = found;
        }
        ASSERT_NE(canvas, nullptr) << "no graph canvas: " << typeid(*editor->getPanel()).name();
        std::vector<int> expected;
        // Three ids mean {221, 222, 223}; the remap editors take none, and an empty list is
        // expected.
        for (int i = 0; i < row.ids; ++i)
            expected.push_back(221 + i);
        EXPECT_EQ(ids, expected) << "ids reserved from the window, in creation order";
        EXPECT_TRUE(canvas->IsShownOnScreen());
        // A margin of 0 in the table stands for the width that depends on the font, which is
        // measured at run time.
        EXPECT_EQ(canvas->plotArea().margin, row.margin ? row.margin : test::smallFontMargin());
        module.closeGUI();
    }
}

// A press at point 10 and a drag there at the height: the point takes the
// height's value, clamped to the plot, and the status shows it.
TEST_F(GraphEditors, AHeightGivesItsValueOnEachCanvasAndTheDragStatusShowsIt)
{
    struct Row
    {
        const char* name;
        const char* type;
        // kBottomEdge: the canvas's bottom edge.
        int y;
        // The parameter's value and the status text are listed separately because the FIR editor
        // shows another scale than it stores.
        double value;
        const char* shown;
    };
    // The lookup plot runs from y 20 to 260, so 140 gives 1 - 2 * 120 / 240 = 0. The remap plot
    // runs from 20 at value 127 to 148 at value 0. The FIR status shows the plot's scale of 0 to
    // 1, so the value -1 at the bottom reads 0.000000.
    const Row rows[] = {
        {"lookup top", "com.zentor.LookupTable", 20, 1.0, "Point 10 : 1.000000"},
        {"lookup middle", "com.zentor.LookupTable", 140, 0.0, "Point 10 : 0.000000"},
        {"lookup bottom", "com.zentor.LookupTable", 260, -1.0, "Point 10 : -1.000000"},
        {"lookup above clamps", "com.zentor.LookupTable", -40, 1.0, "Point 10 : 1.000000"},
        {"lookup below clamps", "com.zentor.LookupTable", 900, -1.0, "Point 10 : -1.000000"},
        {"FIR top", "com.zentor.FIRTable", 0, 1.0, "Point 10 : 1.000000"},
        {"FIR bottom", "com.zentor.FIRTable", kBottomEdge, -1.0, "Point 10 : 0.000000"},
        {"FIR below clamps", "com.zentor.FIRTable", 2000, -1.0, "Point 10 : 0.000000"},
        {"remap top", "com.zentor.MIDICCValueRemapper", 20, 127.0, "Point 10 : 127.000000"},
        {"remap bottom", "com.zentor.MIDICCValueRemapper", 148, 0.0, "Point 10 : 0.000000"},
        {"remap above clamps", "com.zentor.MIDINoteVelocityRemapper", 0, 127.0, "Point 10 : 127.000000"},
        {"remap below clamps", "com.zentor.MIDINoteVelocityRemapper", 300, 0.0, "Point 10 : 0.000000"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        test::ModuleBench bench(48000, 64);
        Trunel& module = bench.create(row.type);
        module.showGUI(nullptr);
        test::settle();
        test::pumpEvents(50);
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        ASSERT_NE(editor, nullptr);
        // The three editors are separate panel types, so each is tried in turn for its canvas.
        PointCanvas* canvas = nullptr;
        if (auto* lookup = dynamic_cast<GraphGUI*>(editor->getPanel()))
            canvas = lookup->canvas();
        else if (auto* fir = dynamic_cast<GraphGUI2*>(editor->getPanel()))
            canvas = fir->canvas();
        else if (auto* remap = dynamic_cast<MIDIGraphGUI*>(editor->getPanel()))
            canvas = remap->canvas();
        ASSERT_NE(canvas, nullptr);
        const int count = canvas->plotArea().points;
        const std::vector<double> before = graphPoints(module, count);
        // The marker is resolved here, when the open window has given the FIR plot its height.
        const int y = row.y == kBottomEdge ? canvas->plotArea().bottom() : row.y;
        const wxPoint at(canvas->plotArea().margin + 10, y);
        // The same point twice gives a press and one motion. The motion is needed, since a press
        // alone leaves the curve as it was.
        graphStroke(canvas, {at, at});
        EXPECT_EQ(status(module), row.shown);
        const std::vector<double> after = graphPoints(module, count);
        EXPECT_NEAR(after[10], row.value, 1e-6);
        std::vector<double> expected = before;
        // Point 10 was checked with a tolerance; copying it over lets the rest be compared
        // exactly, so a change to a neighbouring point shows.
        expected[10] = after[10];
        EXPECT_EQ(after, expected) << "another point changed";
        module.closeGUI();
    }
}

TEST_F(GraphEditors, APointerOutsideThePointsOrAClickWithoutMotionChangesNothing)
{
    for (const char* type :
         {"com.zentor.LookupTable", "com.zentor.FIRTable", "com.zentor.MIDICCValueRemapper"})
    {
        SCOPED_TRACE(type);
        test::ModuleBench bench(48000, 64);
        Trunel& module = bench.create(type);
        module.showGUI(nullptr);
        test::settle();
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        ASSERT_NE(editor, nullptr);
        PointCanvas* canvas = nullptr;
        for (wxWindow* child : dynamic_cast<wxWindow*>(editor->getPanel())->GetChildren())
            if (auto* found = dynamic_cast<PointCanvas*>(child))
                canvas = found;
        ASSERT_NE(canvas, nullptr);
        // The borders are taken from the open canvas because the margin and the number of points
        // differ between the types.
        const PlotArea& plot = canvas->plotArea();
        const std::vector<double> before = graphPoints(module, plot.points);
        // The first point lies at x = margin, so margin - 1 is the last column outside on the
        // left.
        graphStroke(canvas, {{plot.margin - 1, 30}, {plot.margin - 1, 100}, {plot.margin - 3, 40}});
        // The last point lies at margin + points - 1, so margin + points is the first column
        // outside on the right.
        graphStroke(canvas, {{plot.margin + plot.points, 30}, {plot.margin + plot.points + 4, 100}});
        // A single point: press and release inside the plot, without motion.
        graphStroke(canvas, {{plot.margin + 10, 30}});
        // The opposite case: motion inside the plot with no button held.
        test::canvasMouse(canvas, wxEVT_MOTION, wxPoint(plot.margin + 12, 30), false);
        EXPECT_EQ(graphPoints(module, plot.points), before);
        // Presses outside the plot must give the capture back as well, or the pointer would stay
        // tied to the canvas.
        EXPECT_FALSE(canvas->HasCapture());
        module.closeGUI();
    }
}

// The double click's modal dialog takes the pointer while the press holds
// the capture, so the release never reaches the canvas: a lost capture, and
// every press, forget the last drag position, and no later drag fills from
// it.
TEST_F(GraphEditors, ALostCaptureAndEveryPressForgetTheLastDragPosition)
{
    for (const char* type :
         {"com.zentor.LookupTable", "com.zentor.FIRTable", "com.zentor.MIDICCValueRemapper"})
    {
        SCOPED_TRACE(type);
        test::ModuleBench bench(48000, 64);
        Trunel& module = bench.create(type);
        module.showGUI(nullptr);
        test::settle();
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        ASSERT_NE(editor, nullptr);
        PointCanvas* canvas = nullptr;
        for (wxWindow* child : dynamic_cast<wxWindow*>(editor->getPanel())->GetChildren())
            if (auto* found = dynamic_cast<PointCanvas*>(child))
                canvas = found;
        ASSERT_NE(canvas, nullptr);
        const int margin = canvas->plotArea().margin;
        const std::vector<double> before = graphPoints(module, canvas->plotArea().points);

        // A press and a motion at one place set the last drag position to that place, which the
        // next check confirms.
        test::canvasMouse(canvas, wxEVT_LEFT_DOWN, wxPoint(margin + 10, 100), true);
        test::canvasMouse(canvas, wxEVT_MOTION, wxPoint(margin + 10, 100), true);
        EXPECT_EQ(canvas->lastDragPosition(), wxPoint(margin + 10, 100));
        // The event the toolkit sends when the pointer is taken away from a window, sent by hand
        // so that no dialog is needed.
        wxMouseCaptureLostEvent lost(canvas->GetId());
        lost.SetEventObject(canvas);
        canvas->GetEventHandler()->ProcessEvent(lost);
        // (-1, -1) stands for no last position.
        EXPECT_EQ(canvas->lastDragPosition(), wxPoint(-1, -1));
        // A motion with the button held, as after the dialog: no fill back
        // to point 10.
        test::canvasMouse(canvas, wxEVT_MOTION, wxPoint(margin + 30, 100), true);
        // A press whose release was lost, and a new one far off.
        test::canvasMouse(canvas, wxEVT_LEFT_DOWN, wxPoint(margin + 60, 100), true);
        // Without the reset at the press, this motion would draw a line from point 30 to point 60.
        test::canvasMouse(canvas, wxEVT_MOTION, wxPoint(margin + 60, 100), true);
        test::canvasMouse(canvas, wxEVT_LEFT_UP, wxPoint(margin + 60, 100), false);
        const std::vector<double> after = graphPoints(module, canvas->plotArea().points);
        // Points 10, 30 and 60 were under the pointer and may change. A fill from a forgotten
        // position would show in 11 to 29 or in 31 to 59.
        for (int index = 0; index < canvas->plotArea().points; ++index)
            if (index != 10 && index != 30 && index != 60)
                ASSERT_EQ(after[size_t(index)], before[size_t(index)]) << "point " << index << " was filled";
        // Proves that the motion after the lost capture did draw; otherwise the loop above would
        // pass on a canvas that ignored it.
        EXPECT_NE(after[30], before[30]);
        EXPECT_FALSE(canvas->HasCapture());
        module.closeGUI();
    }
}

TEST_F(GraphEditors, TheLookupSettingsFillTheirRunAndRefuseWhatLiesOutside)
{
    struct Row
    {
        // The texts go into the dialog in the order start point, start value, end point, end
        // value.
        const char* name;
        const char* texts[4];
        // Index into the dialog's list of functions: 0 is linear, 1 exponential.
        int shape;
        // Checked points and their values; every point outside [lo, hi]
        // keeps its value (lo > hi: every point does).
        std::vector<std::pair<int, double>> checks;
        // The run of points that may change, both ends included. The refused rows use 1 and 0, so
        // no index lies inside and the whole table must keep its values.
        int lo, hi;
    };
    const double e = std::exp(1.0);
    // In the first row the start lies right of the end: each value stays with its point and the
    // run is filled from 100 to 400, with 0 midway at 250. The refused rows name point 512, one
    // past the last, or a value that is not a finite number from -1 to 1.
    const Row rows[] = {
        {"400 at 1.0, 100 at -1.0",
         {"400", "1.0", "100", "-1.0"},
         0,
         {{100, -1.0}, {250, 0.0}, {400, 1.0}},
         100,
         400},
        {"equal points take the end value", {"7", "0.5", "7", "-0.25"}, 0, {{7, -0.25}}, 7, 7},
        {"exponential over the table",
         {"0", "-1.0", "511", "1.0"},
         1,
         {{0, -1.0}, {1, -1.0 + std::exp(1.0 / 511.0) * 2.0 / e}, {511, 1.0}},
         0,
         511},
        {"end point 512", {"0", "-1.0", "512", "1.0"}, 0, {}, 1, 0},
        {"value 1.5", {"0", "1.5", "511", "1.0"}, 0, {}, 1, 0},
        {"nan", {"0", "nan", "511", "1.0"}, 0, {}, 1, 0},
        {"inf", {"0", "-1.0", "511", "inf"}, 0, {}, 1, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        test::ModuleBench bench(48000, 64);
        Trunel& module = bench.create("com.zentor.LookupTable");
        auto* panel = open<GraphGUI>(module);
        ASSERT_NE(panel, nullptr);
        const std::vector<double> before = graphPoints(module, 512);
        // By the time this returns the dialog has closed and its settings have been applied or
        // refused.
        withSettings(panel->canvas(),
                     [&](wxDialog& shown)
                     {
                         // A cast to a reference throws if some other dialog came up, so the
                         // fields are not read from a wrong one.
                         auto& dialog = dynamic_cast<GraphGUIParamsDialog&>(shown);
                         EXPECT_EQ(dialog.GetTitle(), "Graph Settings");
                         TextBox* fields[4] = {dialog.startPointField(), dialog.startValueField(),
                                               dialog.endPointField(), dialog.endValueField()};
                         for (int field = 0; field < 4; ++field)
                             fields[field]->ChangeValue(row.texts[field]);
                         dialog.functionChoice()->SetSelection(row.shape);
                         pressOK(dialog);
                     });
        const std::vector<double> after = graphPoints(module, 512);
        for (const auto& [index, value] : row.checks)
            EXPECT_NEAR(after[size_t(index)], value, 1e-9) << "point " << index;
        // The exponential formula gives -1 + 2 / e, about -0.264, at point 0, but the first point
        // is set to exactly -1.0. Point 1 therefore already lies above -0.264, a jump from its
        // neighbour.
        if (row.shape == 1)
            EXPECT_GT(after[1], -1.0 + 2.0 / e);
        for (int index = 0; index < 512; ++index)
            if (index < row.lo || index > row.hi)
                ASSERT_EQ(after[size_t(index)], before[size_t(index)]) << "point " << index;
        // The filled runs in the table all rise, so no point may lie below the one before it. A
        // run of a single point has nothing to compare.
        if (row.lo < row.hi)
            for (int index = row.lo; index < row.hi; ++index)
                ASSERT_LE(after[size_t(index)], after[size_t(index) + 1]) << "the run falls at " << index;
        // The canvas's stored height has to follow the new value as well. For -0.25 that is 20 +
        // (1 - 0.375) * 240 = 170.
        if (row.lo <= row.hi)
            EXPECT_FLOAT_EQ(panel->canvas()->cachedHeight(row.lo),
                            float(20 + (1.0 - (after[size_t(row.lo)] + 1.0) / 2.0) * 240));
        module.closeGUI();
    }
}

TEST_F(GraphEditors, TheRemapSettingsFillTheirStretchAndCancelOrTheCloseBoxChangeNothing)
{
    // The three ways to leave the dialog; the last two must leave the curve alone.
    enum class End
    {
        OK,
        Cancel,
        CloseBox
    };
    struct Row
    {
        const char* name;
        // Start point, start value, end point and end value, given as list selections. Entry n of
        // a list is the number n, so the index is the value.
        int lists[4];
        int shape;
        End end;
        // Points and values afterwards; the others keep the identity.
        std::vector<std::pair<int, int>> changed;
        bool rising;
    };
    // The linear fill between equal values sets the 21 points from 10 to 30 to 50.
    std::vector<std::pair<int, int>> flat;
    for (int index = 10; index <= 30; ++index)
        flat.emplace_back(index, 50);
    // In the first row the points are put in order but the values are not: the lower point 20
    // takes the start value 0 and point 100 the end value 127. In the lookup dialog each value
    // stays with its point. Between equal values the exponential and log10 shapes set the two ends
    // alone, and points 11 to 29 keep the identity.
    const Row rows[] = {
        {"start 100 at 0, end 20 at 127", {100, 0, 20, 127}, 0, End::OK, {{20, 0}, {100, 127}}, true},
        {"exponential between equal values", {10, 50, 30, 50}, 1, End::OK, {{10, 50}, {30, 50}}, false},
        {"log10 between equal values", {10, 50, 30, 50}, 2, End::OK, {{10, 50}, {30, 50}}, false},
        {"linear between equal values", {10, 50, 30, 50}, 0, End::OK, flat, false},
        {"equal points", {40, 5, 40, 99}, 0, End::OK, {{40, 99}}, false},
        {"cancel", {10, 50, 30, 50}, 0, End::Cancel, {}, false},
        {"close box", {10, 50, 30, 50}, 0, End::CloseBox, {}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        test::ModuleBench bench(48000, 64);
        Trunel& module = bench.create("com.zentor.MIDICCValueRemapper");
        auto* panel = open<MIDIGraphGUI>(module);
        ASSERT_NE(panel, nullptr);
        withSettings(panel->canvas(),
                     [&](wxDialog& shown)
                     {
                         auto& dialog = dynamic_cast<MIDIGraphParamsDialog&>(shown);
                         EXPECT_EQ(dialog.GetTitle(), "Graph Settings");
                         // The entries are padded to three characters, so the 7 has two spaces
                         // before it.
                         EXPECT_EQ(dialog.numberList(0)->GetString(7), "  7");
                         for (int list = 0; list < 4; ++list)
                             dialog.numberList(list)->SetSelection(row.lists[list]);
                         dialog.functionChoice()->SetSelection(row.shape);
                         if (row.end == End::OK)
                             pressOK(dialog);
                         else if (row.end == End::Cancel)
                         {
                             // Cancel goes the same way as OK, as a menu event handled by the
                             // dialog.
                             wxCommandEvent cancel(wxEVT_MENU, wxID_CANCEL);
                             dialog.ProcessWindowEvent(cancel);
                         }
                         else
                             dialog.Close();
                     });
        // A new remap curve maps each index to itself; the row's changes are laid over that.
        std::vector<double> expected;
        for (int index = 0; index < 128; ++index)
            expected.push_back(index);
        for (const auto& [index, value] : row.changed)
            expected[size_t(index)] = value;
        std::vector<double> after = graphPoints(module, 128);
        // The values between the two ends are checked for their order and a middle sample, not for
        // exact numbers.
        if (row.rising)
        {
            for (int index = 20; index < 100; ++index)
                ASSERT_LE(after[size_t(index)], after[size_t(index) + 1]) << index;
            EXPECT_GT(after[60], 0.0);
            EXPECT_LT(after[60], 127.0);
            // Taken over from the result, so the full comparison below tests the two ends and the
            // points outside the stretch.
            for (int index = 21; index < 100; ++index)
                expected[size_t(index)] = after[size_t(index)];
        }
        EXPECT_EQ(after, expected);
        module.closeGUI();
    }
}

TEST_F(GraphEditors, TheFIRLengthTakesIntegersInRangeAndTheSliderAndBoxSetTheirParameters)
{
    test::ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.FIRTable");
    auto* panel = open<GraphGUI2>(module);
    ASSERT_NE(panel, nullptr);
    Parameter* length = module.getParameter(kFIRLength);
    // Replaces the field's text without an event and then sends Enter, the way a typed length
    // reaches the panel.
    const auto enter = [&](const std::string& text)
    {
        panel->lengthField()->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent event(wxEVT_TEXT_ENTER, panel->lengthField()->GetId());
        event.SetEventObject(panel->lengthField());
        panel->lengthField()->GetEventHandler()->ProcessEvent(event);
    };
    struct Row
    {
        const char* typed;
        const char* shown;
        double length;
        int slider;
    };
    // The rows run in this order on one module. The first three are refused, being out of range,
    // not a whole number, and too large for 32 bits, so the length stays at 4096. The range from 1
    // to 4096 maps to 0 to 255: 128 gives 255 * 127 / 4095, cut to 7.
    const Row rows[] = {
        {"5000", "4096", 4096, 255},
        {"128x", "4096", 4096, 255},
        {"99999999999", "4096", 4096, 255},
        {"128", "128", 128, 255 * 127 / 4095},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.typed);
        enter(row.typed);
        EXPECT_EQ(panel->lengthField()->GetValue().utf8_string(), row.shown);
        double value = 0.0;
        length->getValue(value);
        EXPECT_EQ(value, row.length);
        EXPECT_EQ(panel->lengthSlider()->GetValue(), row.slider);
    }
    // Guards the table's own integer arithmetic: 32385 / 4095 is 7.9 and must be cut, not rounded.
    ASSERT_EQ(255 * 127 / 4095, 7);

    // A slider move: the length's name and display value in the status
    // field 0, the text field rewritten.
    panel->lengthSlider()->SetValue(128);
    // SetValue on the slider sends no event, so the move is sent here with the new position as its
    // integer.
    wxCommandEvent moved(wxEVT_SLIDER, panel->lengthSlider()->GetId());
    moved.SetEventObject(panel->lengthSlider());
    moved.SetInt(128);
    panel->lengthSlider()->GetEventHandler()->ProcessEvent(moved);
    // The status uses the display text, the field the plain value text; the two are read
    // separately because they may differ.
    std::string display;
    module.getDisplayValue(length, display);
    EXPECT_EQ(status(module), "Length: " + display);
    std::string valueText;
    length->getValue(valueText);
    EXPECT_EQ(panel->lengthField()->GetValue().utf8_string(), valueText);
    // The length was 128 before the move. Slider position 128 is about the middle of the range, so
    // a text still reading 128 would mean that nothing was converted.
    EXPECT_NE(valueText, "128");

    // Ticking the box in code sends no event either, so the click follows by hand.
    panel->fadeBox()->SetValue(true);
    wxCommandEvent clicked(wxEVT_CHECKBOX, panel->fadeBox()->GetId());
    clicked.SetEventObject(panel->fadeBox());
    clicked.SetInt(1);
    panel->fadeBox()->GetEventHandler()->ProcessEvent(clicked);
    bool fade = false;
    module.getParameter(kFIRFade)->getValue(fade);
    EXPECT_TRUE(fade);
    // The ids also have to lead back to the parameters, for the fade box and for the length field.
    EXPECT_EQ(panel->getControlParameter(panel->fadeBox()->GetId()), module.getParameter(kFIRFade));
    EXPECT_EQ(panel->getControlParameter(panel->lengthField()->GetId()), length);
    module.closeGUI();
}

TEST_F(GraphEditors, DroppedFilesSelectTheFirstNewOneAndTheDropDownsFollowThePool)
{
    test::attachSndfile();
    Singleton<MediaPool>::instance().buildFileTypeList();
    test::TempFolder folder;
    const std::vector<float> samples(64, 0.25f);
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
        ASSERT_TRUE(test::ModuleBench::writeWav(folder.path() + "/" + name, samples, 44100));
    const auto path = [&](const char* name) { return wxString::FromUTF8(folder.path() + "/" + name); };

    // Two modules of different types, each with its own editor. Both read the one shared
    // MediaPool, so a file loaded through either has to show in both drop-downs.
    test::ModuleBench firBench(48000, 64);
    test::ModuleBench lookupBench(48000, 64);
    Trunel& fir = firBench.create("com.zentor.FIRTable");
    Trunel& lookup = lookupBench.create("com.zentor.LookupTable");
    auto* firPanel = open<GraphGUI2>(fir);
    auto* lookupPanel = open<GraphGUI>(lookup);
    ASSERT_NE(firPanel, nullptr);
    ASSERT_NE(lookupPanel, nullptr);
    // The selected file is stored as text in the module's file parameter; it is read anew at each
    // call.
    const auto selected = [&] { return fir.getParameter(kFIRFile)->getTextValue(); };

    // The panel and its canvas each need a drop target of their own, because a drop goes to the
    // window under the pointer.
    ASSERT_NE(firPanel->GetDropTarget(), nullptr);
    ASSERT_NE(firPanel->canvas()->GetDropTarget(), nullptr);
    // The first dropped, not the first by name.
    wxArrayString two;
    // Added in reverse order of name, so a panel that sorted the files would select a.wav and
    // fail.
    two.Add(path("b.wav"));
    two.Add(path("a.wav"));
    auto* panelDrop = static_cast<wxFileDropTarget*>(firPanel->GetDropTarget());
    // Called directly with an arbitrary position, so no real drag through the desktop is needed.
    EXPECT_TRUE(panelDrop->OnDropFiles(0, 0, two));
    EXPECT_EQ(selected(), "b.wav");
    EXPECT_EQ(firPanel->fileChoice()->GetStringSelection(), "b.wav");

    wxArrayString onCanvas;
    // Both files are new to the pool, and again the first one dropped is selected.
    onCanvas.Add(path("c.wav"));
    onCanvas.Add(path("d.wav"));
    auto* canvasDrop = static_cast<wxFileDropTarget*>(firPanel->canvas()->GetDropTarget());
    EXPECT_TRUE(canvasDrop->OnDropFiles(0, 0, onCanvas));
    EXPECT_EQ(selected(), "c.wav");
    wxArrayString pooled;
    // Already loaded by the first drop, so the drop is accepted but the selection stays as it was.
    pooled.Add(path("a.wav"));
    EXPECT_TRUE(canvasDrop->OnDropFiles(0, 0, pooled));
    EXPECT_EQ(selected(), "c.wav") << "a pooled file selects nothing";

    // Loaded and unloaded elsewhere: both drop-downs follow at once.
    MediaPool& pool = Singleton<MediaPool>::instance();
    // Loaded through the pool itself, past both panels. No events are pumped before the checks, so
    // the lists have to be updated within the call.
    ASSERT_EQ(pool.load(path("e.wav").utf8_string()), MediaPool::kLoaded);
    EXPECT_NE(firPanel->fileChoice()->FindString("e.wav"), wxNOT_FOUND);
    // A new file goes to the end of the list.
    EXPECT_EQ(lookupPanel->fileChoice()->GetString(lookupPanel->fileChoice()->GetCount() - 1), "e.wav");
    ASSERT_TRUE(pool.unload(path("e.wav").utf8_string()));
    EXPECT_EQ(firPanel->fileChoice()->FindString("e.wav"), wxNOT_FOUND);
    EXPECT_EQ(lookupPanel->fileChoice()->FindString("e.wav"), wxNOT_FOUND);
    fir.closeGUI();
    lookup.closeGUI();
}

TEST_F(GraphEditors, SelectFilesLoadsTheChosenAudioFilesIntoTheDropDownsAndReportsAMissingOne)
{
    test::TempSettings settings;
    test::attachSndfile();
    Singleton<MediaPool>::instance().buildFileTypeList();
    // Stands in for the file dialog: it records the request and answers with the paths set in it,
    // so no dialog opens.
    test::AnsweringFileDialogs dialogs;
    // The host is global and points to a local object here, so it is set back to null before the
    // test ends.
    platform::setFileDialogHost(&dialogs);
    test::TempFolder folder;
    const std::string chosen = folder.path() + "/chosen.wav";
    ASSERT_TRUE(test::ModuleBench::writeWav(chosen, std::vector<float>(64, 0.5f), 44100));
    // One file that exists and one that does not: the missing one must be reported without keeping
    // the other from loading.
    dialogs.answer = {chosen, folder.path() + "/missing.wav"};

    test::ModuleBench firBench(48000, 64);
    test::ModuleBench lookupBench(48000, 64);
    Trunel& fir = firBench.create("com.zentor.FIRTable");
    Trunel& lookup = lookupBench.create("com.zentor.LookupTable");
    auto* firPanel = open<GraphGUI2>(fir);
    auto* lookupPanel = open<GraphGUI>(lookup);
    ASSERT_TRUE(firPanel && lookupPanel);
    // The lookup panel's button; the FIR panel's is the second id.
    wxCommandEvent click(wxEVT_MENU, lookupPanel->selectButton()->GetId());
    click.SetEventObject(lookupPanel->selectButton());
    lookupPanel->selectButton()->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    // The request's filter has to offer WAV files.
    EXPECT_NE(dialogs.requests[0].filter.find("wav"), std::string::npos) << dialogs.requests[0].filter;
    EXPECT_NE(lookupPanel->fileChoice()->FindString("chosen.wav"), wxNOT_FOUND);
    EXPECT_NE(firPanel->fileChoice()->FindString("chosen.wav"), wxNOT_FOUND);
    // The report goes to the status line of the editor whose button was clicked.
    EXPECT_EQ(status(lookup), "File not found : " + folder.path() + "/missing.wav");

    // Ids start at 221, so the second one is 222. The cast confirms that it belongs to a button.
    wxWindow* firButton = firPanel->FindWindow(222);
    ASSERT_NE(dynamic_cast<ZButton*>(firButton), nullptr);
    wxCommandEvent firClick(wxEVT_MENU, 222);
    firClick.SetEventObject(firButton);
    firButton->GetEventHandler()->ProcessEvent(firClick);
    // The second click asks again, which shows that the FIR panel's button uses the same file
    // dialog host.
    EXPECT_EQ(dialogs.requests.size(), 2u);
    platform::setFileDialogHost(nullptr);
    fir.closeGUI();
    lookup.closeGUI();
}

// A change from elsewhere (a preset, a link) reaches the curve on the next
// idle pass only, and the status shows the point.
TEST_F(GraphEditors, AChangeFromElsewhereMovesTheCurveAtTheNextIdleAndShowsThePoint)
{
    // Three modules, one of each editor type, so the same rule is checked on each canvas.
    test::ModuleBench lookupBench(48000, 64);
    test::ModuleBench firBench(48000, 64);
    test::ModuleBench remapBench(48000, 64);
    Trunel& lookup = lookupBench.create("com.zentor.LookupTable");
    Trunel& fir = firBench.create("com.zentor.FIRTable");
    Trunel& remap = remapBench.create("com.zentor.MIDICCValueRemapper");
    auto* lookupPanel = open<GraphGUI>(lookup);
    auto* firPanel = open<GraphGUI2>(fir);
    auto* remapPanel = open<MIDIGraphGUI>(remap);
    ASSERT_TRUE(lookupPanel && firPanel && remapPanel);

    // Stores the untouched curve as a preset before any point is moved. The result less one is the
    // number that recalls it below.
    const int32_t sine = lookup.addPreset(false, false) - 1;
    const float sineHeight = lookupPanel->canvas()->cachedHeight(5);
    // Sets point 5 to the top. The canvas must still show the old height on the next line, because
    // the change waits for the idle pass.
    lookup.setParameterDouble(lookup.getParameter(5), 1.0);
    EXPECT_EQ(lookupPanel->canvas()->cachedHeight(5), sineHeight);
    idle(lookup);
    // A value of 1 lies at the top of the plot, y 20.
    EXPECT_EQ(lookupPanel->canvas()->cachedHeight(5), 20.0f);
    std::string display;
    lookup.getDisplayValue(lookup.getParameter(5), display);
    EXPECT_EQ(status(lookup), "Point 5: " + display);
    // The preset recalled: the sine again.
    Parameter* number = lookup.getParameter(BuiltinParameter::PresetNumber);
    // Setting the value alone announces nothing; firing the update is what recalls the preset. The
    // curve again waits for the idle pass.
    number->setValue(int(sine));
    lookup.fireParameterUpdate(number, true);
    EXPECT_EQ(lookupPanel->canvas()->cachedHeight(5), 20.0f);
    idle(lookup);
    EXPECT_EQ(lookupPanel->canvas()->cachedHeight(5), sineHeight);
    // A recall can touch many points, so the check asks for some point in the status and does not
    // name which.
    EXPECT_EQ(status(lookup).rfind("Point ", 0), 0u) << status(lookup);

    fir.setParameterDouble(fir.getParameter(3), 0.0);
    idle(fir);
    // The FIR canvas stores values on a scale of 0 to 1, so a parameter of 0.0 becomes 0.5.
    EXPECT_DOUBLE_EQ(firPanel->canvas()->cachedValue(3), 0.5);
    fir.getDisplayValue(fir.getParameter(3), display);
    // The FIR status holds at most 31 characters. substr counts bytes, which comes to the same for
    // plain ASCII text.
    EXPECT_EQ(status(fir), ("Point 3: " + display).substr(0, 31));

    // Two changes before one idle pass: both points have to be redrawn, and the status shows the
    // later one.
    remap.setParameterInt(remap.getParameter(64), 127);
    remap.setParameterInt(remap.getParameter(65), 0);
    idle(remap);
    // The remap plot has 127 at y 20 and 0 at y 148.
    EXPECT_EQ(remapPanel->canvas()->cachedHeight(64), 20.0f);
    EXPECT_EQ(remapPanel->canvas()->cachedHeight(65), 148.0f);
    remap.getDisplayValue(remap.getParameter(65), display);
    EXPECT_EQ(status(remap), "Point 65: " + display) << "the last point changed";
    lookup.closeGUI();
    fir.closeGUI();
    remap.closeGUI();
}

TEST_F(GraphEditors, StatusTextsAreCutByCharactersNotBytes)
{
    // The hook is in place while the two panels open and is taken out before the pointer moves, so
    // the long word can reach the status only if the panels took their texts when they were made.
    setTranslationHook(&graphLongPoint);
    test::ModuleBench firBench(48000, 64);
    test::ModuleBench lookupBench(48000, 64);
    Trunel& fir = firBench.create("com.zentor.FIRTable");
    Trunel& lookup = lookupBench.create("com.zentor.LookupTable");
    auto* firPanel = open<GraphGUI2>(fir);
    auto* lookupPanel = open<GraphGUI>(lookup);
    setTranslationHook(nullptr);
    ASSERT_TRUE(firPanel && lookupPanel);
    // Motion without a button shows the point under the pointer and changes nothing. With the FIR
    // margin of 40, x 50 is point 10.
    test::canvasMouse(firPanel->canvas(), wxEVT_MOTION, wxPoint(50, 100), false);
    // Converted from UTF-8 so that length() counts characters: 31 of these letters take 62 bytes.
    // A cut at 31 bytes would leave 15 letters and half of another.
    const wxString firStatus = wxString::FromUTF8(status(fir));
    EXPECT_EQ(firStatus.length(), 31u) << status(fir);
    EXPECT_EQ(firStatus, wxString::FromUTF8(graphLongPoint("Point")).Left(31));
    test::canvasMouse(lookupPanel->canvas(), wxEVT_MOTION,
                      wxPoint(lookupPanel->canvas()->plotArea().margin + 3, 100), false);
    const wxString lookupStatus = wxString::FromUTF8(status(lookup));
    // The lookup editor's limit is longer, 63 characters or 126 bytes, and still below the 70
    // letters of the word.
    EXPECT_EQ(lookupStatus.length(), 63u) << status(lookup);
    EXPECT_EQ(lookupStatus, wxString::FromUTF8(graphLongPoint("Point")).Left(63));
    fir.closeGUI();
    lookup.closeGUI();
}

// The real pointer through the X server: a drag changes exactly the points
// it passes, the gaps filled; a double click opens "Graph Settings", Enter
// takes its defaults, and the next drag starts fresh.
TEST_F(GraphEditors, ARealDragAndDoubleClickOverTheLookupCanvas)
{
    test::ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.LookupTable");
    auto* panel = open<GraphGUI>(module);
    ASSERT_NE(panel, nullptr);
    BaseGraphCanvas* canvas = panel->canvas();
    const int margin = canvas->plotArea().margin;
    // The simulated pointer and keys go to whatever lies on top and has the focus, so the panel is
    // brought there first.
    test::focusWindow(*panel);
    const std::vector<double> before = graphPoints(module, 512);

    wxUIActionSimulator input;
    // The press lands on point 99, one before the first point expected to change. A press draws
    // nothing, so 99 has to keep its value.
    input.MouseMove(graphScreenPoint(canvas, wxPoint(margin + 99, 20)));
    test::pumpEvents(50);
    input.MouseDown();
    test::pumpEvents(50);
    // The pointer stops at every fifth point, nine stops in all; the four points in each gap have
    // to be filled by the canvas.
    for (int index = 100; index <= 140; index += 5)
    {
        input.MouseMove(graphScreenPoint(canvas, wxPoint(margin + index, 20)));
        test::pumpEvents(30);
    }
    input.MouseUp();
    test::pumpEvents(100);
    std::vector<double> expected = before;
    for (int index = 100; index <= 140; ++index)
        expected[size_t(index)] = 1.0;
    // An exact comparison of all 512 points: 100 to 140 at the top, the others untouched.
    EXPECT_EQ(graphPoints(module, 512), expected);
    EXPECT_FALSE(canvas->HasCapture());

    bool entered = false;
    // Set up before the double click, since the dialog's own event loop runs inside it. Enter
    // reaches the dialog only once it has the focus.
    test::WhenModal enter(
        [&](wxDialog& dialog)
        {
            test::focusWindow(dialog);
            test::pumpEvents(100);
            input.Char(WXK_RETURN);
            entered = true;
        });
    // Well below the top edge, so a later fill that started from here would give values other than
    // 1.0.
    input.MouseMove(graphScreenPoint(canvas, wxPoint(margin + 300, 200)));
    test::pumpEvents(50);
    input.MouseDblClick();
    // The dialog opens while events are being pumped, so the flag is waited for, up to a limit.
    ASSERT_TRUE(test::pumpUntil([&] { return entered; }, 5000)) << "no \"Graph Settings\" dialog";
    test::pumpEvents(200);
    std::vector<double> ramp = graphPoints(module, 512);
    // The defaults are a straight line from -1 at point 0 to 1 at point 511. Point 255 is then -1
    // + 510 / 511, about -0.002.
    EXPECT_DOUBLE_EQ(ramp[0], -1.0);
    EXPECT_DOUBLE_EQ(ramp[511], 1.0);
    EXPECT_NEAR(ramp[255], -1.0 + 255.0 * 2.0 / 511.0, 1e-9);
    // After the dialog neither a last position nor the capture may be left over, or the next drag
    // would start with a line from point 300.
    EXPECT_EQ(canvas->lastDragPosition(), wxPoint(-1, -1));
    EXPECT_FALSE(canvas->HasCapture());

    // A fresh drag: from point 300 to 310 at the top, nothing between the
    // double click and it.
    input.MouseMove(graphScreenPoint(canvas, wxPoint(margin + 299, 20)));
    test::pumpEvents(50);
    input.MouseDown();
    test::pumpEvents(50);
    // Steps of two this time, so one point is filled between each pair of stops.
    for (int index = 300; index <= 310; index += 2)
    {
        input.MouseMove(graphScreenPoint(canvas, wxPoint(margin + index, 20)));
        test::pumpEvents(30);
    }
    input.MouseUp();
    test::pumpEvents(100);
    for (int index = 300; index <= 310; ++index)
        ramp[size_t(index)] = 1.0;
    // The ramp has to be intact everywhere except in points 300 to 310; the press on point 299
    // again changes nothing.
    EXPECT_EQ(graphPoints(module, 512), ramp);
    module.closeGUI();
}

} // namespace
} // namespace zentor
