// The graph editors in the running program, as a user reaches them: a
// lookup table, an FIR table and a CC value remapper added from the
// palette, their boxes double-clicked, the curve drawn with the pointer
// (and seen on the screen), "Graph Settings" confirmed with Enter, the FIR
// length typed; each effect read back from the saved patch. The spectral
// curve editors: the graph EQ shaping the sound, a bin delay, a spectral
// graph filled from a pvanal file of its file row, and the analyser live
// and frozen.

#include "ProgramHarness.h"

#include "../audio/DummyJackServer.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/Body.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/TextConversions.h"
#include "gui/envelope/EnvelopeGUI.h"
#include "gui/framework/GUIContainer.h"
#include "gui/graphs/GraphGUI.h"
#include "gui/graphs/GraphGUI2.h"
#include "gui/graphs/MIDIGraphGUI.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/spectral/SpectralCanvas.h"
#include "gui/spectral/SpectralPanels.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "media/MediaPool.h"
#include "media/PVOCFile.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/envelopes/GraphicalEnvelope.h"
#include "support/PvanalFiles.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace zentor::test
{
namespace
{

// The values of the saved patch's parameters of the module, by id.
std::map<int, double> savedGraphParameters(const std::string& path, const std::string& uid)
{
    // The document is searched as text, not parsed as XML. A file that cannot be opened reads as
    // an empty string, so a missing file and a missing module both give an empty map, and callers
    // must check for an entry before trusting a value.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string document = text.str();
    std::map<int, double> values;
    const size_t start = document.find("id=\"" + uid + "\"");
    if (start == std::string::npos)
        return values;
    // The module's text runs from its id to the next closing Trunel tag. Without that tag the
    // count is still larger than what remains, and substr then takes the rest of the document.
    const size_t end = document.find("</Trunel>", start);
    const std::string module = document.substr(start, end - start);
    // The id may be negative, and the value is whatever text stands before the next tag. An
    // element with other elements inside it does not match.
    const std::regex parameter("<Parameter id=\"(-?[0-9]+)\"[^>]*>([^<]*)</Parameter>");
    for (auto it = std::sregex_iterator(module.begin(), module.end(), parameter);
         it != std::sregex_iterator(); ++it)
    {
        double value = 0.0;
        // A value that does not convert is left out of the map, so text parameters show up as
        // missing ids rather than as zeros.
        if (ZStringToDouble((*it)[2].str(), &value))
            values[std::stoi((*it)[1].str())] = value;
    }
    return values;
}

// The points of the module's saved "mapContents", x to y.
std::map<double, double> savedCurve(const std::string& path, const std::string& uid)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string document = text.str();
    std::map<double, double> points;
    const size_t start = document.find("id=\"" + uid + "\"");
    if (start == std::string::npos)
        return points;
    // The same cut as in savedGraphParameters: without it the search below could find the
    // mapContents of a later module.
    const std::string module = document.substr(start, document.find("</Trunel>", start) - start);
    std::smatch found;
    if (!std::regex_search(module, found,
                           std::regex("<CustomData name=\"mapContents\">([^<]*)</CustomData>")))
        return points;
    std::vector<std::string> pieces;
    std::stringstream list(found[1].str());
    for (std::string piece; std::getline(list, piece, ';');)
        pieces.push_back(piece);
    // The list alternates x and y, so "0.5;0;1;1" splits into four pieces and gives the points 0.5
    // to 0 and 1 to 1. A last x without its y is dropped. Two points with the same x count as one,
    // which matters to callers that wait for a number of points.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
    {
        double x = 0.0, y = 0.0;
        ZStringToDouble(pieces[i], &x);
        ZStringToDouble(pieces[i + 1], &y);
        points[x] = y;
    }
    return points;
}

// The values of the saved module's "valuesForBin", one a bin.
std::vector<double> savedBinValues(const std::string& path, const std::string& uid)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string document = text.str();
    std::vector<double> values;
    const size_t start = document.find("id=\"" + uid + "\"");
    if (start == std::string::npos)
        return values;
    const std::string module = document.substr(start, document.find("</Trunel>", start) - start);
    std::smatch found;
    // A module without the element gives an empty vector, which the callers catch by comparing its
    // size with the number of bins.
    if (!std::regex_search(module, found,
                           std::regex("<CustomData name=\"valuesForBin\">([^<]*)</CustomData>")))
        return values;
    std::stringstream pieces(found[1].str());
    std::string piece;
    while (std::getline(pieces, piece, ','))
    {
        // Each piece is pushed whether or not it converts, so the position in the vector stays the
        // bin number. The start value of -1 matches none of the values the tests expect.
        double value = -1.0;
        ZStringToDouble(piece, &value);
        values.push_back(value);
    }
    return values;
}

