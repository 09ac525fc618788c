#pragma once
// The device subsystem's maker of the modules that stand for devices, which
// the device factories call. It makes the AudioDevice; the other device
// kinds are made by the classes that stand for them.

#include "factory_binder/DeviceModuleMaker.h"

namespace zentor
{

class DeviceModules : public DeviceModuleMaker
{
public:
    Trunel* makeAudioDevice(const std::string& identifier, uint32_t deviceIndex, int32_t maxInputs,
                            int32_t maxOutputs, int32_t kind) override;
    Trunel* makeMIDIDevice(const std::string& identifier, uint32_t deviceIndex, bool isInput, bool isOutput,
                           int32_t direction) override;
    Trunel* makeReWireDevice(const std::string& identifier, uint32_t deviceIndex, const void* info,
                             void* deviceContext) override;
    Trunel* makeSlaveDevice(const std::string& identifier, uint32_t deviceIndex, int32_t outputChannels,
                            int32_t inputChannels, int32_t kind, const std::string& longName,
                            bool given) override;
};

// Installs the process's DeviceModules with the device factories (start-up,
// GUI thread, before the factory is built).
void installDeviceModules();

} // namespace zentor
