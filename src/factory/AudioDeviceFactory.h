#pragma once
// The factory of the audio devices that the device manager found: one type
// per offered device, "AudioInput_<n>", "AudioOutput_<n>" or
// "AudioDuplex_<n>" (a counter per kind, in the manager's order) under
// "Audio Devices\t<kind>\t<host API>\t<device name>". Creating a type gives
// the device to the instance and makes the one module that stands for it.
// The list is made once, at construction. GUI thread; no lock.

#include "factory/DeviceEntries.h"

namespace zentor
{

class DeviceDirectory;

class AudioDeviceFactory : public DeviceListFactory
{
public:
    // Over the installed device directory.
    AudioDeviceFactory();
    explicit AudioDeviceFactory(DeviceDirectory& directory);

    // Null when no entry has the identifier, the device is held, or no device
    // module maker is installed. Throws InstantiationException when the
    // instance cannot have the device.
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;
    // The same for the first entry whose display name is the device name; the
    // identifier is not used.
    Trunel* createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                               const std::string& identifier) override;

private:
    Trunel* makeModule(TrunelContext* context, const TrunelDescription& description, uint32_t index);

    DeviceDirectory& directory;
};

} // namespace zentor