// Fixture of the tests below. They share one running program, and `added` names the module under
// test: addAndOpen sets it, openBox and the checks read it, and TearDown closes its editor. A test
// that opens a patch of its own has to set `added` itself before it calls openBox.
class ProgramGraphEditors : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Holds while a test runs: TearDown writes 0 again.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        // An empty answer means the patch did not open. The file name matters beyond this line:
        // the envelope test saves through the File menu and then reads graph-editors.trunel from
        // the patches folder.
        ASSERT_FALSE(program.openThroughOSC("graph-editors.trunel", patchDocument("Graphs", {})).empty());
        program.pump(200);
        program.clearDialogs();
    }
    void TearDown() override
    {
        // Null when the test stopped before it had a module. Otherwise the pointer must still
        // belong to the open patch here, which is why a test that opens another patch has to renew
        // it.
        if (added)
            added->closeGUI();
        program.pump(100);
        // Answers registered for dialogs that never came would otherwise be left to meet a dialog
        // of the next test.
        program.dropPendingAnswers();
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    // Adds the palette's entry to the patch, double-clicks its box and
    // answers the module's editor panel.
    template <typename Panel> Panel* addAndOpen(const std::string& paletteEntry, const std::string& type)
    {
        // The checks are EXPECT with an explicit return, because GoogleTest's ASSERT macros return
        // void and cannot stand in a function that answers a pointer. Callers must therefore
        // assert that the panel is not null.
        TrunelsTree* palette = program.window().getPalette();
        EXPECT_NE(palette, nullptr);
        if (!palette)
            return nullptr;
        // The entry is a path through the palette's tree, its levels separated by tabs.
        const wxTreeItemId item = palette->findPath(paletteEntry);
        EXPECT_TRUE(item.IsOk()) << "the palette lists no " << paletteEntry;
        if (!item.IsOk())
            return nullptr;
        // What a double-click on the entry sends.
        palette->getTree()->SelectItem(item);
        // The event goes straight to the tree's handler, so the entry need not be scrolled into
        // view or expanded for the pointer.
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), item);
        palette->getTree()->GetEventHandler()->ProcessEvent(activated);
        const bool boxed = program.waitUntil(
            [&]
            {
                // The module is recognised by its type id. If the patch held several of one type,
                // the last in the order of the children would be taken, so a test should add a
                // type once.
                for (const auto& child : program.root()->getChildren())
                    if (child.second && child.second->getTypeId() == type)
                        added = child.second;
                // The module alone is not enough: openBox needs its box on the canvas, which is
                // looked up by the module's name.
                return added && program.bodyOf(added->getName());
            });
        EXPECT_TRUE(boxed) << "no " << type << " box on the canvas";
        if (!boxed)
            return nullptr;
        return openBox<Panel>();
    }

    // Double-clicks the box of `added` and answers its editor panel.
    template <typename Panel> Panel* openBox()
    {
        // Needs `added` set and its box on the canvas. The position is asked for anew on each
        // call, so the box may have been moved or the patch reopened in between.
        program.moveMouse(program.screenPointOf(*program.bodyOf(added->getName())));
        wxUIActionSimulator().MouseDblClick();
        GUIContainer* editor = nullptr;
        program.waitUntil(
            [&]
            {
                // The cast gives null as long as there is no editor, so the wait covers both its
                // creation and its appearance on the screen.
                editor = dynamic_cast<GUIContainer*>(added->getGUI());
                return editor && editor->IsShown();
            });
        EXPECT_NE(editor, nullptr) << "no editor after the double-click";
        if (!editor)
            return nullptr;
        program.pump(300);
        // A panel of another class than the one asked for fails the test here and is answered as
        // null, instead of being used through a wrong type.
        auto* panel = dynamic_cast<Panel*>(editor->getPanel());
        EXPECT_NE(panel, nullptr) << "not the graph editor";
        return panel;
    }

    // x and y count from the canvas's unscrolled origin. The scroll offset is taken off first, so
    // the pointer meets the same plot point however far the canvas is scrolled.
    wxPoint screenPoint(PointCanvas* canvas, int x, int y) const
    {
        return canvas->ClientToScreen(canvas->CalcScrolledPosition(wxPoint(x, y)));
    }

    // The real pointer: a press at the first column, moves of `step` columns
    // at height y to the last, a release.
    void drag(PointCanvas* canvas, int firstColumn, int lastColumn, int step, int y)
    {
        // Columns count from the left edge of the plot, so the margin is added to get canvas
        // pixels.
        const int margin = canvas->plotArea().margin;
        program.focus(canvas);
        wxUIActionSimulator input;
        input.MouseMove(screenPoint(canvas, margin + firstColumn, y));
        // The simulated input arrives through the window system. Pumping after each action lets
        // the program handle the move, the press and the release in their order.
        program.pump(50);
        input.MouseDown();
        program.pump(50);
        // The first move is one step after the press. From 95 to 200 in steps of 3 there are 35
        // moves, the last exactly on 200. When the distance is not a multiple of the step, the
        // stroke ends before the last column.
        for (int column = firstColumn + step; column <= lastColumn; column += step)
        {
            input.MouseMove(screenPoint(canvas, margin + column, y));
            program.pump(15);
        }
        input.MouseUp();
        program.pump(150);
    }

    std::string save(const std::string& name)
    {
        // The path is answered even when saving fails. That failure is recorded here, and the test
        // goes on to its own checks.
        const std::string path = program.scratchFolder("graph-editors") + "/" + name;
        EXPECT_TRUE(program.saveAs(path));
        return path;
    }

    // The one running program, shared by the tests, so what a test changes in it lasts until
    // something sets it back.
    Program& program = Program::get();
    // Not owned by the fixture: the module belongs to the open patch.
    Trunel* added = nullptr;
};

