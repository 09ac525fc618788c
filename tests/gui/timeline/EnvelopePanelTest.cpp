// The graphical envelope's editor panel in its editor window: the curve
// window it opens (one, placed, sized, titled and retitled with the
// module), the basic variant's row, the retrigger and slide boxes, a preset
// recall shown in the open curve window, the window closed with the
// editor, and the view's idle poll of the play positions.

#include "gui/envelope/EnvelopeGUI.h"

#include "gui/framework/GUIContainer.h"
#include "gui/panels/PanelFactories.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/ZButton.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterUpdateCallback.h"
#include "modules/envelopes/GraphicalEnvelope.h"

#include "CurveFakes.h"
#include "gui/GuiFixtures.h"
#include "gui/ModalScript.h"
#include "support/ModuleBench.h"
#include "support/RecordingContext.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <vector>

namespace zentor
{
namespace
{

// Keeps the ids in the order they were reported, so a test can tell one report from two and from
// none.
class ParameterTouches : public ParameterUpdateCallback
{
public:
    void parameterTouched(Parameter* parameter) override
    {
        if (parameter)
            ids.push_back(parameter->getId());
    }
    std::vector<int32_t> ids;
};

// Only addresses are compared and the window is never dereferenced, so a pointer to a window that
// has already been destroyed may be passed.
bool isTopLevel(wxWindow* window)
{
    return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), window) != wxTopLevelWindows.end();
}

// An editor is opened through the module, whose window is built with the host and panel factory
// set here. Both are global settings that point at members of the fixture, so they must be set
// before a test opens anything and cleared before the fixture goes.
class EnvelopePanel : public ::testing::Test
{
public:
    void SetUp() override
    {
        setEditorHost(&host);
        setModulePanelFactory(&panels);
    }
    void TearDown() override
    {
        // wxWidgets deletes closed frames later, from the event loop. Running the loop first lets
        // those deletions finish while the host and the factory are still set.
        test::pumpEvents(20);
        setModulePanelFactory(nullptr);
        setEditorHost(nullptr);
    }

    // Returns null if the module has no editor container or the panel is of another type, so
    // callers check the result before using it. It also leaves the container in the editor member.
    // The events are pumped so that the window is really laid out and shown before the test goes
    // on.
    EnvelopeGUI* open(Trunel& module)
    {
        module.showGUI(nullptr);
        editor = dynamic_cast<GUIContainer*>(module.getGUI());
        if (!editor)
            return nullptr;
        test::settle();
        test::pumpEvents(50);
        return dynamic_cast<EnvelopeGUI*>(editor->getPanel());
    }
    static void clickButton(EnvelopeGUI& panel)
    {
        // The panel acts on a menu event that carries the button's id, so the click is sent as
        // that event and needs no real mouse position.
        wxCommandEvent event(wxEVT_MENU, panel.editButtonId());
        panel.GetEventHandler()->ProcessEvent(event);
        test::settle();
        test::pumpEvents(50);
    }
    static void toggle(wxWindow* window, bool on)
    {
        auto* box = dynamic_cast<CheckBox*>(window);
        // A failed ASSERT leaves only this helper, not the test that called it; the test is still
        // marked as failed.
        ASSERT_NE(box, nullptr);
        box->SetValue(on);
        // The value is set first and the event sent by hand afterwards, with the same state in it,
        // so the handler sees one answer whether it asks the box or the event.
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on);
        box->GetEventHandler()->ProcessEvent(event);
    }
    static bool flagOf(Trunel& module, int32_t id)
    {
        bool on = false;
        module.getParameter(id)->getValue(on);
        return on;
    }

    ContainerEditorHost host{EditorWindowServices{}};
    ModulePanelMaker panels;
    GUIContainer* editor = nullptr;
};

