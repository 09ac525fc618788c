// The graph editors in the running program, as a user reaches them: a
// lookup table, an FIR table and a CC value remapper added from the
// palette, their boxes double-clicked, the curve drawn with the pointer
// (and seen on the screen), "Graph Settings" confirmed with Enter, the FIR
// length typed; each effect read back from the saved patch.

#include "ProgramHarness.h"

#include "app/MainWindow.h"
#include "app/ModulePalette.h"
#include "canvas/Body.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "gui/envelope/EnvelopeGUI.h"
#include "gui/framework/GUIContainer.h"
#include "gui/graphs/GraphGUI.h"
#include "gui/graphs/GraphGUI2.h"
#include "gui/graphs/MIDIGraphGUI.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/TextBox.h"
#include "model/Parameter.h"
#include "model/Trunel.h"
#include "model/TrunelGroup.h"
#include "modules/envelopes/GraphicalEnvelope.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <fstream>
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
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string document = text.str();
    std::map<int, double> values;
    const size_t start = document.find("id=\"" + uid + "\"");
    if (start == std::string::npos)
        return values;
    const size_t end = document.find("</Trunel>", start);
    const std::string module = document.substr(start, end - start);
    const std::regex parameter("<Parameter id=\"(-?[0-9]+)\"[^>]*>([^<]*)</Parameter>");
    for (auto it = std::sregex_iterator(module.begin(), module.end(), parameter);
         it != std::sregex_iterator(); ++it)
    {
        double value = 0.0;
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
    const std::string module = document.substr(start, document.find("</Trunel>", start) - start);
    std::smatch found;
    if (!std::regex_search(module, found,
                           std::regex("<CustomData name=\"mapContents\">([^<]*)</CustomData>")))
        return points;
    std::vector<std::string> pieces;
    std::stringstream list(found[1].str());
    for (std::string piece; std::getline(list, piece, ';');)
        pieces.push_back(piece);
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
    {
        double x = 0.0, y = 0.0;
        ZStringToDouble(pieces[i], &x);
        ZStringToDouble(pieces[i + 1], &y);
        points[x] = y;
    }
    return points;
}

class ProgramGraphEditors : public ::testing::Test
{
public:
    void SetUp() override
    {
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        ASSERT_FALSE(program.openThroughOSC("graph-editors.trunel", patchDocument("Graphs", {})).empty());
        program.pump(200);
        program.clearDialogs();
    }
    void TearDown() override
    {
        if (added)
            added->closeGUI();
        program.pump(100);
        program.dropPendingAnswers();
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    // Adds the palette's entry to the patch, double-clicks its box and
    // answers the module's editor panel.
    template <typename Panel> Panel* addAndOpen(const std::string& paletteEntry, const std::string& type)
    {
        TrunelsTree* palette = program.window().getPalette();
        EXPECT_NE(palette, nullptr);
        if (!palette)
            return nullptr;
        const wxTreeItemId item = palette->findPath(paletteEntry);
        EXPECT_TRUE(item.IsOk()) << "the palette lists no " << paletteEntry;
        if (!item.IsOk())
            return nullptr;
        // What a double-click on the entry sends.
        palette->getTree()->SelectItem(item);
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), item);
        palette->getTree()->GetEventHandler()->ProcessEvent(activated);
        const bool boxed = program.waitUntil(
            [&]
            {
                for (const auto& child : program.root()->getChildren())
                    if (child.second && child.second->getTypeId() == type)
                        added = child.second;
                return added && program.bodyOf(added->getName());
            });
        EXPECT_TRUE(boxed) << "no " << type << " box on the canvas";
        if (!boxed)
            return nullptr;
        program.moveMouse(program.screenPointOf(*program.bodyOf(added->getName())));
        wxUIActionSimulator().MouseDblClick();
        GUIContainer* editor = nullptr;
        program.waitUntil(
            [&]
            {
                editor = dynamic_cast<GUIContainer*>(added->getGUI());
                return editor && editor->IsShown();
            });
        EXPECT_NE(editor, nullptr) << "no editor after the double-click";
        if (!editor)
            return nullptr;
        program.pump(300);
        auto* panel = dynamic_cast<Panel*>(editor->getPanel());
        EXPECT_NE(panel, nullptr) << "not the graph editor";
        return panel;
    }

    wxPoint screenPoint(PointCanvas* canvas, int x, int y) const
    {
        return canvas->ClientToScreen(canvas->CalcScrolledPosition(wxPoint(x, y)));
    }

    // The real pointer: a press at the first column, moves of `step` columns
    // at height y to the last, a release.
    void drag(PointCanvas* canvas, int firstColumn, int lastColumn, int step, int y)
    {
        const int margin = canvas->plotArea().margin;
        program.focus(canvas);
        wxUIActionSimulator input;
        input.MouseMove(screenPoint(canvas, margin + firstColumn, y));
        program.pump(50);
        input.MouseDown();
        program.pump(50);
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
        const std::string path = program.scratchFolder("graph-editors") + "/" + name;
        EXPECT_TRUE(program.saveAs(path));
        return path;
    }

    Program& program = Program::get();
    Trunel* added = nullptr;
};

