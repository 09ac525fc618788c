#pragma once
// The process-wide heartbeat of the GUI thread: a 50 ms toolkit timer whose
// every firing drives the GUI-idle listeners at most 15 times a second and
// the other idle listeners at most 10 times a second, each list paced by an
// IntervalClock (a pause longer than a period gives one call, never a burst).
//
// GUI thread only, except that the other idle listeners may be added and
// removed from any thread (their list has its own lock "NGIG"). Listeners
// are not kept alive: each removes itself before it is deleted.

#include "engine/InstanceServices.h"
#include "foundation/IdleListeners.h"
#include "foundation/Singleton.h"
#include "foundation/Time.h"

#include <cstddef>
#include <memory>
#include <vector>

class wxTimer;

namespace zentor
{

class TickBroadcaster;

class HostGUITimer : public Singleton<HostGUITimer>, public IdleScheduler
{
public:
    static constexpr int periodMs = 50;
    static constexpr double guiIdleRate = 15.0;
    static constexpr double nonGuiIdleRate = 10.0;

    HostGUITimer();
    // Stops the timer and drops both lists.
    ~HostGUITimer() override;
    HostGUITimer(const HostGUITimer&) = delete;
    HostGUITimer& operator=(const HostGUITimer&) = delete;

    // The seconds clock of the lists made by later starts; null is the
    // system's. For tests.
    static void setTimeSource(IntervalClock::TimeSource source);

    // Makes both lists and their clocks and starts the toolkit timer. Called
    // once at start-up; a second call does nothing.
    void start();
    bool isStarted() const { return guiIdle != nullptr; }

    // Before start these do nothing (and the removes answer false). Null is
    // ignored; a listener added twice is called twice.
    void addGuiIdleListener(GuiIdleListener* listener) override;
    bool removeGuiIdleListener(GuiIdleListener* listener) override;
    void addNonGuiIdleListener(NonGuiIdleListener* listener) override;
    bool removeNonGuiIdleListener(NonGuiIdleListener* listener) override;

    // One timer message, as the toolkit timer delivers it. Does nothing while
    // the singleton does not exist (before its creation, after destroy()).
    static void timerTick() { timerTick(0); }

private:
    // The toolkit never re-enters a timer that is running, so a modal loop
    // opened by a listener would hear no more ticks: while the timer of one
    // level ticks, the timer of the next level stands in for it.
    static void timerTick(std::size_t level);
    void tickAt(std::size_t level);
    void tick();

    std::unique_ptr<TickBroadcaster> guiIdle;
    std::unique_ptr<IdleListenerList> nonGuiIdle;
    std::vector<std::unique_ptr<wxTimer>> timers; // by level; 0 is the heartbeat
    std::unique_ptr<IntervalClock> nonGuiIdleClock;
};

} // namespace zentor
