// The spectral curve editors in real editor windows, made by the program's
// module panel factory: the panels each type gets, the tools, drawing with
// the mouse (events at canvas points), the readouts, curve text dropped
// and dragged out, the analyser's colours, refresh and freeze, and large
// FFT sizes whose upper bins have no parameter.

#include "foundation/Singleton.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/panels/PanelFactories.h"
#include "gui/spectral/SpectralCanvas.h"
#include "gui/spectral/SpectralPanels.h"
#include "gui/widgets/ZButton.h"
#include "media/MediaPool.h"
#include "media/PVOCFile.h"
#include "model/editors/EditorHost.h"
#include "model/editors/SpectralCurves.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterServices.h"
#include "modules/spectral/SpectralGraphAnalyzer.h"

#include "CurveEditorFixtures.h"
#include "GuiFixtures.h"
#include "platform/dialogs/FileDialogHost.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PvanalFiles.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// The cast to a reference throws std::bad_cast when the module has no curves, so a wrong type name
// fails here and not later through a null pointer.
SpectralCurves& curvesOf(Trunel& module)
{
    return dynamic_cast<SpectralCurves&>(module);
}

// Meant for values above 0; a value of 0 gives minus infinity.
double decibelsOf(float value)
{
    return 20.0 * std::log10(double(value));
}