TEST_F(ProgramGraphEditors, TheLookupCurveIsDrawnWithThePointerAndRampedFromGraphSettings)
{
    auto* panel = addAndOpen<GraphGUI>("Building Blocks\tMath\tLookup Table", "com.zentor.LookupTable");
    ASSERT_NE(panel, nullptr);
    BaseGraphCanvas* canvas = panel->canvas();
    std::vector<double> before;
    for (int index = 0; index < 512; ++index)
    {
        double value = 0.0;
        added->getParameter(index)->getValue(value);
        before.push_back(value);
    }

    // Just above the plot, from point 95 to point 200 in small steps.
    drag(canvas, 95, 200, 3, 12);
    canvas->Update();
    program.pump(200);
    const wxImage screen = program.screen();
    const int margin = canvas->plotArea().margin;
    const auto darkAt = [&](int column, int y)
    {
        const wxPoint at = screenPoint(canvas, margin + column, y);
        return screen.GetRed(at.x, at.y) + screen.GetGreen(at.x, at.y) + screen.GetBlue(at.x, at.y) < 300;
    };
    int onTopLine = 0;
    for (int column = 100; column <= 200; ++column)
        onTopLine += darkAt(column, 20) || darkAt(column, 21);
    EXPECT_EQ(onTopLine, 101) << "the curve is not on the plot's top line over the drag";
    EXPECT_FALSE(darkAt(50, 20) || darkAt(50, 21)) << "the sine's point 50 lies on the top line";

    std::map<int, double> saved = savedGraphParameters(save("lookup-drawn.trunel"), added->getUID());
    ASSERT_EQ(saved.count(511), 1u);
    for (int index = 100; index <= 200; ++index)
        ASSERT_DOUBLE_EQ(saved[index], 1.0) << "point " << index;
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
    for (int index = 0; index < 512; ++index)
        ASSERT_NEAR(saved[index], -1.0 + index * 2.0 / 511.0, 1e-6) << "point " << index;
}

TEST_F(ProgramGraphEditors, TheFIRLengthTypedWithEnterIsSaved)
{
    auto* panel = addAndOpen<GraphGUI2>("Building Blocks\tFilters\tFIR Table", "com.zentor.FIRTable");
    ASSERT_NE(panel, nullptr);
    program.typeInto(panel->lengthField(), "128");
    wxUIActionSimulator().Char(WXK_RETURN);
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            double length = 0.0;
            added->getParameter(1560002)->getValue(length);
            return length == 128.0;
        }))
        << "the length field shows " << panel->lengthField()->GetValue();
    EXPECT_EQ(panel->lengthSlider()->GetValue(), 7);
    const std::map<int, double> saved = savedGraphParameters(save("fir-length.trunel"), added->getUID());
    ASSERT_EQ(saved.count(1560002), 1u);
    EXPECT_EQ(saved.at(1560002), 128.0);
}

TEST_F(ProgramGraphEditors, ARemapCurveDraggedAboveItsAreaPastTheLastColumnIsSavedAtTheTop)
{
    auto* panel =
        addAndOpen<MIDIGraphGUI>("MIDI\tRemappers\tCC Value Remapper", "com.zentor.MIDICCValueRemapper");
    ASSERT_NE(panel, nullptr);
    drag(panel->canvas(), 60, 140, 1, 5);
    const std::map<int, double> saved = savedGraphParameters(save("remap-drawn.trunel"), added->getUID());
    const auto point = [&](int index) { return saved.count(index) ? saved.at(index) : -1.0; };
    for (int index = 64; index <= 127; ++index)
        EXPECT_EQ(point(index), 127.0) << "point " << index;
    for (int index = 0; index < 60; ++index)
        EXPECT_EQ(point(index), double(index)) << "point " << index;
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
    program.click(
        button->ClientToScreen(wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2)));
    ASSERT_TRUE(
        program.waitUntil([&] { return panel->getCurveWindow() && panel->getCurveWindow()->IsShown(); }))
        << "no curve window after \"Edit Envelope\"";
    CurveViewFrame* window = panel->getCurveWindow();
    CurveView* view = window->getView();
    TLLayerGraph& layer = view->graphLayer();
    ASSERT_TRUE(program.waitUntil([&] { return layer.getGraphWidth() > 0; })) << "the view never painted";
    EXPECT_EQ(window->GetTitle(), wxString::FromUTF8(added->getName()));
    const auto onScreen = [&](int x, int y) { return view->ClientToScreen(wxPoint(x, y)); };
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
    EXPECT_EQ(envelope->getPoints(), (CurveDB::Points{{1.0, 1.0}}));
    EXPECT_EQ(colourAt(135, 12), "rgb(255, 0, 0)");

    // '-' doubles the pixels of a unit: the dot goes to 261.
    program.focus(window);
    program.moveMouse(onScreen(400, 100));
    wxUIActionSimulator().Char('-');
    ASSERT_TRUE(program.waitUntil([&] { return layer.getPixelsPerUnit() == 256; })) << "'-' did not zoom";
    EXPECT_EQ(colourAt(263, 12), "rgb(255, 0, 0)");

    // One pixel above the bottom rule at window x 133: (0.5, 0).
    program.click(onScreen(133, layer.getGraphHeight() + 11));
    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    const std::string path = program.patchesFolder() + "/graph-editors.trunel";
    std::map<double, double> saved;
    program.waitUntil([&] { return (saved = savedCurve(path, added->getUID())).size() == 2; });
    EXPECT_EQ(saved, (std::map<double, double>{{0.5, 0.0}, {1.0, 1.0}}));

    // The dot at 261 selected turns blue (right of the line that ends in
    // it); Delete removes it.
    program.click(onScreen(261, 12));
    EXPECT_EQ(colourAt(263, 12), "rgb(0, 0, 255)");
    program.focus(window);
    wxUIActionSimulator().Char(WXK_DELETE);
    ASSERT_TRUE(program.waitUntil([&] { return envelope->getPoints().size() == 1; }))
        << "Delete removed nothing";
    ASSERT_TRUE(program.chooseMenu("File", "Save"));
    program.waitUntil([&] { return (saved = savedCurve(path, added->getUID())).size() == 1; });
    EXPECT_EQ(saved, (std::map<double, double>{{0.5, 0.0}}));
}

} // namespace
} // namespace zentor::test