TEST_F(EnvelopePanel, EditEnvelopeOpensOneCurveWindowTitledWithTheModuleAndRetitledByARename)
{
    test::ModuleBench bench(48000, 64);
    auto& envelope = static_cast<Envelope&>(bench.create("com.zentor.GraphicalTriggeredEnvelope"));
    envelope.applyName("Swell");
    EnvelopeGUI* panel = open(envelope);
    ASSERT_NE(panel, nullptr);
    // The control ids are consecutive: the button, slide mode, then the retrigger box.
    EXPECT_EQ(panel->editButtonId() + 1, panel->slideModeId());
    EXPECT_NE(dynamic_cast<ZButton*>(panel->FindWindow(panel->editButtonId())), nullptr);

    const size_t listeners = bench.context().guiIdleListeners.size();
    clickButton(*panel);
    CurveViewFrame* window = panel->getCurveWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(panel->isCurveWindowOpen());
    EXPECT_TRUE(window->IsShown());
    // Being a child of the editor window, the curve window is destroyed along with it.
    EXPECT_EQ(window->GetParent(), editor);
    EXPECT_EQ(window->GetPosition(), wxPoint(200, 200));
    EXPECT_EQ(window->GetSize(), wxSize(640, 273));
    EXPECT_EQ(window->GetTitle(), "Swell");
    clickButton(*panel);
    EXPECT_EQ(panel->getCurveWindow(), window) << "a second window";

    envelope.applyName("Fade");
    EXPECT_EQ(window->GetTitle(), "Fade");

    // Close only starts the destruction. The frame is gone after the events have run, and just
    // then can the pointer, the window list and the idle list be checked.
    window->Close();
    test::pumpEvents(50);
    EXPECT_FALSE(panel->isCurveWindowOpen());
    EXPECT_EQ(panel->getCurveWindow(), nullptr);
    EXPECT_FALSE(isTopLevel(window));
    EXPECT_EQ(bench.context().guiIdleListeners.size(), listeners) << "the view stayed in the idle list";
    // Renaming while no curve window exists must do no harm, and the next window has to take the
    // current name when it opens.
    envelope.applyName("Closed");
    clickButton(*panel);
    ASSERT_NE(panel->getCurveWindow(), nullptr);
    EXPECT_EQ(panel->getCurveWindow()->GetTitle(), "Closed");
    // The bench and its module end with the test body, before TearDown, so the editor has to be
    // closed here while its module still exists.
    envelope.closeGUI();
}

TEST_F(EnvelopePanel, TheBasicVariantShowsTheButtonAndSlideModeOnly)
{
    test::ModuleBench bench(48000, 64);
    Trunel& basic = bench.create("com.zentor.basic.GraphicalEnvelope_4");
    EnvelopeGUI* panel = open(basic);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetChildren().GetCount(), 2u);
    EXPECT_EQ(panel->FindWindow(panel->retriggerId()), nullptr);
    EXPECT_EQ(panel->retriggerId(), panel->slideModeId() + 1);
    // Parameter 1 belongs to the retrigger box, which this variant lacks. The refresh has to pass
    // over it, and the test succeeds by getting through the call.
    panel->refreshParameters({1});
    basic.closeGUI();
}

TEST_F(EnvelopePanel, TheRetriggerBoxSetsParameterOneAndSlideModeOnlyTheCurvesFlag)
{
    test::ModuleBench bench(48000, 64);
    auto& envelope = static_cast<Envelope&>(bench.create("com.zentor.GraphicalTriggeredEnvelope"));
    // Set before the editor opens, so the box can show it only by reading the envelope's flag
    // while the panel is built.
    envelope.setSlideMode(true);
    EnvelopeGUI* panel = open(envelope);
    ASSERT_NE(panel, nullptr);
    ParameterTouches touches;
    panel->setParameterUpdateCallback(&touches);
    auto* slide = dynamic_cast<CheckBox*>(panel->FindWindow(panel->slideModeId()));
    auto* retrigger = dynamic_cast<CheckBox*>(panel->FindWindow(panel->retriggerId()));
    ASSERT_NE(slide, nullptr);
    ASSERT_NE(retrigger, nullptr);
    EXPECT_TRUE(slide->GetValue()) << "built from the curve's flag";
    EXPECT_EQ(retrigger->GetLabel(), "Force back to zero on retrigger");

    toggle(slide, false);
    EXPECT_FALSE(envelope.getSlideMode());
    EXPECT_TRUE(touches.ids.empty()) << "slide mode is no parameter";

    toggle(retrigger, true);
    EXPECT_TRUE(flagOf(envelope, 1));
    EXPECT_EQ(touches.ids, std::vector<int32_t>({1}));

    // Writing the parameter directly doesn't move the box. It follows only when a refresh names id
    // 1, and a refresh for id 0 must leave it checked.
    envelope.getParameter(1)->setValue(false);
    panel->refreshParameters({0});
    EXPECT_TRUE(retrigger->GetValue()) << "another id";
    panel->refreshParameters({1});
    EXPECT_FALSE(retrigger->GetValue());
    // The callback is a local object, so the panel lets go of it before the editor closes and the
    // object ends.
    panel->setParameterUpdateCallback(nullptr);
    envelope.closeGUI();
}

