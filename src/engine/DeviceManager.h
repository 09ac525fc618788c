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
// Devices. init lists the audio devices through PortAudio (with the duplex
// devices made by pairing an input-only and an output-only device of the
// same name and host API, and those the user defines in a setting), the
// MIDI ports of the MIDI driver and, in slave mode, the one slave device.
// Device modules claim a record, tell the manager when they take and give
// back their device, and the instance's fallback timer stops while a device
// drives it. MIDI ports that come and go while the program runs are added
// and removed on GUI idle, and a module that used a port of the same name is
// rebound to it. Everything about devices runs on the GUI thread; the lists
// have no lock and the processing threads never read them.
//
// Every per-instance operation first checks the instance pointer and logs
// "DeviceManager ASSERT failed " with a number naming the operation when it
// is null.

#include "engine/DeviceRecords.h"
#include "engine/InstanceState.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zentor
{

namespace platform
{
class PortAudioLibrary;
}

class MIDIDriverPorts;
class MIDIPortFactory;
class Timer;
class TrunelContext;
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

    // --- Seams, set before init (GUI thread) ---

    // The PortAudio library (the system's by default).
    void setPortAudioLibrary(platform::PortAudioLibrary* library) { portAudio = library; }
    // The MIDI driver's ports; null lists none.
    void setMIDIDriver(MIDIDriverPorts* driver) { midiDriver = driver; }
    // The MIDI device factory registers while it exists.
    void setMIDIPortFactory(MIDIPortFactory* factory) { midiFactory = factory; }
    // The program runs as a slave of a host mixer: no PortAudio, one slave device.
    void setSlaveMode(bool on) { slaveMode = on; }
    bool isSlaveMode() const { return slaveMode; }

    // --- Device lists (GUI thread) ---

    // Initialises PortAudio and builds the three lists; returns the slave
    // device count. Start-up, once.
    int init();
    // Terminates PortAudio, deletes the records and the modules still
    // holding a device. Called by the destructor.
    void close();

    int getNumAudioDevices() const { return numAudioDevices; }
    // Null for a number out of range.
    AudioDeviceInfo* getAudioDeviceInfo(int index);
    void setAudioDeviceModule(int index, AudioDeviceModule* module);
    int getNumSlaveDevices() const { return numSlaveDevices; }
    SlaveDeviceInfo* getSlaveDeviceInfo(int index);
    void setSlaveDeviceModule(int index, SlaveDeviceModule* module);

    // Appends every MIDI port record in device-number order.
    void listMIDIDevices(std::vector<MIDIDeviceRecord*>& list);
    // Null for a number that has no record.
    MIDIDeviceRecord* getMIDIDeviceRecord(int number);
    void setMIDIDeviceModule(int number, Trunel* module);

    // --- Claims and hand-over (GUI thread) ---

    // Refused when the instance has a device already or the record has no
    // output channel.
    bool claimAudioDevice(TrunelInstance* instance, int index);
    bool claimSlaveDevice(TrunelInstance* instance, int index);
    // The device drives the instance now: its timer stops.
    void audioDeviceAcquired(TrunelInstance* instance, int index);
    // The timer takes over again when the instance plays in real time.
    void audioDeviceReleased(TrunelInstance* instance, int index);
    void slaveDeviceAcquired(TrunelInstance* instance, int index);
    void slaveDeviceReleased(TrunelInstance* instance, int index);
    void acquireMIDIDevice(TrunelInstance* instance, int number);
    void releaseMIDIDevice(TrunelInstance* instance, int number);

    // --- Remembered MIDI port names (GUI thread) ---

    // The port a deactivated MIDI device module, or the placeholder of an
    // absent one, was using; replaces an earlier entry of the same id.
    void registerMIDIInputName(const std::string& uniqueId, const std::string& portName);
    void registerMIDIOutputName(const std::string& uniqueId, const std::string& portName);
    void unregisterMIDIInputName(const std::string& uniqueId);
    void unregisterMIDIOutputName(const std::string& uniqueId);
    const std::map<std::string, std::string>& getRememberedMIDIInputNames() const
    {
        return rememberedMIDIInputNames;
    }
    const std::map<std::string, std::string>& getRememberedMIDIOutputNames() const
    {
        return rememberedMIDIOutputNames;
    }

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
    // GUI thread, while the instance plays: whether an audio device it holds
    // went away under it; then the message for the user. Stopping is the
    // caller's (requestPlayStop), which then leaves that stream alone.
    bool audioDeviceLost(TrunelInstance* instance, std::string& message);
    // GUI thread, while the instance is stopped after its audio device went
    // away: whether the device takes a stream again (a JACK server started
    // again). Never blocks; a caller polls it now and then.
    bool audioDeviceReturned(TrunelInstance* instance);

    // GUI thread, when a driver starts: the instance's record, which the
    // driver hands to the cycle calls below on its own thread instead of
    // having the record looked up (in a map the GUI thread changes) every
    // cycle. Valid until unregisterInstance; null for an unknown instance.
    InstanceState* getCycleState(TrunelInstance* instance);

    // --- The cycle (driving thread: no lock, no allocation) ---

    // The state forms are the drivers'; the instance forms look the record up.
    void beginCycle(InstanceState& state);
    void runCycle(InstanceState& state);
    uint64_t getSamplePosition(const InstanceState& state) const
    {
        return state.samplePosition.load(std::memory_order_relaxed);
    }
    void setCycleTime(InstanceState& state, double seconds)
    {
        state.cycleTime.store(seconds, std::memory_order_relaxed);
    }
    void setCPULoads(InstanceState& state, const float* values, size_t count);
    void raiseOverloadFlag(InstanceState& state) { state.overload.store(true, std::memory_order_relaxed); }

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
    // Returns once every worker pass woken for the cycle has ended; runCycle
    // calls it, and a driver that leaves a cycle without runCycle must call
    // it before it releases the graph lock.
    void waitForWorkers();

    // --- MIDI hot-plug ---

    // The MIDI driver's refresh: posts event 18 or 19 with the number to the
    // registered instance of lowest address (nothing without one).
    void postMIDIDeviceAdded(int deviceNumber);
    void postMIDIDeviceRemoved(int deviceNumber);
    // Applied on GUI idle (events 18 and 19).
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

    // --- Device lists ---
    int enumerateAudioDevices();
    int enumerateSlaveDevices();
    void enumerateMIDIDevices();
    // Makes and names the record of a port as the enumeration does; null
    // when the driver has no such port.
    MIDIDeviceRecord* makeMIDIRecord(int number);
    void addPairedDuplexes();
    void addUserDuplexes();
    TrunelContext* firstInstanceContext();

    platform::PortAudioLibrary* portAudio = nullptr;
    MIDIDriverPorts* midiDriver = nullptr;
    MIDIPortFactory* midiFactory = nullptr;
    bool slaveMode = false;
    bool portAudioInitialised = false;

    std::map<TrunelInstance*, std::unique_ptr<InstanceState>> instances;
    std::map<int, std::unique_ptr<MIDIDeviceRecord>> midiDevices;
    std::set<std::string> midiInputNames;
    std::set<std::string> midiOutputNames;
    int numSlaveDevices = 0;
    std::unique_ptr<SlaveDeviceInfo[]> slaveDevices;
    std::vector<std::unique_ptr<AudioDeviceInfo>> audioDevices;
    int numAudioDevices = 0;
    std::map<std::string, std::string> rememberedMIDIInputNames;
    std::map<std::string, std::string> rememberedMIDIOutputNames;
    // The control word of the thread that began the last cycle (one driver
    // at a time is inside a cycle).
    std::atomic<uint32_t> savedFloatControl{0};
    double cpuWarningLevel = 1.0;
};

} // namespace zentor
