/*
 * Implements a rotary control with two ways of drawing it. Mouse drags and wheel turns go through
 * step, which clamps the value, and sendUpdate reports a change only when the value really moved.
 * Painting tries the ring style on a graphics context first and falls back to plain device-context
 * drawing; the shared drawing functions see either one as a KnobPainter. The client size stored on
 * each paint feeds the next drawing.
 */
#include "gui/widgets/ZKnob.h"

#include "gui/framework/SkinLook.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/KnobDrawing.h"
#include "gui/widgets/ParameterMenu.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zentor
{

namespace
{

constexpr double radiansPerDegree = 3.14159265358979323846 / 180.0;

// Painter for the plain style. Bands and ring outlines are ignored, and line ends are cut to whole
// pixels. It borrows the device context, which must outlive it.
class DeviceContextPainter : public KnobPainter
{
public:
    explicit DeviceContextPainter(wxDC& dc) : dc(dc) {}

    void clear() override { dc.Clear(); }
    void disc(int x, int y, int diameter) override
    {
        const wxBrush fill(toolkitColour(skinLook().colour("zbutton.color.down")));
        dc.SetBackground(fill);
        dc.SetBrush(fill);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawEllipse(x, y, diameter, diameter);
    }
    void line(double x1, double y1, double x2, double y2) override
    {
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(int(x1), int(y1), int(x2), int(y2));
    }
    void band(double, double, double, double, double, bool, double) override {}
    void ringOutline(double, double, double, double) override {}

private:
    wxDC& dc;
};

// Painter for the ring style, with fractional coordinates and antialiasing. Discs are ignored. It
// borrows the graphics context and uses size for the cleared square and the gradient's length.
class GraphicsPainter : public KnobPainter
{
public:
    GraphicsPainter(wxGraphicsContext& gc, const wxColour& background, int size)
        : gc(gc), background(background), size(size)
    {
        gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    }

    void clear() override
    {
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(background));
        // Reaches one pixel past the square on each side, so the antialiased border is fully
        // covered.
        gc.DrawRectangle(-1, -1, size + 2, size + 2);
    }
    void disc(int, int, int) override {}
    void line(double x1, double y1, double x2, double y2) override
    {
        gc.SetPen(wxPen(*wxBLACK, 1));
        gc.StrokeLine(x1, y1, x2, y2);
    }
    void band(double centreX, double centreY, double radius, double startDegrees, double endDegrees, bool,
              double width) override
    {
        // The clockwise sweep decides the arc; the large flag follows from it.
        double sweep = endDegrees - startDegrees;
        // An arc that passes 360 degrees comes out negative: from 120 to 30 gives -90, corrected
        // to a sweep of 270. Equal angles give 0 and draw nothing.
        if (sweep < 0.0)
            sweep += 360.0;
        if (sweep <= 0.0)
            return;
        const SkinLook& skin = skinLook();
        // The gradient runs in window coordinates, not along the arc, so a given spot keeps its
        // colour whatever the length of the band.
        const wxGraphicsPenInfo info =
            wxGraphicsPenInfo()
                .Width(width)
                .Cap(wxCAP_BUTT)
                .LinearGradient(0.0, 0.0, 0.9 * size, 0.0, toolkitColour(skin.colour("body.color.top")),
                                toolkitColour(skin.colour("body.color.bottom")));
        gc.SetPen(gc.CreatePen(info));
        wxGraphicsPath path = gc.CreatePath();
        const double start = startDegrees * radiansPerDegree;
        const wxPoint2DDouble from(std::cos(start) * radius + centreX, std::sin(start) * radius + centreY);
        path.MoveToPoint(from);
        path.AddArc(centreX, centreY, radius, start, start + sweep * radiansPerDegree, true);
        gc.StrokePath(path);
    }
    void ringOutline(double centreX, double centreY, double innerRadius, double outerRadius) override
    {
        // The sweep covers 300 degrees clockwise. As y grows downwards, 90 degrees points down,
        // and the 60-degree gap is centred at the bottom.
        const double from = 120.0 * radiansPerDegree;
        const double to = 420.0 * radiansPerDegree;
        gc.SetPen(wxPen(*wxBLACK, 1));
        wxGraphicsPath path = gc.CreatePath();
        for (double radius : {outerRadius, innerRadius})
        {
            // Starting a new subpath at the arc's first point keeps a stray line from joining the
            // two arcs.
            path.MoveToPoint(std::cos(from) * radius + centreX, std::sin(from) * radius + centreY);
            path.AddArc(centreX, centreY, radius, from, to, true);
        }
        // Closes the ring's two open ends with short radial lines.
        for (double end : {from, to})
        {
            path.MoveToPoint(std::cos(end) * outerRadius + centreX, std::sin(end) * outerRadius + centreY);
            path.AddLineToPoint(std::cos(end) * innerRadius + centreX, std::sin(end) * innerRadius + centreY);
        }
        gc.StrokePath(path);
    }

private:
    wxGraphicsContext& gc;
    wxColour background;
    int size;
};

} // namespace

