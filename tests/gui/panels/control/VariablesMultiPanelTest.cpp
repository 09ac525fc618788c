// The panel of a bank of variables in real editor windows, through the
// program's panel factory, and the arithmetic of its canvas.

#include "ControlPanelFixture.h"

#include "gui/panels/VariablesMultiCanvasModel.h"
#include "gui/panels/VariablesMultiPanel.h"
#include "model/parameters/Parameter.h"
#include "modules/values/VariablesMulti.h"

#include "../../ParameterFakes.h"
#include "support/ModuleBench.h"

#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Reads the value stored in the parameter. The bank's own getValue is checked beside it, to show
// that a change has reached the module as well.
double valueOfBank(Trunel& module, int32_t id)
{
    double value = 0.0;
    module.getParameter(id)->getValue(value);
    return value;
}

// The cast is to a reference, so a type name that creates some other module throws std::bad_cast
// here instead of handing on a null pointer.
VariablesMulti& variablesBank(ModuleBench& bench, const char* type = "com.zentor.VariablesMulti_8")
{
    return dynamic_cast<VariablesMulti&>(bench.create(type));
}

// The columns are 20 wide and start at 40, and the results fit (x - 40) / 20 cut toward zero: 60
// gives 1 and 99.9 gives 2. Because of the cut, 21 gives -0.95 and so still column 0, while 20
// gives -1, no column. At 200 the result would be 8, past the last of eight, and is -1 too.
TEST(VariablesCanvas, ColumnsOfXPositions)
{
    ModuleBench bench(48000, 64);
    VariablesMultiCanvasModel canvas(variablesBank(bench), 8);
    struct Case
    {
        double x;
        int32_t column;
    };
    for (const Case& c : std::vector<Case>{
             {20.0, -1}, {21.0, 0}, {59.9, 0}, {60.0, 1}, {80.0, 2}, {99.9, 2}, {199.0, 7}, {200.0, -1}})
        EXPECT_EQ(canvas.columnAt(c.x), c.column) << c.x;
    ModuleBench wide(48000, 64);
    // 40 for the axis and 20 for each of the 96 columns: 40 + 1920 = 1960.
    EXPECT_EQ(
        VariablesMultiCanvasModel(variablesBank(wide, "com.zentor.VariablesMulti_96"), 96).virtualWidth(),
        1960);
}

// y counts down from the top, so in a height of 300 the value is (300 - y) / 300 of the shown
// range 0 to 1: y 75 gives 0.75. Positions above or below the canvas stop at 1 and 0. The x of 80
// and 99 are the two ends of column 2, and both must set value 2.
TEST(VariablesCanvas, DraggingSetsTheValueOfTheColumnWithinItsUserRange)
{
    struct Case
    {
        double x, y;
        double value;
    };
    for (const Case& c : std::vector<Case>{{80.0, 75.0, 0.75},
                                           {99.0, 75.0, 0.75},
                                           {85.0, 150.0, 0.5},
                                           {85.0, -40.0, 1.0},
                                           {85.0, 340.0, 0.0}})
    {
        ModuleBench bench(48000, 64);
        VariablesMulti& bank = variablesBank(bench);
        VariablesMultiCanvasModel canvas(bank, bank.getCount());
        ASSERT_TRUE(canvas.drag(c.x, c.y, 300.0));
        double value = -1.0;
        bank.getParameter(2)->getValue(value);
        EXPECT_DOUBLE_EQ(value, c.value) << c.y;
        EXPECT_DOUBLE_EQ(bank.getValue(2), c.value) << c.y << ": the update was fired";
        EXPECT_DOUBLE_EQ(canvas.shownValue(2), c.value) << c.y;
    }

    // A narrower user range of one value limits its drag alone.
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = variablesBank(bench);
    bank.getParameter(2)->setUserMin(0.25);
    bank.getParameter(2)->setUserMax(0.5);
    VariablesMultiCanvasModel canvas(bank, bank.getCount());
    // The other values still span 0 to 1, so the top of the canvas stands for 1.0. Value 2 stops
    // at its own maximum of 0.5, and at the bottom at 0.25.
    canvas.drag(85.0, 0.0, 300.0);
    EXPECT_DOUBLE_EQ(bank.getValue(2), 0.5);
    canvas.drag(85.0, 300.0, 300.0);
    EXPECT_DOUBLE_EQ(bank.getValue(2), 0.25);
    // An x of 10 is left of the columns, so the drag hits no value and says so by returning false.
    EXPECT_FALSE(canvas.drag(10.0, 100.0, 300.0));
}