// A phase-vocoder file of two frames of size n as the spectral freeze
// writes it: frame 0 holds bin b at (b % 8 + 1) / 16 of n, frame 1 zeros.
std::string spectralPVOC(const std::string& path, int32_t n)
{
    // One amplitude and frequency pair per bin from 0 to n / 2 inclusive: 513 pairs for n = 1024.
    const int32_t pairs = n / 2 + 1;
    const int32_t frames = 2;
    // 56 header bytes, then 8 bytes for each pair of each frame: 56 + 2 * 513 * 8 = 8264 for n =
    // 1024. The vector starts as zeros, so whatever is not put below, the whole second frame
    // included, stays silent.
    std::vector<uint8_t> bytes(56 + size_t(frames) * size_t(pairs) * 8);
    // Copies a four-byte value in the machine's own byte order. The assertion stops a call with a
    // wider type, which would otherwise lose half of its bytes.
    const auto put = [&bytes](size_t at, auto value)
    {
        static_assert(sizeof(value) == 4, "four-byte fields");
        std::memcpy(bytes.data() + at, &value, 4);
    };
    put(0, int32_t(517730));
    put(4, int32_t(56));
    // The size of the sample data in bytes: for n = 1024, 1026 * 2 * 4 = 8208, equal to the 2 *
    // 513 * 8 allotted above. It must change together with the frame count.
    put(8, int32_t((n + 2) * frames * 4));
    put(12, int32_t(36));
    put(16, 44100.0f);
    put(20, int32_t(1));
    put(24, n);
    put(28, n / 2);
    put(32, n * 4 + 8);
    put(36, int32_t(7));
    put(40, 0.0f);
    put(44, 22050.0f);
    put(48, int32_t(1));
    // Fills frame 0 except for its last pair, which stays zero. The amplitude comes first and the
    // frequency four bytes later: with n = 1024, bin 0 gets 64 and 100 Hz, bin 1 gets 128 and 103
    // Hz. Neighbouring bins differ, so a shift by one bin shows.
    for (int32_t b = 0; b + 1 < pairs; ++b)
    {
        put(56 + size_t(b) * 8, float(b % 8 + 1) / 16.0f * float(n));
        put(60 + size_t(b) * 8, 100.0f + float(b) * 3.0f);
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Where a fired parameter change goes besides the module: the OSC sink,
// counting the sends of each parameter id.
class SpectralFiredChanges : public OscParameterSink
{
public:
    // Installs itself as the sink and remembers the one before, which the destructor puts back.
    // Nested objects must therefore end in reverse order, as locals do. Counting begins at
    // construction, so tests create it after their own setup.
    SpectralFiredChanges() : previous(getOscParameterSink()) { setOscParameterSink(this); }
    ~SpectralFiredChanges() override { setOscParameterSink(previous); }
    void sendParameter(Parameter* parameter) override { ++fired[parameter->getId()]; }
    void addParameterAddress(Parameter*) override {}
    void removeParameterAddress(Parameter*) override {}
    void addTrunelMethods(ParameterSource*) override {}
    void removeTrunelMethods(ParameterSource*) override {}
    void removeTrunel(ParameterSource*) override {}

    // Holds an entry for a parameter once it has fired, so comparing the whole map also catches
    // bins that should have stayed quiet.
    std::map<int32_t, int> fired;

private:
    OscParameterSink* previous;
};

class SpectralEditors : public test::CurveEditorTest
{
public:
    // Sends the button's command to its parent's handler, as a press would, and returns when it
    // has been handled. A null button fails the test but leaves just this helper.
    static void click(ZButton* button)
    {
        ASSERT_NE(button, nullptr);
        wxCommandEvent command(wxEVT_MENU, button->GetId());
        command.SetEventObject(button);
        button->GetParent()->GetEventHandler()->ProcessEvent(command);
    }
};

TEST_F(SpectralEditors, EachTypeOpensItsCurvePanelWithItsScaleFileRowAndFontMargin)
{
    struct Row
    {
        const char* type;
        const char* panel;
        bool decibels;
        bool fileRow;
    };
    const Row rows[] = {
        {"com.zentor.SpectralGraph", "graph", true, true},
        {"com.zentor.SpectralBinDelay2", "graph", false, false},
        {"com.zentor.SpectralBinDelay", "graph", false, false},
        {"com.zentor.SpectralGraphAnalyzer_1", "display", true, false},
        {"com.zentor.SpectralGraphAnalyzer_4", "display", true, false},
        {"com.zentor.SpectralGraphEditor", "editor", true, false},
    };
    // Each type gets its own bench with an FFT size of 1024, hence the 512 points expected of the
    // canvas.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        test::ModuleBench bench(44100, 256, 1024);
        Trunel& module = bench.create(row.type);
        module.showGUI(nullptr);
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        ASSERT_NE(editor, nullptr);
        test::settle();
        test::pumpEvents(50);
        ContainedGUI* panel = editor->getPanel();
        // Stays null when the panel is none of the three classes, which the assertion after the
        // chain reports. The chain also checks that the class found is the one the row names.
        SpectralCanvas* canvas = nullptr;
        if (auto* graph = dynamic_cast<SpectralGraphGUI*>(panel))
        {
            EXPECT_STREQ(row.panel, "graph");
            canvas = graph->canvas();
            EXPECT_EQ(graph->fileChoice() != nullptr, row.fileRow);
            EXPECT_EQ(graph->selectButton() != nullptr, row.fileRow);
        }
        else if (auto* display = dynamic_cast<SpectralDisplayGraphGUI*>(panel))
        {
            EXPECT_STREQ(row.panel, "display");
            canvas = display->canvas();
        }
        else if (auto* eq = dynamic_cast<SpectralEditorGraphGUI*>(panel))
        {
            EXPECT_STREQ(row.panel, "editor");
            canvas = eq->canvas();
        }
        ASSERT_NE(canvas, nullptr) << "not a spectral panel";
        // Refresh marks the canvas and Update paints it at once. The left margin depends on the
        // font and is compared after that paint.
        canvas->Refresh();
        canvas->Update();
        test::pumpEvents(50);
        EXPECT_EQ(canvas->plot().points, 512);
        EXPECT_EQ(canvas->plot().left, test::smallFontMargin()) << "the margin after a paint";
        EXPECT_EQ(canvas->isDecibelScale(), row.decibels);
        EXPECT_GE(canvas->plot().height, 240);
        module.closeGUI();
    }
}

TEST_F(SpectralEditors, TheToolsSetEveryBinInDecibelsOrLinearlyAndTheEQCanvasFollows)
{
    struct Row
    {
        const char* type;
        CurveTool tool;
        std::vector<float> before;
        std::vector<float> after;
    };
    // On a decibel scale Inverse maps d to -100 - d: 1.0 is 0 dB and becomes -100 dB, or 1e-5, and
    // 0.1 is -20 dB and becomes -80 dB, or 1e-4. 1e-6 is -120 dB, below the scale, and ends at 0
    // dB, or 1.0, as does 0. The delays are linear up to 5000, so 1000 becomes 4000.
    const Row rows[] = {
        {"com.zentor.SpectralGraphEditor",
         CurveTool::Inverse,
         {1.0f, 1e-6f, 0.1f, 0.0f},
         {1e-5f, 1.0f, 1e-4f, 1.0f}},
        {"com.zentor.SpectralGraph", CurveTool::Inverse, {1.0f, 1e-6f, 0.1f}, {1e-5f, 1.0f, 1e-4f}},
        {"com.zentor.SpectralBinDelay2",
         CurveTool::Inverse,
         {1000.0f, 5000.0f, 0.0f},
         {4000.0f, 0.0f, 5000.0f}},
        {"com.zentor.SpectralBinDelay2", CurveTool::AllToMax, {1000.0f, 0.0f}, {5000.0f, 5000.0f}},
        {"com.zentor.SpectralGraph", CurveTool::AllToMin, {1.0f, 0.5f}, {0.0f, 0.0f}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.type << " tool " << int(row.tool));
        test::ModuleBench bench(44100, 256, 1024);
        Trunel& module = bench.create(row.type);
        SpectralCurves& curves = curvesOf(module);
        // The values are set before the panel opens, so the tool works on a curve the panel found
        // and did not draw itself.
        for (size_t bin = 0; bin < row.before.size(); ++bin)
            curves.setValue(int(bin), row.before[bin]);
        auto* panel = open<SpectralToolPanel>(module);
        ASSERT_NE(panel, nullptr);
        click(panel->toolButton(row.tool));
        for (size_t bin = 0; bin < row.after.size(); ++bin)
        {
            // The tolerance is 1e-6 for small values and grows with the value above 1, as a fixed
            // one would be too strict for floats near 5000.
            EXPECT_NEAR(curves.getValue(int(bin)), row.after[bin], 1e-6f * std::max(1.0f, row.after[bin]))
                << "bin " << bin;
            // A bin's value lives in the curve and in the parameter of the same index, and a tool
            // has to bring both to the new value.
            double parameter = -1.0;
            module.getParameter(int(bin))->getValue(parameter);
            EXPECT_NEAR(parameter, row.after[bin], 1e-6 * std::max(1.0f, row.after[bin])) << "bin " << bin;
        }
        // The table lists just the first bins; a tool must reach all 512.
        if (row.tool == CurveTool::AllToMax)
            for (int bin = 0; bin < 512; ++bin)
                ASSERT_EQ(curves.getValue(bin), 5000.0f) << "bin " << bin;
        if (auto* eq = dynamic_cast<SpectralEditorGraphGUI*>(panel))
        {
            // The plot runs from row 20 at 0 dB to row 260 at -100 dB, so bin 0 ends at the bottom
            // and bin 1 at the top.
            EXPECT_EQ(eq->canvas()->curvePoints(0)[0], 260.0f) << "0 dB inverted to -100 dB";
            EXPECT_EQ(eq->canvas()->curvePoints(0)[1], 20.0f) << "-120 dB inverted to 0 dB";
        }
        module.closeGUI();
    }
}

TEST_F(SpectralEditors, EachToolFiresTheChangeOfEveryBinOnce)
{
    struct Row
    {
        const char* type;
        CurveTool tool;
    };
    const Row rows[] = {
        {"com.zentor.SpectralGraph", CurveTool::Inverse},
        {"com.zentor.SpectralGraph", CurveTool::AllToMin},
        {"com.zentor.SpectralGraph", CurveTool::AllToMax},
        {"com.zentor.SpectralBinDelay2", CurveTool::Inverse},
        {"com.zentor.SpectralBinDelay2", CurveTool::AllToMax},
        {"com.zentor.SpectralGraphEditor", CurveTool::Inverse},
        {"com.zentor.SpectralGraphEditor", CurveTool::AllToMax},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.type << " tool " << int(row.tool));
        test::ModuleBench bench(44100, 256, 1024);
        Trunel& module = bench.create(row.type);
        auto* panel = open<SpectralToolPanel>(module);
        ASSERT_NE(panel, nullptr);
        // Created once the panel is open, so changes fired while opening are not counted.
        SpectralFiredChanges changes;
        click(panel->toolButton(row.tool));
        // Gives the editor an idle turn before counting, so a change fired again from idle work
        // would show as a 2.
        idle(module);
        // 512 distinct ids together with a count of 1 for bins 0 to 511 mean that no other
        // parameter fired.
        EXPECT_EQ(changes.fired.size(), 512u) << "bins fired";
        for (int bin = 0; bin < 512; ++bin)
            ASSERT_EQ(changes.fired[bin], 1) << "bin " << bin;
        module.closeGUI();
    }
}

