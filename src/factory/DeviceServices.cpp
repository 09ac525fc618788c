#include "factory/DeviceDirectory.h"
#include "factory/DeviceModuleMaker.h"
#include "factory/ReWireDirectory.h"

namespace zentor {
namespace {

// No devices: stands in until the device manager forwards its lists.
class EmptyDeviceDirectory : public DeviceDirectory
{
public:
    uint32_t getNumAudioDevices() override { return 0; }
    AudioDeviceEntry getAudioDeviceInfo(uint32_t) override { return {}; }
    bool claimAudioDevice(TrunelContext*, uint32_t) override { return false; }
    void setAudioDeviceModule(uint32_t, Trunel*) override {}
    std::vector<MIDIDeviceEntry> listMIDIDevices() override { return {}; }
    bool getMIDIDeviceRecord(uint32_t, MIDIDeviceEntry&) override { return false; }
    void setMIDIDeviceModule(uint32_t, Trunel*) override {}
    uint32_t getNumSlaveDevices() override { return 0; }
    SlaveDeviceEntry getSlaveDeviceInfo(uint32_t) override { return {}; }
    bool claimSlaveDevice(TrunelContext*, uint32_t) override { return false; }
    void setSlaveDeviceModule(uint32_t, Trunel*) override {}
};

DeviceDirectory* installedDirectory = nullptr;
ReWireDirectory* installedReWireDirectory = nullptr;
DeviceModuleMaker* installedDeviceModuleMaker = nullptr;

} // namespace

DeviceDirectory& getDeviceDirectory()
{
    static EmptyDeviceDirectory none;
    return installedDirectory ? *installedDirectory : none;
}

void setDeviceDirectory(DeviceDirectory* directory)
{
    installedDirectory = directory;
}

ReWireDirectory* getReWireDirectory()
{
    return installedReWireDirectory;
}

void setReWireDirectory(ReWireDirectory* directory)
{
    installedReWireDirectory = directory;
}

void setDeviceModuleMaker(DeviceModuleMaker* maker)
{
    installedDeviceModuleMaker = maker;
}

DeviceModuleMaker* getDeviceModuleMaker()
{
    return installedDeviceModuleMaker;
}

} // namespace zentor
