#pragma once
// What a knob draws, apart from how: the value's fraction and angle, and
// the two looks (a ring of 300 degrees with the value as a band, and the
// plain circle with a pointer) as calls on a small painter interface, so
// that the geometry is checked without a display. Angles are degrees
// clockwise from the right, y downwards: 120 lies below-left of the
// centre, 60 below-right.

namespace zentor
{

class KnobPainter
{
public:
    virtual ~KnobPainter() = default;
    // The window's background over the whole knob.
    virtual void clear() = 0;
    // The plain look's disc: filled with "zbutton.color.down", black edge.
    virtual void disc(int x, int y, int diameter) = 0;
    // A black line of width 1.
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    // The value band: an arc of the radius, clockwise from the start to
    // the end angle (large when it sweeps 180 degrees or more), stroked at
    // the width with the ring's gradient. Start equal to end is no band.
    virtual void band(double centreX, double centreY, double radius, double startDegrees, double endDegrees,
                      bool largeArc, double width) = 0;
    // The ring's black outline: both arcs from 120 clockwise to 60, and
    // the two ends joining them.
    virtual void ringOutline(double centreX, double centreY, double innerRadius, double outerRadius) = 0;
};

// (value - minimum) / (maximum - minimum); 0 for an empty range, so that
// such a knob draws as at its minimum.
double knobFraction(int minimum, int maximum, int value);
// The ring's value angle: fraction x 300 + 120, less 360 above 360.
float knobValueDegrees(double fraction);
// Whether the band from 120 to the angle sweeps 180 degrees or more.
bool knobLargeArc(float degrees);

// The plain look: a disc and a pointer from the centre; with the arc flag
// the pointer sweeps 300 degrees from 120, else a whole turn from the top.
void drawPlainKnob(KnobPainter& painter, double fraction, bool arc, int width, int height);
// The ring look: the band from 120 to the value angle between the radii
// 0.3 and 0.45 of the size, the outline, and the pointer across the ring.
void drawRingKnob(KnobPainter& painter, double fraction, int width, int height);

} // namespace zentor
