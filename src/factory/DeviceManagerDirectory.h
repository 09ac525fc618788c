#pragma once
// The device directory of the running program: the device manager's lists
// (Singleton<DeviceManager>) as the device factories read them.
//
// The factories' terms over the manager's records: an audio record is found
// while it is available, valid when its information was read and offered
// when it is listed; its name is the display name. A MIDI record is free
// while available and present while valid; its name is the unique name and
// its key the display name. The slave record's name is its host API name
// ("ReWire") and its long name the record's name; the manager counts
// channels from the device's side, so the module's input channels are the
// record's outputs and the other way round. A claim is made for the context
// as a running instance; another context cannot claim. GUI thread.

#include "factory/DeviceDirectory.h"

namespace zentor
{

class DeviceManagerDirectory : public DeviceDirectory
{
public:
    uint32_t getNumAudioDevices() override;
    AudioDeviceEntry getAudioDeviceInfo(uint32_t index) override;
    bool claimAudioDevice(TrunelContext* context, uint32_t index) override;
    void setAudioDeviceModule(uint32_t index, Trunel* module) override;

    std::vector<MIDIDeviceEntry> listMIDIDevices() override;
    bool getMIDIDeviceRecord(uint32_t index, MIDIDeviceEntry& record) override;
    void setMIDIDeviceModule(uint32_t index, Trunel* module) override;
    void followMIDIPorts(MIDIPortFactory* factory) override;
    void stopFollowingMIDIPorts(MIDIPortFactory* factory) override;

    uint32_t getNumSlaveDevices() override;
    SlaveDeviceEntry getSlaveDeviceInfo(uint32_t index) override;
    bool claimSlaveDevice(TrunelContext* context, uint32_t index) override;
    void setSlaveDeviceModule(uint32_t index, Trunel* module) override;

private:
    MIDIPortFactory* following = nullptr;
};

} // namespace zentor
