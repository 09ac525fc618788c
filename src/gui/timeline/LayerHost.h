#pragma once
// What every layer view shares, without the toolkit: its layers (owned,
// called in order), the focus layer, the visible size, the scroll offset
// and the extent, the dispatch of mouse, wheel and key events to the layers
// in one of two styles, and the scroll bar's arithmetic. LayerView.h puts a
// window and a scroll bar around it. GUI thread only.
//
// Styles: Curve sets the mouse state on every button and motion event and
// replaces the modifiers only on press, release and wheel (a motion sees
// those of the press and the state of the event before it); Wave passes the
// modifiers of each event and leaves the mouse state alone.

#include "gui/timeline/TLLayer.h"

#include <memory>
#include <vector>

namespace zentor
{

// The scroll bar as the extent arithmetic sets it.
struct LayerScrollBar
{
    int position = 0;
    int thumbSize = 0;
    int range = 0;
    int pageSize = 10;
};

class LayerHost
{
public:
    enum class Style
    {
        Curve,
        Wave
    };

    explicit LayerHost(Style style) : style(style) {}

    void addLayer(std::unique_ptr<TLLayer> layer);
    const std::vector<std::unique_ptr<TLLayer>>& getLayers() const { return layers; }
    TLLayer* getFocusLayer() const { return focus; }

    // Each answers whether the view must refresh.
    bool leftDown(int x, int y, uint8_t modifiers);
    bool leftUp(int x, int y, uint8_t modifiers);
    bool leftDoubleClick(int x, int y);
    // leftHeld / anyHeld: the buttons held during the motion.
    bool motion(int x, int y, uint8_t modifiers, bool leftHeld, bool anyHeld);
    // A release where the view holds the capture, nothing otherwise.
    bool leave(int x, int y, uint8_t modifiers, bool hasCapture);
    // Rotation in whole notches: 1 or more up, else down.
    bool wheel(int x, int y, uint8_t modifiers, int notches);
    bool keyDown(int key);
    bool keyUp(int key);
    // The full window size; the layers get it, the visible height leaves
    // the scroll bar's strip.
    void resize(int width, int height);

    // The scroll bar after a layer's width may have changed; false when the
    // widest layer is as wide as before (nothing changes). thumbPosition:
    // the bar's position now.
    bool extentChanged(int thumbPosition, LayerScrollBar& bar);
    // A scroll event: the offset follows the thumb.
    void scrolledTo(int thumbPosition) { scrollOffset = thumbPosition * kScrollUnit; }

    LayerRect viewRect() const { return LayerRect{0, 0, visibleWidth, visibleHeight}; }
    int getScrollOffset() const { return scrollOffset; }
    int getExtent() const { return extent; }
    int getVisibleWidth() const { return visibleWidth; }
    int getVisibleHeight() const { return visibleHeight; }
    void setVisibleSize(int width, int height)
    {
        visibleWidth = width;
        visibleHeight = height;
    }

    static constexpr int kScrollBarHeight = 16;
    static constexpr int kScrollUnit = 10;

private:
    // Asks each layer whether it is dirty (until one says so) and whether
    // it grabs the focus; answers whether one was dirty.
    template <typename Call> bool forEachLayer(Call call);

    const Style style;
    std::vector<std::unique_ptr<TLLayer>> layers;
    TLLayer* focus = nullptr;
    int visibleWidth = 0;
    int visibleHeight = 0;
    int scrollOffset = 0;
    int extent = -1;
};

} // namespace zentor
