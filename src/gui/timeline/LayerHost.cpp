/*
 * Hands each input event to all layers in the order they were added and answers whether any of
 * them needs a redraw. The event methods differ only in the call they pass to forEachLayer(),
 * which also moves the focus to a layer that grabs it. extentChanged() uses that focus layer, the
 * widest layer and the visible width to place the scroll bar.
 */
#include "gui/timeline/LayerHost.h"

namespace zentor
{

void LayerHost::addLayer(std::unique_ptr<TLLayer> layer)
{
    // Null is dropped here, so the loops can dereference each entry unchecked.
    if (layer)
        layers.push_back(std::move(layer));
}

// The call reaches each layer even after one was found dirty. Grabs are asked of each layer as
// well; when two grab in one event the later one wins, and with none the focus stays.
template <typename Call> bool LayerHost::forEachLayer(Call call)
{
    bool dirty = false;
    for (auto& layer : layers)
    {
        call(*layer);
        if (!dirty)
            dirty = layer->isDirty();
        if (layer->takeGrab())
            focus = layer.get();
    }
    return dirty;
}

bool LayerHost::leftDown(int x, int y, uint8_t modifiers)
{
    return forEachLayer(
        [&](TLLayer& layer)
        {
            layer.setModifiers(modifiers);
            layer.leftDown(x, y);
            // Set after the call, so during leftDown() a layer still has the mouse state of the
            // event before.
            if (style == Style::Curve)
                layer.setMouseState(LayerMouseState::LeftPressed);
        });
}

bool LayerHost::leftUp(int x, int y, uint8_t modifiers)
{
    return forEachLayer(
        [&](TLLayer& layer)
        {
            if (style == Style::Curve)
            {
                // Curve releases with the modifiers of the press still in force and replaces them
                // afterwards; Wave below replaces them first.
                layer.leftUp(x, y);
                layer.setModifiers(modifiers);
                layer.setMouseState(LayerMouseState::LeftReleased);
                return;
            }
            layer.setModifiers(modifiers);
            layer.leftUp(x, y);
        });
}

bool LayerHost::leftDoubleClick(int x, int y)
{
    if (style != Style::Curve)
        return false;
    return forEachLayer([&](TLLayer& layer) { layer.leftDoubleClick(x, y); });
}

bool LayerHost::motion(int x, int y, uint8_t modifiers, bool leftHeld, bool anyHeld)
{
    return forEachLayer(
        [&](TLLayer& layer)
        {
            if (style == Style::Curve)
            {
                layer.mouseMovedTo(x, y);
                // A plain move gives Moved; with the right button held Dragging is added, and with
                // the left button both Dragging and LeftPressed.
                int32_t state = LayerMouseState::Moved;
                if (anyHeld || leftHeld)
                    state |= LayerMouseState::Dragging;
                if (leftHeld)
                    state |= LayerMouseState::LeftPressed;
                layer.setMouseState(state);
                return;
            }
            layer.setModifiers(modifiers);
            layer.mouseMovedTo(x, y);
        });
}

bool LayerHost::leave(int x, int y, uint8_t modifiers, bool hasCapture)
{
    return hasCapture ? leftUp(x, y, modifiers) : false;
}

bool LayerHost::wheel(int x, int y, uint8_t modifiers, int notches)
{
    return forEachLayer(
        [&](TLLayer& layer)
        {
            layer.setModifiers(modifiers);
            if (notches >= 1)
                layer.wheelUp(x, y);
            else
                layer.wheelDown(x, y);
        });
}

bool LayerHost::keyDown(int key)
{
    return forEachLayer([&](TLLayer& layer) { layer.keyDown(key); });
}

bool LayerHost::keyUp(int key)
{
    return forEachLayer([&](TLLayer& layer) { layer.keyUp(key); });
}

void LayerHost::resize(int width, int height)
{
    visibleWidth = width;
    visibleHeight = height - kScrollBarHeight;
    for (auto& layer : layers)
        layer->resize(width, height);
}

bool LayerHost::extentChanged(int thumbPosition, LayerScrollBar& bar)
{
    int widest = 0;
    for (auto& layer : layers)
    {
        int width = 0;
        int height = 0;
        layer->getExtent(width, height);
        if (width > widest)
            widest = width;
    }
    // The extent starts at -1, so the first call gets past this even when the widest layer is 0
    // wide.
    if (widest == extent)
        return false;
    int position = thumbPosition;
    // Keeps the thumb at the same fraction: at 30 in an extent of 1000, growth to 2000 moves it to
    // about 60. The test above avoids dividing by the initial -1 or by 0.
    if (extent > 0)
        position = int(float(widest) * 0.1f * (float(position) / (float(extent) * 0.1f)));
    extent = widest;
    if (focus)
    {
        int x = 0;
        int y = 0;
        focus->getFocusPoint(x, y);
        // Centres the focus point: x 1500 in a view 400 wide gives 150 - 20 = 130, an offset of
        // 1300 pixels.
        position = int(float(x) * 0.1f) - int(float(visibleWidth) * 0.05f);
    }
    if (extent <= visibleWidth || position < 0)
        position = 0;
    scrollOffset = position * kScrollUnit;
    bar.position = position;
    bar.thumbSize = visibleWidth / kScrollUnit;
    // In units of 10 pixels, with two to spare: 2000 pixels give 202.
    bar.range = extent / kScrollUnit + 2;
    bar.pageSize = 10;
    return true;
}

} // namespace zentor
