#pragma once
// The toolkit's side of a layer view, for the window it is built into: a
// horizontal scroll bar (id 1020, "scrollBar") along the bottom 16 pixels,
// and the window's paint, mouse, wheel, key, size, capture and scroll events
// turned into LayerHost calls, with one whole-window refresh (no erase)
// when a layer became dirty. The window paints with wxBG_STYLE_PAINT; the
// layers paint all of it. A lost capture counts as a release; wheel events
// of the horizontal axis or of no rotation do nothing, and rotations count
// in accumulated whole notches. GUI thread only.

#include "gui/timeline/LayerHost.h"

#include <wx/event.h>

#include <functional>

class wxBitmap;
class wxCursor;
class wxDC;
class wxScrollBar;
class wxWindow;

namespace zentor
{

// A layer's picture drawn off screen: the buffer grows to the context's
// size, starts white, takes paint's drawing and is copied to the context
// at (0, 0).
void drawBuffered(wxDC& dc, wxBitmap& buffer, const std::function<void(wxDC& memory)>& paint);

class LayerView
{
public:
    static constexpr int kScrollBarId = 1020;

    LayerView(wxWindow& window, LayerHost::Style style);
    ~LayerView();
    LayerView(const LayerView&) = delete;
    LayerView& operator=(const LayerView&) = delete;

    LayerHost& host() { return layers; }
    wxScrollBar* scrollBar() const { return bar; }

    // The host operations of a layer's parent.
    void extentChanged();
    void captureMouse();
    void releaseMouse();
    void setCursor(const wxCursor& cursor);
    void refresh();
    // Places the bar and sizes the host to the window's client size now.
    void layout();

    // The window's event handlers (bound by the constructor).
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onKey(wxKeyEvent& event);
    void onSize(wxSizeEvent& event);
    void onScroll(wxScrollEvent& event);

private:
    // Every handler bound (on) or unbound.
    void route(bool on);
    static uint8_t modifiersOf(const wxMouseState& state);
    void after(bool dirty);

    wxWindow& window;
    LayerHost layers;
    wxScrollBar* bar = nullptr;
    int wheelRemainder = 0;
    int lastX = 0;
    int lastY = 0;
    uint8_t lastModifiers = 0;
};

} // namespace zentor
