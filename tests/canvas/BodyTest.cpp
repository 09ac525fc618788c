// Module bodies: their pins, split modules, width, moves mirrored into the
// module's geometry, hit tests, selection, colours and hover texts.

#include "CanvasFixture.h"

namespace zentor::test
{
namespace
{

using canvas::Connector;
using Bodies = CanvasFixture;

// Inputs sit on the box's top edge, at y = 200 + 30 = 230, and outputs hang below it, at y = 200 -
// 7 = 193. Each row starts at the left edge and advances by twice the pin side: 100, 124, 148 for
// inputs of 12 and 100, 114 for outputs of 7. The index runs through a whole row, audio first,
// while kindIndex starts again with each kind, so the MIDI input has index 2 but kindIndex 0.
TEST_F(Bodies, PinsOfAThreeInTwoOutModuleFollowTheSpacingsAndTheChannelOrder)
{
    scene->setPixelScale(1.5f);
    Trunel& mixer = module("Mix", "Mixer", 2, 1, 1, 1);
    canvas::Body* box = body(mixer, Vec3f(100, 200, 0), 30);
    // Sides trunc(8 x 1.5) = 12 for inputs, trunc(5 x 1.5) = 7 for outputs.
    struct Expected
    {
        int32_t direction, kind, index, kindIndex;
        float x, y;
        double side;
    };
    const Expected expected[] = {
        {0, ChannelKindAudio, 0, 0, 100, 230, 12}, {0, ChannelKindAudio, 1, 1, 124, 230, 12},
        {0, ChannelKindMIDI, 2, 0, 148, 230, 12},  {1, ChannelKindAudio, 0, 0, 100, 193, 7},
        {1, ChannelKindMIDI, 1, 0, 114, 193, 7},
    };
    const auto made = pins(*box);
    // Must stop the test on failure: the loop uses the pin count to index the five expected rows,
    // and made[4] is read after it.
    ASSERT_EQ(made.size(), 5u);
    for (size_t i = 0; i < made.size(); ++i)
    {
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i]->getDirection(), e.direction);
        EXPECT_EQ(made[i]->getKind(), e.kind);
        EXPECT_EQ(made[i]->getIndex(), e.index);
        EXPECT_EQ(made[i]->getKindIndex(), e.kindIndex);
        EXPECT_EQ(made[i]->getPosition(), Vec3f(e.x, e.y, 0));
        EXPECT_EQ(made[i]->getWidth(), e.side);
        EXPECT_EQ(made[i]->getTrunel(), &mixer);
    }
    EXPECT_EQ(scene->findConnector(mixer.getUID(), 1, 1), made[4]);
    // The inputs are numbered 0 to 2, so asking one past the end gives null.
    EXPECT_EQ(scene->findConnector(mixer.getUID(), 0, 3), nullptr);
}

// Each half of a duplex module gets its own box, body 0 with the inputs and body 1 with the
// outputs. Without records the boxes go 50 below and 50 above the requested point: y = 20 - 50 =
// -30 and 20 + 50 = 70. A single record places body 1, with body 0 set 50 below it (60 - 50 = 10).
// Two records place one body each, and the requested point no longer counts.
TEST_F(Bodies, DuplexTypesGetTwoBodiesFromTheirStoredGeometries)
{
    struct Case
    {
        const char* type;
        std::vector<Geometry> stored;
        Vec3f first, second;
    };
    const Case cases[] = {
        {"AudioDuplex", {}, Vec3f(10, -30, 0), Vec3f(10, 70, 0)},
        {"devices.SlaveDuplexIn", {{40, 60, 100, 20}}, Vec3f(40, 10, 0), Vec3f(40, 60, 0)},
        {"AudioDuplex", {{1, 2, 3, 4}, {5, 6, 7, 8}}, Vec3f(1, 2, 0), Vec3f(5, 6, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type + std::to_string(c.stored.size()));
        Trunel& duplex = module("Duplex", c.type, 2, 0, 3, 0);
        duplex.setGeometries(c.stored);
        canvas::Body* first = body(duplex, Vec3f(10, 20, 0));
        const auto both = bodiesOf(duplex);
        ASSERT_EQ(both.size(), 2u);
        EXPECT_EQ(both[0], first);
        EXPECT_EQ(both[1]->getBodyIndex(), 1u);
        EXPECT_EQ(first->getPosition(), c.first);
        EXPECT_EQ(both[1]->getPosition(), c.second);
        ASSERT_EQ(pins(*first).size(), 2u);
        EXPECT_EQ(pins(*first)[0]->getDirection(), 0);
        ASSERT_EQ(pins(*both[1]).size(), 3u);
        EXPECT_EQ(pins(*both[1])[0]->getDirection(), 1);
        // Both halves end up with a record of their own, even when the module came with none or
        // one.
        EXPECT_EQ(duplex.getGeometries().size(), 2u);
    }
}

// A second record alone does not split a module; it still gets one body, placed by the first
// record. It does cost that body its output pins, so only the single input is left although the
// module has two outputs.
TEST_F(Bodies, APlainModuleWithTwoGeometriesGetsBodyZeroWithoutOutputPins)
{
    Trunel& plain = module("Plain", "Plain", 1, 0, 2, 0);
    plain.setGeometries({{5, 6, 100, 20}, {7, 8, 100, 20}});
    canvas::Body* only = body(plain, Vec3f(0, 0, 0));
    EXPECT_EQ(bodiesOf(plain).size(), 1u);
    EXPECT_EQ(only->getPosition(), Vec3f(5, 6, 0));
    ASSERT_EQ(pins(*only).size(), 1u);
    EXPECT_EQ(pins(*only)[0]->getDirection(), 0);
}

TEST_F(Bodies, LayoutTakesTheWidestOfThePinRowsAndTheName)
{
    struct Case
    {
        const char* name;
        int inputs, outputs;
        float scale;
        double width;
    };
    // Pin rows are measured with the unrounded scaled side, unlike the pins themselves: five
    // outputs at 1.5 take 2 x 5 x 5 x 1.5 = 75, not 5 x 2 x 7 = 70. For "a" at 1.5 the name
    // decides, with trunc(7.5 + 7) = 14.
    const Case cases[] = {
        // 5p + max(2 x 8 x in x p, 2 x 5 x out x p, trunc(5p + 7 x characters)).
        {"", 0, 0, 1.0f, 10},          {"abc", 0, 0, 1.0f, 5 + 5 + 21}, {"abc", 4, 0, 1.0f, 5 + 64},
        {"abc", 0, 5, 1.5f, 7.5 + 75}, {"a", 0, 0, 1.5f, 7.5 + 14},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.inputs) + "/" + std::to_string(c.outputs));
        scene->setPixelScale(c.scale);
        canvas::Body* box = body(module(c.name, "T", c.inputs, 0, c.outputs, 0), Vec3f());
        // The box starts 100 wide, as body() makes it; layout() replaces that by the measured
        // width, even a smaller one.
        box->layout();
        EXPECT_DOUBLE_EQ(box->getWidth(), c.width);
    }
}

