// The breakpoint layer against a recording curve: clicks, drags (also in
// slide mode), selection, deletion and its undo, zoom, typed coordinates,
// the lead-in at the left edge, the grid snap, the polled play positions,
// and the pixels of a paint. The graph is 640 by 531 pixels (a view of 650
// by 555), 128 pixels a unit at first.

#include "gui/envelope/TLLayerGraph.h"
#include "gui/timeline/LayerHost.h"

#include "CurveFakes.h"
#include "foundation/TextConversions.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zentor
{
namespace
{

using Points = CurveDB::Points;

// With 531 rows the middle one, row 265, is exactly level 0.5: (531 - 265 - 1) / 530. Many tests
// press there because it hits a point of level 0.5 without rounding.
constexpr int kRows = 531;

// At 128 pixels a unit the quotient is exact in a double, so the tests may compare map keys with
// plain equality. Column 200 is 1.5625.
double xOf(int column, int pixelsPerUnit = 128)
{
    return double(column) / pixelsPerUnit;
}

// Rows count downwards and levels upwards: row 0 gives 1.0 and row 530 gives 0.0. A row such as
// 200 gives 330 / 530, which no double holds exactly, so the layer has to arrive at the very same
// rounded value for the comparisons to hold.
double yOf(int row)
{
    return double(kRows - row - 1) / double(kRows - 1);
}

// A number as the field's text is read.
double typed(const char* text)
{
    // The expected value takes the same conversion as the typed text, so the comparison doesn't
    // depend on how that conversion rounds.
    double value = 0.0;
    ZStringToDouble(std::string(text), &value);
    return value;
}

// The tests act on the host in window coordinates and then compare two records: the points the
// curve holds and the points the layer shows. An edit that reaches only one of them fails the
// comparison. Tests that loop over cases call make again for each case.
class CurveLayer : public ::testing::Test
{
public:
    // Builds a new host and layer over the same curve object, so zoom, selection and drag state
    // start afresh. Only the points and the call log of the curve are replaced. The slide flag,
    // status text and counters stay, which is why tests that depend on those assign a new
    // RecordingCurve first.
    void make(const Points& initial = {})
    {
        curve.points = initial;
        host = std::make_unique<LayerHost>(LayerHost::Style::Curve);
        auto made = std::make_unique<TLLayerGraph>(&curve);
        // The host takes ownership on the next line. This bare pointer is for looking at the layer
        // and is valid until the next make replaces the host.
        layer = made.get();
        host->addLayer(std::move(made));
        // The first prepare gives the points their pixel columns, without which a click could not
        // find them. The log is emptied afterwards, so it holds only calls caused by the test's
        // own actions.
        layer->prepare(view, 0);
        curve.calls.clear();
    }
    void press(int column, int row, uint8_t modifiers = 0)
    {
        // The graph begins 5 columns and 12 rows inside the view. Tests speak in graph
        // coordinates, and the offset is added here and in the other mouse helpers, so graph
        // column 128 is window x 133.
        host->leftDown(column + 5, row + 12, modifiers);
    }
    void release(int column, int row) { host->leftUp(column + 5, row + 12, 0); }
    void click(int column, int row, uint8_t modifiers = 0)
    {
        press(column, row, modifiers);
        release(column, row);
    }
    void moveTo(int column, int row) { host->motion(column + 5, row + 12, 0, true, true); }
    // A press, moves of 5 columns to the end column, no release.
    void dragWithoutRelease(int fromColumn, int row, int toColumn)
    {
        // The first move stays on the pressed column. The loop then reaches the end column itself
        // only if the distance is a multiple of 5: from 128 to 198 takes 14 steps, while from 128
        // to 150 the last move is at 148.
        press(fromColumn, row);
        moveTo(fromColumn, row);
        const int step = toColumn > fromColumn ? 5 : -5;
        for (int column = fromColumn + step; step > 0 ? column <= toColumn : column >= toColumn;
             column += step)
            moveTo(column, row);
    }
    void drag(int fromColumn, int row, int toColumn)
    {
        dragWithoutRelease(fromColumn, row, toColumn);
        release(toColumn, row);
    }
    // The layer's points as (x, y), to compare with the curve's.
    Points layerPoints() const
    {
        // The pixel column and row of each point are dropped, leaving the plain map from x to y
        // that can be compared with the curve's own.
        Points shown;
        for (const auto& [x, point] : layer->getPoints())
            shown[x] = point.y;
        return shown;
    }
    // A paint into a bitmap of the view's size plus the scroll bar's strip.
    wxImage paint(int scrollOffset = 0)
    {
        wxBitmap bitmap(view.width, view.height + 16);
        wxMemoryDC dc(bitmap);
        layer->draw(dc, view, scrollOffset, 0);
        // The bitmap has to be taken out of the memory DC before it is converted, since wxWidgets
        // doesn't allow other use of a bitmap while a DC holds it.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    // The layer keeps a pointer to this curve, so the curve is declared before the host: members
    // are destroyed in reverse order, and the layer goes first.
    test::RecordingCurve curve;
    std::unique_ptr<LayerHost> host;
    TLLayerGraph* layer = nullptr;
    LayerRect view{0, 0, 650, kRows + 24};
};

struct ClickCase
{
    const char* name;
    Points before;
    int column;
    int row;
    Points after;
};

// Nearness is measured in columns alone. A point at (1, 1) sits at column 128, row 0, and a click
// at column 131 still counts as hitting it although it is 100 rows lower. Column 640 and row 531
// are the first ones outside the graph.
TEST_F(CurveLayer, AClickAddsAPointAtItsPixelUnlessAnotherIsWithinThreeColumns)
{
    const ClickCase cases[] = {
        {"the top row is level 1", {}, 300, 0, {{xOf(300), 1.0}}},
        {"the bottom row is level 0", {}, 300, kRows - 1, {{xOf(300), 0.0}}},
        {"window x 133 is x 1", {}, 128, 200, {{1.0, yOf(200)}}},
        {"three columns off, far rows: nothing", {{1.0, 1.0}}, 131, 100, {{1.0, 1.0}}},
        {"four columns off: a second point", {{1.0, 1.0}}, 132, 100, {{1.0, 1.0}, {xOf(132), yOf(100)}}},
        {"right of the graph: nothing", {}, 640, 10, {}},
        {"below the graph: nothing", {}, 100, kRows, {}},
    };
    for (const ClickCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        curve = test::RecordingCurve();
        make(c.before);
        click(c.column, c.row);
        EXPECT_EQ(curve.points, c.after);
        EXPECT_EQ(layerPoints(), c.after);
        // The press captures the mouse and the release gives it back, once each, even where the
        // click lies outside the graph or adds nothing.
        EXPECT_EQ(curve.captures, 1);
        EXPECT_EQ(curve.releases, 1);
    }
}

TEST_F(CurveLayer, KeysAndTheWheelHalveOrDoubleThePixelsPerUnitWithinOneTo8192)
{
    struct ZoomCase
    {
        std::vector<int> keys;
        int expected;
    };
    // Plus halves the scale and so shows more of the curve. Seven halvings bring 128 to 1, and the
    // eighth key must leave it there; six doublings reach 8192, and the seventh must change
    // nothing.
    const ZoomCase cases[] = {
        {{'+'}, 64},
        {{'='}, 64},
        {{WXK_NUMPAD_ADD}, 64},
        {{'-'}, 256},
        {{'_'}, 256},
        {{WXK_SUBTRACT}, 256},
        {{'+', '+', '+', '+', '+', '+', '+', '+'}, 1},
        {{'-', '-', '-', '-', '-', '-', '-'}, 8192},
        {{'a', WXK_LEFT}, 128},
    };
    for (const ZoomCase& c : cases)
    {
        make({{1.0, 1.0}});
        for (int key : c.keys)
            host->keyDown(key);
        EXPECT_EQ(layer->getPixelsPerUnit(), c.expected) << "after " << c.keys.size() << " keys";
    }
    make({{1.0, 1.0}});
    host->wheel(20, 20, 0, 1);
    EXPECT_EQ(layer->getPixelsPerUnit(), 64);
    host->wheel(20, 20, 0, -1);
    host->wheel(20, 20, 0, -1);
    EXPECT_EQ(layer->getPixelsPerUnit(), 256);
    // The point follows at the next paint: x 1 at column 256.
    layer->prepare(view, 0);
    EXPECT_EQ(layer->getPoints().at(1.0).column, 256);
}

// The key is ignored only while the drag is under way. The same key after the release doubles 128
// to 256, which shows that the drag was what held it back.
TEST_F(CurveLayer, NoZoomBetweenAMovingDragStepAndTheRelease)
{
    make({{1.0, 0.5}});
    dragWithoutRelease(128, 265, 150);
    host->keyDown('-');
    EXPECT_EQ(layer->getPixelsPerUnit(), 128);
    release(150, 265);
    host->keyDown('-');
    EXPECT_EQ(layer->getPixelsPerUnit(), 256);
}

TEST_F(CurveLayer, DraggingOntoAnotherPointsColumnsDeletesThatPointFromLayerAndCurve)
{
    make({{1.0, 0.5}, {xOf(200), 0.0}});
    // The other point is at column 200. The step to column 193 is still 7 columns away, and the
    // last step, to 198, comes within three, so that step deletes it.
    drag(128, 265, 198);
    const Points expected{{xOf(198), 0.5}};
    EXPECT_EQ(curve.points, expected);
    EXPECT_EQ(layerPoints(), expected);
    // The curve has to be told to delete by the point's own x, 200 / 128 = 1.5625, and not by the
    // x of the dragged point.
    EXPECT_NE(std::find(curve.calls.begin(), curve.calls.end(), "delete 1.5625"), curve.calls.end());
}

TEST_F(CurveLayer, InSlideModeLaterPointsMoveWithTheDraggedOneAndPassedOnesGo)
{
    struct SlideCase
    {
        const char* name;
        Points before;
        int from;
        int to;
        Points after;
    };
    // Each later point moves by the same number of columns as the dragged one: 200 goes to 220 in
    // the first case, and 300 to 270 in the second. The point at 180 is passed on the way from 200
    // to 170 and is lost.
    const SlideCase cases[] = {
        {"20 columns right",
         {{xOf(100), 0.5}, {xOf(200), 1.0}, {xOf(300), 0.0}},
         100,
         120,
         {{xOf(120), 0.5}, {xOf(220), 1.0}, {xOf(320), 0.0}}},
        {"30 columns left over an earlier point",
         {{xOf(180), 1.0}, {xOf(200), 0.5}, {xOf(300), 0.0}},
         200,
         170,
         {{xOf(170), 0.5}, {xOf(270), 0.0}}},
    };
    for (const SlideCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        curve = test::RecordingCurve();
        make(c.before);
        // The flag is set after the layer was built, so the layer must ask the curve for it during
        // the drag and can't rely on a value read at construction.
        curve.slide = true;
        drag(c.from, 265, c.to);
        EXPECT_EQ(curve.points, c.after);
        EXPECT_EQ(layerPoints(), c.after);
    }
}

TEST_F(CurveLayer, ControlClickTogglesAPointInTheSelectionAndAPlainClickSelectsItAlone)
{
    make({{xOf(100), 0.5}, {xOf(300), 1.0}});
    click(100, 265);
    // The selection holds pixel columns, not x values: x 0.78125 appears as 100.
    EXPECT_EQ(layer->getSelection(), std::set<int32_t>({100}));
    EXPECT_EQ(curve.status, "0.78125 0.5");
    // A marker text: taking a point out of the selection must not show its coordinates, and any
    // call to showCoordinates would overwrite this.
    curve.status = "kept";
    click(100, 265, LayerModifier::Control);
    EXPECT_TRUE(layer->getSelection().empty());
    EXPECT_EQ(curve.status, "kept");
    click(100, 265, LayerModifier::Control);
    click(300, 0, LayerModifier::Meta);
    EXPECT_EQ(layer->getSelection(), std::set<int32_t>({100, 300}));
    click(300, 0);
    EXPECT_EQ(layer->getSelection(), std::set<int32_t>({300}));
    EXPECT_TRUE(curve.calls.empty()) << "selecting changed the curve";
}

TEST_F(CurveLayer, DeletingTheSelectionRemovesItFromTheCurveAndItsUndoBringsItBack)
{
    const Points three{{xOf(100), 0.5}, {xOf(300), 1.0}, {xOf(400), 0.0}};
    make(three);
    {
        test::LogCapture log;
        // With nothing selected the key must neither touch the curve nor log a message.
        host->keyDown(WXK_BACK);
        EXPECT_TRUE(curve.calls.empty());
        EXPECT_TRUE(log.messages().empty());
    }
    click(100, 265);
    click(400, kRows - 1, LayerModifier::Control);
    // The points are already gone when this returns. The command that comes back is what restores
    // them, in the curve as well as in the layer.
    auto command = layer->deleteSelectedPoints();
    const Points one{{xOf(300), 1.0}};
    EXPECT_EQ(curve.points, one);
    EXPECT_EQ(layerPoints(), one);
    EXPECT_TRUE(layer->getSelection().empty());
    ASSERT_TRUE(command->Undo());
    EXPECT_EQ(curve.points, three);
    EXPECT_EQ(layerPoints(), three);

    // A plain click leaves this point as the whole selection, so the delete key removes it and
    // spares the two that the undo brought back.
    click(300, 0);
    host->keyDown(WXK_DELETE);
    EXPECT_EQ(curve.points, Points({{xOf(100), 0.5}, {xOf(400), 0.0}}));
}

TEST_F(CurveLayer, ARepositionedPointTakesTheTypedValuesUnlessTheyAreTheSameTakenOrNoFiniteNumber)
{
    struct TypedCase
    {
        const char* x;
        const char* y;
        Points after;
        bool curveTouched;
    };
    const Points before{{1.0, 0.5}, {2.0, 0.25}};
    // Comparison is by value, so "1" and "0.5000" count as unchanged. Text without a number reads
    // as 0, which moves the point to x 0. An x held by the other point, here 2.0, is refused, as
    // are NaN and infinities, including the overflowing 1e999.
    const TypedCase cases[] = {
        {"1.5", "0.75", {{1.5, typed("0.75")}, {2.0, 0.25}}, true},
        {"1.0", "0.5", before, false},
        {"1", "0.5000", before, false},
        {"abc", "0.125", {{0.0, 0.125}, {2.0, 0.25}}, true},
        {"", "1", {{0.0, 1.0}, {2.0, 0.25}}, true},
        {"2.0", "0.9", before, false},
        {"nan", "0.5", before, false},
        {"inf", "0.5", before, false},
        {"1e999", "0.5", before, false},
        {"1.0", "-inf", before, false},
    };
    for (const TypedCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.x) + ", " + c.y);
        curve = test::RecordingCurve();
        make(before);
        std::string shownX;
        std::string shownY;
        // This function takes the place of the dialog: it receives the texts the fields would
        // show, keeps them for the checks below, and overwrites them with the typed ones.
        layer->setPointEntry(
            [&](std::string& x, std::string& y)
            {
                shownX = x;
                shownY = y;
                x = c.x;
                y = c.y;
                return true;
            });
        host->leftDoubleClick(128 + 5, 265 + 12);
        EXPECT_EQ(shownX, doubleToString(1.0));
        EXPECT_EQ(shownY, doubleToString(0.5));
        EXPECT_EQ(curve.points, c.after);
        EXPECT_EQ(layerPoints(), c.after);
        // A refused entry must make no call at all. Comparing the points alone would not notice a
        // delete followed by adding the same point again.
        EXPECT_EQ(!curve.calls.empty(), c.curveTouched);
    }
}

TEST_F(CurveLayer, TheLeadInStartsAtTheLeftEdgeOnTheLineToTheFirstVisiblePoint)
{
    // Scrolled by 400, the first point is out of sight and the second is at column 100 of the
    // graph. The left edge lies halfway between columns 300 and 500, so the line enters halfway
    // between rows 0 and 530: row 265, or 277 in the window.
    make({{xOf(300), 1.0}, {xOf(500), 0.0}});
    layer->prepare(view, 400);
    const GraphPicture& picture = layer->picture();
    ASSERT_TRUE(picture.leadIn);
    EXPECT_EQ(picture.leadInFrom.x, 6);
    EXPECT_EQ(picture.leadInFrom.y, (0 + (kRows - 1)) / 2 + 12);
    EXPECT_EQ(picture.leadInTo.x, 500 - 400 + 5);
    EXPECT_EQ(picture.leadInTo.y, kRows - 1 + 12);
    layer->prepare(view, 0);
    EXPECT_FALSE(layer->picture().leadIn);
}

TEST_F(CurveLayer, SnapToGridTakesTheNearerMultipleAndTheLowerOnATie)
{
    make();
    // Grid lines are 128 columns apart, so 64 and 192 are exact ties and go down to 0 and 128,
    // while 65 already goes up.
    const std::pair<int, int> cases[] = {{0, 0},     {63, 0},    {64, 0},   {65, 128},
                                         {128, 128}, {192, 128}, {200, 256}};
    for (const auto& [column, snapped] : cases)
        EXPECT_EQ(layer->snapToGrid(column), snapped) << column;
    layer->setSnapToGrid(true);
    // Column 190 is below the tie at 192 and snaps to 128, which is x 1. The row isn't snapped:
    // the level stays 0.5.
    click(190, 265);
    EXPECT_EQ(curve.points, Points({{1.0, 0.5}}));
}

TEST_F(CurveLayer, APolledPositionRepaintsOnlyWhenItsLineIsOrWasInSight)
{
    make({{1.0, 0.5}});
    paint();
    // The graph shows 640 / 128 = 5 units, so 2 is in sight while 100 and 200 are not. Each paint
    // clears the dirty flag and records whether the line was drawn; the next poll needs that to
    // know whether an old line has to be erased.
    curve.position = 2.0;
    layer->idle(60);
    EXPECT_TRUE(layer->isDirty()) << "a move in sight";
    paint();
    EXPECT_TRUE(layer->isCursorShown());
    curve.position = 100.0;
    layer->idle(60);
    EXPECT_TRUE(layer->isDirty()) << "the shown line leaves";
    paint();
    EXPECT_FALSE(layer->isCursorShown());
    curve.position = 200.0;
    layer->idle(60);
    EXPECT_FALSE(layer->isDirty()) << "a move out of sight";
    layer->idle(60);
    EXPECT_FALSE(layer->isDirty()) << "no move";
}

TEST_F(CurveLayer, FourHeadsDrawALineEach)
{
    make({{1.0, 0.5}});
    // With more than one head the layer draws these positions only. The single position, still 0,
    // must not add a fifth line.
    curve.heads = {0.5, 1.0, 1.5, 2.0};
    layer->idle(60);
    EXPECT_TRUE(layer->isDirty());
    layer->prepare(view, 0);
    EXPECT_EQ(layer->picture().positionLines, std::vector<int>({64 + 5, 128 + 5, 192 + 5, 256 + 5}));
}

TEST_F(CurveLayer, APaintShowsRedDotsAndLineBlueSelectionGreyGridAndABluePositionLine)
{
    make({{1.0, 1.0}, {2.0, 0.5}});
    click(256, 265);
    curve.position = 3.0;
    layer->idle(60);
    const wxImage image = paint();
    // Within one pixel of (x, y), for lines the toolkit may smooth.
    const auto near = [&](int x, int y, int r, int g, int b)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (std::abs(image.GetRed(x + dx, y + dy) - r) < 60 &&
                    std::abs(image.GetGreen(x + dx, y + dy) - g) < 60 &&
                    std::abs(image.GetBlue(x + dx, y + dy) - b) < 60)
                    return true;
        return false;
    };
    EXPECT_TRUE(near(128 + 5, 0 + 12, 255, 0, 0)) << "the dot at (1, 1)";
    // Probing two rows below the centre covers rows 278 to 280. That avoids row 277, where the
    // grey middle rule runs and the red line ends, and leaves just the dot.
    EXPECT_TRUE(near(256 + 5, 265 + 12 + 2, 0, 0, 255)) << "the selected dot at (2, 0.5)";
    EXPECT_FALSE(near(256 + 5, 265 + 12 + 2, 255, 0, 0));
    // Halfway between columns 128 and 256 the line is halfway between rows 0 and 265, about row
    // 132, or 144 with the margin.
    EXPECT_TRUE(near(192 + 5, 144, 255, 0, 0)) << "the line between them";
    EXPECT_TRUE(near(384 + 5, 400, 0, 0, 255)) << "the position line at 3";
    EXPECT_TRUE(near(512 + 5, 400, 200, 200, 200)) << "the grid line at 4";
    EXPECT_FALSE(near(512 + 5, 400, 0, 0, 255));
    EXPECT_TRUE(near(600, kRows + 12, 200, 200, 200)) << "the bottom rule";
    EXPECT_TRUE(near(600, kRows / 2 + 12, 200, 200, 200)) << "the middle rule";
    EXPECT_TRUE(near(600, 12, 200, 200, 200)) << "the top rule";
    EXPECT_EQ(image.GetRed(600, 300) + image.GetGreen(600, 300) + image.GetBlue(600, 300), 3 * 255)
        << "white between the rules";
    EXPECT_FALSE(near(450, 300, 255, 0, 0)) << "no line past the last point";
    EXPECT_FALSE(layer->isDirty());
}

} // namespace
} // namespace zentor
