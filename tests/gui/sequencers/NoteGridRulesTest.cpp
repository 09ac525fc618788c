// The note grid's geometry, pens, shapes and mouse tools, and the play
// list's table, over a real step sequencer.

#include "gui/stepseq/NoteGridRules.h"
#include "gui/stepseq/PlayListRules.h"
#include "model/editors/StepSequencerPort.h"
#include "model/module/Trunel.h"

#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor
{
namespace
{

// Checks the rules behind the note grid and the play list without opening a window. Plain
// geometry, pen, shape and text functions are called directly, while the mouse tools and the play
// list functions act on a step sequencer module made by a test bench. A gesture is a press, some
// motions and a release; the tools remember its state between calls, so a test releases before it
// starts the next one. Results are read back from the module's cells or from the effect a call
// returns. Googletest builds a new fixture for each test, so no cells or list entries carry over.
constexpr int kSequence = 0;

// Members are built in the order they are declared, whatever the initialiser list says. The bench
// has to exist before it can create the module, and geometry before tools, which is constructed
// from both cells and geometry. The names module and cells refer to one object through two
// interfaces.
class NoteGrid : public ::testing::Test
{
public:
    NoteGrid()
        : module(bench.create("com.zentor.MidiStepSequencer")),
          cells(*dynamic_cast<StepSequencerPort*>(&module)), tools(cells, geometry, "Velocity")
    {
    }

    // The logical centre of a cell at zoom 32.
    static double xOf(int step) { return 28 + 16 * step + 8; }
    // Rows run downwards from note 127, so note 60 is row 67 and its centre lies at 5 + 16 * 67 +
    // 8 = 1085.
    static double yOf(int note) { return 5 + 16 * (127 - note) + 8; }
    // Reads the cells from one step to another, both ends included. In a cell, 0 is empty, a
    // positive value starts a note with that velocity, -1 is a held step and -2 the last step of
    // the note.
    std::vector<int> row(int note, int from, int to)
    {
        std::vector<int> values;
        for (int step = from; step <= to; ++step)
            values.push_back(cells.getCell(kSequence, step, note));
        return values;
    }
    // Sends a plain left press at the centre of a cell. The last argument stands for the control
    // key, which turns the press into an erase; the erase test passes true there.
    NoteGridTools::Effect press(int step, int note)
    {
        return tools.leftDown(xOf(step), yOf(note), yOf(note), 0, false);
    }
    // With no button pressed before it this is a hover; after a press it continues that gesture.
    NoteGridTools::Effect moveTo(int step, int note)
    {
        return tools.motion(xOf(step), yOf(note), yOf(note), 0);
    }

    test::ModuleBench bench{48000, 64};
    Trunel& module;
    StepSequencerPort& cells;
    NoteGridGeometry geometry;
    NoteGridTools tools;
};

// Covers the mapping from pixels to cells, the sizes that follow the zoom, the play cursor and the
// top of the repainted band.
TEST(NoteGridGeometryTest, CellsZoomCursorAndBand)
{
    NoteGridGeometry geometry;
    struct Case
    {
        double x, y;
        // The step and row are written even when the point lies outside. At x 12 the step is (12 -
        // 28) / 16 = -1 and the result is false, yet row 2 is still reported for y 40.
        bool inside;
        int step, row;
    };
    // Truncation toward zero: up to 15 pixels left of the first column and
    // the strip above the first row line count as step 0 and row 0.
    for (const Case& c : std::vector<Case>{{28, 5, true, 0, 0},
                                           {13, 5, true, 0, 0},
                                           {29, -10, true, 0, 0},
                                           {12, 40, false, -1, 2},
                                           {28 + 16 * 31 + 15, 5 + 16 * 127 + 15, true, 31, 127},
                                           {28 + 16 * 32, 40, false, 32, 2},
                                           {40, 5 + 16 * 128, false, 0, 128}})
    {
        // Start values that no case expects, so an output left unwritten shows up as a failure.
        int step = -9;
        int row = -9;
        EXPECT_EQ(geometry.cellAt(c.x, c.y, step, row), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(step, c.step) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    EXPECT_EQ(geometry.scrollUnits(), 110);
    struct Zoom
    {
        int zoom, rowHeight, units;
    };
    // The row height is half the zoom. Zoom 32 comes last and leaves the geometry at 16-pixel rows
    // for the checks that follow.
    for (const Zoom& z : std::vector<Zoom>{{14, 7, 50}, {16, 8, 55}, {20, 10, 69}, {32, 16, 110}})
    {
        geometry.setZoom(z.zoom);
        EXPECT_EQ(geometry.rowHeight, z.rowHeight) << z.zoom;
        EXPECT_EQ(geometry.scrollUnits(), z.units) << z.zoom;
        EXPECT_FLOAT_EQ(geometry.inverseRowHeight, 1.0f / float(z.rowHeight)) << z.zoom;
    }
    // One unit of position spans 128 pixels, which is eight columns of 16. The sum is truncated to
    // a whole pixel: 2.3 gives 294.4 + 28 = 322.4, so 322.
    for (const double position : {0.0, 0.5, 1.0, 2.3, 3.99})
        EXPECT_EQ(geometry.cursorX(position), int(position * 128 + 28)) << position;
    geometry.setZoom(32);
    // The band starts 12 pixels above the pointer and is not clamped at the top: y 5 gives -7.
    EXPECT_EQ(geometry.bandTop(100.0), 88);
    EXPECT_EQ(geometry.bandTop(5.0), -7);
}

TEST(NoteGridGeometryTest, ColumnPensChangeOnlyAtTheirLinesAndGreyOutBeyondTheSteps)
{
    std::vector<int> all = columnLineGreys(32);
    const std::vector<int> active = {125, 125, 125, 125, 125, 125, 125, 125, 175, 125, 125,
                                     125, 125, 125, 125, 125, 225, 125, 125, 125, 125, 125,
                                     125, 125, 175, 125, 125, 125, 125, 125, 125, 125, 125};
    EXPECT_EQ(all, active);
    // Steps 20: lines 21 to 23 keep the last active pen until line 24.
    std::vector<int> twenty = active;
    twenty[24] = 50;
    for (int k = 25; k <= 32; ++k)
        twenty[size_t(k)] = 25;
    EXPECT_EQ(columnLineGreys(20), twenty);
    // Steps 4: the inactive greys from line 8 on.
    std::vector<int> four(33, 25);
    for (int k = 0; k <= 7; ++k)
        four[size_t(k)] = 125;
    four[8] = 50;
    four[16] = 75;
    four[24] = 50;
    EXPECT_EQ(columnLineGreys(4), four);
}

// The points depend on the cell width, the row height and, for a held part, the number of steps.
// The expected lists also fix the order of the corners.
TEST(NoteGridGeometryTest, ShapesFollowTheRowHeight)
{
    auto points = [](const std::vector<GridPoint>& shape)
    {
        // Copies the points into pairs, which have the equality and the printing that googletest
        // needs to compare and report them.
        std::vector<std::pair<int, int>> out;
        for (const GridPoint& p : shape)
            out.emplace_back(p.x, p.y);
        return out;
    };
    using P = std::vector<std::pair<int, int>>;
    // w 16, h 16: c 14, m 7, n 8; at zoom 14 (h 7): c 5, m 2.
    EXPECT_EQ(points(noteShape(NoteShapeKind::Single, 16, 16)), (P{{0, 7}, {8, 14}, {16, 7}, {8, 0}}));
    EXPECT_EQ(points(noteShape(NoteShapeKind::Start, 16, 16)),
              (P{{0, 7}, {8, 14}, {16, 14}, {16, 0}, {8, 0}}));
    // A held part is one rectangle over its whole run: 3 steps of 16 pixels make it 48 wide, with
    // no gaps between the steps.
    EXPECT_EQ(points(noteShape(NoteShapeKind::Hold, 16, 16, 3)), (P{{0, 0}, {0, 14}, {48, 14}, {48, 0}}));
    // The column width stays 16 while the row height shrinks to 7. The middle is 5 / 2 = 2 by
    // whole-number division, so the tip sits slightly off centre.
    EXPECT_EQ(points(noteShape(NoteShapeKind::End, 16, 7)), (P{{0, 0}, {0, 5}, {8, 5}, {16, 2}, {8, 0}}));
}

TEST(NoteGridGeometryTest, VelocityTextIsCutAfterThirtyOneCharacters)
{
    EXPECT_EQ(velocityText("Velocity", 120), "Velocity: 120");
    // The cut applies to the finished text, not to the name alone: 40 letters fill the 31
    // characters, and the colon and the number are lost.
    EXPECT_EQ(velocityText(std::string(40, 'a'), 5), std::string(31, 'a'));
    // Two-byte characters count once each.
    std::string accented;
    for (int k = 0; k < 30; ++k)
        accented += "\xc3\xa9";
    // The text would be 30 letters, a colon, a space and the number. The 31st character is the
    // colon, which makes 30 * 2 + 1 = 61 bytes. Counting bytes instead could split a letter in the
    // middle.
    const std::string cut = velocityText(accented, 7);
    EXPECT_EQ(cut.size(), 60u + 1u) << "30 characters and the colon";
}

// One row holds four kinds of note: a single step, a long note, a note of two steps, and a single
// step in the last column, which has no next cell to look at.
TEST_F(NoteGrid, RowShapesAndColoursOfNotes)
{
    cells.setCell(kSequence, 2, 60, 90);
    cells.setCell(kSequence, 5, 60, 127);
    cells.setCell(kSequence, 6, 60, -1);
    cells.setCell(kSequence, 7, 60, -1);
    cells.setCell(kSequence, 8, 60, -2);
    cells.setCell(kSequence, 10, 60, 40);
    cells.setCell(kSequence, 11, 60, -2);
    cells.setCell(kSequence, 31, 60, 64);
    const std::vector<NoteDraw> shapes = noteRowShapes(cells, kSequence, 60);
    struct Expected
    {
        NoteShapeKind kind;
        int step, length, velocity;
    };
    // A start followed by -1 or -2 yields three parts, and each one carries the velocity of its
    // start. The two-step note at 10 has nothing between its ends, so its held part has length 0
    // but is still listed.
    const std::vector<Expected> expected = {
        {NoteShapeKind::Single, 2, 1, 90}, {NoteShapeKind::Start, 5, 1, 127},
        {NoteShapeKind::Hold, 6, 2, 127},  {NoteShapeKind::End, 8, 1, 127},
        {NoteShapeKind::Start, 10, 1, 40}, {NoteShapeKind::Hold, 11, 0, 40},
        {NoteShapeKind::End, 11, 1, 40},   {NoteShapeKind::Single, 31, 1, 64}};
    // This must stop the test on a mismatch, because the loop below indexes both lists with the
    // same k.
    ASSERT_EQ(shapes.size(), expected.size());
    for (size_t k = 0; k < shapes.size(); ++k)
    {
        EXPECT_EQ(shapes[k].kind, expected[k].kind) << k;
        EXPECT_EQ(shapes[k].step, expected[k].step) << k;
        EXPECT_EQ(shapes[k].length, expected[k].length) << k;
        EXPECT_EQ(shapes[k].velocity, expected[k].velocity) << k;
    }
    // A colour channel is twice the velocity times the factor, truncated: 2 * 3 * 0.3 = 1.8
    // becomes 1, and the top velocity of 127 gives 254.
    EXPECT_EQ(noteChannel(127, 1.0f), 254);
    EXPECT_EQ(noteChannel(100, 0.5f), 100);
    EXPECT_EQ(noteChannel(3, 0.3f), 1);
}

// Follows one left drag through growing, shrinking and moving back past its start, then the places
// where a note cannot be drawn or extended.
TEST_F(NoteGrid, DrawingLengthensUpToTheNextNoteAndShortensToTwoSteps)
{
    EXPECT_TRUE(press(4, 60).repaintBand);
    EXPECT_EQ(row(60, 4, 4), (std::vector<int>{127}));
    EXPECT_TRUE(moveTo(7, 60).repaintBand);
    EXPECT_EQ(row(60, 4, 8), (std::vector<int>{127, -1, -1, -2, 0}));
    EXPECT_FALSE(moveTo(7, 60).repaintBand) << "no cell changed";
    moveTo(5, 60);
    EXPECT_EQ(row(60, 4, 8), (std::vector<int>{127, -2, 0, 0, 0}));
    // Back on the start, and then left of it, the note keeps the two steps it had. Cells before
    // the start are not touched.
    moveTo(4, 60);
    moveTo(2, 60);
    EXPECT_EQ(row(60, 2, 6), (std::vector<int>{0, 0, 127, -2, 0}));
    tools.release();

    // Step 31 cannot grow; before an occupied step the note stops there.
    press(31, 70);
    // Column 33 lies outside the grid, so the note on the last step stays a single step.
    moveTo(33, 70);
    EXPECT_EQ(row(70, 30, 31), (std::vector<int>{0, 127}));
    tools.release();
    cells.setCell(kSequence, 12, 80, 50);
    press(8, 80);
    // Dragging past the occupied step 12 does not stretch the note up to it: steps 9 to 11 stay
    // empty. The next motion, to step 11, does extend it, so a refused motion leaves the drag
    // alive.
    moveTo(20, 80);
    EXPECT_EQ(row(80, 8, 12), (std::vector<int>{127, 0, 0, 0, 50}));
    moveTo(11, 80);
    EXPECT_EQ(row(80, 8, 12), (std::vector<int>{127, -1, -1, -2, 50}));
    tools.release();

    // A press on a start or a held step adds nothing, and its drag nothing.
    for (int step : {4, 5})
    {
        EXPECT_FALSE(press(step, 60).repaintBand);
        moveTo(9, 60);
        EXPECT_EQ(row(60, 4, 9), (std::vector<int>{127, -2, 0, 0, 0, 0})) << step;
        tools.release();
    }
    // A press beyond the grid neither.
    EXPECT_FALSE(tools.leftDown(28 + 16 * 33, yOf(60), yOf(60), 0, false).repaintBand);
    // The press still enters the drawing mode although it drew nothing, and the mode lasts until
    // the release.
    EXPECT_EQ(tools.mode(), NoteGridTools::Drawing);
    tools.release();
    EXPECT_EQ(tools.mode(), NoteGridTools::None);
}

// The velocity changes by the distance from the previous motion, not from the press. The steps
// below therefore build on each other, and their order matters.
TEST_F(NoteGrid, RightDragSetsVelocityOnePerPixelWithinItsRange)
{
    cells.setCell(kSequence, 3, 50, 100);
    cells.setCell(kSequence, 4, 50, -1);
    cells.setCell(kSequence, 5, 50, -2);
    // Pressed on a held step: the note's start changes.
    tools.rightDown(xOf(5), yOf(50), yOf(50), 0);
    EXPECT_EQ(tools.mode(), NoteGridTools::Velocity);
    NoteGridTools::Effect effect = tools.motion(xOf(5), yOf(50) - 20, yOf(50) - 20, 0);
    EXPECT_EQ(cells.getCell(kSequence, 3, 50), 120);
    EXPECT_EQ(effect.status, NoteGridTools::Effect::Show);
    EXPECT_EQ(effect.text, "Velocity: 120");
    EXPECT_TRUE(effect.repaintBand);
    effect = tools.motion(xOf(5), yOf(50) - 27, yOf(50) - 27, 0);
    EXPECT_EQ(cells.getCell(kSequence, 3, 50), 127) << "exactly 127 is taken";
    // This motion asks for 127 + 10 = 137 and is refused, but the reference point still moves
    // along with the pointer.
    effect = tools.motion(xOf(5), yOf(50) - 37, yOf(50) - 37, 0);
    EXPECT_EQ(cells.getCell(kSequence, 3, 50), 127) << "beyond 127 it stays";
    EXPECT_EQ(effect.status, NoteGridTools::Effect::Unchanged);
    EXPECT_TRUE(effect.repaintBand) << "the pointer moved";
    // Down to 0: the held steps stay, and a middle press on them deletes
    // the note from its 0 start.
    tools.motion(xOf(5), yOf(50) + 90, yOf(50) + 90, 0);
    EXPECT_EQ(row(50, 3, 5), (std::vector<int>{0, -1, -2}));
    tools.motion(xOf(5), yOf(50) + 100, yOf(50) + 100, 0);
    EXPECT_EQ(row(50, 3, 5), (std::vector<int>{0, -1, -2})) << "below 0 it stays";
    tools.release();
    // The start now holds 0, like an empty cell, so the erase has to find the note through its
    // held steps.
    EXPECT_TRUE(tools.middleDown(xOf(4), yOf(50), yOf(50), 0).repaintBand);
    EXPECT_EQ(row(50, 3, 5), (std::vector<int>{0, 0, 0}));
    // A right press on an empty cell drags nothing.
    tools.rightDown(xOf(9), yOf(50), yOf(50), 0);
    tools.motion(xOf(9), yOf(50) - 10, yOf(50) - 10, 0);
    EXPECT_EQ(cells.getCell(kSequence, 9, 50), 0);
}

// Both ways of erasing remove the whole note whichever of its steps is hit. The note starting
// right after it, at step 8, has to survive.
TEST_F(NoteGrid, MiddlePressAndControlLeftEraseAndTheEraseDragGoesOn)
{
    struct Case
    {
        const char* name;
        bool middle;
        int pressStep;
    };
    for (const Case& c : std::vector<Case>{{"middle on the start", true, 4},
                                           {"middle on a held step", true, 6},
                                           {"ctrl+left on the start", false, 4},
                                           {"ctrl+left on the last step", false, 7}})
    {
        // The note is written anew for each case, because the case before has erased it.
        cells.setCell(kSequence, 4, 60, 90);
        cells.setCell(kSequence, 5, 60, -1);
        cells.setCell(kSequence, 6, 60, -1);
        cells.setCell(kSequence, 7, 60, -2);
        cells.setCell(kSequence, 8, 60, 33);
        if (c.middle)
            tools.middleDown(xOf(c.pressStep), yOf(60), yOf(60), 0);
        else
            tools.leftDown(xOf(c.pressStep), yOf(60), yOf(60), 0, true);
        EXPECT_EQ(tools.mode(), NoteGridTools::Erasing) << c.name;
        EXPECT_EQ(row(60, 4, 8), (std::vector<int>{0, 0, 0, 0, 33})) << c.name;
        tools.release();
    }
    // Erasing follows the pointer.
    cells.setCell(kSequence, 2, 61, 10);
    cells.setCell(kSequence, 2, 62, 10);
    // The press lands on an empty cell but still starts the erase mode, so the motions after it
    // delete the notes they reach.
    tools.middleDown(xOf(20), yOf(61), yOf(61), 0);
    const NoteGridTools::Effect effect = tools.motion(xOf(2), yOf(61), yOf(61), 0);
    EXPECT_TRUE(effect.repaintBand);
    EXPECT_EQ(effect.status, NoteGridTools::Effect::Clear);
    tools.motion(xOf(2), yOf(62), yOf(62), 0);
    EXPECT_EQ(cells.getCell(kSequence, 2, 61), 0);
    EXPECT_EQ(cells.getCell(kSequence, 2, 62), 0);
    EXPECT_EQ(cells.getCell(kSequence, 8, 60), 33);
}

// Step 5 holds -2, so the velocity shown is looked up at the start of the note, step 4.
TEST_F(NoteGrid, HoverShowsTheVelocityOfTheNoteUnderThePointerOncePerCell)
{
    cells.setCell(kSequence, 4, 60, 77);
    cells.setCell(kSequence, 5, 60, -2);
    NoteGridTools::Effect effect = moveTo(5, 60);
    EXPECT_EQ(effect.status, NoteGridTools::Effect::Show);
    EXPECT_EQ(effect.text, "Velocity: 77");
    // Three pixels right and two down remain inside the 16-pixel cell, so the status text is not
    // sent again.
    effect = tools.motion(xOf(5) + 3, yOf(60) + 2, yOf(60), 0);
    EXPECT_EQ(effect.status, NoteGridTools::Effect::Unchanged) << "the same cell";
    effect = moveTo(6, 60);
    EXPECT_EQ(effect.status, NoteGridTools::Effect::Clear);
}

// The play list's table and fields over the module's list.
TEST_F(NoteGrid, PlayListTableReadsAndWritesTheModulesList)
{
    ASSERT_TRUE(cells.setPlayListLength(3));
    EXPECT_EQ(playlist::typeName(0).substr(0, 11), "choice:1,2,");
    EXPECT_EQ(playlist::typeName(15).substr(playlist::typeName(15).size() - 8), ",64,none");
    EXPECT_EQ(playlist::typeName(16), "double");
    EXPECT_EQ(playlist::typeName(17), "long");
    EXPECT_EQ(playlist::rowLabel(0), "Channel 1");
    EXPECT_EQ(playlist::rowLabel(15), "Channel 16");
    EXPECT_EQ(playlist::rowLabel(16), "BPM");
    EXPECT_EQ(playlist::rowLabel(17), "Nb of steps");
    EXPECT_EQ(playlist::columnLabel(2), "3");

    struct Case
    {
        int row;
        const char* text;
        bool stored;
        const char* shown;
    };
    // The cases run in order on event 1, and a refused text must leave the last stored one in
    // place. That is why the refusals in row 1 show 64, and those in row 16 show 120 until 999.99
    // is stored. A decimal comma is read as a point. Row 17 takes no text at all, not even a
    // number in its range.
    for (const Case& c : std::vector<Case>{{0, "none", true, "none"},
                                           {0, "1", true, "1"},
                                           {1, "64", true, "64"},
                                           {1, "0", false, "64"},
                                           {1, "100", false, "64"},
                                           {1, "65", false, "64"},
                                           {1, "x", false, "64"},
                                           {16, "0", false, "120"},
                                           {16, "-1", false, "120"},
                                           {16, "1000", false, "120"},
                                           {16, "999.99", true, "999.99"},
                                           {16, "87,5", true, "87.5"},
                                           {17, "7", false, "32"}})
    {
        EXPECT_EQ(playlist::setValue(cells, c.row, 1, c.text), c.stored) << c.row << " " << c.text;
        EXPECT_EQ(playlist::value(cells, c.row, 1), c.shown) << c.row << " " << c.text;
    }
    // Sequences are stored one below the number shown: "1" becomes 0 and "64" becomes 63.
    EXPECT_EQ(cells.playListSequence(1, 0), 0);
    EXPECT_EQ(cells.playListSequence(1, 1), 63);
    EXPECT_EQ(playlist::value(cells, 0, 0), "none");
    EXPECT_EQ(playlist::value(cells, 0, 7), "none") << "no event";
    // The list has three events, so column 7 reads as "none" and refuses to be written.
    EXPECT_FALSE(playlist::setValue(cells, 0, 7, "3"));

    EXPECT_EQ(playlist::valueAsLong(cells, 17, 1), 32);
    // A row that holds no step count, or a column without an event, reads as 1.
    EXPECT_EQ(playlist::valueAsLong(cells, 3, 1), 1);
    EXPECT_EQ(playlist::valueAsLong(cells, 17, 9), 1);
    // The number of steps must lie in 1 to 32, and only row 17 accepts a whole number this way, as
    // the last check with row 16 shows.
    for (const long steps : {0L, 33L, -4L})
        EXPECT_FALSE(playlist::setValueAsLong(cells, 17, 1, steps)) << steps;
    EXPECT_TRUE(playlist::setValueAsLong(cells, 17, 1, 12));
    EXPECT_EQ(playlist::value(cells, 17, 1), "12");
    EXPECT_FALSE(playlist::setValueAsLong(cells, 16, 1, 12));
}

// Covers the text fields around the list: its length, its first and last event and the defaults
// for tempo and steps.
TEST_F(NoteGrid, PlayListLengthBoundsAndDefaults)
{
    using Kind = playlist::LengthChange::Kind;
    struct Case
    {
        const char* text;
        Kind kind;
        size_t after;
    };
    ASSERT_TRUE(cells.setPlayListLength(4));
    ASSERT_TRUE(cells.setPlayListEndEvent(4));
    ASSERT_TRUE(cells.setPlayListStartEvent(3));
    // Zero and negative numbers are ignored, while text that is no number, or one above the limit,
    // reports a restore. The 20-digit case does not fit a 64-bit integer and must be refused
    // rather than wrap round. Each refusal keeps the length of 4.
    for (const Case& c : std::vector<Case>{{"0", Kind::Ignored, 4},
                                           {"-3", Kind::Ignored, 4},
                                           {"abc", Kind::Restored, 4},
                                           {"5000", Kind::Restored, 4},
                                           {"2000000000", Kind::Restored, 4},
                                           {"99999999999999999999", Kind::Restored, 4},
                                           {"6", Kind::Resized, 6},
                                           {"2", Kind::Resized, 2}})
    {
        const playlist::LengthChange change = playlist::applyLength(cells, c.text);
        EXPECT_EQ(change.kind, c.kind) << c.text;
        EXPECT_EQ(change.after, c.after) << c.text;
        EXPECT_EQ(cells.playListSize(), c.after) << c.text;
    }
    // The list went from 4 events to 2 while the range was 3 to 4, so both ends have to be pulled
    // back and stay in order.
    EXPECT_LE(cells.getPlayListEndEvent(), 2u);
    EXPECT_LE(cells.getPlayListStartEvent(), cells.getPlayListEndEvent());
    // 4096 events is the largest length accepted; one more is refused.
    EXPECT_EQ(playlist::applyLength(cells, "4096").kind, Kind::Resized);
    EXPECT_EQ(playlist::applyLength(cells, "4097").kind, Kind::Restored);
    ASSERT_TRUE(cells.setPlayListLength(3));

    EXPECT_FALSE(playlist::applyStart(cells, "x"));
    EXPECT_FALSE(playlist::applyStart(cells, "0"));
    // The list has three events again, so an end of 9 lies beyond it.
    EXPECT_FALSE(playlist::applyEnd(cells, "9"));
    EXPECT_TRUE(playlist::applyEnd(cells, "3"));
    EXPECT_TRUE(playlist::applyStart(cells, "2"));
    EXPECT_EQ(cells.getPlayListStartEvent(), 2u);

    for (const char* refused : {"0", "-5", "1000", "x"})
        EXPECT_FALSE(playlist::applyDefaultTempo(cells, refused)) << refused;
    EXPECT_TRUE(playlist::applyDefaultTempo(cells, "90.5"));
    // Event 2 was given no tempo of its own, so it shows the new default at once. The default
    // tempo field formats the same number with three decimals.
    EXPECT_EQ(playlist::value(cells, 16, 2), "90.5");
    EXPECT_EQ(playlist::tempoText(cells.getDefaultBPM()), "90.500");
    for (const char* refused : {"0", "33", "x"})
        EXPECT_FALSE(playlist::applyDefaultSteps(cells, refused)) << refused;
    EXPECT_TRUE(playlist::applyDefaultSteps(cells, "16"));
    EXPECT_EQ(playlist::value(cells, 17, 0), "16");
    EXPECT_EQ(playlist::currentEventText(3), "Current event: 3");
}

} // namespace
} // namespace zentor