TEST_F(SpectralEditors,
       ADragSetsTheBinsBetweenByTheSlopeFiringEachOnceAClickAloneNothingAndTheReadoutsShowDecibels)
{
    test::ModuleBench bench(44100, 256, 1024);
    Trunel& module = bench.create("com.zentor.SpectralGraph");
    SpectralCurves& curves = curvesOf(module);
    auto* panel = open<SpectralGraphGUI>(module);
    ASSERT_NE(panel, nullptr);
    GraphCanvas* canvas = panel->canvas();
    canvas->Refresh();
    canvas->Update();
    // A reference into the canvas, taken after the paint above so that the columns turn into
    // pixels with the margin in use.
    const SpectralPlot& plot = canvas->plot();
    const auto at = [&](int column, int y) { return wxPoint(plot.columnToPixel(column), y); };

    // A click alone; then each bin a drag writes fires its change once.
    SpectralFiredChanges changes;
    // A press and a release with no motion between them: drawing happens on motion, so the curve
    // must stay at 0.
    test::canvasMouse(canvas, wxEVT_LEFT_DOWN, at(256, 44), true);
    test::canvasMouse(canvas, wxEVT_LEFT_UP, at(256, 44), false);
    for (int bin = 0; bin < 512; ++bin)
        ASSERT_EQ(curves.getValue(bin), 0.0f) << "bin " << bin << " after a click";
    EXPECT_TRUE(changes.fired.empty()) << "a click fired changes";

    // Column 200 (bin 10) at row 100 to column 256 (bin 21) at row 44.
    test::canvasMouse(canvas, wxEVT_LEFT_DOWN, at(200, 100), true);
    test::canvasMouse(canvas, wxEVT_MOTION, at(200, 100), true);
    test::canvasMouse(canvas, wxEVT_MOTION, at(256, 44), true);
    test::canvasMouse(canvas, wxEVT_LEFT_UP, at(256, 44), false);
    // Row 44 lies 24 rows below the top of the plot at row 20. With a height of 240 that is 24 /
    // 240 of the -100 dB range, or -10 dB.
    const double rowDecibels = (44 - 20) / double(plot.height) * -100.0;
    EXPECT_NEAR(decibelsOf(curves.getValue(21)), rowDecibels, 1e-4);
    // The slope is (44 - 100) / (256 - 200) = -1 row per column, and it is applied once per bin:
    // bin 11 lands on row 99 and bin 20 on row 90. Bin 21, under the pointer, takes the pointer's
    // own row 44.
    for (int bin = 11; bin <= 20; ++bin)
        EXPECT_NEAR(decibelsOf(curves.getValue(bin)), (100 - (bin - 10) - 20) / double(plot.height) * -100.0,
                    1e-4)
            << "bin " << bin;
    // The bin after the last one drawn stays untouched.
    EXPECT_EQ(curves.getValue(22), 0.0f);
    // Bin 10 belongs here too: the first motion, at the point of the press, wrote it. The second
    // motion must not fire it again.
    std::map<int32_t, int> once;
    for (int bin = 10; bin <= 21; ++bin)
        once[bin] = 1;
    EXPECT_EQ(changes.fired, once);
    // The sink is still counting, so it is emptied before the next drag.
    changes.fired.clear();
    const std::string drawn = status(module);
    EXPECT_NE(drawn.find("Hz: "), std::string::npos) << drawn;
    EXPECT_EQ(drawn.substr(drawn.size() - 2), "dB") << drawn;

    // A slow drag over the high columns: the skipped bins at the new row.
    test::canvasMouse(canvas, wxEVT_LEFT_DOWN, at(500, 60), true);
    test::canvasMouse(canvas, wxEVT_MOTION, at(500, 60), true);
    test::canvasMouse(canvas, wxEVT_MOTION, at(501, 60), true);
    test::canvasMouse(canvas, wxEVT_LEFT_UP, at(501, 60), false);
    once.clear();
    // Both motions are on row 60, so the slope is 0 and the bins skipped between the two columns
    // all get the same level, about -16.7 dB at a height of 240.
    for (int bin = canvas->columnToBin(500); bin <= canvas->columnToBin(501); ++bin)
    {
        EXPECT_NEAR(decibelsOf(curves.getValue(bin)), (60 - 20) / double(plot.height) * -100.0, 1e-4)
            << "bin " << bin;
        once[bin] = 1;
    }
    // Guards the check itself: if the two columns fell on adjacent bins, no bin would be skipped
    // and the loop above would prove little.
    EXPECT_GT(once.size(), 2u) << "the columns lie several bins apart";
    EXPECT_EQ(changes.fired, once);
    // The drawn points are compared after an idle turn, in which the canvas picks up the new
    // values.
    idle(module);
    for (int bin = canvas->columnToBin(500); bin <= canvas->columnToBin(501); ++bin)
        EXPECT_EQ(canvas->curvePoints(0)[bin], float(plot.rowToReference(60)))
            << "point " << bin << " followed";

    // Hover over a bin at 0: "-oodB".
    test::canvasMouse(canvas, wxEVT_MOTION, at(400, 150), false);
    EXPECT_NE(status(module).find("Hz: -oodB"), std::string::npos) << status(module);
    // Column 256 is bin 21, drawn at -10 dB above. The pointer is on row 150, so the readout takes
    // the level from the curve and not from the height of the pointer.
    test::canvasMouse(canvas, wxEVT_MOTION, at(256, 150), false);
    EXPECT_NE(status(module).find("Hz: -10.000000dB"), std::string::npos) << status(module);
    // The readout names the frequency of the bin under the pointer.
    const int hovered = canvas->columnToBin(256);
    // rfind with position 0 tests that the status text starts with the expected readout.
    EXPECT_EQ(
        status(module).rfind(plot.hoverText(curves.getBinFrequency(hovered), curves.getValue(hovered)), 0),
        0u)
        << status(module) << " over bin " << hovered;
    // Makes the comparison above meaningful: with equal frequencies in neighbouring bins, a
    // readout of the wrong bin could go unnoticed.
    EXPECT_NE(curves.getBinFrequency(hovered), curves.getBinFrequency(hovered + 1));
    module.closeGUI();
}

