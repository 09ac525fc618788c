/*
 * A running tick keeps its place in the list in a Walk on its own stack, linked to the outer ones,
 * and eraseAt corrects them all when an entry goes.
 */
#include "engine/TickBroadcaster.h"

#include <algorithm>

namespace zentor
{

TickBroadcaster::TickBroadcaster(double rate, IntervalClock::TimeSource source) : clock(rate, source) {}

TickBroadcaster::~TickBroadcaster()
{
    listeners.clear();
}

void TickBroadcaster::addListener(GuiIdleListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

bool TickBroadcaster::removeListener(GuiIdleListener* listener)
{
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return false;
    eraseAt(static_cast<size_t>(it - listeners.begin()));
    return true;
}

void TickBroadcaster::eraseAt(size_t index)
{
    listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(index));
    for (Walk* walk = walks; walk; walk = walk->outer)
    {
        // With next 2 and end 4, erasing index 0 gives 1 and 3, so the entry now at 1 is still
        // called; erasing index 2 lowers only end.
        if (index < walk->next)
            --walk->next;
        if (index < walk->end)
            --walk->end;
    }
}

void TickBroadcaster::tick()
{
    double elapsedSeconds = 0.0;
    if (!clock.periodElapsedWithTime(&elapsedSeconds))
        return;
    const double elapsedMs = elapsedSeconds * 1000.0;
    Walk walk{0, listeners.size(), walks};
    walks = &walk;
    while (walk.next < walk.end)
    {
        // next moves before the call, so a listener that removes itself lowers it again and its
        // successor is not skipped.
        GuiIdleListener* listener = listeners[walk.next++];
        // One that throws is dropped with every registration.
        if (!callIdleListener([&] { listener->onGuiIdle(elapsedMs); }))
            while (removeListener(listener))
            {
            }
    }
    walks = walk.outer;
}

} // namespace zentor