TEST_F(ProgramGraphEditors, TheLookupCurveIsDrawnWithThePointerAndRampedFromGraphSettings)
{
    auto* panel = addAndOpen<GraphGUI>("Building Blocks\tMath\tLookup Table", "com.zentor.LookupTable");
    ASSERT_NE(panel, nullptr);
    BaseGraphCanvas* canvas = panel->canvas();
    // The values before the stroke, read from the live module, to prove afterwards that points
    // outside the drag were left alone.
    std::vector<double> before;
    for (int index = 0; index < 512; ++index)
    {
        double value = 0.0;
        added->getParameter(index)->getValue(value);
        before.push_back(value);
    }

    // Just above the plot, from point 95 to point 200 in small steps.
    drag(canvas, 95, 200, 3, 12);
    // Update paints what is pending at once, so that the screenshot below holds the curve as it is
    // after the stroke.
    canvas->Update();
    program.pump(200);
    const wxImage screen = program.screen();
    const int margin = canvas->plotArea().margin;
    const auto darkAt = [&](int column, int y)
    {
        // Dark means that red, green and blue add up to less than 300 of 765. A middle grey of 128
        // in each channel gives 384 and does not count.
        const wxPoint at = screenPoint(canvas, margin + column, y);
        return screen.GetRed(at.x, at.y) + screen.GetGreen(at.x, at.y) + screen.GetBlue(at.x, at.y) < 300;
    };
    // Counts the 101 columns from 100 to 200, each at most once, whether the line is found on row
    // 20 or on row 21. The columns next to the press at 95 are left out.
    int onTopLine = 0;
    for (int column = 100; column <= 200; ++column)
        onTopLine += darkAt(column, 20) || darkAt(column, 21);
    EXPECT_EQ(onTopLine, 101) << "the curve is not on the plot's top line over the drag";
    EXPECT_FALSE(darkAt(50, 20) || darkAt(50, 21)) << "the sine's point 50 lies on the top line";

    std::map<int, double> saved = savedGraphParameters(save("lookup-drawn.trunel"), added->getUID());
    // operator[] on a map adds a missing id with the value 0, so the presence of the last point is
    // asserted first. Otherwise a missing point could pass below wherever the old value was near
    // zero.
    ASSERT_EQ(saved.count(511), 1u);
    for (int index = 100; index <= 200; ++index)
        ASSERT_DOUBLE_EQ(saved[index], 1.0) << "point " << index;
    // Everything outside the stroke must be as before. The tolerance is there because one side is
    // the live value and the other has been through the text of the file. Points 95 to 99 are
    // checked by neither loop.
    for (int index = 0; index < 512; ++index)
    {
        if (index < 95 || index > 200)
        {
            ASSERT_NEAR(saved[index], before[size_t(index)], 1e-6) << "point " << index;
        }
    }

    // "Graph Settings" by a double click on the canvas, its defaults taken
    // with Enter: the straight line from -1 to 1.
    bool answered = false;
    // The answer has to be registered before the double-click that brings up the dialog. It refers
    // to local variables of this test, and the wait below keeps them alive until it has run.
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            EXPECT_EQ(dialog.GetTitle(), "Graph Settings");
            program.focus(&dialog);
            wxUIActionSimulator().Char(WXK_RETURN);
            answered = true;
        });
    program.moveMouse(screenPoint(canvas, margin + 300, 150));
    wxUIActionSimulator().MouseDblClick();
    ASSERT_TRUE(program.waitUntil([&] { return answered; })) << "no \"Graph Settings\"";
    program.pump(200);
    saved = savedGraphParameters(save("lookup-ramp.trunel"), added->getUID());
    // The ramp divides the way from -1 to 1 into 511 steps for 512 points: point 0 is -1, point
    // 255 is about -0.00196, point 256 about 0.00196 and point 511 is 1. Dividing by 512 would
    // miss the end value.
    for (int index = 0; index < 512; ++index)
        ASSERT_NEAR(saved[index], -1.0 + index * 2.0 / 511.0, 1e-6) << "point " << index;
}

TEST_F(ProgramGraphEditors, TheFIRLengthTypedWithEnterIsSaved)
{
    auto* panel = addAndOpen<GraphGUI2>("Building Blocks\tFilters\tFIR Table", "com.zentor.FIRTable");
    ASSERT_NE(panel, nullptr);
    program.typeInto(panel->lengthField(), "128");
    wxUIActionSimulator().Char(WXK_RETURN);
    // The parameter is polled instead of being read once, since the key press is handled after the
    // call that sends it. On failure the message shows what the field holds.
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            double length = 0.0;
            added->getParameter(1560002)->getValue(length);
            return length == 128.0;
        }))
        << "the length field shows " << panel->lengthField()->GetValue();
    // 128 is 2 to the power of 7, so the slider has followed the typed length.
    EXPECT_EQ(panel->lengthSlider()->GetValue(), 7);
    const std::map<int, double> saved = savedGraphParameters(save("fir-length.trunel"), added->getUID());
    // Asserted first because at() throws on a missing id, which would hide the real reason for the
    // failure.
    ASSERT_EQ(saved.count(1560002), 1u);
    EXPECT_EQ(saved.at(1560002), 128.0);
}

TEST_F(ProgramGraphEditors, ARemapCurveDraggedAboveItsAreaPastTheLastColumnIsSavedAtTheTop)
{
    auto* panel =
        addAndOpen<MIDIGraphGUI>("MIDI\tRemappers\tCC Value Remapper", "com.zentor.MIDICCValueRemapper");
    ASSERT_NE(panel, nullptr);
    // The stroke runs at height 5, above the plot, and on to column 140, while the last point is
    // 127. The moves beyond 127 must neither be lost nor write outside the curve.
    drag(panel->canvas(), 60, 140, 1, 5);
    const std::map<int, double> saved = savedGraphParameters(save("remap-drawn.trunel"), added->getUID());
    // A point that is missing in the file reads as -1, which neither expectation below accepts.
    const auto point = [&](int index) { return saved.count(index) ? saved.at(index) : -1.0; };
    // Starts a few columns after the press at 60, so points 60 to 63 are not checked.
    for (int index = 64; index <= 127; ++index)
        EXPECT_EQ(point(index), 127.0) << "point " << index;
    // Left of the press the curve is still the straight line in which a value maps to itself.
    for (int index = 0; index < 60; ++index)
        EXPECT_EQ(point(index), double(index)) << "point " << index;
}

