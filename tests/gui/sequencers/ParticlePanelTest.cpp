// The particle arpeggiator's panel and OpenGL view in a real editor window:
// its controls, what the view draws and a drag that turns it.

#include "gui/particles/ParticlePanel.h"
#include "gui/particles/ParticleView.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Slider.h"
#include "model/parameters/Parameter.h"

#include "gui/cells/CellPanelFixture.h"
#include "support/ModuleBench.h"

#include <wx/uiaction.h>

#include <functional>

namespace zentor
{
namespace
{

// Opens the particle arpeggiator's editor in a real window and checks it from outside, through its
// controls, its status text and the pixels on the screen. Tests change a parameter, let idle
// handling carry it to the panel and its OpenGL view, then wait for a paint before they count
// pixels. The order matters, because a screenshot taken before the paint would show the old
// picture. The last test turns the scene with simulated mouse input, so it needs the window in
// front.
class ParticleEditor : public test::CellPanels
{
public:
    // The editor is closed before the base fixture tears down its own things. The module is still
    // alive here, because the bench and the other members are destroyed only after TearDown.
    void TearDown() override
    {
        module.closeGUI();
        test::CellPanels::TearDown();
    }
    // Lets pending events run before it returns, so that the tests meet a window that has been
    // laid out and shown. The tests check the result for null themselves.
    MIDIParticleArpegiatorGUI* openEditor()
    {
        MIDIParticleArpegiatorGUI* panel = open<MIDIParticleArpegiatorGUI>(module);
        test::settle();
        test::pumpEvents(200);
        return panel;
    }
    // Repaints the view and waits for the paint.
    static void repaint(MIDIParticleArpegiatorGLCanvas* view)
    {
        // The count is taken before the refresh, because Update may paint at once. Taken
        // afterwards, it would already include that paint, and the wait would run until its time
        // limit.
        const int paints = view->paintCount();
        view->Refresh(false);
        view->Update();
        test::pumpUntil([&] { return view->paintCount() > paints; }, 3000);
        test::settle();
    }
    // Pixels of the view's client area that pass the test.
    static int countPixels(MIDIParticleArpegiatorGLCanvas* view,
                           const std::function<bool(int, int, int)>& test)
    {
        const wxImage shot = test::screenshot();
        // The screenshot is indexed in screen coordinates, so the client area's corner is
        // converted to them first.
        const wxRect area(view->ClientToScreen(wxPoint(0, 0)), view->GetClientSize());
        int count = 0;
        for (int y = area.GetTop(); y < area.GetBottom(); ++y)
            for (int x = area.GetLeft(); x < area.GetRight(); ++x)
                count += test(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
        return count;
    }
    // Green may be one off from 127, which allows for rounding in the colour conversion; red and
    // blue must match exactly.
    static bool isFloor(int r, int g, int b) { return r == 0 && g >= 126 && g <= 128 && b == 255; }
    // Green has to exceed blue by more than 20, so shaded parts of the sphere count, while the
    // floor's 127 green against 255 blue does not.
    static bool isSphereGreen(int r, int g, int b) { return r < 30 && g > 100 && g > b + 20; }

    // The bench is declared first because the module is created from it.
    test::ModuleBench bench{48000, 64};
    Trunel& module = bench.create("com.zentor.MidiParticleArpegiator");
};

// Checks the path from a control to its parameter and back: an event on a control sets the
// parameter, and a parameter changed through the module reaches its control on idle.
TEST_F(ParticleEditor, ControlsFollowTheirParametersBothWays)
{
    MIDIParticleArpegiatorGUI* panel = openEditor();
    ASSERT_NE(panel, nullptr);
    struct Expected
    {
        int32_t id;
        bool slider;
    };
    for (const Expected& e : std::vector<Expected>{
             {0, true}, {1, true}, {2, true}, {3, false}, {4, false}, {5, false}, {6, true}})
    {
        wxWindow* control = panel->controlOf(e.id);
        ASSERT_NE(control, nullptr) << e.id;
        EXPECT_EQ(dynamic_cast<Slider*>(control) != nullptr, e.slider) << e.id;
        // Controls are looked up by parameter id, and the reverse lookup takes the control's
        // window id. An unknown window id gives null.
        EXPECT_EQ(panel->getControlParameter(control->GetId()), module.getParameter(e.id)) << e.id;
    }
    EXPECT_EQ(panel->getControlParameter(12345), nullptr);
    auto* flow = dynamic_cast<Slider*>(panel->controlOf(1));
    // The slider runs to 255, so half of the range is 127.5, truncated to 127.
    EXPECT_EQ(flow->GetValue(), 127) << "50 of 0..100";

    // The slider at its right end sets the maximum and shows it.
    flow->SetValue(255);
    // Setting a wxWidgets control from code sends no event, so the event a user's move would cause
    // is built and processed by hand.
    wxCommandEvent moved(wxEVT_SLIDER, flow->GetId());
    moved.SetEventObject(flow);
    moved.SetInt(255);
    flow->GetEventHandler()->ProcessEvent(moved);
    double value = 0;
    module.getParameter(1)->getValue(value);
    EXPECT_EQ(value, 100.0);
    // Tests that the status text begins with this prefix; the value after it is left open.
    EXPECT_EQ(editorOf(module)->statusText().utf8_string().rfind("Flow: ", 0), 0u)
        << editorOf(module)->statusText();
    auto* balls = dynamic_cast<CheckBox*>(panel->controlOf(3));
    ASSERT_NE(balls, nullptr);
    EXPECT_TRUE(balls->GetValue());
    balls->SetValue(false);
    wxCommandEvent clicked(wxEVT_CHECKBOX, balls->GetId());
    clicked.SetEventObject(balls);
    balls->GetEventHandler()->ProcessEvent(clicked);
    EXPECT_FALSE(flag(module, 3));

    // Changed elsewhere: shown on idle.
    module.setParameterDouble(module.getParameter(0), 0.0);
    module.setParameterBool(module.getParameter(3), true);
    idle(module);
    EXPECT_EQ(dynamic_cast<Slider*>(panel->controlOf(0))->GetValue(), 0);
    EXPECT_TRUE(balls->GetValue());
}

// The same window is used in three stages: with the sphere, without it, and after a drag. Each
// stage repaints before it counts.
TEST_F(ParticleEditor, ViewDrawsTheSphereWithShowBallsAndTheFloorOnceADragTiltsIt)
{
    module.setParameterDouble(module.getParameter(0), 0.0); // no points
    MIDIParticleArpegiatorGUI* panel = openEditor();
    ASSERT_NE(panel, nullptr);
    MIDIParticleArpegiatorGLCanvas* view = panel->view();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->GetId(), 0);
    idle(module);
    repaint(view);
    ASSERT_GT(view->paintCount(), 0);
    EXPECT_EQ(view->lastPaintError(), 0);
    EXPECT_GT(countPixels(view, isSphereGreen), 100) << "no sphere";
    // Seen edge-on, the floor is a thin line, so its pixels must fill less than four rows of the
    // view.
    EXPECT_LT(countPixels(view, isFloor), view->GetClientSize().x * 4) << "the floor is edge-on";

