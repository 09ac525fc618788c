// Frames drawn from gathered vertex arrays must look as if every object were
// drawn on its own, in order: objects partly in view are drawn, a box made
// later covers an earlier box's name, a cable made later lies over a cable of
// another look, a cable follows its moved box, and names drawn from the
// fonts' atlases match the font library's own drawing.

#include "WindowFixture.h"

#include "canvas/SceneTextureFont.h"

#include <FTGL/ftgl.h>

namespace zentor::test
{
namespace
{

class BatchedFrames : public WindowFixture
{
protected:
    Trunel& placed(const std::string& name, float x, float y, int inputs = 1, int outputs = 1)
    {
        Trunel& made = child(top, name, "Plain", inputs, 0, outputs, 0);
        made.addGeometry(Geometry{x, y, 100.0f, 20.0f});
        return made;
    }
    void link(Trunel& from, Trunel& to)
    {
        EXPECT_TRUE(top.linkTrunels(TrunelLink{from.getUID(), 0, to.getUID(), 0}, false));
    }
    canvas::Body* bodyOf(Trunel& module)
    {
        std::vector<canvas::Body*> found;
        window->getScene()->collectBodiesOf(&module, found);
        return found.empty() ? nullptr : found.front();
    }
    canvas::Cable* cableOf(Trunel& from, Trunel& to)
    {
        return window->getScene()->findCableForLink(TrunelLink{from.getUID(), 0, to.getUID(), 0});
    }
    // The curve's point at t.
    static Vec3f pointOf(const canvas::Cable& cable, float t)
    {
        std::array<Vec3f, 4> p;
        EXPECT_TRUE(cable.controlPoints(p));
        const float u = 1.0f - t;
        const float w[4] = {u * u * u, 3.0f * t * u * u, 3.0f * t * t * u, t * t * t};
        return Vec3f(w[0] * p[0].x + w[1] * p[1].x + w[2] * p[2].x + w[3] * p[3].x,
                     w[0] * p[0].y + w[1] * p[1].y + w[2] * p[2].y + w[3] * p[3].y, 0.0f);
    }
    static Vec3f middleOf(const canvas::Cable& cable) { return pointOf(cable, 0.5f); }
    std::vector<unsigned char> wholeFrame()
    {
        std::vector<unsigned char> rgb;
        EXPECT_TRUE(window->readPixels(0, 0, kWidth, kHeight, rgb));
        return rgb;
    }

    TrunelGroup& top = group("Top");
};

TEST_F(BatchedFrames, ObjectsPartlyInTheViewAreDrawn)
{
    // A box across the left edge; a cable between boxes above and below the
    // view, none of whose ends is in it.
    Trunel& edge = placed("Edge", -340.0f, 0.0f, 0, 0);
    Trunel& above = placed("Above", 100.0f, 400.0f);
    Trunel& below = placed("Below", 100.0f, -400.0f);
    link(above, below);
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    canvas::Body* box = bodyOf(edge);
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->getPosition().x + box->getWidth(), -kWidth / 2.0 + 10.0);
    EXPECT_TRUE(near(pixel(2, screenY(box->getHeight()) - 2), rgbOf(skinColour(Skin::BodyTop))));
    EXPECT_TRUE(near(pixel(2, screenY(0.0) + 1), rgbOf(skinColour(Skin::BodyBottom))));

    canvas::Cable* cable = cableOf(above, below);
    ASSERT_NE(cable, nullptr);
    const Vec3f middle = middleOf(*cable);
    EXPECT_TRUE(seen(screenX(middle.x), screenY(middle.y), skinColour(Skin::CableSample)));
    EXPECT_TRUE(seen(screenX(middle.x), screenY(middle.y + 200.0), skinColour(Skin::CableSample)));
}

TEST_F(BatchedFrames, ABoxMadeLaterCoversAnEarlierBoxsName)
{
    placed("MMMMMMMM", -100.0f, 0.0f, 0, 0);
    // Spaces: a wide box with nothing written on it, made over the name.
    Trunel& cover = placed("                    ", -98.0f, -2.0f, 0, 0);
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    canvas::Body* box = bodyOf(cover);
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->getWidth(), 60.0);
    const std::vector<unsigned char> rgb = wholeFrame();
    const RGB low = rgbOf(skinColour(Skin::BodyBottom));
    const RGB high = rgbOf(skinColour(Skin::BodyTop));
    const int left = screenX(box->getPosition().x) + 2;
    const int right = screenX(box->getPosition().x + box->getWidth()) - 2;
    const int bottom = screenY(box->getPosition().y) + 2;
    const int topRow = screenY(box->getPosition().y + box->getHeight()) - 2;
    int written = 0;
    for (int y = bottom; y < topRow; ++y)
        for (int x = left; x < right; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * kWidth + x) * 3;
            const RGB found{rgb[at], rgb[at + 1], rgb[at + 2]};
            // Between the gradient's ends, as a plain box is.
            bool plain = true;
            for (int i = 0; i < 3; ++i)
                plain = plain && found[i] >= std::min(low[i], high[i]) - 4 &&
                        found[i] <= std::max(low[i], high[i]) + 4;
            written += plain ? 0 : 1;
        }
    EXPECT_EQ(written, 0);
}