// A fast stroke: pressed at one column and moved in one step far past the
// plot's right end. Every point after the press up to the last takes the
// height of the stroke (above the plot: the maximum).
TEST_F(ProgramGraphEditors, AFastStrokePastTheRightEndSetsEveryPointUpToTheLast)
{
    // One run of the test. The two editors have different panel classes, so each row opens its own
    // and hands back the canvas as the common PointCanvas, or null if opening failed.
    struct Row
    {
        const char* type;
        // The column of the press. It has to lie inside the plot, with points to its right left to
        // check.
        int firstColumn;
        std::function<PointCanvas*()> open;
    };
    const Row rows[] = {
        {"com.zentor.LookupTable", 300,
         [&]() -> PointCanvas*
         {
             auto* panel =
                 addAndOpen<GraphGUI>("Building Blocks\tMath\tLookup Table", "com.zentor.LookupTable");
             return panel ? panel->canvas() : nullptr;
         }},
        {"com.zentor.MIDICCValueRemapper", 40,
         [&]() -> PointCanvas*
         {
             auto* panel = addAndOpen<MIDIGraphGUI>("MIDI\tRemappers\tCC Value Remapper",
                                                    "com.zentor.MIDICCValueRemapper");
             return panel ? panel->canvas() : nullptr;
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        PointCanvas* canvas = row.open();
        ASSERT_NE(canvas, nullptr);
        const int points = canvas->plotArea().points;
        // The length of a stroke that ends 40 columns after the number of points. With 128 points
        // and a press at 40 it is 128, so the pointer goes from 40 to 168.
        const int past = points + 40 - row.firstColumn;
        // The step equals the whole length, so drag makes a single move. The points between can
        // then be set only by filling the gap between two pointer positions.
        drag(canvas, row.firstColumn, row.firstColumn + past, past, 2);
        int unset = 0;
        // Begins one after the pressed column. Failures are counted rather than reported one by
        // one, so a broken stroke gives one message instead of hundreds.
        for (int index = row.firstColumn + 1; index < points; ++index)
        {
            Parameter* point = added->getParameter(index);
            ASSERT_NE(point, nullptr) << "point " << index;
            double value = 0.0;
            point->getValue(value);
            unset += value != point->getMax();
        }
        EXPECT_EQ(unset, 0) << "of the " << points - row.firstColumn - 1 << " points the stroke passed";
        // TearDown closes just the editor of the last module added, so each row closes its own
        // before the next one opens.
        added->closeGUI();
        program.pump(100);
    }
}

TEST_F(ProgramGraphEditors, AnEnvelopeCurveIsClickedZoomedAndDeletedInItsWindowAndSaved)
{
    auto* panel = addAndOpen<EnvelopeGUI>("Building Blocks\tEnvelopes\tGraphical (Trigger)",
                                          "com.zentor.GraphicalTriggeredEnvelope");
    ASSERT_NE(panel, nullptr);
    auto* envelope = dynamic_cast<Envelope*>(added);
    ASSERT_NE(envelope, nullptr);
    wxWindow* button = panel->FindWindow(panel->editButtonId());
    ASSERT_NE(button, nullptr);
    // The button is found by its window id and pressed in its middle, in client coordinates turned
    // into screen coordinates.
    program.click(
        button->ClientToScreen(wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2)));
    // The pointer is tested before use because the panel may have no curve window yet when the
    // wait begins.
    ASSERT_TRUE(
        program.waitUntil([&] { return panel->getCurveWindow() && panel->getCurveWindow()->IsShown(); }))
        << "no curve window after \"Edit Envelope\"";
    CurveViewFrame* window = panel->getCurveWindow();
    CurveView* view = window->getView();
    TLLayerGraph& layer = view->graphLayer();
    // The graph's size is needed for the clicks below and is not there until the view has been
    // painted.
    ASSERT_TRUE(program.waitUntil([&] { return layer.getGraphWidth() > 0; })) << "the view never painted";
    EXPECT_EQ(window->GetTitle(), wxString::FromUTF8(added->getName()));
    const auto onScreen = [&](int x, int y) { return view->ClientToScreen(wxPoint(x, y)); };
    // Paints, takes a new screenshot and answers the pixel as text such as "rgb(255, 0, 0)", so
    // that a failed comparison prints a readable colour.
    const auto colourAt = [&](int x, int y)
    {
        view->Update();
        program.pump(100);
        const wxImage screen = program.screen();
        const wxPoint at = onScreen(x, y);
        return wxColour(screen.GetRed(at.x, at.y), screen.GetGreen(at.x, at.y), screen.GetBlue(at.x, at.y))
            .GetAsString(wxC2S_CSS_SYNTAX)
            .ToStdString();
    };

    // On the top rule at x 1: a red dot.
    program.click(onScreen(133, 12));
    // The clicks and dots agree with a left offset of 5 pixels: at 128 pixels a unit, x 1 lies at
    // 5 + 128 = 133.
    EXPECT_EQ(envelope->getPoints(), (CurveDB::Points{{1.0, 1.0}}));
    EXPECT_EQ(colourAt(135, 12), "rgb(255, 0, 0)");

    // '-' doubles the pixels of a unit: the dot goes to 261.
    program.focus(window);
    program.moveMouse(onScreen(400, 100));
    wxUIActionSimulator().Char('-');
    // With 256 pixels a unit the same point lies at 5 + 256 = 261. The colour is again read two
    // pixels to the right of the dot's position.
    ASSERT_TRUE(program.waitUntil([&] { return layer.getPixelsPerUnit() == 256; })) << "'-' did not zoom";
    EXPECT_EQ(colourAt(263, 12), "rgb(255, 0, 0)");

    // One pixel above the bottom rule at window x 133: (0.5, 0).
    program.click(onScreen(133, layer.getGraphHeight() + 11));
    // Saving from the menu writes the patch under the name SetUp opened it with, so the file is
    // read from the patches folder and not from the scratch folder.
    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    const std::string path = program.patchesFolder() + "/graph-editors.trunel";
    std::map<double, double> saved;
    // The last reading stays in `saved`. If the wait runs out, the comparison below fails and
    // prints what the file really held.
    program.waitUntil([&] { return (saved = savedCurve(path, added->getUID())).size() == 2; });
    // The second click was at 133 again, but at the new zoom that is (133 - 5) / 256 = 0.5. The
    // map orders the points by x, so the order of clicking does not matter.
    EXPECT_EQ(saved, (std::map<double, double>{{0.5, 0.0}, {1.0, 1.0}}));

    // The dot at 261 selected turns blue (right of the line that ends in
    // it); Delete removes it.
    program.click(onScreen(261, 12));
    EXPECT_EQ(colourAt(263, 12), "rgb(0, 0, 255)");
    // The key goes to the window with the focus, so the curve window needs it before Delete is
    // pressed.
    program.focus(window);
    wxUIActionSimulator().Char(WXK_DELETE);
    ASSERT_TRUE(program.waitUntil([&] { return envelope->getPoints().size() == 1; }))
        << "Delete removed nothing";
    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    // The file still holds two points from the save before, so a size of one shows that the new
    // save has been written.
    program.waitUntil([&] { return (saved = savedCurve(path, added->getUID())).size() == 1; });
    EXPECT_EQ(saved, (std::map<double, double>{{0.5, 0.0}}));
}

// The real pointer on a tool button of the editor window.
void clickButton(Program& program, ZButton* button)
{
    // ASSERT leaves this helper, not the test that called it: a null button is recorded as a fatal
    // failure while the caller carries on.
    ASSERT_NE(button, nullptr);
    program.moveMouse(button->ClientToScreen(wxPoint(button->GetSize().x / 2, button->GetSize().y / 2)));
    wxUIActionSimulator().MouseClick();
    program.pump(150);
}

// Clicks the list open and, once it is, presses the keys, as a user picks
// an item with the keyboard.
void pickInSpectralList(Program& program, wxWindow* list, const std::vector<int>& keys)
{
    // The keys are sent from a timer started before the click, so they are typed even if the click
    // does not return while the list is open.
    wxTimer typist;
    bool typed = false;
    int ticks = 0;
    typist.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    // The first tick, after 250 ms, is passed over to give the list time to open.
                    // The second, at about 500 ms, types, and later ones do nothing.
                    if (typed || ++ticks < 2)
                        return;
                    // Set before the keys are sent, so that a further tick during the typing
                    // cannot send them twice.
                    typed = true;
                    wxUIActionSimulator input;
                    for (int key : keys)
                        input.Char(key);
                });
    typist.Start(250);
    program.click(centreOf(list));
    program.waitUntil([&] { return typed; }, 3000);
    program.pump(300);
}

