#pragma once
// The curve data of a breakpoint curve as the curve editors see it: its
// points (position x to level y, ascending x, one y per x), the play
// positions to show, point edits and the editor's slide mode.
//
// GUI thread. getPoints hands out a copy taken under the curve's own lock,
// so a reader never walks a map that another thread (a preset recall from
// MIDI or OSC) is rebuilding.

#include <map>
#include <vector>

namespace zentor
{

class CurveDB
{
public:
    using Points = std::map<double, double>;

    virtual ~CurveDB() = default;

    virtual Points getPoints() = 0;
    // The current play position.
    virtual double getPosition() = 0;
    // Appends one play position per head; the base appends nothing.
    virtual void getPositions(std::vector<double>& positions) { (void)positions; }
    virtual bool hasMultiplePositions() { return false; }
    virtual void addPoint(double x, double y) = 0;
    virtual void deletePoint(double x) = 0;
    virtual void setSlideMode(bool on) = 0;
    virtual bool getSlideMode() = 0;
};

} // namespace zentor
