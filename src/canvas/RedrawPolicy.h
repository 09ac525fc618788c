#pragma once
// When the patch window draws a frame. The window forwards its paint, idle
// and timer events here and acts on the answer; this object owns the frame
// clock and nothing else, so a test drives it with a fake time source.
// A paint that the clock refuses does not simply return: the platform does
// not deliver that paint again, so the answer is to arm a one-shot timer for
// the rest of the interval, whose expiry repaints. GUI thread only.

#include "foundation/Time.h"

namespace zentor::canvas
{

// What a paint does.
enum class PaintAction
{
    Draw,
    Skip,
    ArmRetrigger
};

// What the window knows when a paint arrives.
struct PaintState
{
    bool redrawFlag = false;
    bool instanceRequest = false;
    bool resized = false;
    bool inTimerCycle = false;
    bool glPending = false;
};

class RedrawPolicy
{
public:
    // maxFramesPerSecond 0 draws only frames that something asked for.
    RedrawPolicy(int maxFramesPerSecond, bool timedRefresh, IntervalClock::TimeSource source = nullptr);

    // Draw, skip, or skip and arm the re-trigger (see retriggerDelayMs).
    PaintAction onPaint(const PaintState& state);
    // The rest of the frame interval after a paint answered ArmRetrigger,
    // in whole milliseconds, at least 1.
    int retriggerDelayMs() const { return retriggerMs; }

    // On a GUI-idle pass: whether to repaint.
    static bool repaintOnIdle(bool redrawFlag, bool instanceRequest) { return redrawFlag || instanceRequest; }
    // On a timer tick: whether to set the redraw flag and repaint.
    bool refreshOnTick() const { return timedRefresh; }

    int getMaxFramesPerSecond() const { return maxFramesPerSecond; }

private:
    int maxFramesPerSecond;
    bool timedRefresh;
    IntervalClock frameClock;
    int retriggerMs = 0;
};

} // namespace zentor::canvas