TEST_F(SpectralEditors, CurveTextDroppedSetsTheFirstBinsAndBadPiecesLogAndCountAsZero)
{
    struct Row
    {
        const char* text;
        std::vector<float> values;
        bool logged;
        // The bins set, each firing its change once.
        size_t set;
    };
    // A piece counts once its semicolon is there, so "0.5;0.25" sets one bin and bin 1 keeps its
    // 0. A piece that is no number, is too large for a float or is nan is logged and sets its bin
    // to 0, and the pieces after it still land on their own bins.
    const Row rows[] = {
        {"0.5;0.25;", {0.5f, 0.25f, 0.0f}, false, 2},
        {"0.5;0.25", {0.5f, 0.0f}, false, 1},
        {"abc;", {0.0f, 0.0f}, true, 1},
        {"1e999;0.5;", {0.0f, 0.5f}, true, 2},
        {"nan;0.5;", {0.0f, 0.5f}, true, 2},
    };
    for (const char* type : {"com.zentor.SpectralGraph", "com.zentor.SpectralGraphEditor"})
        for (const Row& row : rows)
        {
            SCOPED_TRACE(testing::Message() << type << " \"" << row.text << '"');
            test::ModuleBench bench(44100, 256, 1024);
            Trunel& module = bench.create(type);
            SpectralCurves& curves = curvesOf(module);
            // Bin 0 starts at 0.75, so the 0 expected after a bad piece must have been written and
            // cannot be the initial value.
            curves.setValue(0, 0.75f);
            auto* panel = dynamic_cast<wxWindow*>(open<SpectralToolPanel>(module));
            ASSERT_NE(panel, nullptr);
            auto* target = dynamic_cast<CurveDropTarget*>(panel->GetDropTarget());
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(target->OnData(0, 0, wxDragCopy), wxDragNone) << "a drop without data is refused";
            test::LogCapture log;
            // Created after the curve is prepared and the panel open, so just the drop is counted.
            SpectralFiredChanges changes;
            EXPECT_TRUE(target->OnDropText(0, 0, row.text));
            EXPECT_EQ(log.contains("GraphCanvas::OnDropText"), row.logged) << log.text();
            std::map<int32_t, int> once;
            for (size_t bin = 0; bin < row.set; ++bin)
                once[int32_t(bin)] = 1;
            EXPECT_EQ(changes.fired, once);
            // Compares the curve and the parameter exactly, as 0.5 and 0.25 have no rounding in a
            // float.
            for (size_t bin = 0; bin < row.values.size(); ++bin)
            {
                EXPECT_EQ(curves.getValue(int(bin)), row.values[bin]) << "bin " << bin;
                float parameter = -1.0f;
                module.getParameter(int(bin))->getValue(parameter);
                EXPECT_EQ(parameter, row.values[bin]) << "parameter " << bin;
            }
            module.closeGUI();
        }
}

