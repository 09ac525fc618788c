// The waveform panels in the running program, as a user reaches them: a
// double-click on a wave viewer's box shows what it captures, zoomed by the
// "-" button and resized by a typed size that the saved patch keeps; an
// audio buffer added from the palette takes its loop points from a Shift
// drag and an edge drag in its editor.
//
//   [Constant 220] -frequency-> [Oscillator "Tone"] -> [WaveViewer_1 "Viewer", 500 ms] -> [JACK device]
//   [Constant 0.5] -amplitude--/

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/Body.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/WaveViewWindows.h"
#include "gui/timeline/WaveView.h"
#include "gui/timeline/WaveViewContained.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "media/AudioDataProvider.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/BasicAudioBuffer2.h"
#include "modules/monitors/WaveViewer.h"

#include <gtest/gtest.h>

#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <sstream>

namespace zentor::test
{
namespace
{

// Drives the waveform panels with simulated mouse and key input and reads the result back from the
// model, the screen image and the saved document. The fixture opens this patch before a test and
// closes the editors after it. The tests on an editor find or add a module, double-click its box
// and then poll with waitUntil, because the program reacts in its own event loop. The module ids
// are fixed here, so a test can look up UID_4, the viewer, in a saved file. Window column x shows
// trace column x - 5, hence the 5 in the arithmetic below.
std::string wavePatch(const std::string& device)
{
    return patchDocument(
        "Waves",
        {moduleElement("UID_2", "com.zentor.Constant", "Level", -375, 0, parameterElement(1, "0.5")),
         moduleElement("UID_6", "com.zentor.Constant", "Frequency", -375, 150, parameterElement(1, "220")),
         moduleElement("UID_3", "com.zentor.Oscillator", "Tone", -125, 0),
         moduleElement("UID_4", "com.zentor.WaveViewer_1", "Viewer", 125, 0, parameterElement(0, "500")),
         moduleElement("UID_5", device, "Out", 375, 0), linkElement("UID_2", 0, "UID_3", 1),
         linkElement("UID_6", 0, "UID_3", 0), linkElement("UID_3", 0, "UID_4", 0),
         linkElement("UID_4", 0, "UID_5", 0)});
}

std::string waveFileText(const std::string& path)
{
    // A file that cannot be opened gives an empty text, in which savedParameter then finds
    // nothing.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of parameter `id` of the module element `module` in a saved patch.
std::string savedParameter(const std::string& patch, const std::string& module, int id)
{
    // The closing quote is part of the search text, so UID_4 does not match UID_40; the parameter
    // id below is closed the same way, so 1 does not match 10.
    const size_t element = patch.find("<Trunel id=\"" + module + "\"");
    if (element == std::string::npos)
        return {};
    const size_t end = patch.find("</Trunel>", element);
    const size_t parameter = patch.find("<Parameter id=\"" + std::to_string(id) + "\"", element);
    // The search for the parameter runs on to the end of the document, so a hit behind this
    // module's closing tag belongs to a later module and counts as absent.
    if (parameter == std::string::npos || parameter > end)
        return {};
    // The value is the text between the end of the opening tag and the next tag.
    const size_t value = patch.find('>', parameter) + 1;
    return patch.substr(value, patch.find('<', value) - value);
}

// The whole-number value of a parameter. The module must have a parameter of this id, since the
// pointer is used unchecked; -1 is what remains if getValue writes nothing.
int intOf(Trunel& module, int32_t id)
{
    int value = -1;
    module.getParameter(id)->getValue(value);
    return value;
}

// Each test starts from a freshly opened patch, though the program itself is one instance that
// lives on between tests. What a test changes outside the patch therefore has to be put back in
// TearDown.
class ProgramWaveViews : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Set before the patch is opened, so that replacing a changed patch from an earlier test
        // does not stop at a question.
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        std::string name;
        // Without a JACK device the patch ends in AudioDuplex_0 instead, so the viewer's output is
        // linked in either case.
        if (!program.jackDevice(device, name))
            device = "AudioDuplex_0";
        path = program.openThroughOSC("wave-views.trunel", wavePatch(device));
        ASSERT_FALSE(path.empty()) << program.logText();
        program.pump(300);
        // Drops the dialogs recorded while the patch was opened, so they are not taken for the
        // test's own.
        program.clearDialogs();
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so the root may be missing and any of the children
        // may still have its editor open. The editors close before the preference is restored.
        if (TrunelGroup* root = program.root())
            for (const auto& child : root->getChildren())
                if (child.second)
                    child.second->closeGUI();
        program.pump(100);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }

