#include "canvas/SceneLayout.h"

#include <gtest/gtest.h>

using namespace zentor;
using namespace zentor::canvas;

TEST(SceneLayoutTest, ZoomStopsAtAQuarterAndHasNoUpperLimit)
{
    double zoom = 1.0;
    for (int i = 0; i < 20; ++i)
        zoom = zoomAfter(zoom, -0.1);
    EXPECT_DOUBLE_EQ(zoom, 0.25);
    EXPECT_DOUBLE_EQ(zoomAfter(0.3, -0.1), 0.25);
    EXPECT_DOUBLE_EQ(zoomAfter(0.35, -0.1), 0.35 - 0.1);
    zoom = 1.0;
    for (int i = 0; i < 100; ++i)
        zoom = zoomAfter(zoom, 0.5);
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

TEST(SceneLayoutTest, PathLineAndLineSmoothing)
{
    EXPECT_EQ(pathLine({"Inner", "Outer", "<top>"}), "Inner / Outer / <top>");
    EXPECT_EQ(pathLine({"<top>"}), "<top>");
    EXPECT_EQ(pathLine({}), "");

    EXPECT_TRUE(antialiasedLines(1, std::nullopt));
    EXPECT_FALSE(antialiasedLines(0, std::nullopt));
    EXPECT_FALSE(antialiasedLines(1, 0));
    EXPECT_TRUE(antialiasedLines(0, 1));
}
