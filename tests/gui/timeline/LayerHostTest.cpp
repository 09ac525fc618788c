// What every layer view shares: the scroll bar's arithmetic when a layer's
// width changes, and the two styles of handing mouse events to the layers.

#include "gui/timeline/LayerHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// A layer of a given width and focus point that logs each call with the
// modifiers and mouse state it sees.
class LoggingLayer : public TLLayer
{
public:
    explicit LoggingLayer(std::vector<std::string>& log) : TLLayer(nullptr), log(log) {}
    void draw(wxDC&, const LayerRect&, int, int) override {}
    void leftDown(int x, int) override { note("down", x); }
    void leftUp(int x, int) override { note("up", x); }
    void leftDoubleClick(int x, int) override { note("double", x); }
    void mouseMovedTo(int x, int) override { note("move", x); }
    void wheelUp(int x, int) override { note("wheelUp", x); }
    void wheelDown(int x, int) override { note("wheelDown", x); }
    void keyDown(int key) override
    {
        note("key", key);
        // Keys script the layer's answers: d makes it dirty, g makes it grab, and any other key
        // clears both flags, because both are set anew on each call.
        dirty = key == 'd';
        grabbed = key == 'g';
    }
    void getExtent(int& w, int&) override { w = width; }
    void getFocusPoint(int& x, int&) override { x = focusX; }

    void note(const char* what, int x)
    {
        // An entry reads like "down 10 m2 s0": the event, its x or key, then the modifiers and
        // mouse state as the layer sees them during the call.
        log.push_back(std::string(what) + " " + std::to_string(x) + " m" + std::to_string(modifiers) + " s" +
                      std::to_string(mouseState));
    }

    std::vector<std::string>& log;
    int width = 0;
    int focusX = 0;
};

struct Hosted
{
    explicit Hosted(LayerHost::Style style) : host(style)
    {
        auto made = std::make_unique<LoggingLayer>(log);
        layer = made.get();
        host.addLayer(std::move(made));
    }
    // The layer writes to this log through a reference, so the log is declared before the host
    // that owns the layer and is destroyed after it.
    std::vector<std::string> log;
    LayerHost host;
    LoggingLayer* layer;
};

