// The knob: drags and wheel turns over a 0..255 range, its ends, an empty
// range, disabling, the geometry of both looks through a recording
// painter, and the band on the screen.

#include "gui/framework/SkinLook.h"
#include "gui/widgets/KnobDrawing.h"
#include "gui/widgets/ZKnob.h"

#include "GuiFixtures.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <cmath>
#include <sstream>

namespace zentor
{
namespace
{

using test::ShownFrame;

// Hands the knob a mouse event directly, with the held button and the wheel turn that
// test::sendMouse does not set. Coordinates are relative to the knob.
void sendKnobMouse(ZKnob* knob, wxEventType type, wxPoint at, bool shift = false, int wheel = 0)
{
    wxMouseEvent event(type);
    event.SetEventObject(knob);
    event.SetId(knob->GetId());
    event.SetPosition(at);
    event.SetShiftDown(shift);
    // A motion is sent as a drag, with the left button held; a release reports the button as
    // already up.
    event.m_leftDown = type == wxEVT_MOTION || type == wxEVT_LEFT_DOWN;
    event.m_wheelRotation = wheel;
    // With a delta of 120, a rotation of 120 is one notch and -360 is three notches the other way.
    event.m_wheelDelta = 120;
    knob->GetEventHandler()->ProcessEvent(event);
}

class KnobInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slider event is a command event, so it climbs from the knob to the panel. The
        // handler reads the value from the knob while the event is being handled, so the knob must
        // store a new value before it sends the event.
        shown.panel->Bind(wxEVT_SLIDER, [this](wxCommandEvent& event)
                          { updates.push_back(static_cast<ZKnob*>(event.GetEventObject())->getValue()); });
    }

    // The value comes first here, while the ZKnob constructor takes the range before it. The panel
    // owns the knob, so a test need not delete it.
    ZKnob* makeKnob(int value, int minimum = 0, int maximum = 255)
    {
        return new ZKnob(shown.panel, 321, minimum, maximum, value, false, wxDefaultPosition, wxSize(30, 30));
    }

    ShownFrame shown;
    std::vector<int> updates;
};

