#pragma once
// The per-block tick of a running instance (or of a DSP adapter's inner
// group): a "PreClock" list fired at the start of every cycle, before any
// output is pulled, and a "PostClock" list fired after the driver's work.
//
// Listeners are not owned and are kept in registration order; adding does
// not test for duplicates, so a listener added twice is called twice per
// cycle until removed twice. Adding and removing run on the GUI thread (or
// wherever modules are made and destroyed) under the list's named lock;
// firing runs on the driving thread and takes no lock. A removal returns
// only when no firing of that list can still reach the removed listener.

#include "engine_records/ClockListener.h"
#include "foundation/SnapshotList.h"

#include <cstdint>

namespace zentor
{

class Clock
{
public:
    Clock();
    // Empties the post-block list, then the pre-block list; calls no listener.
    virtual ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // Null is ignored.
    void addPreClockListener(ClockListener* listener);
    void addPostClockListener(ClockListener* listener);
    // Removes the first occurrence; false for null (without locking) or when absent.
    bool removePreClockListener(ClockListener* listener);
    bool removePostClockListener(ClockListener* listener);

    // Driving thread: tick(samplePosition, true) on every pre-block listener.
    void firePreClock(uint64_t samplePosition);
    // Driving thread: tick(samplePosition, false) on every post-block listener.
    void firePostClock(uint64_t samplePosition);

    size_t preClockListenerCount() const { return preClock.size(); }
    size_t postClockListenerCount() const { return postClock.size(); }

private:
    SnapshotList<ClockListener> postClock;
    SnapshotList<ClockListener> preClock;
};

} // namespace zentor