// The pixels of the window's client area on the screen.
wxImage spectralPicture(Program& program, wxWindow* window)
{
    // The rectangle must lie inside the screenshot, so the window has to be entirely on the
    // screen.
    return program.screen().GetSubImage(wxRect(window->GetScreenPosition(), window->GetClientSize()));
}

bool samePicture(const wxImage& first, const wxImage& second)
{
    // The sizes are compared first, because memcmp reads the same number of bytes from both. A
    // picture holds three bytes a pixel, and one differing channel is enough to make the result
    // false.
    return first.GetWidth() == second.GetWidth() && first.GetHeight() == second.GetHeight() &&
           std::memcmp(first.GetData(), second.GetData(), size_t(first.GetWidth()) * first.GetHeight() * 3) ==
               0;
}

// The mean power of the sound at the frequencies, Hann-windowed.
double bandPower(const std::vector<float>& sound, double rate, double from, double to, double step)
{
    // A direct Fourier sum at each frequency, so the frequencies need not fall on the bins of an
    // FFT. The result grows with the length of the sound and is meant for comparing bands of one
    // recording. At least two samples are needed, as the window divides by n - 1.
    const size_t n = sound.size();
    double sum = 0.0;
    int count = 0;
    for (double frequency = from; frequency <= to; frequency += step, ++count)
    {
        const double w = 2.0 * M_PI * frequency / rate;
        double re = 0.0;
        double im = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            // The window rises from 0 at the first sample to 1 in the middle and falls back to 0.
            // It keeps a strong band from leaking into a weak one, which would spoil the
            // comparison.
            const double x = sound[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1)));
            re += x * std::cos(w * double(i));
            im -= x * std::sin(w * double(i));
        }
        sum += re * re + im * im;
    }
    // The mean makes bands with different numbers of frequencies comparable. A range with no
    // frequency in it gives 0.
    return count ? sum / count : 0.0;
}