// A step is 2 over this range, or 1 with Shift, whatever the distance: a wheel rotation of 1 and
// one of 120 both give 102, and three notches back give 98, not 94. Sideways motion counts from 4
// px, and then wins over a vertical pixel the other way.
TEST_F(KnobInput, DragsAndWheelTurns)
{
    const struct
    {
        const char* what;
        int start;
        // A press at (10, 10), then one motion to here; or a wheel turn.
        wxPoint to;
        bool shift;
        int wheel;
        int value;
    } cases[] = {
        {"1 px up", 100, {10, 9}, false, 0, 102},
        {"1 px up with Shift", 100, {10, 9}, true, 0, 101},
        {"3 px right", 100, {13, 10}, false, 0, 100},
        {"4 px right", 100, {14, 10}, false, 0, 102},
        {"1 px down and 4 px right", 100, {14, 11}, false, 0, 102},
        {"1 px down", 100, {10, 11}, false, 0, 98},
        {"4 px left", 100, {6, 10}, false, 0, 98},
        {"wheel one notch away", 100, {}, false, 120, 102},
        {"wheel a small turn away", 100, {}, false, 1, 102},
        {"wheel three notches towards", 100, {}, false, -360, 98},
        {"wheel with Shift", 100, {}, true, 120, 101},
        {"up at the maximum", 255, {10, 9}, false, 0, 255},
        {"down at the minimum", 0, {10, 11}, false, 0, 0},
        {"wheel at the maximum", 255, {}, false, 120, 255},
        {"wheel at the minimum", 0, {}, false, -120, 0},
        {"one below the maximum", 254, {10, 9}, false, 0, 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZKnob* knob = makeKnob(c.start);
        // Cleared after the knob is built, so that only events from this row's input are compared.
        updates.clear();
        if (c.wheel != 0)
        {
            sendKnobMouse(knob, wxEVT_MOUSEWHEEL, wxPoint(10, 10), c.shift, c.wheel);
        }
        else
        {
            sendKnobMouse(knob, wxEVT_LEFT_DOWN, wxPoint(10, 10));
            // Shift is held during the motion and not at the press, so the step size has to come
            // from the motion event.
            sendKnobMouse(knob, wxEVT_MOTION, c.to, c.shift);
            // The press captures the mouse, so the release has to come before the knob is
            // destroyed below.
            sendKnobMouse(knob, wxEVT_LEFT_UP, c.to);
        }
        EXPECT_EQ(c.value, knob->getValue());
        // A step that is clamped back to the start value must stay silent, as at 255 going up.
        // From 254 a step of 2 would reach 256; it is cut to 255 and still sends its one event.
        const std::vector<int> expected = c.value == c.start ? std::vector<int>{} : std::vector<int>{c.value};
        EXPECT_EQ(expected, updates) << "one event a change, none without";
        knob->Destroy();
    }
}

TEST_F(KnobInput, SetValueIsKeptAndTheNextStepClamps)
{
    ZKnob* knob = makeKnob(10);
    knob->setValue(300);
    EXPECT_EQ(300, knob->getValue());
    EXPECT_TRUE(updates.empty());
    // One step down from 300 would be 298, which is still above the range, so the result is 255
    // and not 253. The clamped value is announced like any other change.
    sendKnobMouse(knob, wxEVT_MOUSEWHEEL, wxPoint(5, 5), false, -120);
    EXPECT_EQ(255, knob->getValue());
    EXPECT_EQ(std::vector<int>{255}, updates);
}

TEST_F(KnobInput, AnEmptyRangeStepsNothing)
{
    ZKnob* knob = makeKnob(7, 7, 7);
    sendKnobMouse(knob, wxEVT_LEFT_DOWN, wxPoint(10, 10));
    sendKnobMouse(knob, wxEVT_MOTION, wxPoint(10, 5));
    sendKnobMouse(knob, wxEVT_LEFT_UP, wxPoint(10, 5));
    sendKnobMouse(knob, wxEVT_MOUSEWHEEL, wxPoint(10, 10), false, -120);
    EXPECT_EQ(7, knob->getValue());
    EXPECT_TRUE(updates.empty());
    // The arguments are minimum, maximum and value. A plain division would give 0 / 0 here and -4
    // / -6 in the next line, so both ranges need the fixed answer 0.
    EXPECT_EQ(0.0, knobFraction(7, 7, 7));
    EXPECT_EQ(0.0, knobFraction(9, 3, 5)) << "nor a reversed one";
}

TEST_F(KnobInput, DisabledItIgnoresDragsAndWheelAndDisablingFreesTheCapture)
{
    ZKnob* knob = makeKnob(100);
    sendKnobMouse(knob, wxEVT_LEFT_DOWN, wxPoint(10, 10));
    ASSERT_TRUE(knob->HasCapture());
    ASSERT_TRUE(knob->isDragging());
    // Disabling in the middle of a drag has to end the drag at once, because the knob ignores
    // mouse input from here on. The events below go straight to its handler, so the knob itself
    // must turn them away.
    knob->Enable(false);
    EXPECT_FALSE(knob->HasCapture());
    EXPECT_FALSE(knob->isDragging());
    sendKnobMouse(knob, wxEVT_MOTION, wxPoint(10, 2));
    sendKnobMouse(knob, wxEVT_MOUSEWHEEL, wxPoint(10, 10), false, 120);
    EXPECT_EQ(100, knob->getValue());
    EXPECT_TRUE(updates.empty());
    knob->Enable(true);
    sendKnobMouse(knob, wxEVT_MOUSEWHEEL, wxPoint(10, 10), false, 120);
    EXPECT_EQ(102, knob->getValue());
}

TEST_F(KnobInput, ARealDragTurnsItAndReleasesTheMouse)
{
    ZKnob* knob = makeKnob(100);
    // The knob is new, so the window gets time to settle before its screen position is used to aim
    // the pointer.
    test::settle();
    wxUIActionSimulator mouse;
    const wxPoint centre = test::screenCentre(knob);
    mouse.MouseMove(centre);
    test::pumpEvents(30);
    mouse.MouseDown();
    test::pumpEvents(30);
    for (int step = 1; step <= 5; ++step)
    {
        // The pointer climbs 10 px in all, from the centre at 15 to 5, and so stays inside the 30
        // px knob.
        mouse.MouseMove(centre - wxPoint(0, 2 * step));
        test::pumpEvents(30);
    }
    mouse.MouseUp();
    test::pumpUntil([&] { return !knob->HasCapture(); });
    // How many steps the real pointer makes is left open; only the direction is checked, and that
    // the value is still an even number, as 100 plus steps of 2 must be.
    EXPECT_GT(knob->getValue(), 100);
    EXPECT_EQ(0, knob->getValue() % 2) << "steps of 2";
    EXPECT_FALSE(knob->HasCapture());
    EXPECT_FALSE(updates.empty());
}

// Writes each call as a line, numbers rounded to 0.01.
class RecordingPainter : public KnobPainter
{
public:
    void clear() override { calls.push_back("clear"); }
    void disc(int x, int y, int diameter) override
    {
        calls.push_back("disc " + numbers({double(x), double(y), double(diameter)}));
    }
    void line(double x1, double y1, double x2, double y2) override
    {
        calls.push_back("line " + numbers({x1, y1, x2, y2}));
    }
    void band(double centreX, double centreY, double radius, double startDegrees, double endDegrees,
              bool largeArc, double width) override
    {
        calls.push_back("band " + numbers({centreX, centreY, radius, startDegrees, endDegrees}) +
                        (largeArc ? " large " : " small ") + numbers({width}));
    }
    void ringOutline(double centreX, double centreY, double innerRadius, double outerRadius) override
    {
        calls.push_back("outline " + numbers({centreX, centreY, innerRadius, outerRadius}));
    }

    static std::string numbers(std::initializer_list<double> values)
    {
        std::ostringstream out;
        bool first = true;
        for (double value : values)
        {
            // Rounding hides the noise of the trigonometry, and the stream drops trailing zeros:
            // 30.3923 becomes "30.39" and 20.0 becomes "20". The expected strings rely on both.
            out << (first ? "" : " ") << std::round(value * 100.0) / 100.0;
            first = false;
        }
        return out.str();
    }

    std::vector<std::string> calls;
};

TEST(KnobDrawing, TheRingsBandAndPointer)
{
    // s = 40: centre 20, band radius 15 and width 6, ring 12 to 18.
    const struct
    {
        const char* what;
        double fraction;
        const char* band;
        const char* pointer;
    } cases[] = {
        {"minimum: an empty band, pointer at 120", 0.0, "band 20 20 15 120 120 small 6",
         "line 14 30.39 11 35.59"},
        {"maximum: 300 degrees, pointer at 60", 1.0, "band 20 20 15 120 60 large 6",
         "line 26 30.39 29 35.59"},
        {"half way crosses the top", 0.5, "band 20 20 15 120 270 small 6", "line 20 8 20 2"},
        {"just below 180 degrees of sweep", 179.0 / 300.0, "band 20 20 15 120 299 small 6",
         "line 25.82 9.5 28.73 4.26"},
        {"at 180 degrees the arc is large", 0.6, "band 20 20 15 120 300 large 6", "line 26 9.61 29 4.41"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingPainter painter;
        // The area is taller than wide: the smaller side sets the size, and the centre stays at 20
        // from the top instead of moving to 25. The whole list is compared, so the drawing order
        // counts too.
        drawRingKnob(painter, c.fraction, 40, 50);
        const std::vector<std::string> expected = {"clear", c.band, "outline 20 20 12 18", c.pointer};
        EXPECT_EQ(expected, painter.calls);
    }
}

TEST(KnobDrawing, ThePlainLookPointsUpAtBothEnds)
{
    // The end is cut to an integer: a whole turn's cosine, a hair below 0,
    // lands on the column left of the centre.
    const struct
    {
        double fraction;
        const char* pointer;
    } ends[] = {{0.0, "line 15 15 15 0"}, {1.0, "line 15 15 14 0"}};
    for (const auto& end : ends)
    {
        RecordingPainter painter;
        drawPlainKnob(painter, end.fraction, false, 30, 30);
        const std::vector<std::string> expected = {"clear", "disc 0 0 30", end.pointer};
        EXPECT_EQ(expected, painter.calls) << end.fraction;
    }
    // The arc flag sweeps 300 degrees: 120 at the minimum, 60 at the maximum.
    RecordingPainter minimum;
    // At 120 degrees the end is (15 - 7.5, 15 + 12.99) = (7.5, 27.99), cut to 7 and 27. At 60
    // degrees it is (22.5, 27.99), cut to 22 and 27.
    drawPlainKnob(minimum, 0.0, true, 30, 30);
    EXPECT_EQ("line 15 15 7 27", minimum.calls.back());
    RecordingPainter maximum;
    drawPlainKnob(maximum, 1.0, true, 30, 30);
    EXPECT_EQ("line 15 15 22 27", maximum.calls.back());
}

TEST(KnobDrawing, TheKnobDrawsItsLookAtItsSize)
{
    ShownFrame shown;
    auto* ring = new ZKnob(shown.panel, 1, 0, 255, 255, false, wxDefaultPosition, wxSize(40, 40));
    auto* arc = new ZKnob(shown.panel, 2, 0, 255, 0, true, wxPoint(50, 0), wxSize(30, 30));
    test::settle();
    RecordingPainter ringPainter;
    ring->paint(ringPainter, true);
    // Call 0 is the clear, so call 1 is the band. Both knobs are painted with the same second
    // argument, and only the one without the arc flag draws the ring.
    EXPECT_EQ("band 20 20 15 120 60 large 6", ringPainter.calls.at(1));
    RecordingPainter arcPainter;
    arc->paint(arcPainter, true);
    EXPECT_EQ("line 15 15 7 27", arcPainter.calls.back()) << "the arc flag keeps the plain look";
}

// Installs itself as the skin for as long as it lives. It has to be declared before the frame, so
// that the frame and its knobs are destroyed while the skin is still set.
class BandSkin : public SkinLook
{
public:
    BandSkin() { setSkinLook(this); }
    ~BandSkin() override { setSkinLook(nullptr); }
    SkinColour colour(const std::string& key) const override
    {
        // Both body colours are the same red, so a pixel of the band reads as pure red wherever it
        // is sampled.
        if (key == "body.color.top" || key == "body.color.bottom")
            return {1.0f, 0.0f, 0.0f, 1.0f};
        if (key == "trunel.window.background.color")
            return {0.0f, 0.0f, 1.0f, 1.0f};
        return unsetColour();
    }
    SkinColour unsetColour() const override { return SkinColour{-1.0f, -1.0f, -1.0f, -1.0f}; }
    wxBitmap buttonImage(ButtonImage) const override { return wxBitmap(); }
};

TEST(KnobScreen, TheBandShowsAtTheTopAtTheMaximumOnly)
{
    BandSkin skin;
    ShownFrame shown;
    auto* knob = new ZKnob(shown.panel, 1, 0, 255, 255, false, wxPoint(20, 20), wxSize(60, 60));
    knob->Move(20, 20);
    // The top of the band: centre (30, 30), radius 22.5, width 9.
    const auto top = [&]
    {
        const wxImage screen = test::screenshot();
        EXPECT_TRUE(screen.IsOk());
        // The band reaches from 18 to 27 px from the centre, which is y 3 to 12 on the vertical
        // through it; y 8 is in the middle. The pointer is far off in the lower half at both ends
        // of the range, so it cannot colour this pixel.
        const wxPoint at = knob->ClientToScreen(wxPoint(30, 8));
        // An ASSERT cannot be used in a lambda that returns a value, so a failed screenshot yields
        // an invalid colour, which matches neither expectation.
        return screen.IsOk() ? wxColour(screen.GetRed(at.x, at.y), screen.GetGreen(at.x, at.y),
                                        screen.GetBlue(at.x, at.y))
                             : wxColour();
    };
    EXPECT_EQ(wxColour(255, 0, 0), top());
    knob->setValue(0);
    EXPECT_EQ(wxColour(0, 0, 255), top()) << "the skin's window background";
}

} // namespace
} // namespace zentor