// The position argument is ignored; the window is created at the default position.
ZKnob::ZKnob(wxWindow* parent, wxWindowID id, int minimum, int maximum, int value, bool arc, const wxPoint&,
             const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), width(size.x),
      height(size.y), minimum(minimum), maximum(maximum), value(value), arc(arc)
{
    SetInitialSize(size);
    applySkinBackground(this);
    // Tells the toolkit not to erase the background itself, which avoids flicker but leaves the
    // paint handler to fill it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_LEFT_DOWN, &ZKnob::onMouse, this);
    Bind(wxEVT_LEFT_UP, &ZKnob::onMouse, this);
    Bind(wxEVT_MOTION, &ZKnob::onMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &ZKnob::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ZKnob::onCaptureLost, this);
    Bind(wxEVT_PAINT, &ZKnob::onPaint, this);
    bindParameterMenu(*this, listener, ParameterMenuLayout::KnobAndSlider);
}

// Stores the value as given, without clamping, and sends no event, so a value set by the program
// does not come back as a user change.
void ZKnob::setValue(int newValue)
{
    value = newValue;
    Refresh(false);
}

bool ZKnob::Enable(bool enable)
{
    const bool changed = wxPanel::Enable(enable);
    enabled = enable;
    if (!enable)
    {
        // Disabling in the middle of a drag has to give the mouse back, since onMouse ignores the
        // later release while disabled.
        if (HasCapture())
            ReleaseMouse();
        dragging = false;
    }
    Refresh(false);
    return changed;
}

// Returns whether the value changed. With a maximum of 100, a step of 2 from 99 stops at 100 and
// returns true; the next one returns false. The range check also protects std::clamp, which needs
// ordered bounds.
bool ZKnob::step(int by)
{
    // An empty range has nowhere to go.
    if (maximum <= minimum)
        return false;
    const int before = value;
    value = std::clamp(value + by, minimum, maximum);
    return value != before;
}

// The event carries no value, only the id and the knob as its object, so a receiver has to get the
// value from the knob.
void ZKnob::sendUpdate()
{
    wxCommandEvent update(wxEVT_SLIDER, GetId());
    update.SetEventObject(this);
    GetEventHandler()->ProcessEvent(update);
}

void ZKnob::onMouse(wxMouseEvent& event)
{
    if (!enabled)
    {
        Refresh(false);
        return;
    }
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN)
    {
        last = event.GetPosition();
        dragging = true;
        if (!HasCapture())
        {
            CaptureMouse();
            SetFocus();
        }
        return;
    }
    if (type == wxEVT_LEFT_UP)
    {
        dragging = false;
        if (HasCapture())
            ReleaseMouse();
        return;
    }
    if (type == wxEVT_MOTION)
    {
        // Any held button drags, not just the left one.
        if (!event.LeftIsDown() && !event.MiddleIsDown() && !event.RightIsDown())
            return;
        const int by = event.ShiftDown() ? 1 : 2;
        const wxPoint at = event.GetPosition();
        int direction = 0;
        // Only the direction counts, not the distance: each motion event moves one step. Any
        // upward movement raises the value, while sideways movement needs more than 3 pixels. The
        // raising test comes first, so down 1 and right 5 still raises.
        if (at.y < last.y || at.x > last.x + 3)
            direction = 1;
        else if (at.y > last.y || at.x < last.x - 3)
            direction = -1;
        // Updated even when nothing changed, so each event is measured against the one before it,
        // not against the start of the drag.
        last = at;
        if (direction != 0 && step(direction * by))
        {
            Refresh(false);
            sendUpdate();
        }
        return;
    }
    if (type == wxEVT_MOUSEWHEEL)
    {
        const int by = event.ShiftDown() ? 1 : 2;
        // Only the sign of the rotation is used, so a large turn reported in one event is still
        // one step.
        if (step(event.GetWheelRotation() > 0 ? by : -by))
        {
            sendUpdate();
            Refresh(false);
        }
    }
}

void ZKnob::onCaptureLost(wxMouseCaptureLostEvent&)
{
    dragging = false;
}

void ZKnob::paint(KnobPainter& painter, bool ring) const
{
    const double fraction = knobFraction(minimum, maximum, value);
    // A knob in arc mode takes the plain drawing even if a ring is requested.
    if (ring && !arc)
        drawRingKnob(painter, fraction, width, height);
    else
        drawPlainKnob(painter, fraction, arc, width, height);
}

void ZKnob::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    width = client.x;
    height = client.y;
    if (!arc && ringAvailable)
    {
        // Declared after the device context, so it is destroyed first and finishes its drawing
        // while that context still exists.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc)
        {
            GraphicsPainter painter(*gc, GetBackgroundColour(), std::min(width, height));
            paint(painter, true);
            return;
        }
        // Remembers the failure, so later paints go straight to the plain style without trying
        // again.
        ringAvailable = false;
    }
    // DeviceContextPainter's clear fills with the context's background brush, so the brush has to
    // be set before painting starts.
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    DeviceContextPainter painter(dc);
    paint(painter, false);
}

} // namespace zentor