// The four calls differ in what follows the body. translate and moveTo carry the pins along,
// moveBy and setPosition leave them where they were. The stored x and y follow in all four cases,
// but only moveBy keeps the record's width and height; the others leave 0 in both.
TEST_F(Bodies, MovesKeepTheModulesGeometryInStep)
{
    enum Move
    {
        MoveBy,
        Translate,
        MoveTo,
        SetPosition
    };
    struct Case
    {
        Move move;
        Vec3f body;
        Vec3f firstPin;
        Geometry stored;
    };
    // From (10, 20) with a stored record (10, 20, 100, 20); the input pin starts at (10, 40).
    const Case cases[] = {
        {MoveBy, Vec3f(13, 24, 0), Vec3f(10, 40, 0), {13, 24, 100, 20}},
        {Translate, Vec3f(13, 24, 0), Vec3f(13, 44, 0), {13, 24, 0, 0}},
        {MoveTo, Vec3f(3, 4, 0), Vec3f(3, 24, 0), {3, 4, 0, 0}},
        {SetPosition, Vec3f(3, 4, 0), Vec3f(10, 40, 0), {3, 4, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.move));
        Trunel& moved = module("M", "T", 1, 0, 0, 0);
        moved.setGeometries({{10, 20, 100, 20}});
        // The stored record puts the body at (10, 20), so the origin passed here has no effect.
        canvas::Body* box = body(moved, Vec3f());
        switch (c.move)
        {
        case MoveBy:
            box->moveBy(3, 4, 0);
            break;
        case Translate:
            box->translate(Vec3f(3, 4, 0));
            break;
        case MoveTo:
            box->moveTo(Vec3f(3, 4, 0));
            break;
        case SetPosition:
            box->setPosition(3, 4, 0);
            break;
        }
        EXPECT_EQ(box->getPosition(), c.body);
        EXPECT_EQ(pins(*box)[0]->getPosition(), c.firstPin);
        EXPECT_EQ(moved.getGeometry(0), c.stored);
    }
}

TEST_F(Bodies, APointHitsOnTheEdgesButABoxMustOverlapStrictly)
{
    canvas::Body* box = body(module("Box", "T", 1, 0, 0, 0), Vec3f(10, 20, 0));
    // The width comes from the name here: 5 + max(16, 5 + 21) = 31, which puts the right edge at x
    // = 41.
    box->layout();
    const float right = 10 + static_cast<float>(box->getWidth());
    struct Point
    {
        float x, y;
        size_t hits;
    };
    // The pin (10, 40)-(18, 48) sits on the box's top edge.
    const Point points[] = {{10, 20, 1}, {right, 40, 1}, {12, 40, 2}, {right + 0.01f, 30, 0}, {9.99f, 30, 0}};
    for (const Point& p : points)
    {
        canvas::ObjectList hits;
        scene->hit(p.x, p.y, hits);
        EXPECT_EQ(hits.size(), p.hits) << p.x << "," << p.y;
        if (p.hits == 2)
        {
            EXPECT_EQ(hits.back(), box) << "the body is hit after its pin";
        }
    }
    struct Box
    {
        float x0, y0, x1, y1;
        bool body;
    };
    // The body covers 10 to 41 by 20 to 40. The first rectangle reaches one unit into its corner
    // and the last lies wholly within it, so both count; (0, 0)-(50, 20) only touches the bottom
    // edge and does not.
    const Box boxes[] = {
        {0, 0, 11, 21, true}, {10, 0, 50, 30, false}, {0, 0, 50, 20, false}, {15, 25, 16, 26, true}};
    for (const Box& b : boxes)
    {
        canvas::ObjectList hits;
        box->hitBox(b.x0, b.y0, b.x1, b.y1, hits);
        EXPECT_EQ(!hits.empty() && hits.back() == box, b.body) << b.x0 << "," << b.y0;
    }
}

