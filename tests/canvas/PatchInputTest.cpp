/*
 * Checks two pieces of input logic without a window: WheelZoom, which turns wheel rotation into
 * zoom steps, and editCommandStates, which derives the enabled edit commands from a selection
 * count and a clipboard. Rotation and notch count carry over between calls on one WheelZoom, so
 * the order of events within a test matters.
 */
#include "canvas/PatchInput.h"
#include "canvas/commands/Clipboard.h"

#include <gtest/gtest.h>

namespace zentor::test
{

namespace
{

using canvas::WheelZoom;

TEST(WheelZoom, EveryThirdNotchZoomsByATenth)
{
    WheelZoom wheel;
    // Notch: expected change.
    const double up[] = {0.0, 0.0, 0.1, 0.0, 0.0, 0.1};
    for (size_t n = 0; n < std::size(up); ++n)
    {
        // The call takes the rotation, the rotation that makes one notch and whether zooming is
        // on; it sets acted when a third notch completes.
        bool acted = false;
        EXPECT_DOUBLE_EQ(wheel.onWheel(120, 120, true, acted), up[n]) << "notch " << n + 1;
        EXPECT_EQ(acted, up[n] != 0.0) << "notch " << n + 1;
    }
    bool acted = false;
    wheel.onWheel(-120, 120, true, acted);
    wheel.onWheel(-120, 120, true, acted);
    EXPECT_DOUBLE_EQ(wheel.onWheel(-120, 120, true, acted), -0.1);
}

TEST(WheelZoom, SmoothRotationsAreGatheredIntoWholeNotches)
{
    WheelZoom wheel;
    bool acted = false;
    double total = 0.0;
    // Nine smooth events of a third of a notch make three notches.
    for (int n = 0; n < 9; ++n)
        total += wheel.onWheel(40, 120, true, acted);
    // The notches complete at events 3, 6 and 9, and only the last of them zooms.
    EXPECT_DOUBLE_EQ(total, 0.1);
    EXPECT_EQ(wheel.getCounter(), 0);
    // A fraction alone counts no notch.
    wheel.onWheel(119, 120, true, acted);
    EXPECT_EQ(wheel.getCounter(), 0);
}

TEST(WheelZoom, NotchesCountWhileZoomingIsOff)
{
    WheelZoom wheel;
    bool acted = false;
    wheel.onWheel(120, 120, false, acted);
    wheel.onWheel(120, 120, false, acted);
    EXPECT_DOUBLE_EQ(wheel.onWheel(120, 120, false, acted), 0.0);
    // With zooming off the third notch is still reported through acted, but the change is 0.
    EXPECT_TRUE(acted);
    // A notch size of 0 gives no change and clears the acted left true by the call before.
    EXPECT_DOUBLE_EQ(wheel.onWheel(120, 0, true, acted), 0.0);
    EXPECT_FALSE(acted);
}

TEST(EditCommandStates, PasteNeedsTextOnTheClipboardAndTheRestASelection)
{
    canvas::MemoryClipboard clipboard;
    EXPECT_FALSE(canvas::editCommandStates(0, &clipboard).cutCopyDelete);
    // A new clipboard holds no text, so paste stays off whatever the selection.
    EXPECT_FALSE(canvas::editCommandStates(3, &clipboard).paste);
    EXPECT_TRUE(canvas::editCommandStates(3, &clipboard).cutCopyDelete);
    // An empty text counts.
    clipboard.setText("");
    EXPECT_TRUE(canvas::editCommandStates(0, &clipboard).paste);
    EXPECT_FALSE(canvas::editCommandStates(0, nullptr).paste);
}

} // namespace

} // namespace zentor::test
