// The waveform views in real windows: the embedded panel of the wave viewer
// and of the audio buffer in their editor windows (rows, bound controls,
// zoom buttons, the selection as in and out points), and a wave-view frame
// of a file from the media pool, zoomed with the keyboard.

#include "gui/timeline/WaveViewContained.h"

#include "gui/framework/FileSelectorPanel.h"
#include "gui/framework/GUIContainer.h"
#include "gui/panels/PanelFactories.h"
#include "gui/timeline/WaveView.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToolBar.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterUpdateCallback.h"
#include "modules/audiofile/BasicAudioBuffer2.h"
#include "modules/monitors/WaveViewer.h"

#include "support/AttachSndfile.h"
#include "support/ModuleBench.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

// The parameters the panel reports to MIDI learn, in order.
class TouchLog : public ParameterUpdateCallback
{
public:
    // Keeps repeats and order, so a test can tell how often a parameter was reported as well as
    // which one.
    void parameterTouched(Parameter* parameter) override
    {
        if (parameter)
            ids.push_back(parameter->getId());
    }
    std::vector<int32_t> ids;
};

class WaveViewPanels : public ::testing::Test
{
public:
    // The host and the panel factory are registered globally and belong to the fixture, so they
    // must be in place before a module opens its window and be taken out before the fixture's
    // members die.
    void SetUp() override
    {
        setEditorHost(&host);
        setModulePanelFactory(&panels);
    }
    void TearDown() override
    {
        // Lets pending window events run while the host and the factory are still registered.
        test::pumpEvents(20);
        setModulePanelFactory(nullptr);
        setEditorHost(nullptr);
    }

    // Opens the module's editor and returns its panel, or nullptr when there is no editor or the
    // panel is of another type. It also sets the editor member, which rowOf() needs, so it has to
    // be called first.
    WaveViewContained* open(Trunel& module)
    {
        module.showGUI(nullptr);
        editor = dynamic_cast<GUIContainer*>(module.getGUI());
        if (!editor)
            return nullptr;
        test::settle();
        test::pumpEvents(50);
        return dynamic_cast<WaveViewContained*>(editor->getPanel());
    }
    // The panel's row in the editor window's sizer, -1 when it is not there.
    int rowOf(wxWindow* window) const
    {
        // The row is the item's position in the sizer's child list, which holds as long as each
        // row is a single item.
        const wxSizerItemList& items = editor->getSizer()->GetChildren();
        int row = 0;
        // The panel's row holds the scrolled area around it.
        for (const wxSizerItem* item : items)
        {
            if (item->GetWindow() == window ||
                (item->GetWindow() == editor->panelArea() && window->GetParent() == editor->panelArea()))
                return row;
            ++row;
        }
        return -1;
    }
    static void enter(TextBox* field, const std::string& text)
    {
        // ChangeValue sends no text event, so the control's handlers see just the Enter that
        // follows, as if the whole text had been typed before it.
        field->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
        event.SetEventObject(field);
        event.SetString(field->GetValue());
        field->GetEventHandler()->ProcessEvent(event);
    }
    static void click(wxWindow* control, wxEventType type, int integer = 0)
    {
        // The event tells the handlers about a change but does not change the control. A caller
        // that needs the new state in the control sets it first, then passes the same state or
        // index as the integer.
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(integer);
        control->GetEventHandler()->ProcessEvent(event);
    }
    static int intOf(Trunel& module, int32_t id)
    {
        // The -1 remains if the parameter does not write an int, so a failed read does not pass
        // for 0.
        int value = -1;
        module.getParameter(id)->getValue(value);
        return value;
    }
    // The layer as its view draws it now.
    static void draw(WaveViewContained& panel)
    {
        // Prepares with the size and scroll offset of the real view but paints nothing. Mouse
        // positions and edge columns refer to this layout, so the tests call it before they send
        // mouse events.
        LayerHost& host = panel.layerView().host();
        panel.waveLayer().prepare(host.getVisibleWidth(), host.getVisibleHeight(), host.getScrollOffset());
    }

