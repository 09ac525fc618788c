#pragma once
// A list of GUI-idle listeners paced by an interval clock: tick may be driven
// as often as the GUI likes, the listeners run at most `rate` times a second
// and are told the time accumulated since their previous call (a pause longer
// than one period counts as one period). A listener added during a tick is
// first called on the next one; one removed during a tick is not called in
// it. A tick may run inside a listener's call (a modal loop): each tick walks
// the list as it stood when that tick began. GUI thread only; no lock.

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
    // The part of the list one running tick still has to call: entries
    // [next, end). Removals shift both; additions land past end.
    struct Walk
    {
        size_t next;
        size_t end;
        Walk* outer;
    };

    void eraseAt(size_t index);

    std::vector<GuiIdleListener*> listeners;
    IntervalClock clock;
    Walk* walks = nullptr;
};

} // namespace zentor
