/*
 * Drives an instance's processing cycles in real time from a thread of its own, one cycle per
 * block duration. startTimer works out the period, looks up the instance's cycle record and starts
 * the thread, which sleeps to absolute deadlines and calls tick for each. tick runs the cycle
 * under the graph lock and reports its load. Stopping waits a limited time for the thread; one
 * that does not end is detached, and the object then stays in memory as long as that thread may
 * use it.
 */
#include "engine/SysTimer.h"

#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "foundation/Time.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <time.h>

namespace zentor
{

// Blocks per second, shared by all timers of this class; tick multiplies by it to turn seconds
// into a fraction of a block period.
std::atomic<float> SysTimer::timerRate{0.0f};

namespace
{

constexpr int64_t kNanosecondsPerSecond = 1000000000;
// The longest single sleep, so that a stop never waits for a long period.
constexpr int64_t kLongestSleepNs = 50000000;
// The priority the timer thread asks for under the real-time policy.
constexpr int kRealTimePriority = 70;

int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

void sleepUntilNs(int64_t deadline)
{
    timespec target{};
    target.tv_sec = time_t(deadline / kNanosecondsPerSecond);
    target.tv_nsec = long(deadline % kNanosecondsPerSecond);
    // The target is absolute, so sleeping again after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR)
    {
    }
}

// Without the right to it the thread keeps its ordinary priority.
void raiseToRealTimePriority()
{
    sched_param parameter{};
    parameter.sched_priority =
        std::clamp(kRealTimePriority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);
}

} // namespace

SysTimer::SysTimer()
{
    logInfo("SysTimer created");
}

SysTimer::~SysTimer()
{
    // After dispose this finds no run and no joinable thread, and so does not wait.
    stopThread();
}

// Returns true only when a new thread was started. A call on a running timer returns false but
// still refreshes the shared rate from the target's DSP settings.
bool SysTimer::startTimer(TrunelInstance* target)
{
    // A running timer keeps the instance it runs for.
    if (!isRunning())
        setInstance(target);
    DSPInfo* dsp = target ? target->getDSPInfo() : nullptr;
    logInfo("SysTimer::startTimer in");
    if (!dsp)
        return false;

    // The exact block duration: the average block rate is the sample rate
    // over the block size, not that of a period cut to whole milliseconds.
    double period = dsp->blockSize * (1.0 / dsp->sampleRate) * 1000.0;
    float rate = float(1.0 / (period * 0.001));
    // The period in nanoseconds is kept as a fraction so that no rounding error builds up: 512
    // frames at 48000 Hz are 512000000000 / 48000, which is 10666666 with a remainder of 32000.
    uint64_t numerator = uint64_t(dsp->blockSize) * uint64_t(kNanosecondsPerSecond);
    uint64_t denominator = std::max<uint32_t>(dsp->sampleRateInt, 1);
    // 32 frames at 48000 Hz last about 0.67 ms, so the cycle then runs every 1 ms, 1000 times a
    // second. Rate, period and fraction must change together, since the load and the schedule use
    // different ones.
    if (period < 1.0)
    {
        logInfo("sub 1ms, defaulting to 1ms");
        rate = 1000.0f;
        period = 1.0;
        numerator = 1000000;
        denominator = 1;
    }
    timerRate.store(rate, std::memory_order_relaxed);

    if (isRunning())
        return false;
    logInfoLine() << "SysTimer started with " << period << " ms";
    running.store(true, std::memory_order_release);

    timespec clockResolution{};
    if (clock_getres(CLOCK_MONOTONIC, &clockResolution) != 0)
    {
        running.store(false, std::memory_order_release);
        return false;
    }
    // The clock's resolution in milliseconds, rounded up and at least 1.
    const uint32_t minimum = std::max<uint32_t>(
        1, uint32_t(std::ceil(clockResolution.tv_nsec / 1000000.0 + clockResolution.tv_sec * 1000.0)));
    const uint32_t maximum = 1000000;
    resolutionMs = std::min(std::max(minimum, uint32_t(period)), maximum);
    logInfoLine() << "timeGetDevCaps:" << minimum << ":" << period << ":" << maximum << ":" << resolutionMs;

    cycleState = Singleton<DeviceManager>::instance().getCycleState(getInstance());
    periodMs = period;
    periodNumerator = numerator;
    periodDenominator = denominator;
    crashed.store(false, std::memory_order_release);
    // A new Run for each start gives the thread its own quit and ended flags. A thread left behind
    // by an earlier stop keeps its old Run and is not revived by this start.
    run = std::make_shared<Run>();
    try
    {
        // The lambda holds a share of the Run, so the flags outlive stopThread's reset. The period
        // fields and cycleState are set before this point because the thread reads them without a
        // lock.
        thread = std::thread(
            [this, started = run]
            {
                threadLoop(*started);
                started->ended.store(true, std::memory_order_release);
            });
    }
    catch (const std::system_error& error)
    {
        logErrorLine() << "SysTimer thread not started: " << error.what();
        running.store(false, std::memory_order_release);
        return false;
    }
    logInfo("SysTimer::startTimer out");
    sleepMs(250);
    return true;
}

bool SysTimer::stopTimer()
{
    if (!isRunning())
        return false;
    stopThread();
    logInfo("SysTimer stopped!");
    sleepMs(250);
    return true;
}

// Asks the thread to quit and waits for it up to kStopTimeoutMs. A joinable thread implies a
// non-null run, because run is set before the thread starts and reset only after the join or
// detach.
void SysTimer::stopThread()
{
    if (run)
        run->quit.store(true, std::memory_order_release);
    if (thread.joinable())
    {
        // A std::thread cannot be joined with a time limit, so the ended flag is polled and join
        // is called only once the loop has returned.
        const int64_t deadline = monotonicNs() + int64_t(kStopTimeoutMs) * 1000000;
        while (!run->ended.load(std::memory_order_acquire) && monotonicNs() < deadline)
            sleepMs(1);
        if (run->ended.load(std::memory_order_acquire))
        {
            thread.join();
        }
        else
        {
            logErrorLine() << "SysTimer: the cycle in progress did not end within " << kStopTimeoutMs
                           << " ms; its thread is left behind";
            thread.detach();
            // Kept so that threadsLeftBehind can tell when the detached thread has finished using
            // this object.
            leftBehind.push_back(run);
        }
    }
    run.reset();
    running.store(false, std::memory_order_release);
}

int SysTimer::threadsLeftBehind() const
{
    int count = 0;
    for (const std::shared_ptr<Run>& left : leftBehind)
        if (!left->ended.load(std::memory_order_acquire))
            ++count;
    return count;
}

// Deletes the object only when no detached thread is still running; otherwise the object remains,
// since that thread's loop reads its members.
void SysTimer::dispose()
{
    stopThread();
    if (threadsLeftBehind() > 0)
    {
        logError("SysTimer kept in memory: a thread left behind by its stop still runs in it");
        return;
    }
    delete this;
}

void SysTimer::threadLoop(Run& run)
{
    raiseToRealTimePriority();
    // The workers this timer waits for run at its priority.
    if (Singleton<DSPWorkerThreadPool>::exists())
        Singleton<DSPWorkerThreadPool>::instance().matchCallerPriority();
    // The whole nanoseconds go into each deadline and the remainder is carried along, as a
    // fraction of a nanosecond in units of 1 / periodDenominator.
    const int64_t wholePeriod = int64_t(periodNumerator / periodDenominator);
    const uint64_t periodRemainder = periodNumerator % periodDenominator;
    int64_t deadline = monotonicNs() + wholePeriod;
    uint64_t remainder = 0;
    while (!run.quit.load(std::memory_order_acquire))
    {
        const int64_t now = monotonicNs();
        if (now < deadline)
        {
            sleepUntilNs(std::min(deadline, now + kLongestSleepNs));
            continue;
        }
        tick();
        // Counts from the previous deadline, not from the present time, so a late tick does not
        // shift those after it.
        deadline += wholePeriod;
        remainder += periodRemainder;
        // At 512 frames and 48000 Hz the remainder goes 32000, 64000, 48000 after each carry is
        // taken off, adding 1 ns on the second and third ticks: three periods make exactly
        // 32000000 ns.
        if (remainder >= periodDenominator)
        {
            remainder -= periodDenominator;
            deadline += 1;
        }
        // After a stall, start the schedule again instead of catching up.
        const int64_t after = monotonicNs();
        // A smaller lag is made up by ticks that follow at once; beyond two periods, about 21 ms
        // for a 10.67 ms block, the missed cycles are given up.
        if (after - deadline > 2 * wholePeriod)
        {
            deadline = after + wholePeriod;
            remainder = 0;
        }
    }
}

void SysTimer::tick()
{
    RealtimeSection section;
    // After an exception the thread keeps its schedule but runs no cycle until startTimer clears
    // the flag.
    if (crashed.load(std::memory_order_acquire))
        return;
    TrunelInstance* instance = getInstance();
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    // An instance without a record has no cycle to run.
    if (!cycleState)
        return;
    InstanceState& state = *cycleState;

    double start = 0.0;
    getTimeSeconds(&start);
    // Never waits for the graph: when another thread holds the lock this cycle is skipped, and the
    // load reported below is close to zero.
    if (instance->GraphTryLock())
    {
        instance->setInTimerCycle(true);
        try
        {
            devices.beginCycle(state);
            // Modules on DSP workers run under the timer too.
            devices.signalWorkers(devices.getSamplePosition(state));
            devices.runCycle(state);
        }
        catch (const std::exception& error)
        {
            // The exchange lets just the first failure post the crash event. Catching here also
            // matters because an exception leaving the thread function would end the program.
            if (!crashed.exchange(true))
                instance->pushEvent(InstanceEventProcessingCrashed, nullptr);
            postLogLine('E', {"std::exception in timer traversal: ", error.what()});
        }
        catch (...)
        {
            if (!crashed.exchange(true))
                instance->pushEvent(InstanceEventProcessingCrashed, nullptr);
            postLogLine('E', {"std::exception in timer traversal: unknown exception"});
        }
        instance->GraphUnlock();
        instance->setInTimerCycle(false);
    }
    double end = 0.0;
    getTimeSeconds(&end);
    // A cycle of 4 ms at 93.75 blocks per second gives 0.375; 1.0 means the whole block period was
    // used.
    const float load = float((end - start) * timerRate.load(std::memory_order_relaxed));
    if (load >= devices.getCPUWarningLevel())
        devices.raiseOverloadFlag(state);
    devices.setCPULoads(state, &load, 1);
}

} // namespace zentor