    ContainerEditorHost host{EditorWindowServices{}};
    ModulePanelMaker panels;
    // Set by open() and not deleted here; the tests close the window through the module's
    // closeGUI().
    GUIContainer* editor = nullptr;
};

TEST_F(WaveViewPanels, TheViewersPanelHasOneRowNoSelectionAndTakesItsSizeAsTyped)
{
    test::ModuleBench bench(48000, 64);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.WaveViewer_1"));
    WaveViewContained* panel = open(viewer);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->firstRow(), nullptr);
    EXPECT_EQ(panel->secondRow(), nullptr);
    EXPECT_EQ(panel->interpolationChoice(), nullptr);
    // Growth goes to the waveform alone: the row of controls above it keeps its height when the
    // window is made larger.
    EXPECT_EQ(rowOf(panel->firstRow()), 2);
    EXPECT_EQ(rowOf(panel), 3);
    EXPECT_TRUE(editor->getSizer()->IsRowGrowable(3));
    EXPECT_FALSE(editor->getSizer()->IsRowGrowable(2));
    ASSERT_TRUE(panel->waveLayer().hasData());

    // No selection: a Shift drag changes nothing.
    draw(*panel);
    LayerHost& layers = panel->layerView().host();
    layers.leftDown(105, 20, LayerModifier::Shift);
    layers.motion(55, 20, LayerModifier::Shift, true, true);
    layers.leftUp(55, 20, LayerModifier::Shift);
    EXPECT_EQ(panel->waveLayer().getSelectionStart(), 0.0);
    EXPECT_EQ(panel->waveLayer().getSelectionEnd(), 1.0);

    Parameter* size = viewer.getParameter(WaveViewer::ParameterSizeInMs);
    enter(panel->valueField(), "250");
    double value = 0.0;
    size->getValue(value);
    EXPECT_DOUBLE_EQ(value, 250.0);
    // The parameter's own text for 250 is what the field must show again after a refused entry.
    // That text may be formatted differently from what was typed.
    std::string shown;
    size->getValue(shown);
    // One entry has a tail after its number, one has no number, and 400000 is a number that is
    // still refused. After each the old value must stand in both the parameter and the field.
    for (const char* refused : {"25x", "abc", "400000"})
    {
        SCOPED_TRACE(refused);
        enter(panel->valueField(), refused);
        size->getValue(value);
        EXPECT_DOUBLE_EQ(value, 250.0);
        EXPECT_EQ(panel->valueField()->GetValue().ToStdString(), shown);
    }

    // "-" and "+" in the editor window's tool bar.
    ASSERT_NE(panel->zoomOutButton(), nullptr);
    EXPECT_EQ(panel->zoomOutButton()->GetParent(), editor->getToolBar());
    // The steps go from 32 to 64, back to 32 and on to 16, so the buttons drive the same doubling
    // and halving as the keys.
    click(panel->zoomOutButton(), wxEVT_MENU);
    EXPECT_EQ(panel->waveLayer().getSamplesPerPixel(), 64);
    click(panel->zoomInButton(), wxEVT_MENU);
    click(panel->zoomInButton(), wxEVT_MENU);
    EXPECT_EQ(panel->waveLayer().getSamplesPerPixel(), 16);
    viewer.closeGUI();
}