TEST_F(EnvelopePanel, APresetRecallShowsThePresetsPointsWithoutTheSelection)
{
    test::ModuleBench bench(48000, 64);
    auto& envelope = static_cast<Envelope&>(bench.create("com.zentor.GraphicalTriggeredEnvelope"));
    // This point goes into preset 0 and the one at 0.25 into preset 1, so each preset has one
    // point and the x tells which of them is shown. After each recall the bench idles once before
    // the points are looked at.
    envelope.addPoint(0.5, 1.0);
    ASSERT_EQ(envelope.addPreset(false, false), 1);
    ASSERT_EQ(envelope.addPreset(false, false), 2);
    envelope.setPreset(1);
    envelope.addPoint(0.25, 0.5);
    envelope.setPreset(0);
    bench.idle();
    EnvelopePanel::open(envelope);
    auto* panel = dynamic_cast<EnvelopeGUI*>(editor->getPanel());
    ASSERT_NE(panel, nullptr);
    clickButton(*panel);
    ASSERT_NE(panel->getCurveWindow(), nullptr);
    CurveView* view = panel->getCurveWindow()->getView();
    // Forces a paint at once. The click below aims at the point's pixel column and row, which are
    // known only after the layer has been prepared for the view.
    view->Update();
    TLLayerGraph& layer = view->graphLayer();
    ASSERT_EQ(layer.getPoints().size(), 1u);
    const GraphPoint& point = layer.getPoints().begin()->second;
    layer.leftDown(point.column + 5, point.row + 12);
    layer.leftUp(point.column + 5, point.row + 12);
    EXPECT_EQ(layer.getSelection().size(), 1u);

    envelope.setPreset(1);
    bench.idle();
    ASSERT_EQ(layer.getPoints().size(), 1u);
    EXPECT_EQ(layer.getPoints().begin()->first, 0.25);
    // The selection holds columns of the former points, so keeping it over a recall could mark
    // points that the user never chose.
    EXPECT_TRUE(layer.getSelection().empty());
    envelope.closeGUI();
}

TEST_F(EnvelopePanel, ClosingTheEditorClosesTheCurveWindowAndTheViewLeavesTheIdleList)
{
    test::ModuleBench bench(48000, 64);
    auto& envelope = static_cast<Envelope&>(bench.create("com.zentor.GraphicalTriggeredEnvelope"));
    EnvelopeGUI* panel = open(envelope);
    ASSERT_NE(panel, nullptr);
    // Counted while the editor is open, so the number includes the editor's own listener. The
    // curve view adds one, and closing both must leave one fewer than this.
    const size_t listeners = bench.context().guiIdleListeners.size();
    clickButton(*panel);
    CurveViewFrame* window = panel->getCurveWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(bench.context().guiIdleListeners.size(), listeners + 1);
    envelope.closeGUI();
    test::pumpEvents(50);
    EXPECT_FALSE(isTopLevel(window));
    EXPECT_EQ(bench.context().guiIdleListeners.size(), listeners - 1) << "the editor and the view stayed";
    // An idle round after the closing would call any listener left behind, whose window no longer
    // exists.
    bench.guiIdle(100);
}

TEST_F(EnvelopePanel, ARunningEnvelopesPositionIsABlueLineInItsCurveWindow)
{
    test::ModuleBench bench(48000, 64);
    auto& envelope = static_cast<Envelope&>(bench.create("com.zentor.GraphicalTriggeredEnvelope"));
    envelope.addPoint(0.0, 0.0);
    envelope.addPoint(4.0, 1.0);
    EnvelopeGUI* panel = open(envelope);
    ASSERT_NE(panel, nullptr);
    clickButton(*panel);
    ASSERT_NE(panel->getCurveWindow(), nullptr);
    CurveView* view = panel->getCurveWindow()->getView();
    view->Update();
    test::pumpEvents(50);

    bench.setAudioSamples(0, {1.0f});
    bench.run(1500);
    ASSERT_TRUE(envelope.isRunning());
    const double position = envelope.getPosition();
    ASSERT_GT(position, 1.5);
    // More than 50 milliseconds, so the view polls the position. The bench isn't run again after
    // the position was read above, so the line is drawn for that same value.
    bench.guiIdle(66);
    view->Update();
    test::pumpEvents(100);
    const wxImage screen = test::screenshot();
    ASSERT_TRUE(screen.IsOk());
    const int column = int(128 * position) + 5;
    int blue = 0;
    // Two columns either side allow for rounding and smoothing. Asking for little red as well as
    // much blue rules out the white background, where both are high, and the grey grid.
    for (int x = column - 2; x <= column + 2; ++x)
    {
        const wxPoint at = view->ClientToScreen(wxPoint(x, 60));
        blue += screen.GetBlue(at.x, at.y) > 200 && screen.GetRed(at.x, at.y) < 100;
    }
    EXPECT_GE(blue, 1) << "no blue line at window x " << column;
    const wxPoint grid = view->ClientToScreen(wxPoint(128 + 5, 60));
    EXPECT_NEAR(screen.GetRed(grid.x, grid.y), 200, 40) << "the grey grid line at 1";
    envelope.closeGUI();
}

