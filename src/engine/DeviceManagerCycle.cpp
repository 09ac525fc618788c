// Play and stop requests, offline switching and the processing cycle of the
// device manager.

#include "engine/DeviceManager.h"
#include "engine/FloatControl.h"
#include "engine/OfflineTimer.h"
#include "engine/SysTimer.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "foundation/ScopedLock.h"
#include "foundation/SystemProbe.h"
#include "model/sync/SyncSourceManager.h"
#include "platform/clock/PlatformClock.h"

#include <algorithm>

namespace zentor
{

namespace
{

// Starts and stops whatever drives an instance, switches it between offline and online driving,
// and brackets a processing cycle. Play requests and offline switching take the instance's
// playStopLock, act on audio devices, slave devices or a timer, and store the outcome in the
// playing flag. A cycle is beginCycle, which sets the float control word and the clock values,
// followed by runCycle, which restores the word and advances the sample position. Positions,
// times, loads and the overload flag are relaxed atomics in the record that findState gives, so
// they are read and written without the lock.
bool flushesDenormals()
{
    return systemInfo().vectorFlags[2];
}

} // namespace

// --- Play and stop ---

bool DeviceManager::isPlaying(TrunelInstance* instance, bool takeLock)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1631");
        return false;
    }
    InstanceState* state = findState(instance);
    if (!state)
        return false;
    // Without the lock the answer can come from the middle of a request: privStop, for instance,
    // clears the flag only after the devices were told to stop.
    if (!takeLock)
        return state->playing.load(std::memory_order_acquire);
    // Waits for a play, stop or offline switch in progress, so the answer is the state it left
    // behind.
    ScopedLock hold(state->playStopLock);
    return state->playing.load(std::memory_order_acquire);
}

// Returns what privPlay or privStop reports. A play while playing and a stop while stopped are
// logged and return false without touching a driver.
bool DeviceManager::requestPlayStop(TrunelInstance* instance, bool play)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1644");
        return false;
    }
    InstanceState* state = findState(instance);
    if (!state)
        return false;

    // Held across both the check of the flag and the start or stop itself, so two play requests
    // cannot both find the instance stopped and start it twice.
    ScopedLock hold(state->playStopLock);
    logInfo("###### PSR LOCK ACQUIRED ######");
    bool result = false;
    if (play)
    {
        if (state->playing.load())
        {
            logError("no play when playing");
        }
        else
        {
            logInfo("playReq 1");
            // The instance is started before a driver is, and on a stop the order is reversed, so
            // the drivers run only between start() and stop().
            instance->start();
            logInfo("playReq 2");
            result = privPlay(instance);
            logInfo("playReq 3");
        }
    }
    else
    {
        if (state->playing.load())
        {
            logInfo("stopReq 1");
            result = privStop(instance);
            logInfo("stopReq 2");
            instance->stop();
            logInfo("stopReq 3");
        }
        else
        {
            logError("no stop when not playing");
        }
    }
    logInfoLine() << "###### PSR LOCK RELEASED ###### sc:" << (result ? 1 : 0);
    return result;
}

// Picks the driver in a fixed order: audio devices unless offline, then slave devices, and the
// timer only when neither gave a device. It takes no lock itself; requestPlayStop calls it with
// playStopLock held.
bool DeviceManager::privPlay(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1677");
        return false;
    }
    InstanceState* state = findState(instance);
    if (!state)
        return false;
    logInfo("DeviceManager::privPlay()");

    // Playing means that something of the instance runs: of several
    // devices, one that started keeps the instance playing (so that it can
    // be stopped) even when another one failed.
    std::vector<DeviceSwitch> held;
    if (!state->offline.load())
        heldAudioDevices(*state, held);
    // Slave devices are a second choice here, collected only when no audio device was; privStop
    // collects them in addition to the audio devices.
    if (held.empty())
        heldSlaveDevices(*state, false, held);
    if (!held.empty())
    {
        bool started = false;
        // The call stands left of the ||, so each device is started even after an earlier one
        // succeeded. With the results false, true, false, started goes false, true, true.
        for (DeviceSwitch& device : held)
            started = device(true) || started;
        state->playing.store(started);
        return started;
    }
    // Without a timer the && yields false before the call, so playing becomes false and the
    // request fails.
    const bool result = state->timer && state->timer->startTimer(instance);
    state->playing.store(result);
    return result;
}