    // Opens the module's editor as a user does and returns its waveform panel. Null means that no
    // box or no editor came in time, or that the editor holds another kind of panel.
    WaveViewContained* openEditor(Trunel& module)
    {
        // A module just added may not have its box on the canvas yet, so the box is awaited before
        // the mouse moves to it.
        program.waitUntil([&] { return program.bodyOf(module.getName()) != nullptr; });
        canvas::Body* body = program.bodyOf(module.getName());
        if (!body)
            return nullptr;
        program.moveMouse(program.screenPointOf(*body));
        wxUIActionSimulator input;
        input.MouseDblClick();
        // Asks the module anew on each call, because the editor may not exist until the
        // double-click has been handled.
        auto editor = [&] { return dynamic_cast<GUIContainer*>(module.getGUI()); };
        program.waitUntil([&] { return editor() && editor()->IsShown(); });
        program.pump(300);
        return editor() ? dynamic_cast<WaveViewContained*>(editor()->getPanel()) : nullptr;
    }
    // A "Basic Audio Buffer 2 01" added as the palette adds it; null when
    // none came.
    BasicAudioBuffer2* addBufferFromPalette()
    {
        TrunelsTree* palette = program.window().getPalette();
        // The tabs separate the levels of the palette tree. Without a palette the item stays
        // invalid and the check below returns null.
        const wxTreeItemId item = palette ? palette->findPath("Building Blocks\tAudio File\tBasic Audio "
                                                              "Buffer 2\tBasic Audio Buffer 2 01")
                                          : wxTreeItemId();
        if (!item.IsOk())
            return nullptr;
        palette->getTree()->SelectItem(item);
        // The activation is sent straight to the tree's handler, so the item need not be scrolled
        // into view or hit with the mouse.
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, palette->getTree(), item);
        palette->getTree()->GetEventHandler()->ProcessEvent(activated);
        BasicAudioBuffer2* buffer = nullptr;
        program.waitUntil(
            [&]
            {
                for (const auto& child : program.root()->getChildren())
                    if (auto* found = dynamic_cast<BasicAudioBuffer2*>(child.second))
                        buffer = found;
                // The buffer counts as ready when it is in the patch, has a box to double-click
                // and holds samples; a test that drags over its wave needs all three.
                return buffer && program.bodyOf(buffer->getName()) && buffer->getSampleCount() > 0;
            });
        return buffer && buffer->getSampleCount() > 0 ? buffer : nullptr;
    }
    // The layer's last column with strokes, at window x.
    static int traceEnd(WaveViewContained& panel)
    {
        // A layer without strokes gives -1, which lies left of every window column, so it cannot
        // pass for a short trace.
        const TLLayerWave& layer = panel.waveLayer();
        return layer.strokePoints() > 0 ? layer.strokes(0)[size_t(layer.strokePoints()) - 1].x : -1;
    }
    // Black pixels of the panel's view on the screen, and the last column
    // that has one.
    int darkColumns(WaveViewContained& panel, int& last)
    {
        // Refresh marks the panel, Update paints it at once, and the pump gives the display time
        // to show it before the screen is read.
        panel.Refresh(false);
        panel.Update();
        program.pump(150);
        const wxImage screen = program.screen();
        const wxPoint origin = panel.GetScreenPosition();
        const wxSize size = panel.GetClientSize();
        int count = 0;
        last = -1;
        // The result counts pixels, not columns. Since x runs upward, last ends as the rightmost
        // column with a dark pixel, or -1 if there is none. The bottom 16 rows are left out, and a
        // pixel is dark when all three channels are below 60.
        for (int x = 0; x < size.GetWidth(); ++x)
            for (int y = 0; y < size.GetHeight() - 16; ++y)
                if (screen.GetRed(origin.x + x, origin.y + y) < 60 &&
                    screen.GetGreen(origin.x + x, origin.y + y) < 60 &&
                    screen.GetBlue(origin.x + x, origin.y + y) < 60)
                {
                    ++count;
                    last = x;
                }
        return count;
    }

