#include "gui/framework/HostGUITimer.h"

#include "engine/TickBroadcaster.h"

#include <wx/timer.h>

namespace zentor
{

namespace
{

IntervalClock::TimeSource timeSource = nullptr;

class HeartbeatTimer : public wxTimer
{
public:
    void Notify() override { HostGUITimer::timerTick(); }
};

} // namespace

HostGUITimer::HostGUITimer() = default;

HostGUITimer::~HostGUITimer()
{
    if (timer)
        timer->Stop();
    timer.reset();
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
    timer = std::make_unique<HeartbeatTimer>();
    timer->Start(periodMs, wxTIMER_CONTINUOUS);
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

void HostGUITimer::timerTick()
{
    if (!exists())
        return;
    instance().tick();
}

void HostGUITimer::tick()
{
    if (!isStarted())
        return;
    guiIdle->tick();
    if (nonGuiIdleClock->periodElapsed())
        nonGuiIdle->notifyAll();
}

} // namespace zentor