TEST_F(SpectralEditors, AFrozenDisplayDragsOutItsFirstCurveAsTextThatAnotherGraphTakes)
{
    test::ModuleBench bench(44100, 256, 1024);
    Trunel& analyzer = bench.create("com.zentor.SpectralGraphAnalyzer_1");
    // Created in the same bench as the analyser, so both editors are open while the text passes
    // from one to the other.
    Trunel& graph = bench.createCompanion("com.zentor.SpectralGraph");
    auto* display = open<SpectralDisplayGraphGUI>(analyzer);
    ASSERT_NE(display, nullptr);
    curvesOf(analyzer).setValue(0, 1.0f);
    curvesOf(analyzer).setValue(1, 0.5f);
    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<wxCustomDataObject> data(display->canvas()->curveData());
    EXPECT_EQ(data->GetFormat(), wxDataFormat(kCurveFormatName));
    // Built with an explicit length, so the data need not end in a zero byte.
    const std::string text(static_cast<const char*>(data->GetData()), data->GetSize());
    // "1.0;" has 4 characters and "0.500000;" has 9, which makes the 13. With 510 more bins of 4
    // characters the whole text is 2053 long.
    EXPECT_EQ(text.substr(0, 13), "1.0;0.500000;");
    EXPECT_EQ(text.size(), 13 + 510 * 4u) << "every bin, each \"0.0;\" after the first two";

    auto* panel = dynamic_cast<wxWindow*>(open<SpectralGraphGUI>(graph));
    ASSERT_NE(panel, nullptr);
    auto* target = dynamic_cast<CurveDropTarget*>(panel->GetDropTarget());
    ASSERT_NE(target, nullptr);
    // The last piece carries its semicolon as well, so the receiving graph takes the text as it
    // is.
    EXPECT_TRUE(target->OnDropText(0, 0, text));
    EXPECT_EQ(curvesOf(graph).getValue(0), 1.0f);
    EXPECT_EQ(curvesOf(graph).getValue(1), 0.5f);
    graph.closeGUI();
    analyzer.closeGUI();
}

