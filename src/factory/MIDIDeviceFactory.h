#pragma once
// The factory of the MIDI ports that the device manager found, virtual ports
// included: "MidiInput_<n>", "MidiOutput_<n>" or "MidiVirtual_<n>" (one
// counter shared by virtual ports of both directions) under
// "MIDI Devices\tInput\t<name>" or "MIDI Devices\tOutput\t<name>", with the
// port's key ("<name>(in)", "<name>(out)") as the alternate name.
//
// The only device factory that follows ports while the program runs: it
// registers with the device directory for as long as it lives, the device
// manager reports ports that come, go or are renamed, and the factory enters
// the change in the factory front, or queues it while there is no front. Counters only
// grow, so a port that goes and comes back gets a new identifier. GUI
// thread; no lock.

#include "engine/MIDIPortFactory.h"
#include "factory/DeviceEntries.h"
#include "foundation/Singleton.h"

#include <map>

namespace zentor
{

class DeviceDirectory;
struct MIDIDeviceEntry;

class MIDIDeviceFactory : public DeviceListFactory,
                          public MIDIPortFactory,
                          public Singleton<MIDIDeviceFactory>
{
public:
    // Over the installed device directory.
    MIDIDeviceFactory();
    explicit MIDIDeviceFactory(DeviceDirectory& directory);
    // Stops following the ports.
    ~MIDIDeviceFactory() override;
    MIDIDeviceFactory(const MIDIDeviceFactory&) = delete;
    MIDIDeviceFactory& operator=(const MIDIDeviceFactory&) = delete;

    // Null when no entry has the identifier or no device module maker is
    // installed; a port in use gives null and the line
    // "device not available, already there?".
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;
    // The port a saved patch recorded by name: the first entry of that
    // display name whose identifier has the identifier's kind ("MidiInput_",
    // "MidiOutput_", else any), then an entry by port key. A match whose port
    // is in use gives null.
    Trunel* createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                               const std::string& identifier) override;
    // The same over entries whose identifier has the kind "MidiInput_",
    // "MidiOutput_" or "MidiVirtual_" of the identifier; a nonzero flag asks
    // for an input port, 0 for an output.
    Trunel* createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                               const std::string& identifier, int flag) override;

    // A port has appeared: lists it and writes its identifier into the out
    // text; a record that is not present changes nothing.
    void deviceAdded(uint32_t deviceIndex, std::string& identifier);
    // A port has gone: drops its type.
    void deviceRemoved(uint32_t deviceIndex);
    // A port has a new name: the type keeps its identifier and takes the new
    // display name and menu path. Only while the front exists.
    void deviceRenamed(uint32_t deviceIndex, const std::string& newName);

    // The device manager's reports: deviceAdded and deviceRemoved.
    void addPort(int deviceNumber, std::string& identifier) override;
    void removePort(int deviceNumber) override;

    // Changes that came while there was no factory front.
    void getPendingAdded(std::vector<TrunelDescription>& list) const;
    void clearPendingAdded() { pendingAdded.clear(); }
    void getPendingRemoved(std::vector<TrunelDescription>& list) const;
    void clearPendingRemoved() { pendingRemoved.clear(); }

private:
    TrunelDescription describe(const MIDIDeviceEntry& record);
    Trunel* makeModule(TrunelContext* context, const TrunelDescription& description, uint32_t index,
                       const MIDIDeviceEntry& record);
    // The module of an entry when its port is free, else null.
    Trunel* makeIfFree(TrunelContext* context, const TrunelDescription& description, uint32_t index);
    void eraseKeyOf(uint32_t deviceIndex);

    DeviceDirectory& directory;
    std::map<std::string, uint32_t> deviceKeys;
    uint32_t nextInputNumber = 0;
    uint32_t nextOutputNumber = 0;
    uint32_t nextVirtualNumber = 0;
    std::vector<TrunelDescription> pendingAdded;
    std::vector<TrunelDescription> pendingRemoved;
};

} // namespace zentor
