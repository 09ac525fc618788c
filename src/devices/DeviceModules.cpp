#include "devices/DeviceModules.h"

#include "devices/AudioDevice.h"

namespace zentor
{

Trunel* DeviceModules::makeAudioDevice(const std::string& identifier, uint32_t deviceIndex, int32_t maxInputs,
                                       int32_t maxOutputs, int32_t kind)
{
    return new AudioDevice(identifier, deviceIndex, maxInputs, maxOutputs, kind);
}

Trunel* DeviceModules::makeMIDIDevice(const std::string&, uint32_t, bool, bool, int32_t)
{
    return nullptr;
}

Trunel* DeviceModules::makeReWireDevice(const std::string&, uint32_t, const void*, void*)
{
    return nullptr;
}

Trunel* DeviceModules::makeSlaveDevice(const std::string&, uint32_t, int32_t, int32_t, int32_t,
                                       const std::string&, bool)
{
    return nullptr;
}

void installDeviceModules()
{
    static DeviceModules modules;
    setDeviceModuleMaker(&modules);
}

} // namespace zentor
