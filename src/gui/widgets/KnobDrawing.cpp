/*
 * Turns a value into a fraction, the fraction into an angle and the angle into painter calls. Both
 * looks clear first and take the smaller side as their size, measured from the top-left corner.
 * Fractions are not clamped, so a value outside its range gives an angle outside the sweep.
 */
#include "gui/widgets/KnobDrawing.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

} // namespace

double knobFraction(int minimum, int maximum, int value)
{
    if (maximum <= minimum)
        return 0.0;
    // Widened before subtracting, as an int difference could overflow; -10 to 10 at 5 gives 15 /
    // 20 = 0.75.
    return (double(value) - double(minimum)) / (double(maximum) - double(minimum));
}

float knobValueDegrees(double fraction)
{
    float degrees = float(fraction * 300.0 + 120.0);
    // 0.5 gives 270, the top; 1.0 gives 420 and so 60.
    if (degrees > 360.0f)
        degrees -= 360.0f;
    return degrees;
}

bool knobLargeArc(float degrees)
{
    // Counted from 120, 300 is half a turn; angles below 120 have wrapped past 360, as 30, a sweep
    // of 270.
    return degrees < 120.0f || degrees >= 300.0f;
}

void drawPlainKnob(KnobPainter& painter, double fraction, bool arc, int width, int height)
{
    const int size = std::min(width, height);
    painter.clear();
    const int r = int(size * 0.5);
    painter.disc(0, 0, 2 * r);
    // In radians: 300 degrees from -240, the same direction as 120, or a whole turn from -90, the
    // top.
    const double angle = arc ? fraction * 5.235987755982989 - 4.1887902047863905
                             : fraction * 6.283185307179586 - 1.5707963267948966;
    painter.line(r, r, int(std::cos(angle) * r + r), int(std::sin(angle) * r + r));
}

void drawRingKnob(KnobPainter& painter, double fraction, int width, int height)
{
    const double s = std::min(width, height);
    const double centre = 0.5 * s;
    const float degrees = knobValueDegrees(fraction);
    painter.clear();
    // Stroked round the middle radius, the band fills the ring: size 40 gives radii 12 and 18,
    // middle 15, width 6. The outline follows, to lie over its edges.
    painter.band(centre, centre, 0.375 * s, 120.0, degrees, knobLargeArc(degrees), 0.45 * s - 0.3 * s);
    painter.ringOutline(centre, centre, 0.3 * s, 0.45 * s);
    const double angle = degrees * degreesToRadians;
    painter.line(std::cos(angle) * 0.3 * s + centre, std::sin(angle) * 0.3 * s + centre,
                 std::cos(angle) * 0.45 * s + centre, std::sin(angle) * 0.45 * s + centre);
}

} // namespace zentor