// Selection belongs to the whole body: setting or clearing it on one pin passes to the body and
// from there to the other pins, so a box is never left half selected.
TEST_F(Bodies, APinSelectsItsBodyAndAllItsPins)
{
    canvas::Body* box = body(module("Sel", "T", 2, 0, 1, 0), Vec3f());
    const auto all = pins(*box);
    all[1]->setSelected(true);
    EXPECT_TRUE(box->isSelected());
    for (Connector* pin : all)
        EXPECT_TRUE(pin->isSelected());
    canvas::ObjectList selected;
    scene->collectSelected(selected);
    // Three pins and their body, which is listed after its children just as in a point hit.
    ASSERT_EQ(selected.size(), 4u);
    EXPECT_EQ(selected.back(), box);
    all[2]->setSelected(false);
    EXPECT_FALSE(box->isSelected());
    EXPECT_FALSE(all[0]->isSelected());
}

TEST_F(Bodies, ACustomColourIsDarkenedByItsLumaOnlyWhenTheSkinsBoxHasAGradient)
{
    Trunel& tinted = module("Tint", "T", 0, 0, 0, 0);
    tinted.setCustomColour(0.5f, 1.0f, 0.0f, 1.0f);
    canvas::Body* box = body(tinted, Vec3f());
    // Green is 1 and blue is 0, so the sum is 0.1495 + 0.587 = 0.7365. Red, green and blue of the
    // bottom colour are scaled by it; alpha stays 1.
    const float luma = 0.299f * 0.5f + 0.587f;
    EXPECT_TRUE(box->usesCustomColour());
    EXPECT_EQ(box->getTopColour(), (SkinColour{0.5f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(box->getBottomColour(), (SkinColour{0.5f * luma, luma, 0.0f, 1.0f}));

    // Equal top and bottom colours mean a skin without a gradient, for which the custom colour is
    // used undarkened at the bottom too.
    writeSkin(base, "flat", "body.color.top = 9,9,9,255\nbody.color.bottom = 9,9,9,255\n");
    Skin::instance().setSkinLocation("flat", -1);
    ASSERT_TRUE(Skin::instance().load("flat"));
    // Applying a skin puts the skin's colours back, so a module's custom colour shows again only
    // after refreshCustomColour().
    scene->applySkin();
    EXPECT_FALSE(box->usesCustomColour());
    box->refreshCustomColour();
    EXPECT_EQ(box->getBottomColour(), (SkinColour{0.5f, 1.0f, 0.0f, 1.0f}));
    tinted.clearCustomColour();
    scene->refreshCustomColour();
    EXPECT_EQ(box->getBottomColour(), Skin::parseColour("9,9,9,255"));
}

// The type is added in brackets unless the name already contains it, as "Oscillator 2" does. A pin
// shows its channel's name, or its kind and direction when that name is empty. Leaving an object
// sends an empty text, hence the second entry.
TEST_F(Bodies, HoverTextsNameTheModuleAndItsChannels)
{
    Trunel& osc = module("Bass", "Oscillator", 1, 1, 1, 0);
    Trunel& typed = module("Oscillator 2", "Oscillator", 0, 0, 0, 0);
    canvas::Body* first = body(osc, Vec3f());
    canvas::Body* second = body(typed, Vec3f(0, 100, 0));
    osc.setChannelName(0, 0, "Pitch");
    osc.setChannelName(0, 1, "");
    const auto oscPins = pins(*first);
    first->setHover(true);
    first->setHover(false);
    second->setHover(true);
    oscPins[0]->setHover(true);
    oscPins[1]->setHover(true);
    EXPECT_EQ(statusTexts,
              (std::vector<std::string>{"Bass ( Oscillator )", "", "Oscillator 2", "Pitch", "MIDI input"}));
}

TEST_F(Bodies, StatusLabelsShowRecording)
{
    RecorderModule& recorder = module<RecorderModule>("Rec");
    canvas::Body* box = body(recorder, Vec3f());
    EXPECT_TRUE(box->statusLabels().empty());
    // The label list is worked out at each call, so the same body shows the change without being
    // rebuilt.
    recorder.recording = true;
    const auto labels = box->statusLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "rec");
    EXPECT_EQ(labels[0].colour, (SkinColour{1, 0, 0, 1}));
    EXPECT_EQ(labels[0].yOffset, 18.0f);
}

} // namespace
} // namespace zentor::test
