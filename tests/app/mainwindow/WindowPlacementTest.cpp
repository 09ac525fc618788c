// The rule that keeps a restored window on the screen and off the main
// window's menu bar.

#include "app/mainwindow/WindowPlacement.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(WindowPlacement, ARestoredWindowStaysOnTheScreenAndBelowTheMenuBar)
{
    const ScreenRect screen{0, 0, 1280, 1024};
    struct Case
    {
        const char* what;
        ScreenRect wanted;
        // These describe a strip from clearLeft to clearRight, clearTop high, that the window must
        // stay below. All zeros mean no strip.
        int clearLeft, clearRight, clearTop;
        ScreenRect placed;
    };
    // A window is moved before it is shrunk: y 2000 with height 400 becomes 1024 - 400 = 624. Size
    // is lost only where moving cannot help, as in the last row, where 1024 - 52 leaves 972. At x
    // 900 the strip ending at 800 is not touched, so y stays 0.
    const Case cases[] = {
        {"inside and clear", {300, 200, 250, 400}, 0, 0, 0, {300, 200, 250, 400}},
        {"left of the screen", {-500, 200, 250, 400}, 0, 0, 0, {0, 200, 250, 400}},
        {"below the screen", {300, 2000, 250, 400}, 0, 0, 0, {300, 624, 250, 400}},
        {"right of and above it", {1200, -50, 250, 400}, 0, 0, 0, {1030, 0, 250, 400}},
        {"larger than the screen", {-10, -10, 3000, 3000}, 0, 0, 0, {0, 0, 1280, 1024}},
        {"over the menu bar", {0, 0, 250, 400}, 0, 800, 52, {0, 52, 250, 400}},
        {"beside the main window", {900, 0, 250, 400}, 0, 800, 52, {900, 0, 250, 400}},
        {"tall over the menu bar", {0, 0, 250, 1024}, 0, 800, 52, {0, 52, 250, 972}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        const ScreenRect placed =
            placeInside(row.wanted, screen, row.clearLeft, row.clearRight, row.clearTop);
        EXPECT_EQ(placed.x, row.placed.x);
        EXPECT_EQ(placed.y, row.placed.y);
        EXPECT_EQ(placed.width, row.placed.width);
        EXPECT_EQ(placed.height, row.placed.height);
    }
    // A work area that starts below a desktop panel.
    const ScreenRect placed = placeInside({10, 0, 200, 200}, {0, 28, 1280, 996});
    // Without strip arguments, the top limit is the area's own y, not 0.
    EXPECT_EQ(placed.y, 28);
}

} // namespace
} // namespace zentor::test
