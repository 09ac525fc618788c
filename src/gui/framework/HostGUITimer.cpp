/*
 * Paces two listener lists from a chain of repeating timers, one per nesting depth. start() builds
 * the lists and the level 0 timer; a firing goes through the static timerTick to tickAt, which
 * arms the timer one level up, runs the listeners and disarms it again. The null test on guiIdle
 * doubles as the started flag that ticks and start() check.
 */
#include "gui/framework/HostGUITimer.h"

#include "engine/TickBroadcaster.h"

#include <wx/timer.h>

#include <functional>
#include <utility>

namespace zentor
{

namespace
{

IntervalClock::TimeSource timeSource = nullptr;

class HeartbeatTimer : public wxTimer
{
public:
    explicit HeartbeatTimer(std::function<void()> onTick) : onTick(std::move(onTick)) {}
    void Notify() override { onTick(); }

private:
    std::function<void()> onTick;
};

} // namespace

HostGUITimer::HostGUITimer() = default;

HostGUITimer::~HostGUITimer()
{
    // Timers stop before the lists go, so no later firing can reach a list that is being dropped.
    for (auto& timer : timers)
        timer->Stop();
    timers.clear();
    guiIdle.reset();
    nonGuiIdle.reset();
    nonGuiIdleClock.reset();
}

void HostGUITimer::setTimeSource(IntervalClock::TimeSource source)
{
    timeSource = source;
}

void HostGUITimer::start()
{
    if (isStarted())
        return;
    guiIdle = std::make_unique<TickBroadcaster>(guiIdleRate, timeSource);
    nonGuiIdle = std::make_unique<IdleListenerList>();
    nonGuiIdleClock = std::make_unique<IntervalClock>(nonGuiIdleRate, timeSource);
    timers.push_back(std::make_unique<HeartbeatTimer>([] { timerTick(0); }));
    timers.front()->Start(periodMs, wxTIMER_CONTINUOUS);
}

void HostGUITimer::addGuiIdleListener(GuiIdleListener* listener)
{
    if (guiIdle)
        guiIdle->addListener(listener);
}

bool HostGUITimer::removeGuiIdleListener(GuiIdleListener* listener)
{
    return guiIdle && guiIdle->removeListener(listener);
}

void HostGUITimer::addNonGuiIdleListener(NonGuiIdleListener* listener)
{
    if (nonGuiIdle)
        nonGuiIdle->add(listener);
}

bool HostGUITimer::removeNonGuiIdleListener(NonGuiIdleListener* listener)
{
    return nonGuiIdle && nonGuiIdle->remove(listener);
}

void HostGUITimer::timerTick(std::size_t level)
{
    if (!exists())
        return;
    instance().tickAt(level);
}

void HostGUITimer::tickAt(std::size_t level)
{
    if (!isStarted())
        return;
    // The chain grows on demand: the first tick at level 0 finds one timer and adds level 1, and
    // later ticks reuse it.
    const std::size_t next = level + 1;
    if (timers.size() <= next)
        timers.push_back(std::make_unique<HeartbeatTimer>([next] { timerTick(next); }));
    // Held as a plain pointer because a nested tick may append to the vector and move its
    // elements; the timer object itself stays where it is.
    wxTimer* standIn = timers[next].get();
    standIn->Start(periodMs, wxTIMER_CONTINUOUS);
    struct StopAfter
    {
        wxTimer* timer;
        ~StopAfter()
        {
            // The singleton may be gone when a listener destroyed it.
            if (exists())
                timer->Stop();
        }
    } stop{standIn};
    tick();
}

void HostGUITimer::tick()
{
    if (!isStarted())
        return;
    guiIdle->tick();
    // With a firing every 50 ms and a period of 100 ms, roughly every second tick gets through.
    if (nonGuiIdleClock->periodElapsed())
        nonGuiIdle->notifyAll();
}

} // namespace zentor