// A curve window owner over a recording curve.
class FakeOwner : public CurveWindowOwner
{
public:
    CurveDB* getEnvelopeData() override { return &curve; }
    // The view enters itself in this context's idle list, which is where the test finds it and
    // checks that it has left.
    TrunelContext* getCurveNotifier() override { return &context; }
    void curveWindowClosed() override { ++closed; }

    test::RecordingCurve curve;
    test::RecordingContext context;
    int closed = 0;
};

TEST_F(EnvelopePanel, TheViewPollsThePositionsAfterMoreThanFiftyMillisecondsOfIdle)
{
    FakeOwner owner;
    owner.curve.points = {{1.0, 0.5}};
    // Created with new because a wxWidgets frame deletes itself after Destroy. The owner is a
    // local object that must outlast it, so the test destroys the frame and runs the events before
    // it returns.
    auto* frame = new CurveViewFrame(nullptr, &owner, wxPoint(200, 200), wxSize(640, 273));
    frame->Show();
    test::settle();
    test::pumpEvents(50);
    ASSERT_EQ(owner.context.guiIdleListeners.size(), 1u);
    GuiIdleListener* view = owner.context.guiIdleListeners[0];
    EXPECT_EQ(view, static_cast<GuiIdleListener*>(frame->getView()));
    // Idle time adds up over the calls: 30 and 20 make 50, which isn't enough, and 1 more makes 51
    // and triggers the poll. The count of 0 before that also shows that merely painting the window
    // reads no position.
    view->onGuiIdle(30);
    EXPECT_EQ(owner.curve.positionReads, 0);
    view->onGuiIdle(20);
    EXPECT_EQ(owner.curve.positionReads, 0) << "50 ms is not more than 50";
    view->onGuiIdle(1);
    EXPECT_EQ(owner.curve.positionReads, 1);
    view->onGuiIdle(51);
    EXPECT_EQ(owner.curve.positionReads, 2);

    frame->Destroy();
    test::pumpEvents(50);
    EXPECT_TRUE(owner.context.guiIdleListeners.empty());
    EXPECT_EQ(owner.closed, 1);
}

TEST_F(EnvelopePanel, GTKsDoubleClickOnAnEmptyColumnGivesOnePointAndOneRepositionDialog)
{
    FakeOwner owner;
    auto* frame = new CurveViewFrame(nullptr, &owner, wxPoint(200, 200), wxSize(640, 273));
    frame->Show();
    test::settle();
    CurveView* view = frame->getView();
    view->Update();
    test::pumpEvents(50);
    ASSERT_GT(view->graphLayer().getGraphWidth(), 0);

    int dialogs = 0;
    std::string title;
    // Set up before the mouse events, because the dialog is modal and the event that opens it
    // doesn't return until the dialog closes.
    test::WhenModal answer(
        [&](wxDialog& dialog)
        {
            ++dialogs;
            title = dialog.GetTitle().ToStdString();
            test::focusWindow(dialog);
            wxUIActionSimulator keys;
            // The text goes to whichever field has the focus. The point ends at y 0.25 with x
            // unchanged, so that must be the y field, with its old text replaced and not added to.
            keys.Text("0.25");
            test::pumpEvents(100);
            keys.Char(WXK_RETURN);
        });
    const wxPoint at(128 + 5, 100 + 12);
    test::sendMouse(view, wxEVT_LEFT_DOWN, at);
    test::sendMouse(view, wxEVT_LEFT_UP, at);
    // GTK reports a second press before the double click. The first press has already added a
    // point at column 128, so this one must hit that point and not add another.
    test::sendMouse(view, wxEVT_LEFT_DOWN, at);
    test::sendMouse(view, wxEVT_LEFT_DCLICK, at);
    test::sendMouse(view, wxEVT_LEFT_UP, at);
    test::pumpEvents(50);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(title, "Reposition Point");
    EXPECT_EQ(owner.curve.points, (CurveDB::Points{{1.0, 0.25}})) << "the y field had the focus";
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "x: 1.000000 y: 0.250000");
    frame->Destroy();
    test::pumpEvents(50);
}

} // namespace
} // namespace zentor