TEST_F(WaveViewPanels, TheBuffersPanelEditsItsPointsFlagsAndChoiceThroughItsTwoRows)
{
    test::ModuleBench bench(48000, 64);
    auto& buffer = static_cast<BasicAudioBuffer2&>(bench.create("com.zentor.BasicAudioBuffer2_1"));
    // 1000 ms at 48000 Hz are 48000 frames, 1500 columns at 32 a pixel. onIdle() has to run before
    // the count is checked, since setting the parameter alone is not relied on to resize the
    // buffer.
    bench.setParameter(BasicAudioBuffer2::ParameterSize, 1000.0);
    buffer.onIdle();
    ASSERT_EQ(buffer.getSampleCount(), 48000);
    WaveViewContained* panel = open(buffer);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->secondRow(), nullptr);
    EXPECT_EQ(rowOf(panel->firstRow()), 2);
    EXPECT_EQ(rowOf(panel->secondRow()), 3);
    EXPECT_EQ(rowOf(panel), 4);
    EXPECT_TRUE(editor->getSizer()->IsRowGrowable(4));
    ASSERT_TRUE(panel->waveLayer().hasData());
    ASSERT_DOUBLE_EQ(panel->waveLayer().getTotalWidth(), 1500.0);
    TouchLog touched;
    panel->setParameterUpdateCallback(&touched);

    // Points set elsewhere move the selection without a report.
    buffer.getParameter(BasicAudioBuffer2::ParameterInPoint)->setValue(int(3200));
    buffer.getParameter(BasicAudioBuffer2::ParameterOutPoint)->setValue(int(9600));
    panel->refreshParameters({BasicAudioBuffer2::ParameterInPoint, BasicAudioBuffer2::ParameterOutPoint});
    EXPECT_DOUBLE_EQ(panel->waveLayer().getSelectionStart(), 3200.0 / 48000.0);
    EXPECT_DOUBLE_EQ(panel->waveLayer().getSelectionEnd(), 9601.0 / 48000.0);
    EXPECT_TRUE(touched.ids.empty());

    // The end edge alone: only "Out Point".
    draw(*panel);
    // 9601 / 32 is just over 300, which puts the end edge at x 305.
    ASSERT_EQ(panel->waveLayer().endEdgeX(), 305);
    LayerHost& layers = panel->layerView().host();
    layers.leftDown(305, 20, 0);
    layers.motion(355, 20, 0, true, true);
    layers.leftUp(405, 20, 0);
    EXPECT_EQ(intOf(buffer, BasicAudioBuffer2::ParameterInPoint), 3200);
    // The release is 100 pixels right of the press, 3200 frames, so the out point goes from 9600
    // to 12800.
    EXPECT_EQ(intOf(buffer, BasicAudioBuffer2::ParameterOutPoint), 9600 + 100 * 32);
    // One touch for the motion and one for the release. The layer reports start and end together,
    // so the panel has to leave out the in point, which did not change.
    EXPECT_EQ(touched.ids, std::vector<int32_t>(2, BasicAudioBuffer2::ParameterOutPoint));

    // A Shift drag from x 105 to 55 moves both.
    touched.ids.clear();
    draw(*panel);
    // x 105 is also where the start edge stands, since the in point is 3200. Shift must win over
    // the edge: an edge drag would leave the out point at 12800 instead of setting it to 3199.
    layers.leftDown(105, 20, LayerModifier::Shift);
    layers.motion(55, 20, LayerModifier::Shift, true, true);
    layers.leftUp(55, 20, LayerModifier::Shift);
    EXPECT_EQ(intOf(buffer, BasicAudioBuffer2::ParameterInPoint), 1600);
    EXPECT_EQ(intOf(buffer, BasicAudioBuffer2::ParameterOutPoint), 3199);

    // The second check box is parameter 7.
    panel->secondCheckBox()->SetValue(true);
    click(panel->secondCheckBox(), wxEVT_CHECKBOX, 1);
    bool flag = false;
    buffer.getParameter(BasicAudioBuffer2::ParameterImmediateClear)->getValue(flag);
    EXPECT_TRUE(flag);
    // The flag still holds true from the read before, so false here shows that this parameter was
    // really read and that the box is not bound to it.
    buffer.getParameter(BasicAudioBuffer2::ParameterMonoFiles)->getValue(flag);
    EXPECT_FALSE(flag);

    panel->interpolationChoice()->SetSelection(2);
    click(panel->interpolationChoice(), wxEVT_CHOICE, 2);
    EXPECT_EQ(intOf(buffer, BasicAudioBuffer2::ParameterInterpolation), 2);
    EXPECT_FALSE(panel->sendButton()->IsEnabled()) << "the save trigger starts disabled";
    buffer.closeGUI();
}

