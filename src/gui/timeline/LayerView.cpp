/*
 * Connects a window and its scroll bar to a LayerHost. The constructor creates the bar and binds
 * the handlers through route(), and the destructor takes them off through the same function.
 * Events are translated into LayerHost calls, whose answer goes to after(), which asks for a
 * repaint when a layer is dirty. onPaint() then draws the layers at the offset that onScroll() or
 * extentChanged() left. drawBuffered() stands apart as a helper for flicker-free drawing through a
 * bitmap.
 */
#include "gui/timeline/LayerView.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/scrolbar.h>
#include <wx/window.h>

namespace zentor
{

void drawBuffered(wxDC& dc, wxBitmap& buffer, const std::function<void(wxDC& memory)>& paint)
{
    const wxSize size = dc.GetSize();
    // The bitmap grows but never shrinks, so a caller that keeps it avoids a new one per paint.
    // Each side grows by itself: 300 x 200 asked for 400 x 100 becomes 400 x 200.
    if (size.GetWidth() > buffer.GetWidth() || size.GetHeight() > buffer.GetHeight())
        buffer = wxBitmap(std::max(size.GetWidth(), buffer.GetWidth()),
                          std::max(size.GetHeight(), buffer.GetHeight()));
    wxMemoryDC memory;
    memory.SelectObject(buffer);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    paint(memory);
    dc.Blit(0, 0, size.GetWidth(), size.GetHeight(), &memory, 0, 0);
    // Lets go of the bitmap, which can be selected into one memory context at a time.
    memory.SelectObject(wxNullBitmap);
}

namespace
{

const wxEventTypeTag<wxScrollEvent> scrollTypes[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
};

const wxEventTypeTag<wxMouseEvent> mouseTypes[] = {
    wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL,
};

} // namespace

LayerView::LayerView(wxWindow& window, LayerHost::Style style) : window(window), layers(style)
{
    // The system no longer erases the background before a paint, so what the layers draw has to
    // cover the window.
    window.SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxSize size = window.GetClientSize();
    bar = new wxScrollBar(&window, kScrollBarId, wxPoint(0, size.GetHeight() - LayerHost::kScrollBarHeight),
                          wxSize(size.GetWidth(), LayerHost::kScrollBarHeight), wxSB_HORIZONTAL,
                          wxDefaultValidator, "scrollBar");
    layers.setVisibleSize(size.GetWidth(), size.GetHeight() - LayerHost::kScrollBarHeight);
    // Last, because route() binds handlers on the bar too.
    route(true);
}

LayerView::~LayerView()
{
    // The bar is the window's child and goes with it; its handlers are
    // taken off now, as this object goes first.
    route(false);
    // A capture left behind would send mouse events to a window whose handlers are gone.
    if (window.HasCapture())
        window.ReleaseMouse();
}

// One list serves binding and unbinding, so a handler added here is also taken off. Unbind() finds
// a handler only by the same type, method and object.
void LayerView::route(bool on)
{
    const auto handle = [this, on](wxEvtHandler& source, const auto& type, auto handler)
    {
        if (on)
            source.Bind(type, handler, this);
        else
            source.Unbind(type, handler, this);
    };
    handle(window, wxEVT_PAINT, &LayerView::onPaint);
    for (const auto& type : mouseTypes)
        handle(window, type, &LayerView::onMouse);
    handle(window, wxEVT_MOUSE_CAPTURE_LOST, &LayerView::onCaptureLost);
    // Keys are taken from the bar as well, as it may hold the keyboard focus instead of the
    // window.
    for (wxWindow* keys : {&window, static_cast<wxWindow*>(bar)})
    {
        handle(*keys, wxEVT_KEY_DOWN, &LayerView::onKey);
        handle(*keys, wxEVT_KEY_UP, &LayerView::onKey);
    }
    handle(window, wxEVT_SIZE, &LayerView::onSize);
    for (const auto& type : scrollTypes)
        handle(*bar, type, &LayerView::onScroll);
}

void LayerView::extentChanged()
{
    LayerScrollBar setting;
    // The setting is filled only when the answer is true; otherwise the bar is left as it stands.
    if (layers.extentChanged(bar->GetThumbPosition(), setting))
        bar->SetScrollbar(setting.position, setting.thumbSize, setting.range, setting.pageSize, true);
}

void LayerView::captureMouse()
{
    // wxWidgets does not allow a window to capture the mouse twice, nor to release a capture it
    // does not have, hence this test and the one in releaseMouse().
    if (!window.HasCapture())
        window.CaptureMouse();
}

void LayerView::releaseMouse()
{
    if (window.HasCapture())
        window.ReleaseMouse();
}

void LayerView::setCursor(const wxCursor& cursor)
{
    window.SetCursor(cursor);
}

void LayerView::refresh()
{
    window.Refresh(false);
}

void LayerView::after(bool dirty)
{
    if (dirty)
        refresh();
}

uint8_t LayerView::modifiersOf(const wxMouseState& state)
{
    uint8_t set = 0;
    if (state.AltDown())
        set |= LayerModifier::Alt;
    if (state.ShiftDown())
        set |= LayerModifier::Shift;
    // The raw test means the physical Control key; on macOS ControlDown() would report Command.
    if (state.RawControlDown())
        set |= LayerModifier::Control;
    if (state.MetaDown())
        set |= LayerModifier::Meta;
    return set;
}

void LayerView::onPaint(wxPaintEvent&)
{
    // A paint handler has to create a wxPaintDC even if nothing is drawn. Layers added later are
    // drawn over earlier ones.
    wxPaintDC dc(&window);
    window.PrepareDC(dc);
    for (auto& layer : layers.getLayers())
        layer->draw(dc, layers.viewRect(), layers.getScrollOffset(), 0);
}

void LayerView::onMouse(wxMouseEvent& event)
{
    const int x = event.GetX();
    const int y = event.GetY();
    const uint8_t modifiers = modifiersOf(event);
    const wxEventType type = event.GetEventType();
    // Kept for onCaptureLost(), whose event brings no position or modifiers. A leave is left out,
    // so the last point is one from a real mouse action.
    if (type != wxEVT_LEAVE_WINDOW)
    {
        lastX = x;
        lastY = y;
        lastModifiers = modifiers;
    }
    if (type == wxEVT_LEFT_DOWN)
    {
        after(layers.leftDown(x, y, modifiers));
        // Lets the default handling give the window the keyboard focus, which the key handlers
        // need.
        event.Skip();
    }
    else if (type == wxEVT_LEFT_UP)
        after(layers.leftUp(x, y, modifiers));
    else if (type == wxEVT_LEFT_DCLICK)
        after(layers.leftDoubleClick(x, y));
    else if (type == wxEVT_MOTION)
        after(layers.motion(x, y, modifiers, event.LeftIsDown(),
                            event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown() ||
                                event.Aux1IsDown() || event.Aux2IsDown()));
    else if (type == wxEVT_LEAVE_WINDOW)
        after(layers.leave(x, y, modifiers, window.HasCapture()));
    else if (type == wxEVT_MOUSEWHEEL)
    {
        if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelRotation() == 0)
            return;
        // Falls back to 120 when the event reports no delta, which also keeps the division below
        // from dividing by zero.
        const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
        // Fine wheels send parts of a notch, collected here. With a delta of 120, three turns of
        // 50 give 0, 0 and then 1 notch, leaving 30. Division truncates toward zero, so -150
        // likewise gives -1 and leaves -30.
        wheelRemainder += event.GetWheelRotation();
        const int notches = wheelRemainder / delta;
        wheelRemainder -= notches * delta;
        bool dirty = false;
        // One call per notch. The call stands left of the || so that it runs even when an earlier
        // notch was already dirty.
        for (int n = 0; n < (notches < 0 ? -notches : notches); ++n)
            dirty = layers.wheel(x, y, modifiers, notches > 0 ? 1 : -1) || dirty;
        after(dirty);
    }
}