TEST_F(SpectralEditors, TheAnalyserGivesAColourMenuPerChannelAndFreezesOnlyWithOneChannel)
{
    test::ModuleBench bench(44100, 256, 1024);
    Trunel& two = bench.create("com.zentor.SpectralGraphAnalyzer_2");
    auto* panel = open<SpectralDisplayGraphGUI>(two);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->colourButtons().size(), 2u);
    EXPECT_EQ(panel->colourButtons()[0]->GetLabel(), "Chan 0 colour");
    EXPECT_EQ(panel->colourButtons()[1]->GetLabel(), "Chan 1 colour");
    EXPECT_EQ(panel->freezeButton(), nullptr);
    // The id is 256, plus 16 for channel 1, plus 1 for Black: 273. Red is two items further on,
    // which gives the 275 used below.
    EXPECT_TRUE(panel->colourMenu(1)->IsChecked(256 + 16 + 1)) << "channel 1 on Black";
    EXPECT_EQ(panel->canvas()->pen(1).GetColour(), *wxBLACK);

    wxCommandEvent red(wxEVT_MENU, 275);
    panel->onColourMenu(red);
    EXPECT_EQ(panel->canvas()->pen(1).GetColour(), *wxRED);
    EXPECT_TRUE(panel->colourMenu(1)->IsChecked(275));
    EXPECT_FALSE(panel->colourMenu(1)->IsChecked(273));
    // The pen is changed behind the menu's back while Red stays ticked. If choosing Red again did
    // any work, the pen would turn red; it has to remain green.
    panel->canvas()->setPen(1, *wxGREEN_PEN);
    panel->onColourMenu(red);
    EXPECT_EQ(panel->canvas()->pen(1).GetColour(), *wxGREEN) << "the ticked item again does nothing";
    // The choices were made in the menu of channel 1, so channel 0 keeps its white.
    EXPECT_EQ(panel->canvas()->pen(0).GetColour(), *wxWHITE);
    two.closeGUI();
}

TEST_F(SpectralEditors, TheAnalyserRefreshesEvery75msAndFreezesAsItsStateTableSays)
{
    test::ModuleBench bench(44100, 256, 1024);
    Trunel& module = bench.create("com.zentor.SpectralGraphAnalyzer_1");
    SpectralCurves& curves = curvesOf(module);
    auto* panel = open<SpectralDisplayGraphGUI>(module);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->freezeButton(), nullptr);
    DisplayGraphCanvas* canvas = panel->canvas();
    // Processes one block first, so the rows do not count as cleared when the refresh is tested.
    bench.run(1);

    // Refresh: 50 ms is not enough, 80 more is; the rows are then cleared.
    curves.setValue(5, 1.0f);
    // The time passed in adds up over calls: after 50 ms the point is still at the bottom row 260,
    // and 30 more make 80, past the 75 needed. The value 1.0 is 0 dB and moves the point to the
    // top row 20.
    panel->idle(50.0);
    EXPECT_EQ(canvas->curvePoints(0)[5], 260.0f);
    panel->idle(30.0);
    EXPECT_EQ(canvas->curvePoints(0)[5], 20.0f);
    // Reading the rows for a refresh also clears them. That state lasts until the next processed
    // block and decides below whether a press of Freeze takes effect at once.
    EXPECT_TRUE(curves.isCleared());
    EXPECT_EQ(curves.getValue(5), 0.0f);

    auto& analyzer = dynamic_cast<SpectralGraphAnalyzer&>(module);
    // Freeze presses the button with no new block, Idle lets 80 ms pass, and BlockThenFreeze
    // processes a block and then presses.
    enum Action
    {
        Freeze,
        Idle,
        BlockThenFreeze
    };
    struct Step
    {
        const char* name;
        Action action;
        bool frozen;
        bool pending;
        bool held;
    };
    // One continuous sequence: each step starts in the state the previous one left, so steps
    // cannot be reordered or removed singly. On cleared rows there is nothing new to freeze, so a
    // press is just noted as pending. The flags are those expected after the action, with held
    // telling whether the module itself is stopped.
    const Step steps[] = {
        {"live, just cleared: Freeze is pending", Freeze, false, true, false},
        {"live, pending: the next refresh freezes", Idle, true, false, true},
        {"frozen, just cleared: Freeze is pending", Freeze, true, true, true},
        {"frozen, pending: no idle work", Idle, true, true, true},
        {"frozen, after a block: Freeze unfreezes and drops the pending press", BlockThenFreeze, false, false,
         false},
        {"live, after a block: Freeze freezes at once", BlockThenFreeze, true, false, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Gives bin 9 a value to draw. Setting a value does not end the cleared state; a processed
        // block does.
        curves.setValue(9, 1.0f);
        const float before = canvas->curvePoints(0)[9];
        wxCommandEvent press;
        if (step.action == BlockThenFreeze)
            bench.run(1);
        if (step.action == Idle)
            panel->idle(80.0);
        else
            panel->onFreeze(press);
        EXPECT_EQ(panel->isFrozen(), step.frozen);
        EXPECT_EQ(panel->isPending(), step.pending);
        EXPECT_EQ(analyzer.isHeld(), step.held);
        // These two extra checks are picked by words in the step's name, so rewording a name
        // silently drops its check.
        if (std::string(step.name).find("no idle work") != std::string::npos)
            EXPECT_EQ(canvas->curvePoints(0)[9], before) << "no refresh while frozen";
        if (std::string(step.name).find("at once") != std::string::npos)
            EXPECT_EQ(canvas->curvePoints(0)[9], 20.0f) << "refreshed as it froze";
    }
    module.closeGUI();
}

