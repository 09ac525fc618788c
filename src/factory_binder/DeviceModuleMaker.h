#pragma once
// Makes the modules that stand for devices (the device subsystem's
// AudioDevice, MIDIDevice, ReWireDevice and SlaveDevice), each taking the
// identifier as its type identifier. The device subsystem installs its maker
// at start-up; without one the device factories list the devices but make no
// module and claim no device. Tests install recording fakes. GUI thread.

#include <cstdint>
#include <string>

namespace zentor
{

class Trunel;

class DeviceModuleMaker
{
public:
    virtual ~DeviceModuleMaker() = default;
    // Each returns a new module owned by the caller; a constructor's exception
    // passes through.
    virtual Trunel* makeAudioDevice(const std::string& identifier, uint32_t deviceIndex, int32_t maxInputs,
                                    int32_t maxOutputs, int32_t kind) = 0;
    virtual Trunel* makeMIDIDevice(const std::string& identifier, uint32_t deviceIndex, bool isInput,
                                   bool isOutput, int32_t direction) = 0;
    virtual Trunel* makeReWireDevice(const std::string& identifier, uint32_t deviceIndex, const void* info,
                                     void* deviceContext) = 0;
    // `given` tells the module that the device was given to its instance.
    virtual Trunel* makeSlaveDevice(const std::string& identifier, uint32_t deviceIndex,
                                    int32_t outputChannels, int32_t inputChannels, int32_t kind,
                                    const std::string& longName, bool given) = 0;
};

// Not owned; null removes it.
void setDeviceModuleMaker(DeviceModuleMaker* maker);
DeviceModuleMaker* getDeviceModuleMaker();

} // namespace zentor
