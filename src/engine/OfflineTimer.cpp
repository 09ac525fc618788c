#include "engine/OfflineTimer.h"

#include "engine/DeviceManager.h"
#include "engine/FloatControl.h"
#include "engine/TrunelInstance.h"
#include "foundation/Condition.h"
#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "foundation/SystemProbe.h"
#include "foundation/Time.h"
#include "platform/clock/PlatformClock.h"

#include <exception>

namespace zentor
{

OfflineTimer::OfflineTimer()
{
    setPriority(60);
    start();
}

OfflineTimer::~OfflineTimer() = default;

bool OfflineTimer::startTimer(TrunelInstance* target)
{
    setInstance(target);
    // Without its thread nothing would run.
    if (!isStarted())
        return false;
    cycleState.store(Singleton<DeviceManager>::instance().getCycleState(target));
    running.store(true);
    if (Condition* wake = condition.load())
        wake->signal();
    sleepMs(250);
    return true;
}

bool OfflineTimer::stopTimer()
{
    running.store(false);
    // The pass under way still uses the instance; wait for its end.
    while (inPass.load())
        platform::sleepMilliseconds(1);
    sleepMs(250);
    return true;
}

void OfflineTimer::dispose()
{
    running.store(false);
    if (!isStarted())
    {
        delete this;
        return;
    }
    quit.store(true);
}

uint32_t OfflineTimer::run()
{
    auto* wake = new Condition("Offline");
    condition.store(wake);
    const uint32_t pause = systemInfo().physicalCores == 1 ? 1 : 0;
    while (!quit.load())
    {
        for (;;)
        {
            // Announce the pass before testing running; stopTimer clears
            // running before it looks at inPass, so one of the two sees the other.
            inPass.store(true);
            if (!running.load() || quit.load())
            {
                inPass.store(false);
                break;
            }
            runPass();
            inPass.store(false);
            platform::sleepMilliseconds(pause);
        }
        if (quit.load())
            break;
        wake->lock();
        if (wake->waitFor(1))
            wake->unlock();
    }
    condition.store(nullptr);
    delete wake;
    return 0;
}

void OfflineTimer::runPass()
{
    RealtimeSection section;
    TrunelInstance* instance = getInstance();
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    InstanceState* state = cycleState.load();
    // An instance without a record has no cycle to run.
    if (!state)
        return;
    // The thread's own control word comes back also when the graph lock was
    // busy and the cycle ended after its first half.
    ScopedFlushDenormals keepControlWord;
    try
    {
        devices.beginCycle(*state);
    }
    catch (const std::exception& error)
    {
        postLogLine('E', {error.what()});
        return;
    }
    catch (...)
    {
        postLogLine('E', {"unknown exception"});
        return;
    }
    if (!instance->GraphTryLock())
        return;
    instance->setInTimerCycle(true);
    try
    {
        devices.signalWorkers(devices.getSamplePosition(*state));
        devices.runCycle(*state);
    }
    catch (const std::exception& error)
    {
        postLogLine('E', {error.what()});
    }
    catch (...)
    {
        postLogLine('E', {"unknown exception"});
    }
    instance->GraphUnlock();
    instance->setInTimerCycle(false);
}

} // namespace zentor
