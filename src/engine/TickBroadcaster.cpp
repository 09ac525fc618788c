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
    listeners.erase(it);
    return true;
}

void TickBroadcaster::tick()
{
    double elapsedSeconds = 0.0;
    if (!clock.periodElapsedWithTime(&elapsedSeconds))
        return;
    const double elapsedMs = elapsedSeconds * 1000.0;
    // By index, so a listener that removes itself (or another one) during its
    // call neither breaks the walk nor makes the next one miss its turn. One
    // that throws is dropped.
    for (size_t i = 0; i < listeners.size();)
    {
        GuiIdleListener* listener = listeners[i];
        if (!callIdleListener([&] { listener->onGuiIdle(elapsedMs); }))
            eraseIdleListener(listeners, listener);
        else if (i < listeners.size() && listeners[i] == listener)
            ++i;
    }
}

} // namespace zentor