TEST_F(SpectralEditors, AtFFTSize32768AFourChannelAnalyserAndAGraphDrawAndRefreshTheirUpperBins)
{
    // An FFT size of 32768 gives 16384 bins per channel. The curves are addressed as one array,
    // channel after channel, so bin b of channel c has the index c * 16384 + b.
    test::ModuleBench bench(44100, 256, 32768);
    Trunel& analyzer = bench.create("com.zentor.SpectralGraphAnalyzer_4");
    SpectralCurves& curves = curvesOf(analyzer);
    // Set before the editor opens, so the point checked below can come just from the initial
    // reading of the row: bin 16000 of channel 3.
    curves.setValue(3 * 16384 + 16000, 1.0f);
    auto* display = open<SpectralDisplayGraphGUI>(analyzer);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->canvas()->plot().points, 16384);
    EXPECT_EQ(display->canvas()->curvePoints(3)[16000], 20.0f) << "the initial point from the row";
    display->canvas()->Refresh();
    display->canvas()->Update();
    curves.setValue(2 * 16384 + 12000, 1.0f);
    // 100 ms in one call is past the 75 ms interval, so this single call refreshes.
    display->idle(100.0);
    EXPECT_EQ(display->canvas()->curvePoints(2)[12000], 20.0f) << "refreshed from the row";
    EXPECT_EQ(curves.getValue(2 * 16384 + 12000), 0.0f) << "cleared after the refresh";
    analyzer.closeGUI();

    Trunel& graph = bench.createCompanion("com.zentor.SpectralGraph");
    auto* panel = open<SpectralGraphGUI>(graph);
    ASSERT_NE(panel, nullptr);
    click(panel->toolButton(CurveTool::AllToMax));
    EXPECT_EQ(curvesOf(graph).getValue(8191), 1.0f);
    // Bins with no parameter keep their value in the curve alone, so the tool must write there and
    // not go through the parameter.
    EXPECT_EQ(curvesOf(graph).getValue(16383), 1.0f) << "a bin without a parameter";
    click(panel->toolButton(CurveTool::Inverse));
    // 1.0 is 0 dB and inverts to -100 dB, or 1e-5. The tolerance is small against that value, so a
    // bin left at 0 would fail.
    EXPECT_NEAR(curvesOf(graph).getValue(16383), 1e-5f, 1e-9f);
    graph.closeGUI();
}