TEST_F(WaveViewPanels, APanelMadeWithoutASizeIsFiveHundredByTwoHundredFifty)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare");
    // With null for everything but the parent the panel must still build its view. The view's host
    // gets 16 pixels less than the panel's height.
    auto* panel = new WaveViewContained(frame, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(panel->GetSize(), wxSize(500, 250));
    EXPECT_EQ(panel->layerView().host().getVisibleHeight(), 250 - 16);
    EXPECT_EQ(panel->zoomOutButton(), nullptr) << "no editor window, no tool bar";
    // Destroying the frame also deletes the panel, its child.
    frame->Destroy();
}

// The logged pointers are for comparison alone. By the time the test looks at them the frame has
// been destroyed, so they must not be dereferenced.
class ClosingLog : public WaveViewParent
{
public:
    void waveViewSelectionChanged(WaveViewBase*, int32_t, int32_t) override {}
    void waveViewClosing(WaveViewBase* view) override { closed.push_back(view); }
    std::vector<WaveViewBase*> closed;
};

TEST(WaveViewFrames, AFocusedFrameZoomsOutWithTheKeysAndTellsItsParentOnceWhenClosed)
{
    const std::string path = "/usr/share/sounds/alsa/Front_Center.wav";
    test::attachSndfile();
    MediaPool& pool = Singleton<MediaPool>::instance();
    pool.buildFileTypeList();
    const int32_t loaded = pool.load(path);
    if (loaded == 3)
        GTEST_SKIP() << path << " is not installed";
    ZxAudioFile* file = pool.getAudioFile(path);
    ASSERT_NE(file, nullptr);
    // The end of the trace further down is worked out from this length, so a different recording
    // under the same path stops the test here.
    ASSERT_EQ(file->getNumFrames(), 68545u);

    ClosingLog told;
    auto* frame = new WaveViewFrame(nullptr, &told, wxPoint(200, 200), wxSize(500, 250), "wave", false);
    WaveView* view = frame->getView();
    // A failed assertion leaves the log before the frame.
    struct Forget
    {
        WaveView* view;
        ~Forget()
        {
            if (view)
                view->forgetParent();
        }
    } forget{view};
    // The forget object is declared after the log and so is destroyed before it. If an assertion
    // returns early, the view lets go of its parent while the log still exists.
    frame->setAudioDataProvider(file);
    frame->Show();
    frame->Raise();
    test::settle();
    wxUIActionSimulator input;
    // The click is real input at a screen position, so the frame has to be shown and raised first.
    // After it, focus set on the frame is expected to end up on the view, where the keys are
    // handled.
    input.MouseMove(view->GetScreenPosition() + wxPoint(100, 50));
    input.MouseClick();
    test::settle();
    frame->SetFocus();
    ASSERT_TRUE(test::pumpUntil([&] { return wxWindow::FindFocus() == view; }));
    // Three steps take 32 to 64, 128 and 256. Simulated keys arrive through the window system, so
    // each is given time and the result is waited for instead of read at once.
    for (int i = 0; i < 3; ++i)
    {
        input.Char('-');
        test::settle();
    }
    ASSERT_TRUE(test::pumpUntil([&] { return view->waveLayer().getSamplesPerPixel() == 256; }));
    view->Refresh();
    view->Update();
    test::settle();
    test::pumpEvents(100);

    // The trace ends at 5 + 68545 / 256 (its quiet end lies under the
    // blue centre line); white after it.
    const TLLayerWave& layer = view->waveLayer();
    // Without any points the index below would wrap around to a huge value, so the test stops here
    // first.
    ASSERT_GT(layer.strokePoints(), 0);
    const int end = layer.strokes(0)[size_t(layer.strokePoints()) - 1].x;
    // 68545 / 256 is about 267.8, which puts the end near x 272.8. The tolerance of two columns
    // leaves room for an incomplete last column.
    EXPECT_NEAR(end, 5 + 68545 / 256.0, 2.0);
    const wxImage screen = test::screenshot();
    ASSERT_TRUE(screen.IsOk());
    // The screenshot covers the screen, so the view's own coordinates need its screen position
    // added. The bottom 16 rows are left out of the scan.
    const wxPoint origin = view->GetScreenPosition();
    const int height = view->GetClientSize().GetHeight() - 16;
    const int centre = height / 2;
    int lastDark = -1;
    int notWhite = 0;
    for (int x = 0; x < view->GetClientSize().GetWidth(); ++x)
        for (int y = 0; y < height; ++y)
        {
            const int r = screen.GetRed(origin.x + x, origin.y + y);
            const int g = screen.GetGreen(origin.x + x, origin.y + y);
            const int b = screen.GetBlue(origin.x + x, origin.y + y);
            if (r < 100 && g < 100 && b < 100)
                lastDark = x;
            // The centre row is skipped because its line goes on past the trace. One column after
            // the last point is tolerated; beyond that a pixel must be exactly white, a sum of
            // 765.
            if (x > end + 1 && y != centre && r + g + b != 3 * 255)
                ++notWhite;
        }
    EXPECT_GT(lastDark, 200) << "the trace is drawn";
    EXPECT_LE(lastDark, end);
    EXPECT_EQ(notWhite, 0);

    // Destroy() takes the view with it, so the guard must not call it afterwards.
    forget.view = nullptr;
    frame->Destroy();
    // A top-level window is deleted later from the event loop, not inside Destroy(), so events
    // have to run before the log is checked.
    test::pumpEvents(50);
    ASSERT_EQ(told.closed.size(), 1u);
    EXPECT_EQ(told.closed[0], static_cast<WaveViewBase*>(view));
    // The pool goes last because the frame was showing a file obtained from it.
    Singleton<MediaPool>::destroy();
}