// The bar counts in steps of 10 pixels, and its range is the width in steps plus 2: 4000 gives
// 402. Going from 2000 to 4000 turns thumb position 50 into 100, an offset of 1000. A focus at
// 3000 in a view of 500 gives 3000 - 250 = 2750, so position 275; a focus at 100 would give a
// negative offset and is held at 0.
TEST(LayerHost, TheScrollBarFollowsTheWidestLayerKeepsItsFractionAndCentresTheFocus)
{
    struct Row
    {
        const char* name;
        int visibleWidth;
        int firstWidth;  // -1: no earlier extent
        int thumbBefore; // the bar's position before the change
        int width;
        bool focus;
        int focusX;
        int position;
        int range;
        int offset;
    };
    const Row rows[] = {
        {"no wider than the view", 500, -1, 0, 400, false, 0, 0, 42, 0},
        {"as wide as the view, thumb moved", 500, -1, 30, 500, false, 0, 0, 52, 0},
        {"2000 to 4000 keeps the fraction", 500, 2000, 50, 4000, false, 0, 100, 402, 1000},
        {"a focus point comes to the middle", 500, 2000, 50, 4000, true, 3000, 275, 402, 2750},
        {"a focus left of the middle gives 0", 500, 2000, 50, 4000, true, 100, 0, 402, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Hosted view(LayerHost::Style::Wave);
        view.host.setVisibleSize(row.visibleWidth, 200);
        LayerScrollBar bar;
        if (row.firstWidth >= 0)
        {
            view.layer->width = row.firstWidth;
            // This first call gives the host the earlier width that the fraction is measured
            // against. Rows with -1 skip it and start with no earlier extent.
            ASSERT_TRUE(view.host.extentChanged(0, bar));
        }
        if (row.focus)
        {
            view.layer->focusX = row.focusX;
            // Only a layer that has grabbed becomes the focus layer, and its focus point then
            // decides the position instead of the old fraction.
            view.host.keyDown('g');
            ASSERT_EQ(view.host.getFocusLayer(), view.layer);
        }
        view.layer->width = row.width;
        ASSERT_TRUE(view.host.extentChanged(row.thumbBefore, bar));
        EXPECT_EQ(bar.position, row.position);
        EXPECT_EQ(bar.range, row.range);
        EXPECT_EQ(bar.thumbSize, row.visibleWidth / 10);
        EXPECT_EQ(bar.pageSize, 10);
        EXPECT_EQ(view.host.getScrollOffset(), row.offset);
        EXPECT_FALSE(view.host.extentChanged(bar.position, bar)) << "the same width changes nothing";
    }
}

// In the curve style a drag keeps the modifiers of its press: Shift, logged as m2, stays through
// the moves and the release even though Control comes with two of those events. The release's
// Control then shows up in the double click. Each state is the one left by the event before, so
// the press itself still logs s0. In the wave style each event brings its own modifiers, the state
// stays 0 and the double click isn't passed on.
TEST(LayerHost, CurveLayersSeeThePressModifiersAndTheStateBeforeWaveLayersSeeEachEvent)
{
    const uint8_t shift = LayerModifier::Shift;
    const uint8_t control = LayerModifier::Control;
    struct Row
    {
        LayerHost::Style style;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {LayerHost::Style::Curve,
         {"down 10 m2 s0", "move 11 m2 s2", "move 12 m2 s50", "up 13 m2 s50", "double 14 m4 s1",
          "wheelUp 15 m0 s1", "wheelDown 16 m4 s1", "up 17 m4 s1"}},
        {LayerHost::Style::Wave,
         {"down 10 m2 s0", "move 11 m4 s0", "move 12 m0 s0", "up 13 m4 s0", "wheelUp 15 m0 s0",
          "wheelDown 16 m4 s0", "up 17 m1 s0"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.style == LayerHost::Style::Curve ? "curve" : "wave");
        Hosted view(row.style);
        view.host.leftDown(10, 0, shift);
        view.host.motion(11, 0, control, true, true);
        view.host.motion(12, 0, 0, true, true);
        view.host.leftUp(13, 0, control);
        view.host.leftDoubleClick(14, 0);
        view.host.wheel(15, 0, 0, 1);
        view.host.wheel(16, 0, control, -1);
        EXPECT_FALSE(view.host.leave(20, 0, shift, false)) << "leaving without the capture does nothing";
        // Leaving while the mouse is captured reaches the layer as a release, so a drag can't stay
        // open. Alt is logged as m1 in the wave style, while the curve style still shows the m4 of
        // the last wheel event.
        view.host.leave(17, 0, LayerModifier::Alt, true);
        EXPECT_EQ(view.log, row.expected);
    }
}

TEST(LayerHost, OneDirtyLayerAsksForARefreshAndAGrabMakesTheFocusLayer)
{
    Hosted view(LayerHost::Style::Wave);
    std::vector<std::string> secondLog;
    auto second = std::make_unique<LoggingLayer>(secondLog);
    LoggingLayer* other = second.get();
    view.host.addLayer(std::move(second));
    // The result tells the caller whether a repaint is needed: true as soon as one layer is dirty
    // after the call.
    EXPECT_FALSE(view.host.keyDown('x'));
    EXPECT_TRUE(view.host.keyDown('d'));
    EXPECT_EQ(secondLog.size(), 2u) << "every layer gets every call";
    EXPECT_EQ(view.host.getFocusLayer(), nullptr);
    view.host.keyDown('g');
    EXPECT_EQ(view.host.getFocusLayer(), other) << "the last layer that grabbed";
    // The height loses 16 pixels to the scroll bar's strip, so 116 leaves 100, while the width is
    // taken whole.
    view.host.resize(300, 116);
    EXPECT_EQ(view.host.getVisibleWidth(), 300);
    EXPECT_EQ(view.host.getVisibleHeight(), 100);
    // Scroll positions are steps of 10 pixels, so 7 becomes an offset of 70.
    view.host.scrolledTo(7);
    EXPECT_EQ(view.host.getScrollOffset(), 70);
}

} // namespace
} // namespace zentor