// [Hiss] -> [Analysis] frequencies -> [Synthesis]; magnitudes -> [EQ] ->
// [Synthesis] -> [Out] (JACK): the EQ drawn in its editor shapes the sound.
TEST_F(ProgramGraphEditors, AGraphEQCurveDrawnAfterAllToMinShapesTheSoundIsSavedAndDrawnAgainWhenReopened)
{
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    const std::string server = program.jackServerName();
    ASSERT_FALSE(server.empty());
    // Replaces the patch SetUp opened. The device found above serves as the type of the output
    // module, so the sound goes to JACK, where it can be recorded.
    ASSERT_FALSE(
        program
            .openThroughOSC(
                "graph-eq-sound.trunel",
                patchDocument("Band",
                              {moduleElement("UID_2", "com.zentor.Noise", "Hiss", -300, 0),
                               moduleElement("UID_3", "com.zentor.FFT", "Analysis", -100, 0),
                               moduleElement("UID_4", "com.zentor.SpectralGraphEditor", "EQ", 0, 150),
                               moduleElement("UID_5", "com.zentor.iFFT", "Synthesis", 100, 0),
                               moduleElement("UID_6", device, "Out", 300, 0),
                               linkElement("UID_2", 0, "UID_3", 0), linkElement("UID_3", 0, "UID_5", 0),
                               linkElement("UID_3", 1, "UID_4", 0), linkElement("UID_4", 0, "UID_5", 1),
                               linkElement("UID_5", 0, "UID_6", 0)}))
            .empty())
        << program.logText();
    program.pump(300);
    // The module comes with the patch instead of the palette, so `added` is set by hand for
    // openBox and TearDown.
    added = program.findModule("EQ");
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("EQ") != nullptr; })) << "no EQ box";
    auto* panel = openBox<SpectralEditorGraphGUI>();
    ASSERT_NE(panel, nullptr);
    // Copied now, because the module is looked up again by this id after the patch has been
    // reopened.
    const std::string uid = added->getUID();
    clickButton(program, panel->toolButton(CurveTool::AllToMin));
    EditorGraphCanvas* canvas = panel->canvas();
    const SpectralPlot& plot = canvas->plot();
    const int bins = plot.points;
    // Starts at 1 so that a read that changes nothing cannot pass for the minimum.
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            double value = 1.0;
            added->getParameter(bins / 2)->getValue(value);
            return value == 0.0;
        }))
        << "\"All to min\" did not reach the module";

    // The columns of 800 Hz to 1.25 kHz, along the 0 dB row.
    const double spacing = plot.halfRate / bins;
    // Columns and bins are not the same, so the canvas's own mapping is walked until the bin's
    // frequency enters the range. With a half rate of 22050 and 1024 bins a bin is about 21.5 Hz
    // wide, and bins 38 (818 Hz) to 58 (1249 Hz) lie inside.
    int first = 0;
    while (canvas->columnToBin(first) * spacing < 800.0)
        ++first;
    int last = first;
    while (last + 1 < bins && canvas->columnToBin(last + 1) * spacing <= 1250.0)
        ++last;
    const int low = canvas->columnToBin(first);
    const int high = canvas->columnToBin(last);
    // A band of a single bin would make the checks on the drawn range nearly empty.
    ASSERT_LT(low, high);
    // Like screenPoint, but the column goes through the plot's own conversion to pixels.
    const auto screenAt = [&](int column, int y)
    { return canvas->ClientToScreen(canvas->CalcScrolledPosition(wxPoint(plot.columnToPixel(column), y))); };
    program.focus(canvas);
    wxUIActionSimulator input;
    input.MouseMove(screenAt(first, 20));
    program.pump(50);
    input.MouseDown();
    program.pump(50);
    // The pointer visits each column in turn, so the stroke covers the whole range from the first
    // bin to the last.
    for (int column = first; column <= last; ++column)
    {
        input.MouseMove(screenAt(column, 20));
        program.pump(15);
    }
    input.MouseUp();
    program.pump(200);
    canvas->Update();
    program.pump(200);

    // On the screen: the curve on the top row over the drawn columns, not
    // over a column a decade below.
    const wxImage screen = program.screen();
    const auto darkAt = [&](int column, int y)
    {
        const wxPoint at = screenAt(column, y);
        return screen.GetRed(at.x, at.y) + screen.GetGreen(at.x, at.y) + screen.GetBlue(at.x, at.y) < 300;
    };
    // There are last - first + 1 columns, so the check allows one of them to miss the row.
    int onTop = 0;
    for (int column = first; column <= last; ++column)
        onTop += darkAt(column, 20);
    EXPECT_GE(onTop, last - first) << "the curve is not on the top row over the drag";
    EXPECT_FALSE(darkAt(first / 2, 20)) << "the curve is on the top row below the drag";

    // The sound: its energy in the band, 40 dB above a band a decade below.
    JackRecorder recorder(server, size_t(44100) * 60);
    ASSERT_TRUE(recorder.isActive());
    std::vector<std::string> outputs;
    // The program's ports may appear some time after the patch has opened, hence the long limit.
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            outputs = recorder.foreignPorts(JackPortIsOutput);
            return !outputs.empty();
        },
        20000))
        << "the program plays on no JACK ports";
    // Sorted so that the port taken does not depend on the order in which JACK lists them.
    std::sort(outputs.begin(), outputs.end());
    ASSERT_TRUE(recorder.connect(outputs[0], recorder.portName()));
    constexpr size_t kSamples = 16384;
    // Waits for 8192 samples more than are analysed. Taking the last 16384 then leaves out the
    // start of the recording, which may hold silence or a transition.
    ASSERT_TRUE(program.waitUntil([&] { return recorder.recorded() > kSamples + 8192; }, 15000))
        << "nothing recorded";
    const std::vector<float> all = recorder.take();
    const std::vector<float> sound(all.end() - long(kSamples), all.end());
    const double rate = added->getDSPInfo()->sampleRate;
    // Both calls test 36 frequencies: 850 to 1200 in steps of 10 and 85 to 120 in steps of 1.
    const double band = bandPower(sound, rate, 850.0, 1200.0, 10.0);
    const double decadeBelow = bandPower(sound, rate, 85.0, 120.0, 1.0);
    EXPECT_GT(band, 0.0) << "silence";
    // 40 dB is a power ratio of 10 to the 4th, which is the factor 1e4.
    EXPECT_GT(band, 1e4 * decadeBelow) << "band " << band << ", a decade below " << decadeBelow;

    const std::string path = save("graph-eq-drawn.trunel");
    const std::vector<double> saved = savedBinValues(path, uid);
    ASSERT_EQ(int(saved.size()), bins);
    // Exact values are expected: 1 for each bin from low to high, including bins that no column
    // stands for, and 0 for the others.
    for (int bin = 0; bin < bins; ++bin)
        ASSERT_EQ(saved[size_t(bin)], bin >= low && bin <= high ? 1.0 : 0.0) << "bin " << bin;

    // Reopened, the editor draws the same curve.
    added->closeGUI();
    program.pump(100);
    // Cleared before the other patch opens, so that the wait below can succeed only with a module
    // found in the reopened patch.
    added = nullptr;
    ASSERT_TRUE(program.openPatch(path));
    program.pump(200);
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            for (const auto& child : program.root()->getChildren())
                if (child.second && child.second->getUID() == uid)
                    added = child.second;
            return added && program.bodyOf(added->getName());
        }));
    auto* reopened = openBox<SpectralEditorGraphGUI>();
    ASSERT_NE(reopened, nullptr);
    // The curve is kept as heights that grow downwards: 20 is the top and stands for 1, 260 is the
    // bottom and stands for 0.
    const float* points = reopened->canvas()->curvePoints(0);
    for (int bin = 0; bin < bins; ++bin)
        ASSERT_EQ(points[bin], bin >= low && bin <= high ? 20.0f : 260.0f) << "point " << bin;
}

TEST_F(ProgramGraphEditors, ABinDelayIsLinearToItsScaleAndAllToMaxSavesItForEveryBin)
{
    auto* panel = addAndOpen<SpectralGraphGUI>("Spectral\tBin Delay", "com.zentor.SpectralBinDelay2");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->canvas()->isDecibelScale());
    EXPECT_EQ(panel->fileChoice(), nullptr) << "a file row on a bin delay";
    clickButton(program, panel->toolButton(CurveTool::AllToMax));
    const std::vector<double> saved = savedBinValues(save("bin-delay-max.trunel"), added->getUID());
    ASSERT_EQ(int(saved.size()), panel->canvas()->plot().points);
    // The maximum must be saved as the plain value 5000, not as a fraction of the scale.
    for (size_t bin = 0; bin < saved.size(); ++bin)
        ASSERT_EQ(saved[bin], 5000.0) << "bin " << bin;
}