bool DeviceManager::privStop(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1743");
        return false;
    }
    InstanceState* state = findState(instance);
    if (!state)
        return false;
    logInfo("DeviceManager::privStop()");

    std::vector<DeviceSwitch> held;
    if (!state->offline.load())
        heldAudioDevices(*state, held);
    heldSlaveDevices(*state, true, held);
    bool stateChanged = false;
    // The call comes first in the || here too: one successful stop must not keep the remaining
    // devices from being told.
    for (DeviceSwitch& device : held)
        stateChanged = device(false) || stateChanged;
    // The timer counts only when no device was collected, the same rule by which privPlay came to
    // start it.
    if (held.empty() && state->timer && state->timer->isRunning())
    {
        logInfo("privStop stopping timer");
        stateChanged = state->timer->stopTimer();
    }
    if (stateChanged)
    {
        // Reset here, or a later getCPULoads or takeOverloadFlag could report a value left from
        // before the stop.
        state->loads[0].store(0.0f, std::memory_order_relaxed);
        state->overload.store(false, std::memory_order_relaxed);
    }
    // Every driver of the instance has been told to stop, and a stop only
    // fails for a driver that was not running: nothing runs any more.
    state->playing.store(false);
    logInfoLine() << "DeviceManager::privStop(), exiting, stateChanged:" << (stateChanged ? 1 : 0);
    return stateChanged;
}

// Exchanges the timer for the kind that fits the mode and, if the instance was playing, hands the
// driving over so that playback can go on. Where a new timer or device is told to start, playing
// takes its result.
void DeviceManager::setOffline(TrunelInstance* instance, bool offline)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1799");
        return;
    }
    InstanceState* state = findState(instance);
    if (!state)
        return;

    // The lock that requestPlayStop takes: no switch can fall between a request's check and its
    // start, and the value of playing read below stays true to the flag until it is stored anew.
    ScopedLock hold(state->playStopLock);
    logInfo("###### PSR LOCK ACQUIRED for setOffline ######");
    logInfoLine() << "DeviceManager::setOffline(" << (offline ? 1 : 0) << ")";
    state->offline.store(offline);
    const bool playing = state->playing.load();
    if (offline)
    {
        disposeTimer(*state);
        state->timer.reset(new OfflineTimer());
        if (playing)
        {
            if (state->hasDevice)
            {
                // The device is stopped before the offline timer starts, so the two do not drive
                // the instance at the same time.
                if (DeviceSwitch device = claimedAudioDevice(*state))
                    device(false);
            }
            state->playing.store(state->timer->startTimer(instance));
        }
    }
    else if (state->timer)
    {
        // Reached only when there already is a timer. An online call for an instance without one
        // changes nothing but the offline flag.
        disposeTimer(*state);
        state->timer.reset(new SysTimer());
        if (playing)
        {
            // Playing stays true only when something runs again.
            if (!state->hasDevice)
                state->playing.store(state->timer->startTimer(instance));
            else if (DeviceSwitch device = claimedAudioDevice(*state))
                state->playing.store(device(true));
        }
    }
    logInfo("###### PSR LOCK RELEASED for setOffline ######");
}

// --- The cycle ---

void DeviceManager::beginCycle(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 533");
        return;
    }
    if (InstanceState* state = findState(instance))
        beginCycle(*state);
}

// First half of a cycle. runCycle has to follow on the same thread, because the float control word
// belongs to the thread and is put back there.
void DeviceManager::beginCycle(InstanceState& record)
{
    InstanceState* state = &record;
    TrunelInstance* instance = record.instance;
    const bool flush = flushesDenormals();
    if (flush)
    {
        const uint32_t word = readFloatControl();
        savedFloatControl.store(word, std::memory_order_relaxed);
        writeFloatControl(word | kFlushDenormalsBits);
    }
    // Milliseconds become nanoseconds, widened to 64 bits before the multiplication: 5000 ms give
    // 5000000000, which 32 bits could not hold.
    state->cycleStamp.store(int64_t(platform::tickCountMs()) * 1000000, std::memory_order_relaxed);
    state->cycleTime.store(platform::tickCountMs() * 0.001, std::memory_order_relaxed);

    // The position is only read here. runCycle advances it after the work, so pre-clock and
    // post-clock listeners of a cycle see the same value unless it is reset in between.
    const uint64_t position = state->samplePosition.load(std::memory_order_relaxed);
    try
    {
        instance->firePreClock(position);
        if (SyncSourceManager* sources = instance->getSyncSourceManager())
            sources->updateSources();
    }
    catch (...)
    {
        // The driver handles the exception; the thread gets its own word back.
        if (flush)
            writeFloatControl(savedFloatControl.load(std::memory_order_relaxed));
        throw;
    }
}

