#pragma once
// The rotary control of a parameter: an owner-drawn panel holding an int in
// a range, turned by dragging (up or right beyond 3 pixels raises, down or
// left lowers, 2 a motion event, 1 with Shift) and by the wheel (2 a
// notch, 1 with Shift). A user change sends the toolkit's slider-updated
// command event with the knob's id; the receiver reads getValue. The right
// click shows the parameter menu (knob and slider layout). Drawn as a ring
// of 300 degrees through the graphics context, or as a disc with a pointer
// with the arc flag or where no graphics context is made. GUI thread only.

#include <wx/panel.h>

namespace zentor
{

class ControlListener;
class KnobPainter;

class ZKnob : public wxPanel
{
public:
    // Minimum, maximum and value are stored as given; the position is the
    // parent's sizer's business.
    ZKnob(wxWindow* parent, wxWindowID id, int minimum, int maximum, int value, bool arc,
          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(30, 30));

    int getMinimum() const { return minimum; }
    int getMaximum() const { return maximum; }
    int getValue() const { return value; }
    // Stored as given (no clamp, no event) and redrawn.
    void setValue(int newValue);
    void setControlListener(ControlListener* newListener) { listener = newListener; }
    bool Enable(bool enable = true) override;
    bool isDragging() const { return dragging; }

    // Draws the knob's look on the painter at the client size: the ring
    // unless the arc flag is set or the ring is not to be had.
    void paint(KnobPainter& painter, bool ring) const;

private:
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onPaint(wxPaintEvent& event);
    // Moves the value by the step within the range; whether it changed.
    bool step(int by);
    void sendUpdate();

    int width = 0;
    int height = 0;
    bool dragging = false;
    bool enabled = true;
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    wxPoint last{0, 0};
    bool arc = false;
    // Cleared for good once no graphics context could be made.
    bool ringAvailable = true;
    ControlListener* listener = nullptr;
};

} // namespace zentor