TEST(VariablesCanvas, AnEntryOutsideTheUserRangeChangesNothing)
{
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = variablesBank(bench);
    VariablesMultiCanvasModel canvas(bank, bank.getCount());
    int notified = 0;
    // The callback counts the changes and fires the module's update itself, so one counter shows
    // both that a refused entry notifies nobody and that an accepted one does so once.
    canvas.setChangeNotification(
        [&](Parameter& parameter)
        {
            ++notified;
            bank.fireParameterUpdate(&parameter, true);
        });
    EXPECT_FALSE(canvas.enter(2, 2.0));
    // An entry equal to the present value counts as no change: it returns false and sends no
    // notification, although 0 is inside the range.
    EXPECT_FALSE(canvas.enter(2, 0.0)) << "the same value";
    EXPECT_EQ(bank.getValue(2), 0.0);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(canvas.enter(2, 0.5));
    EXPECT_TRUE(canvas.enter(2, 1.0)) << "the bound is inside";
    EXPECT_EQ(bank.getValue(2), 1.0);
    EXPECT_EQ(canvas.shownValue(2), 1.0);
    EXPECT_EQ(notified, 2);
}

// 300 is the canvas height and 12 the height of a line of text, the same pair that the test of the
// y positions uses.
std::vector<std::string> bankLabelTexts(const VariablesMultiCanvasModel& canvas)
{
    std::vector<std::string> texts;
    for (const auto& label : canvas.axisLabels(300, 12))
        texts.push_back(label.text);
    return texts;
}

// The shown range reaches from the lowest user minimum to the highest user maximum of the bank.
// One value widened to 10 is enough to stretch the axis for all eight.
TEST(VariablesCanvas, TheShownRangeAndTheAxisLabels)
{
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = variablesBank(bench);
    bank.getParameter(5)->setUserMax(10.0);
    VariablesMultiCanvasModel canvas(bank, bank.getCount());
    EXPECT_EQ(bankLabelTexts(canvas),
              (std::vector<std::string>{"10.00", "7.50 -", "5.00 -", "2.50 -", "0.00 _"}));
    std::vector<int32_t> ys;
    for (const auto& label : canvas.axisLabels(300, 12))
        ys.push_back(label.y);
    // The middle labels are centred on their height by half the text: 75 - 6 = 69, 150 - 6 = 144,
    // 225 - 6 = 219. The outer two are kept inside the canvas instead, at 0 and at 300 - 12 = 288.
    EXPECT_EQ(ys, (std::vector<int32_t>{0, 69, 144, 219, 288}));
    EXPECT_FALSE(canvas.updateRange()) << "unchanged";

    bank.getParameter(1)->setUserMin(-2.0);
    // A changed user bound shows only once updateRange has run. Its result tells whether the range
    // moved, false just above and true here.
    EXPECT_TRUE(canvas.updateRange());
    EXPECT_EQ(canvas.shownMinimum(), -2.0);
    EXPECT_EQ(bankLabelTexts(canvas).back(), "-2.00 _");

    bank.setParameterDouble(bank.getParameter(3), 4.0);
    canvas.refreshValue(3);
    EXPECT_EQ(canvas.lineY(3, 300), 300 - 150) << "4 is half way from -2 to 10";
}

// With minimum and maximum equal, a value's share of the range would be a division by zero. The
// line goes to half the height instead, 150 of 300, and the axis still has its five labels.
TEST(VariablesCanvas, AnEmptyShownRangeDrawsEveryValueAtMidHeight)
{
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = variablesBank(bench);
    // Every user range closed onto 0.5.
    for (int32_t i = 0; i < 8; ++i)
    {
        bank.getParameter(i)->setUserMax(0.5);
        bank.getParameter(i)->setUserMin(0.5);
    }
    VariablesMultiCanvasModel canvas(bank, bank.getCount());
    ASSERT_EQ(canvas.shownMinimum(), canvas.shownMaximum());
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(canvas.lineY(i, 300), 150) << i;
    EXPECT_EQ(canvas.axisLabels(300, 12).size(), 5u);
}

// The canvas drawn into a bitmap of its client size.
wxImage drawnCanvas(VariablesMultiCanvas& canvas)
{
    const wxSize size = canvas.GetClientSize();
    wxBitmap bitmap(size.GetWidth(), size.GetHeight());
    {
        // The inner block ends the memory DC before the bitmap is converted. wxWidgets wants a
        // bitmap deselected from its DC before it is used elsewhere, so the braces matter.
        wxMemoryDC dc(bitmap);
        canvas.draw(dc);
    }
    return bitmap.ConvertToImage();
}

// Demands pure black, which works because the canvas is drawn into a bitmap and not read back from
// the screen.
bool isBlack(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
}

