#pragma once
// The device manager: the process-wide register of devices and of running
// instances (Singleton<DeviceManager>::instance()).
//
// For each registered instance it keeps an InstanceState, turns play and
// stop requests into a running or stopped driver, switches the instance
// between real-time and offline processing, and supplies the two halves of
// a processing cycle, beginCycle and runCycle, which every driver (an audio
// device, the slave device, SysTimer, OfflineTimer) calls around its own
// work while it holds the instance's graph lock:
//
//   beginCycle: flush denormals, stamp the cycle, fire the pre-block
//               listeners, update the sync sources
//   (the driver pulls its outputs)
//   runCycle:   fire the post-block listeners, wake the main worker,
//               advance the sample position by one block, restore the
//               floating-point control word
//
// so the pre-block listeners, the sync sources, the workers and the
// post-block listeners of one cycle all see the same sample position.
//
// Every per-instance operation first checks the instance pointer and logs
// "DeviceManager ASSERT failed " with a number naming the operation when it
// is null.

#include "engine/InstanceState.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace zentor {

class Timer;
class TrunelInstance;

// A device module as play and stop drive it: called with true it starts the
// device (true when it runs), with false it stops it (false when it was not
// open).
using DeviceSwitch = std::function<bool(bool play)>;

class DeviceManager
{
public:
    // Reads "DSP.cpuOverloadWarning" and logs "CPU Overload Warning at <n>".
    DeviceManager();
    virtual ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // --- Instance records (GUI thread) ---

    // Makes the instance's record with a new SysTimer; a record already kept
    // for the instance is disposed of first.
    void registerInstance(TrunelInstance* instance);
    // Stops and disposes of the instance's timer and drops its record.
    void unregisterInstance(TrunelInstance* instance);

    // Under the instance's play/stop lock: play starts the instance and then
    // its driver, stop stops the driver and then the instance. Play while
    // playing and stop while stopped change nothing and return false.
    // GUI thread (the timers' start and stop sleep 250 ms).
    bool requestPlayStop(TrunelInstance* instance, bool play);
    // Under the play/stop lock: replaces the timer by one of the other kind
    // and moves a running instance over to it.
    void setOffline(TrunelInstance* instance, bool offline);
    // Any thread; with takeLock the answer waits for a play or stop in
    // progress (GUI thread only: never from a processing thread).
    bool isPlaying(TrunelInstance* instance, bool takeLock);

    // --- The cycle (driving thread: no lock, no allocation) ---

    void beginCycle(TrunelInstance* instance);
    void runCycle(TrunelInstance* instance);
    uint64_t getSamplePosition(TrunelInstance* instance);
    // GUI thread, while the instance does not process.
    void resetSamplePosition(TrunelInstance* instance);
    double getCycleTime(TrunelInstance* instance);
    // An audio device gives its stream time after beginCycle.
    void setCycleTime(TrunelInstance* instance, double seconds);
    // The millisecond tick of the cycle's start times 1,000,000.
    int64_t getCycleValue(TrunelInstance* instance);

    // --- Loads ---

    // Driving thread: copies up to 16 loads from index 0.
    void setCPULoads(TrunelInstance* instance, const float* values, size_t count);
    // GUI thread: appends the first count loads (at most 16) and zeroes each.
    void getCPULoads(TrunelInstance* instance, std::vector<float>& out, size_t count);
    void raiseOverloadFlag(TrunelInstance* instance);
    // The flag, cleared.
    bool takeOverloadFlag(TrunelInstance* instance);
    // "DSP.cpuOverloadWarning" (a percentage) x 0.01.
    double getCPUWarningLevel() const { return cpuWarningLevel; }

    // The instance's fallback driver, or null (tests and device hand-over).
    Timer* getTimer(TrunelInstance* instance);

    // --- The DSP worker pool's part in a cycle (driving thread) ---

    // Wakes every DSP worker holding modules for the cycle at samplePosition;
    // drivers call it before they pull their outputs.
    void signalWorkers(uint64_t samplePosition);

    // --- MIDI hot-plug, applied on GUI idle (events 18 and 19) ---
    void midiDeviceAdded(int deviceNumber);
    void midiDeviceRemoved(int deviceNumber);

private:
    InstanceState* findState(TrunelInstance* instance);
    bool privPlay(TrunelInstance* instance);
    bool privStop(TrunelInstance* instance);
    void disposeTimer(InstanceState& state);

    // --- Device side of play, stop and offline switching (GUI thread,
    // under the play/stop lock); virtual for tests ---

    // The modules of the held (not available) and valid audio device
    // records, in list order, each as a switch: true starts its stream
    // (onPlay), false stops it (onStop).
    virtual void heldAudioDevices(InstanceState& state, std::vector<DeviceSwitch>& out);
    // The same for the slave device records. For a stop (forStop) it first
    // logs every slave record's "available" and "valid" flags, and
    // "calling (_slaveDevices[i].dev)->onStop()!" for each one it lists.
    virtual void heldSlaveDevices(InstanceState& state, bool forStop, std::vector<DeviceSwitch>& out);
    // The module of the claimed audio record (audioIndex); empty when none.
    virtual DeviceSwitch claimedAudioDevice(InstanceState& state);

    // Wakes the worker pool's main worker at the end of every cycle.
    void runMainWorker(uint64_t samplePosition);

    std::map<TrunelInstance*, InstanceState*> instances;
    // The control word of the thread that began the last cycle (one driver
    // at a time is inside a cycle).
    std::atomic<uint32_t> savedFloatControl{0};
    double cpuWarningLevel = 1.0;
};

} // namespace zentor