    module.setParameterBool(module.getParameter(3), false);
    // Idle passes the changed parameter on and the step advances the view, both before the repaint
    // whose pixels are counted.
    idle(module);
    view->step();
    repaint(view);
    EXPECT_EQ(countPixels(view, isSphereGreen), 0) << "a sphere without Show Balls";
    EXPECT_EQ(view->lastPaintError(), 0);

    // A real drag downwards tilts the scene: the floor shows.
    test::focusWindow(*panel);
    wxUIActionSimulator input;
    // The drag starts a third of the way down, which leaves room for its 60 pixels.
    const wxPoint from =
        view->ClientToScreen(wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 3));
    input.MouseMove(from);
    input.MouseDown(wxMOUSE_BTN_LEFT);
    // Six moves of 10 pixels, with events handled in between, reach the view as a drag rather than
    // as one jump.
    for (int k = 1; k <= 6; ++k)
    {
        input.MouseMove(from + wxPoint(0, 10 * k));
        test::pumpEvents(30);
    }
    input.MouseUp(wxMOUSE_BTN_LEFT);
    test::pumpEvents(100);
    // Element 3 of the rotation is 1 as long as nothing has been turned.
    EXPECT_NE(view->rotation()[3], 1.0f) << "the drag turned nothing";
    repaint(view);
    EXPECT_GT(countPixels(view, isFloor), 2000) << "no floor after the drag";
}

} // namespace
} // namespace zentor