// The capture runs on a thread of its own while the panel draws and the
// viewer tells its views on the GUI thread.
TEST_F(WaveViewPanels, AViewerCapturingWhileItsPanelDrawsReadsItsRingsUnderItsLock)
{
    test::ModuleBench bench(48000, 64);
    auto& viewer = static_cast<WaveViewer&>(bench.create("com.zentor.WaveViewer_1"));
    bench.setParameter(WaveViewer::ParameterSizeInMs, 100.0);
    // Applies the new length before the capture thread exists, so the size is not changed while
    // frames are being written.
    viewer.resizeCapture();
    bench.setAudioInput(0, [](uint64_t frame) { return float(std::sin(double(frame) * 0.05)); });
    WaveViewContained* panel = open(viewer);
    ASSERT_NE(panel, nullptr);
    std::atomic<bool> running{true};
    // Runs the module in short steps without a pause, so that captures fall into as many moments
    // of drawing as possible. The thread uses the bench and the viewer by reference and must be
    // joined before either goes.
    std::thread capture(
        [&]
        {
            while (running.load())
            {
                bench.run(8);
                bench.clearOutputs();
            }
        });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int round = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        viewer.onIdle();
        // Two steps in for each step out: 16, 8, 16, 8, 4 and so on down to 1 and 2. That keeps
        // the view below 32 samples a pixel, where the layer reads raw samples under the
        // provider's lock.
        click(++round % 3 == 0 ? panel->zoomOutButton() : panel->zoomInButton(), wxEVT_MENU);
        panel->Refresh(false);
        panel->Update();
        test::pumpEvents(10);
    }
    // Stopping and joining come before any check that could leave the test and before the window
    // is closed. A std::thread destroyed while still joinable ends the program.
    running.store(false);
    capture.join();
    EXPECT_TRUE(panel->waveLayer().hasData());
    viewer.closeGUI();
}

} // namespace
} // namespace zentor
