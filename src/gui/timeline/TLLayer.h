#pragma once
// A timeline layer: one picture over a horizontal axis, drawn inside a layer
// view (LayerView.h) that owns it, turns the toolkit's events into the calls
// below and answers the layer's requests through TLLayerParent. Positions
// given to a layer are the view's client coordinates, not corrected for
// scrolling. The base does nothing; a layer overrides what it needs.
// GUI thread only.

#include "model/editors/CurveDB.h"

#include <cstdint>

class wxCursor;
class wxDC;

namespace zentor
{

// Keyboard modifiers as a layer sees them.
namespace LayerModifier
{
constexpr uint8_t Alt = 1;
constexpr uint8_t Shift = 2;
constexpr uint8_t Control = 4;
constexpr uint8_t Meta = 8;
} // namespace LayerModifier

// What the last mouse event was (set only by the curve style of dispatch).
namespace LayerMouseState
{
constexpr int32_t LeftReleased = 1;
constexpr int32_t LeftPressed = 2;
constexpr int32_t Dragging = 0x10;
constexpr int32_t Moved = 0x20;
} // namespace LayerMouseState

struct LayerRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What a layer asks of its view.
class TLLayerParent
{
public:
    virtual ~TLLayerParent() = default;
    // A layer's scrollable width may have changed.
    virtual void extentChanged() {}
    virtual void captureMouse() {}
    virtual void releaseMouse() {}
    virtual void setCursor(const wxCursor&) {}
};

// The host of a breakpoint layer, which reaches the curve it edits through
// the same pointer.
class TLLayerGraphParent : public TLLayerParent, public CurveDB
{
public:
    // The values of the point just touched, for the status line.
    virtual void showCoordinates(double, double) {}
};

// The host of a waveform layer.
class TLLayerWaveParent : public TLLayerParent
{
public:
    // start and end sample frames (end: the last frame selected).
    virtual void selectionChanged(int32_t, int32_t) {}
    // Repaint the whole view.
    virtual void refresh() {}
};

class TLLayer
{
public:
    explicit TLLayer(TLLayerParent* parent) : parent(parent) {}
    virtual ~TLLayer() = default;
    TLLayer(const TLLayer&) = delete;
    TLLayer& operator=(const TLLayer&) = delete;

    // view: x 0, y 0 and the view's visible size; scrollOffset in pixels.
    virtual void draw(wxDC& dc, const LayerRect& view, int scrollOffset, int spare) = 0;
    virtual void keyDown(int) {}
    virtual void keyUp(int) {}
    virtual void leftDown(int, int) {}
    virtual void leftDoubleClick(int, int) {}
    virtual void leftUp(int, int) {}
    virtual void mouseMovedTo(int, int) {}
    virtual void wheelUp(int, int) {}
    virtual void wheelDown(int, int) {}
    virtual bool isDirty() { return dirty; }
    // Whether the layer asked to become the view's focus layer; clears it.
    virtual bool takeGrab()
    {
        const bool was = grabbed;
        grabbed = false;
        return was;
    }
    virtual void setOrigin(int32_t x, int32_t y)
    {
        originX = x;
        originY = y;
    }
    // The outputs stay as the caller set them unless the layer has a size.
    virtual void getExtent(int&, int&) {}
    virtual void getFocusPoint(int&, int&) {}
    virtual uint8_t getModifiers() { return modifiers; }
    virtual void setModifiers(uint8_t set) { modifiers = set; }
    virtual void addModifiers(uint8_t bits) { modifiers = uint8_t(modifiers | bits); }
    virtual void removeModifiers(uint8_t bits) { modifiers = uint8_t(modifiers & ~bits); }
    virtual int32_t getMouseState() { return mouseState; }
    virtual void setMouseState(int32_t set) { mouseState = set; }
    virtual void addMouseState(int32_t bits) { mouseState |= bits; }
    virtual void removeMouseState(int32_t bits) { mouseState &= ~bits; }
    // The view window's full size.
    virtual void resize(int, int) {}
    virtual void idle(double) {}

    TLLayerParent* getParent() const { return parent; }
    int32_t getOriginX() const { return originX; }
    int32_t getOriginY() const { return originY; }

protected:
    TLLayerParent* const parent;
    int32_t originX = 0;
    int32_t originY = 0;
    bool dirty = false;
    bool grabbed = false;
    uint8_t modifiers = 0;
    int32_t mouseState = 0;
};

} // namespace zentor