void DeviceManager::runCycle(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 580");
        return;
    }
    if (InstanceState* state = findState(instance))
        runCycle(*state);
}

// Second half of a cycle: post-clock listeners, the main worker's pass, then the step to the next
// block. The two local guards act on every way out, an exception included.
void DeviceManager::runCycle(InstanceState& record)
{
    InstanceState* state = &record;
    TrunelInstance* instance = record.instance;
    // Restores the control word also when a post-block listener throws.
    struct RestoreFloatControl
    {
        const std::atomic<uint32_t>& saved;
        // The same test as in beginCycle, so the word is written back only if it was saved and
        // changed there.
        bool active;
        ~RestoreFloatControl()
        {
            if (active)
                writeFloatControl(saved.load(std::memory_order_relaxed));
        }
    } restore{savedFloatControl, flushesDenormals()};

    // No worker pass of this cycle outlives it, also when a listener throws:
    // the driver releases the graph lock next.
    struct WaitForWorkers
    {
        DeviceManager& devices;
        // This guard is declared after restore and therefore destroyed first: the workers are
        // waited for before the control word is put back.
        ~WaitForWorkers() { devices.waitForWorkers(); }
    } passes{*this};

    const uint64_t position = state->samplePosition.load(std::memory_order_relaxed);
    instance->firePostClock(position);
    waitForWorkers();
    runMainWorker(position);
    // A position of 1024 with a block size of 256 becomes 1280. Without a DSPInfo, or after an
    // exception above, it stays where it was.
    if (DSPInfo* dsp = instance->getDSPInfo())
        state->samplePosition.store(position + dsp->blockSize, std::memory_order_relaxed);
}

// Zero can mean the very start as well as a null or unknown instance.
uint64_t DeviceManager::getSamplePosition(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1947");
        return 0;
    }
    InstanceState* state = findState(instance);
    return state ? state->samplePosition.load(std::memory_order_relaxed) : 0;
}

void DeviceManager::resetSamplePosition(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1941");
        return;
    }
    if (InstanceState* state = findState(instance))
        state->samplePosition.store(0, std::memory_order_relaxed);
}

double DeviceManager::getCycleTime(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 567");
        return 0.0;
    }
    InstanceState* state = findState(instance);
    return state ? state->cycleTime.load(std::memory_order_relaxed) : 0.0;
}

// Overrides the time only until the next beginCycle stores the clock's again; the stamp that
// getCycleValue returns is not changed.
void DeviceManager::setCycleTime(TrunelInstance* instance, double seconds)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 573");
        return;
    }
    if (InstanceState* state = findState(instance))
        state->cycleTime.store(seconds, std::memory_order_relaxed);
}

int64_t DeviceManager::getCycleValue(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 560");
        return 0;
    }
    InstanceState* state = findState(instance);
    return state ? state->cycleStamp.load(std::memory_order_relaxed) : 0;
}

// --- Loads ---

void DeviceManager::setCPULoads(TrunelInstance* instance, const float* values, size_t count)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1848");
        return;
    }
    if (InstanceState* state = findState(instance))
        setCPULoads(*state, values, count);
}

void DeviceManager::setCPULoads(InstanceState& state, const float* values, size_t count)
{
    if (!values)
        return;
    // Keeps the index within the record's array. Slots beyond the count keep their old values.
    count = std::min(count, InstanceState::kMaxLoads);
    for (size_t i = 0; i < count; ++i)
        state.loads[i].store(values[i], std::memory_order_relaxed);
}

// Appends to the list without clearing it, and appends nothing for an unknown instance, so a
// caller has to go by the size.
void DeviceManager::getCPULoads(TrunelInstance* instance, std::vector<float>& out, size_t count)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1838");
        return;
    }
    InstanceState* state = findState(instance);
    if (!state)
        return;
    count = std::min(count, InstanceState::kMaxLoads);
    // Read and reset are one atomic step, so a value stored by another thread meanwhile is not
    // lost. A second call before new loads arrive yields 0.
    for (size_t i = 0; i < count; ++i)
        out.push_back(state->loads[i].exchange(0.0f, std::memory_order_relaxed));
}

void DeviceManager::raiseOverloadFlag(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1871");
        return;
    }
    if (InstanceState* state = findState(instance))
        state->overload.store(true, std::memory_order_relaxed);
}

// Reading clears the flag, so a raise is reported to one caller only, and several raises before a
// take count as one.
bool DeviceManager::takeOverloadFlag(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1862");
        return false;
    }
    InstanceState* state = findState(instance);
    return state && state->overload.exchange(false, std::memory_order_relaxed);
}

} // namespace zentor