    Program& program = Program::get();
    std::string device;
    std::string path;
};

TEST_F(ProgramWaveViews, TheViewersEditorShowsTheCaptureZoomsOutAndSavesATypedSize)
{
    auto* viewer = dynamic_cast<WaveViewer*>(program.findModule("Viewer"));
    ASSERT_NE(viewer, nullptr);
    WaveViewContained* panel = openEditor(*viewer);
    ASSERT_NE(panel, nullptr) << "the viewer's editor holds no waveform panel";
    // Read anew at each use, as the number of frames changes when a new size is typed.
    const auto frames = [&] { return viewer->getDataProvider()->getNumFrames(); };
    ASSERT_TRUE(program.waitUntil([&] { return panel->waveLayer().hasData() && frames() > 1000; }));
    int last = -1;
    const bool drawn = program.waitUntil([&] { return darkColumns(*panel, last) > 100; }, 5000);
    EXPECT_TRUE(drawn) << "no black strokes on the screen: spp " << panel->waveLayer().getSamplesPerPixel()
                       << " points " << panel->waveLayer().strokePoints() << " "
                       << panel->GetScreenPosition().x << "," << panel->GetScreenPosition().y << " "
                       << panel->GetClientSize().GetWidth() << "x" << panel->GetClientSize().GetHeight();

    for (int press = 0; press < 2; ++press)
    {
        program.click(centreOf(panel->zoomOutButton()));
        program.pump(100);
    }
    ASSERT_TRUE(program.waitUntil([&] { return panel->waveLayer().getSamplesPerPixel() == 128; }));
    // For example, 24000 frames at 128 samples a pixel fill 187.5 columns, so the trace should end
    // near window column 192.5, give or take 2.
    EXPECT_NEAR(traceEnd(*panel), 5 + frames() / 128.0, 2.0);
    // Called for last alone: the pixels must show nothing dark beyond the end that the strokes
    // claim, with one column to spare.
    darkColumns(*panel, last);
    EXPECT_LE(last, traceEnd(*panel) + 1) << "white after the trace";

    program.typeInto(panel->valueField(), "250");
    // Return commits the typed text; the wait below then checks that it reached the module's
    // parameter.
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    double size = 0.0;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            viewer->getParameter(WaveViewer::ParameterSizeInMs)->getValue(size);
            return size == 250.0;
        }));
    // The frames in 250 ms, a quarter of a second: at 48 samples a millisecond 48 * 250 = 12000.
    // The trace then ends near 5 + 12000 / 128 = 98.75.
    const uint32_t quarter = uint32_t(viewer->getDSPInfo()->samplesPerMs * 250.0);
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            // The capture and its drawing may follow the parameter with a delay, so each poll asks
            // for a repaint and tests both the frame count and the trace end.
            panel->Refresh(false);
            return frames() == quarter && std::abs(traceEnd(*panel) - (5 + quarter / 128.0)) <= 3.0;
        }))
        << traceEnd(*panel) << " for " << frames() << " frames";

    const std::string saved = program.scratchFolder("wave-views") + "/viewer.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    // Compared as a number, so the file may write 250 or 250.000. Parameter 0 of UID_4 is the size
    // that wavePatch set to 500.
    EXPECT_EQ(std::atof(savedParameter(waveFileText(saved), "UID_4", 0).c_str()), 250.0)
        << waveFileText(saved);
}