TEST_F(ControlPanels, TheBankPanelDrawsEachValueInItsColumnAndADragSetsTheValueUnderThePointer)
{
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = variablesBank(bench);
    // Set before the panel opens, so the first drawing must already hold the value without any
    // refresh.
    bank.setParameterDouble(bank.getParameter(3), 0.5);
    auto* panel = open<VariablesMultiGUI>(bank);
    ASSERT_NE(panel, nullptr) << "not the bank's panel";
    VariablesMultiCanvas& canvas = *panel->canvas();
    ASSERT_TRUE(canvas.IsShownOnScreen());
    const int height = canvas.GetClientSize().GetHeight();
    ASSERT_GT(height, 100);

    // Value 3 at half height across its column, value 4 (0) not there.
    const wxImage before = drawnCanvas(canvas);
    // Subtracts the halved height instead of using height / 2, since a line is placed up from the
    // bottom: for a height of 301 this gives 151, not 150.
    const int half = height - height / 2;
    // The two points are 2 pixels inside either end of column 3, at x 102 and 118, so the line has
    // to cross the whole column. The point in column 4 must stay free, as that value is 0.
    EXPECT_TRUE(isBlack(before, 40 + 20 * 3 + 2, half));
    EXPECT_TRUE(isBlack(before, 40 + 20 * 3 + 18, half));
    EXPECT_FALSE(isBlack(before, 40 + 20 * 4 + 10, half));

    // A drag with the left button over value 2's column, a quarter down.
    const wxPoint origin = canvas.GetScreenPosition();
    const int quarter = height / 4;
    wxUIActionSimulator input;
    // The real pointer is used, with a pause after each step so that its event is handled before
    // the next is sent. The press comes at half height and the target is reached by way of x 86,
    // so the value has to follow the motion and not just the press.
    input.MouseMove(origin + wxPoint(85, height / 2));
    pumpEvents(50);
    input.MouseDown();
    pumpEvents(50);
    input.MouseMove(origin + wxPoint(86, quarter));
    pumpEvents(50);
    input.MouseMove(origin + wxPoint(85, quarter));
    pumpEvents(50);
    input.MouseUp();
    pumpEvents(50);
    // With a height of 400 the quarter is 100 and the value (400 - 100) / 400 = 0.75. Working from
    // the actual height keeps the test free of the window's size.
    const double expected = double(height - quarter) / height;
    EXPECT_NEAR(bank.getValue(2), expected, 1e-9) << "the module reads the dragged value";
    EXPECT_NEAR(valueOfBank(bank, 2), expected, 1e-9);
    // The status text has to match std::to_string, which writes six decimals: 0.75 appears as
    // "0.750000".
    EXPECT_EQ(status(bank), "Value 2 : " + std::to_string(expected));
    EXPECT_FALSE(canvas.HasCapture());
    const wxImage after = drawnCanvas(canvas);
    EXPECT_TRUE(isBlack(after, 40 + 20 * 2 + 10, canvas.model().lineY(2, height)));
    bank.closeGUI();
}

TEST_F(ControlPanels, TheBankPanelFollowsChangesMadeElsewhereAndTakesTypedValuesInTheUserRange)
{
    ModuleBench bench(48000, 64);
    VariablesMulti& bank = variablesBank(bench);
    auto* panel = open<VariablesMultiGUI>(bank);
    ASSERT_NE(panel, nullptr);
    VariablesMultiCanvas& canvas = *panel->canvas();

    // A value and a user range changed elsewhere show on the next idle.
    bank.getParameter(5)->setUserMax(10.0);
    bank.setParameterDouble(bank.getParameter(5), 4.0);
    bank.fireParameterUpdate(bank.getParameter(5), true);
    // The canvas takes over the value and the wider range in this idle pass, so the model is
    // looked at only afterwards.
    idle(bank);
    EXPECT_EQ(canvas.model().shownValue(5), 4.0);
    EXPECT_EQ(canvas.model().shownMaximum(), 10.0);
    // Only the start of the text is compared: rfind from position 0 finds the prefix there or
    // nowhere.
    EXPECT_EQ(status(bank).rfind("Value 5 : ", 0), 0u) << status(bank);

    // A double click on value 1's column asks; 20 lies outside its user
    // range, Cancel changes nothing, 0.5 is taken.
    ScriptedDialogs dialogs;
    // The answers are used up in order, one for each dialog. The empty optional stands for Cancel.
    dialogs.answers = {20.0, std::nullopt, 0.5};
    wxUIActionSimulator input;
    for (int i = 0; i < 3; ++i)
    {
        // Apart in time and place, so that no two count as one double click.
        input.MouseMove(canvas.GetScreenPosition() + wxPoint(62 + 6 * i, 50 + 20 * i));
        pumpEvents(50);
        input.MouseDblClick();
        pumpEvents(800);
    }
    // Three dialogs for three double clicks: the refused 20 does not ask again. The assertion also
    // guards the access to the first entry below.
    ASSERT_EQ(dialogs.opened.size(), 3u);
    EXPECT_EQ(dialogs.opened.front(), bank.getParameter(1)->getName() + "|Change value");
    EXPECT_EQ(bank.getValue(1), 0.5);
    EXPECT_EQ(canvas.model().shownValue(1), 0.5);
    EXPECT_FALSE(canvas.HasCapture());
    bank.closeGUI();
}

} // namespace
} // namespace zentor::test
