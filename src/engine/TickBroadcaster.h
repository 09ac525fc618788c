#pragma once
// A list of GUI-idle listeners paced by an interval clock: tick may be driven
// as often as the GUI likes, the listeners run at most `rate` times a second
// and are told the time accumulated since their previous call (a pause longer
// than one period counts as one period). GUI thread only; no lock.

#include "foundation/IdleListeners.h"
#include "foundation/Time.h"

#include <vector>

namespace zentor
{

class TickBroadcaster
{
public:
    // rate in calls per second; source returns seconds (the system's seconds
    // clock by default).
    explicit TickBroadcaster(double rate, IntervalClock::TimeSource source = nullptr);
    ~TickBroadcaster();
    TickBroadcaster(const TickBroadcaster&) = delete;
    TickBroadcaster& operator=(const TickBroadcaster&) = delete;

    // Appends; null is ignored, duplicates are kept.
    void addListener(GuiIdleListener* listener);
    // Removes the first occurrence; false when absent.
    bool removeListener(GuiIdleListener* listener);
    // Advances the clock; when a period has accumulated, calls every listener
    // in order with the accumulated time in milliseconds.
    void tick();

    size_t size() const { return listeners.size(); }

private:
    std::vector<GuiIdleListener*> listeners;
    IntervalClock clock;
};

} // namespace zentor