// The stand-in as the spectral freeze writes it, and a PVOC-EX file of
// pvanal (whose first frame is the silence before the sound: the first
// frame with energy is taken).
TEST_F(SpectralEditors, APVOCFileSelectedAppearsInTheFileRowFillsTheCurveWhenChosenAndLeavesWhenUnloaded)
{
    // Comes before the first use of the pool, so the test runs on temporary settings.
    test::TempSettings settings;
    MediaPool& pool = Singleton<MediaPool>::instance();
    // The pool needs its list of file types before it can take a file.
    pool.buildFileTypeList();
    test::AnsweringFileDialogs dialogs;
    // Global and pointing at a local object, so it is reset before the test ends.
    platform::setFileDialogHost(&dialogs);
    test::TempFolder folder;
    struct Row
    {
        const char* name;
        std::string path;
        // Half the FFT size of the file: 512 for the written file, which fills the curve, and 256
        // for the pvanal one, which leaves the upper half without data.
        int32_t fileBins;
    };
    std::vector<Row> rows = {{"curve.pv", spectralPVOC(folder.path() + "/curve.pv", 1024), 512}};
    std::string why;
    // Making this file can fail, for example where the tool is not available. The reason is kept
    // in why, and the row is left out.
    const bool pvanal = test::makePvanalSine(folder.path() + "/pvanal.pv", 1000.0, 512, why);
    if (pvanal)
        rows.push_back({"pvanal.pv", folder.path() + "/pvanal.pv", 256});

    test::ModuleBench bench(44100, 256, 1024);
    Trunel& module = bench.create("com.zentor.SpectralGraph");
    auto* panel = open<SpectralGraphGUI>(module);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->fileChoice(), nullptr);
    SpectralCurves& curves = curvesOf(module);
    const GraphCanvas* canvas = panel->canvas();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Loads the file a second time, independently of the panel, to get the values the curve is
        // compared with.
        PVOCFile reference(row.path);
        ASSERT_TRUE(reference.load());
        ASSERT_EQ(reference.getFFTSize() / 2, row.fileBins);
        // Raises all bins to the maximum first, so a bin the file does not cover must be set to 0
        // actively and a file that was not applied cannot pass.
        click(panel->toolButton(CurveTool::AllToMax));
        dialogs.answer = {row.path};
        // Selecting just adds the file to the row; the curve is filled when the entry is chosen
        // below.
        click(panel->selectButton());
        const int item = panel->fileChoice()->FindString(row.name);
        ASSERT_NE(item, wxNOT_FOUND) << "the selected file is not in the file row";

        panel->fileChoice()->SetSelection(item);
        // Setting the selection in code sends no event, so the choice event is built and sent by
        // hand.
        wxCommandEvent chosen(wxEVT_CHOICE, panel->fileChoice()->GetId());
        chosen.SetEventObject(panel->fileChoice());
        chosen.SetInt(item);
        panel->fileChoice()->GetEventHandler()->ProcessEvent(chosen);
        idle(module);
        // The first frame with energy (pvanal's first one is silent).
        int frame = 0;
        // Moves on while a frame is all zeros and another one follows, so a wholly silent file
        // ends on its last frame and the index stays in range. The written file has energy in
        // frame 0 and stops there.
        while (frame + 1 < reference.getNumFrames() &&
               std::all_of(reference.getAmplitudes()[frame], reference.getAmplitudes()[frame] + row.fileBins,
                           [](float amplitude) { return amplitude == 0.0f; }))
            ++frame;
        for (int bin = 0; bin < 512; ++bin)
        {
            // Compared exactly, as the curve should hold the file's own normalised amplitudes.
            const float expected = bin < row.fileBins ? reference.getAmplitudes()[frame][bin] : 0.0f;
            ASSERT_EQ(curves.getValue(bin), expected)
                << "bin " << bin << " not filled from the first frame with energy, " << frame;
            ASSERT_EQ(canvas->curvePoints(0)[bin], canvas->plot().referenceOfNormalized(expected))
                << "point " << bin;
            // The bins also take the frequencies measured in the file; bins past its range have
            // none to compare.
            if (bin < row.fileBins)
                ASSERT_EQ(curves.getBinFrequency(bin), reference.getFrequencies()[frame][bin])
                    << "bin " << bin;
        }
        // Applies to the written file, whose amplitudes rise from bin 1 to bin 2, so a flat curve
        // would fail here.
        if (row.fileBins == 512)
        {
            EXPECT_GT(curves.getValue(1), 0.0f);
            EXPECT_NE(curves.getValue(1), curves.getValue(2)) << "the file's shape";
        }

        // Unloads while the editor is still open: the panel has to drop the entry by itself.
        ASSERT_TRUE(pool.unload(row.path));
        EXPECT_EQ(panel->fileChoice()->FindString(row.name), wxNOT_FOUND) << "an unloaded file stays listed";
    }
    // One request per row: choosing an entry and unloading a file must not open the dialog again.
    EXPECT_EQ(dialogs.requests.size(), rows.size());
    platform::setFileDialogHost(nullptr);
    module.closeGUI();
    // Comes last because GTEST_SKIP returns from the test: the other file has been checked by now
    // and the host and editor are released.
    if (!pvanal)
        GTEST_SKIP() << "the PVOC-EX row did not run: " << why;
}

} // namespace
} // namespace zentor