TEST_F(BatchedFrames, ACableMadeLaterLiesOverACableOfAnotherLook)
{
    // First a plain cable, then a selected one (another look, gathered after
    // the plain ones), then a plain one straight down through its middle.
    link(placed("A1", -300.0f, 200.0f), placed("A2", -300.0f, 0.0f));
    Trunel& s1 = placed("S1", -200.0f, 108.0f);
    Trunel& s2 = placed("S2", 200.0f, -128.0f);
    link(s1, s2);
    Trunel& m1 = placed("M1", 0.0f, 200.0f);
    Trunel& m2 = placed("M2", 0.0f, -220.0f);
    link(m1, m2);
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    canvas::Cable* selected = cableOf(s1, s2);
    canvas::Cable* later = cableOf(m1, m2);
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(later, nullptr);
    selected->setSelected(true);
    const Vec3f crossing = middleOf(*selected);
    std::array<Vec3f, 4> straight;
    ASSERT_TRUE(later->controlPoints(straight));
    ASSERT_EQ(straight[0].x, crossing.x);
    ASSERT_EQ(straight[3].x, crossing.x);
    ASSERT_FALSE(near(rgbOf(skinColour(Skin::CableSample)), rgbOf(skinColour(Skin::CableSampleSelected))));

    EXPECT_TRUE(near(pixel(screenX(crossing.x), screenY(crossing.y)), rgbOf(skinColour(Skin::CableSample))));
    // Away from the crossing the selected cable shows.
    const Vec3f quarter = pointOf(*selected, 0.25f);
    EXPECT_TRUE(seen(screenX(quarter.x), screenY(quarter.y), skinColour(Skin::CableSampleSelected)));
}

TEST_F(BatchedFrames, ACableFollowsItsMovedBox)
{
    Trunel& source = placed("Source", -250.0f, 100.0f);
    Trunel& sink = placed("Sink", 60.0f, -150.0f);
    link(source, sink);
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    canvas::Cable* cable = cableOf(source, sink);
    ASSERT_NE(cable, nullptr);
    const Vec3f before = middleOf(*cable);
    ASSERT_TRUE(seen(screenX(before.x), screenY(before.y), skinColour(Skin::CableSample)));

    bodyOf(sink)->moveTo(Vec3f(-250.0f, -150.0f, 0.0f));
    const Vec3f after = middleOf(*cable);
    ASSERT_GT(std::abs(after.x - before.x), 50.0f);
    EXPECT_TRUE(seen(screenX(after.x), screenY(after.y), skinColour(Skin::CableSample)));
    EXPECT_FALSE(seen(screenX(before.x), screenY(before.y), skinColour(Skin::CableSample), 3));
}

TEST_F(BatchedFrames, NamesAndLabelsFromTheAtlasesMatchTheFontLibrarysDrawing)
{
    placed("Kerning AVAWTo", -250.0f, 100.0f);
    placed("Bodies 0123", 50.0f, -50.0f);
    TrunelGroup& inner = group("Inner Group", 1, 1, &top);
    inner.addGeometry(Geometry{-200.0f, -150.0f, 100.0f, 20.0f});
    auto& recorder = child<RecorderModule>(top, "Recorder");
    recorder.addGeometry(Geometry{100.0f, 150.0f, 100.0f, 20.0f});
    recorder.recording = true;
    show(&top);
    ASSERT_TRUE(waitForFrames(1));
    const std::vector<unsigned char> batched = wholeFrame();

    // The same texts drawn by the library's own texture fonts, string by string.
    canvas::Scene& scene = *window->getScene();
    const canvas::Scene::Fonts made = scene.getFonts();
    ASSERT_NE(dynamic_cast<canvas::SceneTextureFont*>(made.normalLarge), nullptr);
    ASSERT_NE(made.groupLarge, nullptr);
    ASSERT_NE(made.stateLarge, nullptr);
    const Skin& skin = Skin::instance();
    FTTextureFont normal(skin.getBodyFontPath().c_str());
    FTTextureFont italic(skin.getGroupFontPath().c_str());
    FTTextureFont state(skin.getStateFontPath().c_str());
    ASSERT_TRUE(normal.FaceSize(made.normalLarge->FaceSize(), 72));
    ASSERT_TRUE(italic.FaceSize(made.groupLarge->FaceSize(), 72));
    ASSERT_TRUE(state.FaceSize(made.stateLarge->FaceSize(), 72));
    canvas::Scene::Fonts plain = made;
    plain.normalLarge = &normal;
    plain.groupLarge = &italic;
    plain.stateLarge = &state;
    scene.setFonts(plain);
    const std::vector<unsigned char> single = wholeFrame();
    canvas::Scene::Fonts none = made;
    none.normalLarge = none.groupLarge = none.stateLarge = nullptr;
    scene.setFonts(none);
    const std::vector<unsigned char> unwritten = wholeFrame();
    scene.setFonts(made);

    ASSERT_EQ(batched.size(), single.size());
    ASSERT_EQ(batched.size(), unwritten.size());
    int largest = 0;
    size_t written = 0;
    for (size_t i = 0; i < batched.size(); ++i)
    {
        largest = std::max(largest, std::abs(batched[i] - single[i]));
        written += batched[i] != unwritten[i] ? 1 : 0;
    }
    EXPECT_LE(largest, 2);
    // There was text to compare: four names and a label.
    EXPECT_GT(written, 300u);
}

} // namespace
} // namespace zentor::test