TEST_F(ProgramWaveViews, ABufferFromThePaletteTakesItsLoopPointsFromTheMouse)
{
    BasicAudioBuffer2* buffer = addBufferFromPalette();
    ASSERT_NE(buffer, nullptr) << "no audio buffer on the canvas";
    WaveViewContained* panel = openEditor(*buffer);
    ASSERT_NE(panel, nullptr) << "the buffer's editor holds no waveform panel";
    ASSERT_TRUE(program.waitUntil([&] { return panel->waveLayer().isShowable(); }));

    const wxPoint origin = panel->GetScreenPosition();
    wxUIActionSimulator input;
    // Shift goes down before the button and up after it, so the whole drag carries the modifier.
    input.KeyDown(WXK_SHIFT);
    input.MouseMove(origin + wxPoint(105, 60));
    input.MouseDown();
    // The drag runs leftwards, from window column 105 to 55, so the in point comes from where it
    // ends and the out point from where it began.
    for (int x = 95; x >= 55; x -= 10)
    {
        input.MouseMove(origin + wxPoint(x, 60));
        program.pump(20);
    }
    input.MouseUp();
    input.KeyUp(WXK_SHIFT);
    // Window columns 55 and 105 are trace columns 50 and 100. At 32 samples a pixel the loop
    // starts at 50 * 32 = 1600 and its last sample is 100 * 32 - 1 = 3199, as the out point is
    // inclusive.
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            return intOf(*buffer, BasicAudioBuffer2::ParameterInPoint) == 1600 &&
                   intOf(*buffer, BasicAudioBuffer2::ParameterOutPoint) == 3199;
        }))
        << intOf(*buffer, BasicAudioBuffer2::ParameterInPoint) << " "
        << intOf(*buffer, BasicAudioBuffer2::ParameterOutPoint);
    const std::string saved = program.scratchFolder("wave-views") + "/buffer.trunel";
    ASSERT_TRUE(program.saveAs(saved));
    const std::string text = waveFileText(saved);
    // The palette's buffer has no id fixed by the test, so it is asked for.
    const std::string id = buffer->getUID();
    EXPECT_EQ(savedParameter(text, id, BasicAudioBuffer2::ParameterInPoint), "1600") << text;
    EXPECT_EQ(savedParameter(text, id, BasicAudioBuffer2::ParameterOutPoint), "3199") << text;

    // The end edge, at column 100, alone.
    panel->Refresh(false);
    program.pump(150);
    // The next press must land on the edge itself, so its place is checked first: 5 + 3200 / 32 =
    // 105.
    ASSERT_EQ(panel->waveLayer().endEdgeX(), 105);
    input.MouseMove(origin + wxPoint(105, 60));
    input.MouseDown();
    for (int x = 125; x <= 205; x += 20)
    {
        input.MouseMove(origin + wxPoint(x, 60));
        program.pump(20);
    }
    input.MouseUp();
    // The edge is dropped at window column 205, trace column 200, so the out point becomes 200 *
    // 32 - 1 = 6399, while the in point must stay at 1600.
    EXPECT_TRUE(
        program.waitUntil([&] { return intOf(*buffer, BasicAudioBuffer2::ParameterOutPoint) == 6399; }))
        << intOf(*buffer, BasicAudioBuffer2::ParameterOutPoint);
    EXPECT_EQ(intOf(*buffer, BasicAudioBuffer2::ParameterInPoint), 1600);
}

