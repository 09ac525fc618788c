/*
 * Checks the pure arithmetic behind the scene: zoom steps, places of group pins, the radar's
 * content, the path text and the choice of line smoothing. The functions take numbers and return
 * numbers or text, so the tests need neither a scene nor a GL context. Only the radar functions
 * are chained: objectsExtent turns positions into a rectangle, which radarContent then maps into
 * the box.
 */
#include "canvas/SceneLayout.h"

#include <gtest/gtest.h>

using namespace zentor;
using namespace zentor::canvas;

TEST(SceneLayoutTest, ZoomStopsAtAQuarterAndHasNoUpperLimit)
{
    double zoom = 1.0;
    // Twenty steps would lead from 1.0 to -1.0, so the limit has to hold over repeated calls.
    for (int i = 0; i < 20; ++i)
        zoom = zoomAfter(zoom, -0.1);
    EXPECT_DOUBLE_EQ(zoom, 0.25);
    EXPECT_DOUBLE_EQ(zoomAfter(0.3, -0.1), 0.25);
    // This step ends at the limit itself, give or take rounding, while 0.3 - 0.1 above would pass
    // it and is raised to 0.25.
    EXPECT_DOUBLE_EQ(zoomAfter(0.35, -0.1), 0.35 - 0.1);
    zoom = 1.0;
    for (int i = 0; i < 100; ++i)
        zoom = zoomAfter(zoom, 0.5);
    // Steps are added, not multiplied: 1.0 + 100 * 0.5.
    EXPECT_DOUBLE_EQ(zoom, 51.0);
}

TEST(SceneLayoutTest, GroupPinsForThreeInputsAndTwoOutputs)
{
    struct Case
    {
        bool groupInput;
        int k, channels;
        double zoom;
        float x, y;
    };
    // Viewport 480 px high.
    const Case cases[] = {
        {true, 0, 3, 1.0, -20.0f, 220.0f},  {true, 1, 3, 1.0, 0.0f, 220.0f},
        {true, 2, 3, 1.0, 20.0f, 220.0f},   {false, 0, 2, 1.0, -10.0f, -220.0f},
        {false, 1, 2, 1.0, 10.0f, -220.0f}, {true, 0, 3, 2.0, -5.0f, 110.0f},
        {true, 2, 3, 2.0, 35.0f, 110.0f},   {false, 0, 2, 2.0, -2.5f, -110.0f},
        {false, 1, 2, 2.0, 17.5f, -110.0f},
    };
    for (const Case& c : cases)
    {
        const Vec3f at = groupPinPosition(c.groupInput, c.k, c.channels, c.zoom, 480);
        EXPECT_FLOAT_EQ(at.x, c.x) << c.groupInput << c.k << " zoom " << c.zoom;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.groupInput << c.k << " zoom " << c.zoom;
        EXPECT_EQ(at.z, 0.0f);
    }
}

TEST(SceneLayoutTest, RadarContentAlwaysHoldsTheOrigin)
{
    struct Case
    {
        std::vector<Vec3f> positions;
        double x0, x1, y0, y1;
    };
    // No positions give the point (0, 0), and a lone position gives a square of 15 units starting
    // at it. In the last case y runs from 5 to 20, yet the lower edge is 0.
    const Case cases[] = {
        {{}, 0, 0, 0, 0},
        {{{30, 40, 0}}, 30, 45, 40, 55},
        {{{-30, 40, 0}, {50, -60, 0}}, -30, 50, -60, 40},
        {{{10, 10, 0}, {20, 20, 0}, {-5, 5, 0}}, -5, 20, 0, 20},
    };
    for (const Case& c : cases)
    {
        const SceneRect extent = objectsExtent(c.positions);
        EXPECT_DOUBLE_EQ(extent.x0, c.x0);
        EXPECT_DOUBLE_EQ(extent.x1, c.x1);
        EXPECT_DOUBLE_EQ(extent.y0, c.y0);
        EXPECT_DOUBLE_EQ(extent.y1, c.y1);
    }
}

TEST(SceneLayoutTest, RadarContentIsTheExtentShrunkIntoTheBox)
{
    // A 640 x 480 view; the box's lower left corner at (270, -230): the view's
    // width maps onto 40 p / zoom, so one scene unit is 1/16 across and 1/12 up.
    const SceneRect view{-320, 320, -240, 240};
    struct Case
    {
        std::vector<Vec3f> positions;
        Vec3f pan;
        double zoom, pixelScale;
        SceneRect content;
    };
    // For an empty extent, x is 270 + (0 + 320) / 16 = 290. A pan of 32 adds 2 and gives 292, zoom
    // 2 halves the offset to 10, and a pixel scale of 2 doubles it to 40.
    const Case cases[] = {
        {{}, {}, 1.0, 1.0, {290, 290, -210, -210}},
        {{{30, 40, 0}},
         {},
         1.0,
         1.0,
         {270 + 350 / 16.0, 270 + 365 / 16.0, -230 + 280 / 12.0, -230 + 295 / 12.0}},
        {{}, {32, -24, 0}, 1.0, 1.0, {292, 292, -212, -212}},
        {{}, {}, 2.0, 1.0, {280, 280, -220, -220}},
        {{}, {}, 1.0, 2.0, {310, 310, -190, -190}},
    };
    for (const Case& c : cases)
    {
        const SceneRect got =
            radarContent(objectsExtent(c.positions), view, c.pan, c.zoom, c.pixelScale, 270, -230);
        EXPECT_DOUBLE_EQ(got.x0, c.content.x0);
        EXPECT_DOUBLE_EQ(got.x1, c.content.x1);
        EXPECT_DOUBLE_EQ(got.y0, c.content.y0);
        EXPECT_DOUBLE_EQ(got.y1, c.content.y1);
    }
}

TEST(SceneLayoutTest, PathLineAndLineSmoothing)
{
    // The names are joined in the order given, innermost first; an empty list gives an empty text
    // without a separator.
    EXPECT_EQ(pathLine({"Inner", "Outer", "<top>"}), "Inner / Outer / <top>");
    EXPECT_EQ(pathLine({"<top>"}), "<top>");
    EXPECT_EQ(pathLine({}), "");

    // The second argument, when present, overrides the first in both directions.
    EXPECT_TRUE(antialiasedLines(1, std::nullopt));
    EXPECT_FALSE(antialiasedLines(0, std::nullopt));
    EXPECT_FALSE(antialiasedLines(1, 0));
    EXPECT_TRUE(antialiasedLines(0, 1));
}
