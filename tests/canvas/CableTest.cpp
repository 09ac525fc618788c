// Cables: their curve's control points, point and box hits for curves and
// straight lines, selection lighting their pins, and pins that die first.

#include "CanvasFixture.h"

#include "support/LogCapture.h"

#include <array>

namespace zentor::test
{
namespace
{

using canvas::Cable;
using canvas::Connector;

// A's output pins are 5 x 5 under its box, B's input pins 8 x 8 on top of
// its 20-high box: the cable from A's first output at (ax, ay) leaves from
// (ax + 2.5, ay - 5) and enters B's first input at (bx + 4, by + 28).
class Cables : public CanvasFixture
{
protected:
    // Each module has one audio and one MIDI channel, so channel 0 of a link is audio and channel
    // 1 is MIDI. The references stay good because the base fixture owns the modules through
    // pointers.
    Cables() : a(module("A", "Source", 0, 0, 1, 1)), b(module("B", "Sink", 1, 1, 0, 0))
    {
        a.setChannelName(1, 0, "out");
        b.setChannelName(0, 0, "in");
    }

    // The bodies have to come first, because a cable looks up its pins in the scene while it is
    // constructed. Each call makes new bodies for both modules, so a test that calls it again
    // removes the old ones before.
    Cable* connect(const Vec3f& at, const Vec3f& to, uint32_t channel = 0)
    {
        bodyA = body(a, at);
        bodyB = body(b, to);
        return new Cable(scene.get(), TrunelLink{a.getUID(), channel, b.getUID(), channel});
    }

    static std::array<Vec3f, 4> points(const Cable& cable)
    {
        std::array<Vec3f, 4> p;
        EXPECT_TRUE(cable.controlPoints(p));
        return p;
    }

    // The scene also reports bodies and pins under the point, so the cable is searched for.
    // boxHits() asks the cable alone, where any entry is enough.
    bool hits(Cable* cable, float x, float y)
    {
        canvas::ObjectList found;
        scene->hit(x, y, found);
        return std::find(found.begin(), found.end(), cable) != found.end();
    }
    bool boxHits(Cable* cable, float x0, float y0, float x1, float y1)
    {
        canvas::ObjectList found;
        cable->hitBox(x0, y0, x1, y1, found);
        return !found.empty();
    }