void LayerView::onCaptureLost(wxMouseCaptureLostEvent&)
{
    // Ends a drag as if the button had been released at the last known point, so no layer is left
    // waiting for a release.
    after(layers.leftUp(lastX, lastY, lastModifiers));
}

void LayerView::onKey(wxKeyEvent& event)
{
    if (event.GetEventType() == wxEVT_KEY_DOWN)
        after(layers.keyDown(event.GetKeyCode()));
    else
        after(layers.keyUp(event.GetKeyCode()));
    event.Skip();
}

void LayerView::layout()
{
    const wxSize size = window.GetClientSize();
    // The bar fills the bottom strip: in a client area 600 high it starts at 584.
    bar->SetSize(0, size.GetHeight() - LayerHost::kScrollBarHeight, size.GetWidth(),
                 LayerHost::kScrollBarHeight);
    layers.resize(size.GetWidth(), size.GetHeight());
}

void LayerView::onSize(wxSizeEvent& event)
{
    layout();
    refresh();
    event.Skip();
}

void LayerView::onScroll(wxScrollEvent& event)
{
    // The bar has already moved when this arrives; a thumb at 12 gives an offset of 120 pixels.
    layers.scrolledTo(bar->GetThumbPosition());
    refresh();
    event.Skip();
}

} // namespace zentor
