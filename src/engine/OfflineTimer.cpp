#include "engine/OfflineTimer.h"

#include "engine/DeviceManager.h"
#include "engine/FloatControl.h"
#include "engine/TrunelInstance.h"
#include "foundation/Condition.h"
#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "platform/clock/PlatformClock.h"
#include "platform/threads/WordWait.h"

#include <exception>
#include <thread>

namespace zentor
{

namespace
{

// How long startTimer waits for the first cycle at most, and one sleep of a
// caller waiting on the thread.
constexpr int64_t kStartWaitNanoseconds = 250000000;
// How long stopTimer waits for the cycle in progress.
constexpr int64_t kStopWaitNanoseconds = 2000000000;
constexpr uint32_t kSleepSliceMicroseconds = 1000;

} // namespace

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
    const uint32_t seen = passesEnded.load();
    cycleState.store(Singleton<DeviceManager>::instance().getCycleState(target));
    running.store(true);
    if (Condition* wake = condition.load())
        wake->signal();
    // Back once the first cycle ran, so the instance has moved on.
    sleepers.fetch_add(1);
    const int64_t deadline = platform::performanceCounter() + kStartWaitNanoseconds;
    while (passesEnded.load() == seen && running.load() && !quit.load() &&
           platform::performanceCounter() < deadline)
        platform::waitWhileWordEquals(passesEnded, seen, kSleepSliceMicroseconds);
    sleepers.fetch_sub(1);
    return true;
}

bool OfflineTimer::stopTimer()
{
    running.store(false);
    // The pass under way still uses the instance; wait for its end, but not
    // for good: a pass stuck in a module is left to end by itself.
    sleepers.fetch_add(1);
    const int64_t deadline = platform::performanceCounter() + kStopWaitNanoseconds;
    while (inPass.load() != 0 && platform::performanceCounter() < deadline)
        platform::waitWhileWordEquals(inPass, 1, kSleepSliceMicroseconds);
    sleepers.fetch_sub(1);
    if (inPass.load() != 0)
        logErrorLine() << "OfflineTimer: the cycle in progress did not end within "
                       << kStopWaitNanoseconds / 1000000 << " ms; it is left to end by itself";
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
    // The system's own count, whether or not the probe ran.
    const bool oneCore = std::thread::hardware_concurrency() == 1;
    while (!quit.load())
    {
        for (;;)
        {
            // Announce the pass before testing running; stopTimer clears
            // running before it looks at inPass, so one of the two sees the other.
            inPass.store(1);
            if (!running.load() || quit.load())
            {
                endPass(false);
                break;
            }
            runPass();
            endPass(true);
            if (oneCore)
                platform::sleepMilliseconds(1);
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

void OfflineTimer::endPass(bool ran)
{
    // A sleeper counts itself before it looks at the words, so either it
    // sees them changed or this sees the sleeper.
    inPass.store(0);
    if (ran)
        passesEnded.fetch_add(1);
    if (sleepers.load() > 0)
    {
        platform::wakeWordWaiters(inPass);
        platform::wakeWordWaiters(passesEnded);
    }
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
