/*
 * Turns the factories' plain arguments into the constructor arguments of the four device modules
 * and returns each new module as a raw pointer, which the receiver has to take over. A single
 * maker object serves the process once it has been installed.
 */
#include "devices/DeviceModules.h"

#include "devices/AudioDevice.h"
#include "devices/MIDIDevice.h"
#include "devices/ReWireDevice.h"
#include "devices/SlaveDevice.h"

namespace zentor
{

Trunel* DeviceModules::makeAudioDevice(const std::string& identifier, uint32_t deviceIndex, int32_t maxInputs,
                                       int32_t maxOutputs, int32_t kind)
{
    return new AudioDevice(identifier, deviceIndex, maxInputs, maxOutputs, kind);
}

Trunel* DeviceModules::makeMIDIDevice(const std::string& identifier, uint32_t deviceIndex, bool isInput,
                                      bool isOutput, int32_t direction)
{
    // Any direction other than 0 becomes 1, so both 2 and -1 arrive as 1.
    return new MIDIDevice(identifier, deviceIndex, isInput ? 1 : 0, isOutput ? 1 : 0, direction == 0 ? 0 : 1);
}

Trunel* DeviceModules::makeReWireDevice(const std::string& identifier, uint32_t deviceIndex, const void* info,
                                        void* deviceContext)
{
    // The context pointer is itself the handle's number and is never dereferenced; info must
    // really point to a ReWireDeviceInfo.
    return new ReWireDevice(identifier, deviceIndex, static_cast<const ReWireDeviceInfo*>(info),
                            ReWireDeviceHandle(reinterpret_cast<uintptr_t>(deviceContext)));
}

Trunel* DeviceModules::makeSlaveDevice(const std::string& identifier, uint32_t deviceIndex,
                                       int32_t outputChannels, int32_t inputChannels, int32_t kind,
                                       const std::string& longName, bool given)
{
    return new SlaveDevice(identifier, deviceIndex, outputChannels, inputChannels, kind, longName, given);
}

void installDeviceModules()
{
    // Built on the first call and kept until the program ends, so the installed pointer stays
    // valid; a repeated call installs the same object.
    static DeviceModules modules;
    setDeviceModuleMaker(&modules);
}

} // namespace zentor