// A PVOC-EX analysis made by pvanal, added through "Select file(s)" and
// picked in the file row: the curve takes its first frame with energy
// (pvanal's first is the silence before the sound), drawn on the screen with
// the tone's peak; unloaded, it leaves the list.
TEST_F(ProgramGraphEditors, ASpectralGraphTakesAPvanalFileFromItsFileRowAndDropsItWhenUnloaded)
{
    const std::string path = program.scratchFolder("graph-editors") + "/pvanal-sine.pv";
    std::string why;
    // Without a usable analysis file the test is skipped with the reason, not failed.
    if (!makePvanalSine(path, 1000.0, 512, why))
        GTEST_SKIP() << why;
    // The test reads the file itself, so the expected amplitudes do not come from the editor being
    // checked.
    PVOCFile reference(path);
    ASSERT_TRUE(reference.load());
    auto* panel = addAndOpen<SpectralGraphGUI>("Spectral\tGraph", "com.zentor.SpectralGraph");
    ASSERT_NE(panel, nullptr);
    MediaPoolChoice* list = panel->fileChoice();
    ASSERT_NE(list, nullptr) << "no file row";
    GraphCanvas* canvas = panel->canvas();
    const SpectralPlot& plot = canvas->plot();
    const int bins = plot.points;
    // An FFT size of 512 gives 256 bins to compare with the plot's.
    const int fileBins = reference.getFFTSize() / 2;
    ASSERT_EQ(fileBins, 256);

    // Lifts the whole curve to the top first, so that the fill from the file is a visible change.
    // The last bin falling from 20 to 260 is then the sign that it has happened.
    clickButton(program, panel->toolButton(CurveTool::AllToMax));
    ASSERT_TRUE(program.waitUntil([&] { return canvas->curvePoints(0)[bins - 1] == 20.0f; }))
        << "\"All to max\" did not reach the curve";

    // Registered before the button is pressed, since the press opens the dialog.
    program.answerFileDialog(path);
    clickButton(program, panel->selectButton());
    ASSERT_TRUE(program.waitUntil([&] { return list->FindString("pvanal-sine.pv") != wxNOT_FOUND; }, 10000))
        << "the file selected is not in the file row";
    // The list still stands on its first entry and the file is the second, so one Down and Enter
    // pick it. Another order would make the keys choose something else.
    ASSERT_EQ(list->GetSelection(), 0);
    ASSERT_EQ(list->FindString("pvanal-sine.pv"), 1);
    pickInSpectralList(program, list, {WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(program.waitUntil([&] { return canvas->curvePoints(0)[bins - 1] == 260.0f; }, 5000))
        << "the curve was not filled; the row shows " << list->GetStringSelection();
    Parameter* file = added->getParameter(608192);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getTextValue(), "pvanal-sine.pv");
    int energetic = 0;
    const auto silent = [&](int frame)
    {
        const float* frameAmplitudes = reference.getAmplitudes()[frame];
        return std::all_of(frameAmplitudes, frameAmplitudes + fileBins, [](float a) { return a == 0.0f; });
    };
    // Finds the frame the editor should have taken. The bound is tested first, so a wholly silent
    // file ends the loop and fails the assertion below instead of reading past the last frame.
    while (energetic < reference.getNumFrames() && silent(energetic))
        ++energetic;
    ASSERT_LT(energetic, reference.getNumFrames()) << "the analysis is silent throughout";
    const float* amplitudes = reference.getAmplitudes()[energetic];
    // Bins past the file's 256 must be 0. The curve's height is compared exactly, since it is
    // worked out from the same value by the plot's own conversion.
    for (int bin = 0; bin < bins; ++bin)
    {
        float value = -1.0f;
        added->getParameter(bin)->getValue(value);
        ASSERT_EQ(value, bin < fileBins ? amplitudes[bin] : 0.0f) << "bin " << bin;
        ASSERT_EQ(canvas->curvePoints(0)[bin], plot.referenceOfNormalized(value)) << "point " << bin;
    }

    // On the screen: the curve no longer on the top row, and not all on the
    // bottom row (a silent frame's curve).
    canvas->Refresh();
    canvas->Update();
    program.pump(200);
    const wxImage screen = program.screen();
    const auto darkAt = [&](int column, int y)
    {
        const wxPoint at =
            canvas->ClientToScreen(canvas->CalcScrolledPosition(wxPoint(plot.columnToPixel(column), y)));
        return screen.GetRed(at.x, at.y) + screen.GetGreen(at.x, at.y) + screen.GetBlue(at.x, at.y) < 300;
    };
    int bottom = 0;
    int top = 0;
    // Every eighth column is sampled. With 1024 bins that makes 128 samples, of which fewer than
    // 126 may lie on the bottom row.
    for (int column = 0; column < bins; column += 8)
    {
        bottom += darkAt(column, plot.bottom());
        top += darkAt(column, SpectralPlot::kTop);
    }
    EXPECT_LT(bottom, bins / 8 - 2) << "the curve lies on the bottom row: the silent frame";
    EXPECT_LE(top, 2) << "the curve is still on the top row";
    const int peak = int(std::max_element(amplitudes, amplitudes + fileBins) - amplitudes);
    EXPECT_GT(amplitudes[peak], 0.0f);
    // Rows grow downwards, so a smaller row means that the tone's bin stands above the bottom.
    EXPECT_LT(plot.referenceToRow(canvas->curvePoints(0)[peak]), plot.bottom())
        << "the tone's bin lies on the bottom row";

    ASSERT_TRUE(Singleton<MediaPool>::instance().unload(path));
    ASSERT_TRUE(program.waitUntil([&] { return list->FindString("pvanal-sine.pv") == wxNOT_FOUND; }))
        << "an unloaded file stays in the file row";
    // The parameter falls back to the entry for no file. The leading spaces belong to its text.
    EXPECT_EQ(file->getTextValue(), "        None");
}

// [Pitch] 1000 Hz -> [Tone] and [Hiss] -> [Quiet] at -40 dB, both ->
// [Analysis] magnitudes -> [Display] -> [Synthesis] -> [Out]: the analyser's
// editor shows the tone's peak at the 1 kHz column over the moving floor of
// the quiet noise and, frozen, keeps its picture.
TEST_F(ProgramGraphEditors, TheAnalyserShowsAToneAtItsColumnAndFrozenKeepsItsPicture)
{
    std::string device, deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    // The two links into the first inlet of the analysis bring tone and noise together. The gain
    // of 0.01 is 20 * log10(0.01) = -40 dB, low enough for the tone to stand out and high enough
    // to leave a floor that moves.
    ASSERT_FALSE(
        program
            .openThroughOSC(
                "analyser.trunel",
                patchDocument(
                    "Analysed",
                    {moduleElement("UID_2", "com.zentor.Constant", "Pitch", -400, 0,
                                   parameterElement(1, "1000")),
                     moduleElement("UID_3", "com.zentor.Constant", "Loudness", -400, 150,
                                   parameterElement(1, "0.5")),
                     moduleElement("UID_4", "com.zentor.Oscillator", "Tone", -200, 0),
                     moduleElement("UID_5", "com.zentor.FFT", "Analysis", -50, 0),
                     moduleElement("UID_6", "com.zentor.SpectralGraphAnalyzer_1", "Display", 50, 150),
                     moduleElement("UID_7", "com.zentor.iFFT", "Synthesis", 150, 0),
                     moduleElement("UID_8", device, "Out", 350, 0),
                     moduleElement("UID_9", "com.zentor.Noise", "Hiss", -400, 300),
                     moduleElement("UID_10", "com.zentor.Gain", "Quiet", -200, 300,
                                   parameterElement(0, "0.01")),
                     linkElement("UID_2", 0, "UID_4", 0), linkElement("UID_3", 0, "UID_4", 1),
                     linkElement("UID_4", 0, "UID_5", 0), linkElement("UID_9", 0, "UID_10", 0),
                     linkElement("UID_10", 0, "UID_5", 0), linkElement("UID_5", 0, "UID_7", 0),
                     linkElement("UID_5", 1, "UID_6", 0), linkElement("UID_6", 0, "UID_7", 1),
                     linkElement("UID_7", 0, "UID_8", 0)}))
            .empty())
        << program.logText();
    program.pump(300);
    added = program.findModule("Display");
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("Display") != nullptr; })) << "no analyser box";
    auto* panel = openBox<SpectralDisplayGraphGUI>();
    ASSERT_NE(panel, nullptr);
    DisplayGraphCanvas* canvas = panel->canvas();
    const SpectralPlot& plot = canvas->plot();
    const double spacing = plot.halfRate / plot.points;
    // The nearest bin to the tone. With a half rate of 22050 and 1024 points a bin is about 21.5
    // Hz wide, and 1000 Hz falls at 46.4, so on bin 46.
    const int toneBin = int(std::lround(1000.0 / spacing));
    // The highest point of the curve: the tone's bin or a neighbour.
    const auto peakBin = [&]
    {
        // The highest point has the smallest value, because heights count downwards from the top.
        // On a flat curve the answer is bin 0.
        const float* points = canvas->curvePoints(0);
        return int(std::min_element(points, points + plot.points) - points);
    };
    // One bin of tolerance, since a tone between two bins may peak in either.
    ASSERT_TRUE(program.waitUntil([&] { return std::abs(peakBin() - toneBin) <= 1; }, 10000))
        << "the curve peaks at bin " << peakBin() << ", the tone lies at " << toneBin;
    // Stops at the first column that reaches the tone's bin, or at the last column. Columns may
    // skip bins, hence the tolerance of one in the check that follows.
    int toneColumn = 0;
    while (toneColumn + 1 < plot.points && canvas->columnToBin(toneColumn) < toneBin)
        ++toneColumn;
    EXPECT_LE(std::abs(canvas->columnToBin(toneColumn) - toneBin), 1) << "no column shows the tone's bin";

    // Live, the noise floor lifts the curve above 5 kHz off the bottom row
    // and moves it there between two pictures.
    int highColumn = 0;
    while (highColumn + 1 < plot.points && canvas->columnToBin(highColumn) * spacing < 5000.0)
        ++highColumn;
    const auto highPicture = [&]
    {
        const wxRect shown(canvas->GetScreenPosition(), canvas->GetClientSize());
        const wxPoint from = canvas->ClientToScreen(
            canvas->CalcScrolledPosition(wxPoint(plot.columnToPixel(highColumn), SpectralPlot::kTop)));
        // Cut to the visible part of the canvas, as the plot may reach beyond it and other
        // windows' pixels would then be compared.
        const wxRect high =
            wxRect(from, wxSize(plot.columnToPixel(plot.points - 1) - plot.columnToPixel(highColumn),
                                plot.height - 2))
                .Intersect(shown);
        return program.screen().GetSubImage(high);
    };
    // Counts the columns above 5 kHz whose point is higher than the bottom row.
    const auto lifted = [&]
    {
        int above = 0;
        for (int column = highColumn; column < plot.points; ++column)
            above += canvas->curvePoints(0)[canvas->columnToBin(column)] < float(plot.bottom());
        return above;
    };
    // More than half of the columns must be lifted. Without a floor the next check would wait for
    // movement in a line that lies still.
    EXPECT_TRUE(program.waitUntil([&] { return lifted() > (plot.points - highColumn) / 2; }, 3000))
        << "no noise floor above 5 kHz: " << lifted() << " of " << plot.points - highColumn << " columns";
    const wxImage live = highPicture();
    // A new screenshot is taken at each try, and one changed pixel is enough.
    EXPECT_TRUE(program.waitUntil([&] { return !samePicture(live, highPicture()); }, 3000))
        << "the live curve did not move";

    // Freeze through the pointer; two pictures a second apart are equal.
    clickButton(program, panel->freezeButton());
    // The state is awaited first and a last repaint is then given time, so that neither falls
    // between the two pictures.
    ASSERT_TRUE(program.waitUntil([&] { return panel->isFrozen(); }, 5000)) << "Freeze did not freeze";
    program.pump(300);
    const wxImage first = spectralPicture(program, canvas);
    program.pump(1000);
    const wxImage second = spectralPicture(program, canvas);
    ASSERT_EQ(first.GetWidth(), second.GetWidth());
    EXPECT_TRUE(samePicture(first, second)) << "the frozen picture changed";
    // The tone still stands in the frozen curve, so the equal pictures are not those of an emptied
    // plot.
    EXPECT_EQ(std::abs(peakBin() - toneBin) <= 1, true);
}

} // namespace
} // namespace zentor::test