    Trunel& a;
    Trunel& b;
    canvas::Body* bodyA = nullptr;
    canvas::Body* bodyB = nullptr;
};

TEST_F(Cables, HandlesAreTheVerticalDistanceUpTo120AndAlwaysLeaveDownward)
{
    struct Case
    {
        const char* what;
        Vec3f b;
        std::array<Vec3f, 4> expected;
    };
    // The handle length is the vertical distance between the two pins' positions, not between the
    // curve's ends, cut to a whole number and limited to 120. In the second case the pins are at
    // 595 and 524.5 + 20 = 544.5, which is 50.5 apart, so the handles are 50 long: 595 - 50 = 545
    // and 552.5 + 50 = 602.5. In the third the input is 125 higher, yet the cable still leaves
    // downward to 475 and enters from above, from 848.
    const Case cases[] = {
        {"500 apart",
         Vec3f(0, 75, 0),
         {Vec3f(2.5f, 595, 0), Vec3f(2.5f, 475, 0), Vec3f(4, 223, 0), Vec3f(4, 103, 0)}},
        {"50.5 apart",
         Vec3f(0, 524.5f, 0),
         {Vec3f(2.5f, 595, 0), Vec3f(2.5f, 545, 0), Vec3f(4, 602.5f, 0), Vec3f(4, 552.5f, 0)}},
        {"input above",
         Vec3f(200, 700, 0),
         {Vec3f(2.5f, 595, 0), Vec3f(2.5f, 475, 0), Vec3f(204, 848, 0), Vec3f(204, 728, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Cable* cable = connect(Vec3f(0, 600, 0), c.b);
        EXPECT_EQ(points(*cable), c.expected);
        // Bodies left behind would keep pins with the same module UID and channel in the scene,
        // and the next cable could attach to those.
        delete scene->removeChild(cable);
        delete scene->removeChild(bodyA);
        delete scene->removeChild(bodyB);
    }
}

TEST_F(Cables, AStraightCableIsHitWithinTheEightUnitSquare)
{
    // One segment turns the curve into a straight line. The count is shared by all cables, so the
    // fixture sets it back to 30.
    Cable::setSegmentCount(1);
    // From (2.5, 595) straight down to (2.5, 395).
    Cable* cable = connect(Vec3f(0, 600, 0), Vec3f(-1.5f, 367, 0));
    struct Point
    {
        float x, y;
        bool hit;
    };
    // The square reaches 4 units to each side of the point: x = 6.5 still touches the line at 2.5
    // and 6.6 does not. It also reaches past the ends, so 599 hits the end at 595.
    const Point cases[] = {{2.5f, 500, true},  {6.5f, 500, true}, {6.6f, 500, false},
                           {-1.5f, 420, true}, {2.5f, 599, true}, {2.5f, 599.5f, false}};
    for (const Point& p : cases)
        EXPECT_EQ(hits(cable, p.x, p.y), p.hit) << p.x << "," << p.y;
}

TEST_F(Cables, CurvesAreHitByBisectionWithANarrowRangeWidened)
{
    // Vertical: (2.5, 595) down to (2.5, 395); the x range is widened to 0.5..4.5.
    Cable* vertical = connect(Vec3f(0, 600, 0), Vec3f(-1.5f, 367, 0));
    struct Point
    {
        float x, y;
        bool hit;
    };
    // Without the widening, a vertical cable would have an x range of no width and could hardly be
    // picked. 4.4 falls inside the widened range and 4.6 outside; 390 is below the lower end at
    // 395.
    const Point straightDown[] = {
        {2.5f, 500, true}, {2.5f, 420, true}, {4.4f, 560, true}, {4.6f, 500, false}, {2.5f, 390, false}};
    for (const Point& p : straightDown)
        EXPECT_EQ(hits(vertical, p.x, p.y), p.hit) << p.x << "," << p.y;
    delete scene->removeChild(vertical);
    delete scene->removeChild(bodyB);

    // Sideways both ways: (2.5, 595) to (202.5, 395) and to (-197.5, 395);
    // at t = 0.5 the curves pass (102.5, 495) and (-97.5, 495).
    for (float side : {1.0f, -1.0f})
    {
        bodyB = body(b, Vec3f(side * 200 - 1.5f, 367, 0));
        // Built directly, since connect() would give module A a second body beside the one still
        // in the scene.
        Cable* curve = new Cable(scene.get(), TrunelLink{a.getUID(), 0, b.getUID(), 0});
        // The fourth point lies on the curve at t = 0.25: a quarter of the way along, x has
        // covered 0.15625 of the 200 units, which is 31.25, and y is 530. Points 8 units above and
        // below the middle miss. Running the same points mirrored checks the search when x falls
        // from source to destination.
        const Point sideways[] = {{side * 100 + 2.5f, 495, true},
                                  {side * 100 + 2.5f, 503, false},
                                  {side * 100 + 2.5f, 487, false},
                                  {side * 31.25f + 2.5f, 530, true},
                                  {side * 150 + 2.5f, 575, false}};
        for (const Point& p : sideways)
            EXPECT_EQ(hits(curve, p.x, p.y), p.hit) << p.x << "," << p.y;
        delete scene->removeChild(curve);
        delete scene->removeChild(bodyB);
    }
}

TEST_F(Cables, ABoxSelectsACurveOnlyWhereTheCurveRuns)
{
    // (2.5, 595) to (202.5, 395); the handles reach (2.5, 475) and (202.5, 515).
    Cable* curve = connect(Vec3f(0, 600, 0), Vec3f(198.5f, 367, 0));
    // This small box holds the middle of the curve, (102.5, 495). The third box lies between the
    // cable's ends in both directions but above the curve, so the area spanned by the ends is not
    // enough for a hit.
    EXPECT_TRUE(boxHits(curve, 100, 490, 105, 500));
    EXPECT_FALSE(boxHits(curve, 0, 470, 10, 480)) << "around the first handle only";
    EXPECT_FALSE(boxHits(curve, 150, 560, 200, 590));
    EXPECT_FALSE(boxHits(curve, 300, 400, 400, 500));
}

TEST_F(Cables, AStraightCableIsBoxedByCrossingAnEdgeOrWithItsHandlesInside)
{
    Cable::setSegmentCount(1);
    // The S: (2.5, 595) up to (204, 728); the handles reach down to 475 and up to 848.
    Cable* cable = connect(Vec3f(0, 600, 0), Vec3f(200, 700, 0));
    // The box holds the whole line and so no edge is crossed; what remains is the test for all
    // four control points, which fails because the handles end at 475 and 848.
    EXPECT_FALSE(boxHits(cable, 0, 590, 210, 735)) << "segment inside, handles outside";
    EXPECT_TRUE(boxHits(cable, 0, 470, 210, 850));
    // At x = 100 the line is at about y = 659, so it cuts the box's left side.
    EXPECT_TRUE(boxHits(cable, 100, 600, 110, 700)) << "crosses an edge";
}

TEST(SegmentCrossesBox, EdgesCrossedOrTouchedCountAndInsideOrOutsideDoNot)
{
    struct Case
    {
        Vec3f p, q;
        bool crosses;
    };
    // The box is 0 to 10 both ways. A segment that only reaches the corner (10, 10) or the top
    // edge counts, while one wholly inside does not, so callers need another check for enclosed
    // lines. The last segment has both ends outside but cuts the corner through (0, 7) and (7, 0).
    const Case cases[] = {
        {Vec3f(-5, 5, 0), Vec3f(15, 5, 0), true},     {Vec3f(5, -5, 0), Vec3f(5, 5, 0), true},
        {Vec3f(2, 2, 0), Vec3f(8, 8, 0), false},      {Vec3f(20, 20, 0), Vec3f(30, 30, 0), false},
        {Vec3f(10, 10, 0), Vec3f(20, 20, 0), true},   {Vec3f(5, 10, 0), Vec3f(5, 20, 0), true},
        {Vec3f(5, 10.5f, 0), Vec3f(5, 20, 0), false}, {Vec3f(-5, 12, 0), Vec3f(12, -5, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvas::segmentCrossesBox(c.p, c.q, 0, 0, 10, 10), c.crosses)
            << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y;
}

TEST(SegmentsIntersect, TouchingAndCollinearSegmentsMeetParallelOnesDoNot)
{
    struct Case
    {
        const char* what;
        Vec3f a, b, c, d;
        bool meet;
    };
    const auto at = [](float x, float y) { return Vec3f().set(x, y, 7.0f); };
    // Collinear segments count as meeting even with a gap between them, so a true result does not
    // prove a shared point. In the last case the lines would cross at (1.5, 1.5), beyond the first
    // segment's end at (1, 1).
    const Case cases[] = {
        {"ends touch", at(0, 0), at(4, 4), at(4, 4), at(8, 0), true},
        {"an end on the other segment", at(0, 0), at(8, 0), at(4, 0), at(4, 5), true},
        {"crossing", at(0, 0), at(4, 4), at(0, 4), at(4, 0), true},
        {"collinear and apart", at(0, 0), at(1, 1), at(5, 5), at(6, 6), true},
        {"parallel on another line", at(0, 0), at(4, 0), at(0, 1), at(4, 1), false},
        {"apart, not parallel", at(0, 0), at(1, 1), at(3, 0), at(5, -2), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(canvas::segmentsIntersect(c.a, c.b, c.c, c.d), c.meet) << c.what;
        // The answer must not depend on which segment is given first.
        EXPECT_EQ(canvas::segmentsIntersect(c.c, c.d, c.a, c.b), c.meet) << c.what << ", swapped";
    }
    Vec3f point(1, 2, 3);
    EXPECT_EQ(point.set(4, 5, 6), Vec3f(4, 5, 6));
    EXPECT_EQ(Vec3f(), Vec3f(0, 0, 0));
}

TEST_F(Cables, ASelectedCableEnlargesItsPinsOnceAndTheyShrinkBackWhenItIsDeselected)
{
    Cable* cable = connect(Vec3f(0, 600, 0), Vec3f(0, 67, 0));
    Connector* in = cable->getDestination();
    // A copy, because selecting the cable moves the pin.
    const Vec3f at = in->getPosition();
    cable->setSelected(true);
    // Hover delta 2.
    EXPECT_EQ(in->getPosition(), Vec3f(at.x - 2, at.y - 2, 0));
    // The pin grows by the delta on each side, 8 + 2 x 2 = 12, around an unchanged centre.
    EXPECT_EQ(in->getWidth(), 12.0);
    EXPECT_TRUE(in->isHoverHeld());
    // Selecting again must not add the delta a second time, or one deselection would not bring the
    // pin back to 8.
    cable->setSelected(true);
    EXPECT_EQ(in->getWidth(), 12.0);
    // The pointer passes over the held pin: it neither grows nor shrinks.
    in->setHover(true);
    EXPECT_EQ(in->getWidth(), 12.0);
    in->setHover(false);
    EXPECT_EQ(in->getWidth(), 12.0);
    cable->setSelected(false);
    EXPECT_EQ(in->getPosition(), at);
    EXPECT_EQ(in->getWidth(), 8.0);
    EXPECT_EQ(in->getHeight(), 8.0);
    EXPECT_FALSE(in->isHoverHeld());
    EXPECT_FALSE(bodyB->isSelected()) << "a cable lights its pins without selecting them";
}

TEST_F(Cables, ColoursStippleAndHoverTextFollowTheSourcePin)
{
    writeSkin(base, "cables",
              "cable.midi.color = 1,2,3,4\ncable.midi.color.selected = 5,6,7,8\n"
              "cable.midi.color.hover = 9,10,11,12\ncable.midi.stipple = DASHED\n");
    // Loaded before the cables are made, so they take their colours from this skin without a call
    // to applySkin().
    Skin::instance().setSkinLocation("cables", -1);
    ASSERT_TRUE(Skin::instance().load("cables"));
    Cable* audio = connect(Vec3f(0, 600, 0), Vec3f(0, 67, 0));
    // Shares the pins' bodies with the audio cable, so the two links differ only in their channels
    // and findCableForLink() has to compare these as well.
    Cable* midi = new Cable(scene.get(), TrunelLink{a.getUID(), 1, b.getUID(), 1});
    EXPECT_EQ(midi->getNormalColour(), Skin::parseColour("1,2,3,4"));
    EXPECT_EQ(midi->getSelectedColour(), Skin::parseColour("5,6,7,8"));
    EXPECT_EQ(midi->getHoverColour(), Skin::parseColour("9,10,11,12"));
    EXPECT_EQ(midi->getStipple(), 0x00FFu);
    EXPECT_EQ(audio->getStipple(), 0xFFFFu);
    EXPECT_EQ(scene->findCableForLink(TrunelLink{a.getUID(), 1, b.getUID(), 1}), midi);
    // With an empty name the destination is shown by its module alone, "B". The source's MIDI
    // channel was not named by the test and shows its default name.
    b.setChannelName(0, 1, "");
    audio->setHover(true);
    midi->setHover(true);
    midi->setHover(false);
    EXPECT_EQ(statusTexts,
              (std::vector<std::string>{"A - out to B - in", "A - MIDI Output Port 1 to B", ""}));
}

// Cable and pin know each other: the pin lists its cables, and clears their end when it is
// destroyed. The cable keeps its link, so validate() can look the pins up again once the module
// has a new body.
TEST_F(Cables, ACableOutlivesItsPinsAndFindsThemAgainOnValidate)
{
    Cable* cable = connect(Vec3f(0, 600, 0), Vec3f(0, 67, 0));
    EXPECT_TRUE(cable->isValid());
    std::vector<Cable*> attached;
    cable->getSource()->collectCables(attached);
    EXPECT_EQ(attached, std::vector<Cable*>{cable});

    delete scene->removeChild(bodyB);
    EXPECT_EQ(cable->getDestination(), nullptr);
    EXPECT_FALSE(cable->validate());
    {
        LogCapture log;
        // With one end gone, drawing and both hit tests log a message and return without touching
        // the missing pin.
        cable->render(0x1C00);
        canvas::ObjectList found;
        cable->hit(2.5f, 500, found);
        cable->hitBox(0, 0, 1000, 1000, found);
        EXPECT_TRUE(found.empty());
        EXPECT_TRUE(log.contains("Cable::render has no src or dst!!!"));
        EXPECT_TRUE(log.contains("Cable::hit has no src or dst!!!"));
        EXPECT_TRUE(log.contains("Cable::hitBox has no src or dst!!!"));
    }

    bodyB = body(b, Vec3f(0, 67, 0));
    EXPECT_TRUE(cable->validate());
    ASSERT_NE(cable->getDestination(), nullptr);
    // Registered with the new pin: it clears the cable's end when it goes.
    delete scene->removeChild(bodyB);
    EXPECT_EQ(cable->getDestination(), nullptr);

    delete scene->removeChild(cable);
    // The list still holds the pointer to the deleted cable, so it is emptied before the pin is
    // asked again.
    attached.clear();
    pins(*bodyA)[0]->collectCables(attached);
    EXPECT_TRUE(attached.empty());
}

TEST_F(Cables, ALinkWithoutItsPinsMakesAnInvalidCable)
{
    canvas::Body* box = body(a, Vec3f());
    // In place before the cable is made, because the message comes from its constructor.
    LogCapture log;
    Cable* cable = new Cable(scene.get(), TrunelLink{a.getUID(), 0, "UID_none", 0});
    EXPECT_FALSE(cable->isValid());
    EXPECT_TRUE(log.contains("Cable ctor src or dst is 0"));
    // Selecting a cable that lacks one end leaves the pin at its other end alone.
    cable->setSelected(true);
    EXPECT_FALSE(pins(*box)[0]->isHoverHeld());
    // The pin it found goes first; the cable must not reach it afterwards.
    delete scene->removeChild(box);
    EXPECT_EQ(cable->getSource(), nullptr);
    delete scene->removeChild(cable);
}

} // namespace
} // namespace zentor::test
