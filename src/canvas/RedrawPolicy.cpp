#include "canvas/RedrawPolicy.h"

#include <algorithm>
#include <cmath>

namespace zentor::canvas
{

namespace
{
// A rate of 0 never elapses by itself; the clock still needs a finite rate.
constexpr int timerCycleRetryMs = 10;

double redrawClockRate(int maxFramesPerSecond)
{
    return maxFramesPerSecond > 0 ? static_cast<double>(maxFramesPerSecond) : 1.0;
}
} // namespace

RedrawPolicy::RedrawPolicy(int maxFramesPerSecond, bool timedRefresh, IntervalClock::TimeSource source)
    : maxFramesPerSecond(std::max(0, maxFramesPerSecond)), timedRefresh(timedRefresh),
      frameClock(redrawClockRate(maxFramesPerSecond), source)
{
}

PaintAction RedrawPolicy::onPaint(const PaintState& state)
{
    retriggerMs = 0;
    if (state.inTimerCycle)
    {
        // The engine is inside its timer cycle: draw once it has left.
        retriggerMs = maxFramesPerSecond > 0
                          ? std::max(1, static_cast<int>(std::ceil(frameClock.getPeriod() * 1000.0)))
                          : timerCycleRetryMs;
        return PaintAction::ArmRetrigger;
    }
    if (state.glPending || state.redrawFlag || state.instanceRequest || state.resized)
        return PaintAction::Draw;
    if (maxFramesPerSecond == 0)
        return PaintAction::Skip;
    double elapsed = 0.0;
    if (frameClock.periodElapsedWithTime(&elapsed))
        return PaintAction::Draw;
    const double rest = frameClock.getPeriod() - elapsed;
    retriggerMs = std::max(1, static_cast<int>(std::ceil(rest * 1000.0)));
    return PaintAction::ArmRetrigger;
}

} // namespace zentor::canvas
