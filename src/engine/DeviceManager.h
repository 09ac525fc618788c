#pragma once
// The register of devices and the processing side of every running
// instance, one process-wide object (Singleton<DeviceManager>).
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

#include "engine/DeviceRecords.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zentor {

namespace platform {
class PortAudioLibrary;
}

class MIDIDriverPorts;
class MIDIPortFactory;
class TrunelContext;
class TrunelInstance;

class DeviceManager
{
public:
    DeviceManager();
    // close(), then the lists go.
    virtual ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // The CPU load, as a fraction of the block period, that counts as overload.
    double getCPUWarningLevel() const { return cpuWarningLevel; }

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

    // --- MIDI hot-plug ---

    // The MIDI driver's refresh: posts event 18 or 19 with the number to the
    // registered instance of lowest address (nothing without one).
    void postMIDIDeviceAdded(int number);
    void postMIDIDeviceRemoved(int number);
    // The instance's GUI idle for events 18 and 19.
    void midiDeviceAdded(int number);
    void midiDeviceRemoved(int number);

private:
    int enumerateAudioDevices();
    int enumerateSlaveDevices();
    void enumerateMIDIDevices();
    // Makes and names the record of a port as the enumeration does; null
    // when the driver has no such port.
    MIDIDeviceRecord* makeMIDIRecord(int number);
    void addPairedDuplexes();
    void addUserDuplexes();
    TrunelContext* firstInstanceContext();
    bool hasRegisteredInstances() const;

    double cpuWarningLevel = 1.0;

    platform::PortAudioLibrary* portAudio = nullptr;
    MIDIDriverPorts* midiDriver = nullptr;
    MIDIPortFactory* midiFactory = nullptr;
    bool slaveMode = false;
    bool portAudioInitialised = false;

    // Device lists.
    std::map<int, std::unique_ptr<MIDIDeviceRecord>> midiDevices;
    std::set<std::string> midiInputNames;
    std::set<std::string> midiOutputNames;
    int numSlaveDevices = 0;
    std::unique_ptr<SlaveDeviceInfo[]> slaveDevices;
    std::vector<std::unique_ptr<AudioDeviceInfo>> audioDevices;
    int numAudioDevices = 0;
    std::map<std::string, std::string> rememberedMIDIInputNames;
    std::map<std::string, std::string> rememberedMIDIOutputNames;
};

} // namespace zentor