// The zoom keys typed in the editor window of an embedded wave view, after
// a click into the view: each "-" doubles the samples a pixel shows, "+"
// halves them, in the viewer's and the audio buffer's editor.
TEST_F(ProgramWaveViews, AClickedWaveViewZoomsWithThePlusAndMinusKeys)
{
    for (const bool buffer : {false, true})
    {
        SCOPED_TRACE(buffer ? "audio buffer" : "wave viewer");
        Trunel* module = buffer ? static_cast<Trunel*>(addBufferFromPalette()) : program.findModule("Viewer");
        ASSERT_NE(module, nullptr);
        WaveViewContained* panel = openEditor(*module);
        ASSERT_NE(panel, nullptr) << "no waveform panel";
        TLLayerWave& layer = panel->waveLayer();
        ASSERT_TRUE(program.waitUntil([&] { return layer.hasData(); }));
        // The window raised with the display's input focus, as a window
        // manager gives it, then clicked inside the trace's lane.
        program.focus(wxGetTopLevelParent(panel));
        program.click(panel->GetScreenPosition() + wxPoint(panel->GetClientSize().GetWidth() / 2, 20));
        program.pump(200);
        // The zoom is compared with where it started, not with a fixed number: from 32, two "-"
        // give 128 and one "+" then gives 64.
        const int32_t first = layer.getSamplesPerPixel();
        wxUIActionSimulator keys;
        keys.Char('-');
        keys.Char('-');
        ASSERT_TRUE(program.waitUntil([&] { return layer.getSamplesPerPixel() == first * 4; }))
            << "'-' left " << layer.getSamplesPerPixel() << " samples a pixel, from " << first;
        keys.Char('+');
        EXPECT_TRUE(program.waitUntil([&] { return layer.getSamplesPerPixel() == first * 2; }))
            << "'+' left " << layer.getSamplesPerPixel() << " samples a pixel, from " << first;
        if (TextBox* field = panel->valueField())
        {
            // Typed into the value field, '-' is the field's.
            program.click(centreOf(field));
            program.pump(100);
            const wxString before = field->GetValue();
            keys.Char('-');
            EXPECT_TRUE(program.waitUntil([&] { return field->GetValue().length() == before.length() + 1; }))
                << "the field reads \"" << field->GetValue() << "\"";
            // Checked after the field has grown by one character, so the key has been handled by
            // then and an unchanged zoom means something.
            EXPECT_EQ(layer.getSamplesPerPixel(), first * 2) << "'-' in the field zoomed the view";
            // Takes the typed "-" out again before the editor closes.
            keys.Char(WXK_BACK);
            program.pump(100);
        }
        module->closeGUI();
        program.pump(100);
    }
}

// Records the views whose closing is reported. The pointers are there to be counted and must not
// be followed, as a view may be gone once its window has closed.
class ClosingLog : public WaveViewParent
{
public:
    void waveViewSelectionChanged(WaveViewBase*, int32_t, int32_t) override {}
    void waveViewClosing(WaveViewBase* view) override { closed.push_back(view); }
    std::vector<WaveViewBase*> closed;
};

// The window an editor's "WaveView" command opens: a tool frame of the
// data, which tells its opener when the user closes it and nothing when the
// opener closes it.
TEST_F(ProgramWaveViews, TheProgramsWaveViewWindowsAreToolFramesOfTheData)
{
    auto* viewer = dynamic_cast<WaveViewer*>(program.findModule("Viewer"));
    ASSERT_NE(viewer, nullptr);
    WaveViewOpener* opener = getWaveViewOpener();
    ASSERT_NE(opener, nullptr);
    // Handed to both windows as their listener, so it is declared outside the loop and outlives
    // each round.
    ClosingLog told;
    for (const bool byTheUser : {false, true})
    {
        SCOPED_TRACE(byTheUser ? "closed by the user" : "closed by its opener");
        // Each round counts its own notices: 0 for the opener's close, then 1 for the user's.
        told.closed.clear();
        WaveViewWindow* window = opener->open(&program.window(), *viewer->getDataProvider(), told);
        ASSERT_NE(window, nullptr);
        auto* view = dynamic_cast<WaveView*>(window->view());
        ASSERT_NE(view, nullptr);
        auto* frame = dynamic_cast<WaveViewFrame*>(view->GetParent());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_TRUE(frame->HasFlag(wxFRAME_TOOL_WINDOW));
        EXPECT_EQ(frame->GetParent(), &program.window());
        EXPECT_TRUE(program.waitUntil([&] { return view->waveLayer().hasData(); }));
        if (byTheUser)
            frame->Close();
        else
            window->close();
        // Lets events queued by the close run before the count, so a late notice would show in the
        // opener's round too.
        program.pump(100);
        EXPECT_EQ(told.closed.size(), byTheUser ? 1u : 0u);
    }
}

} // namespace
} // namespace zentor::test
