#pragma once
// The factory of the host-link device that exists while the program runs as
// a slave of a ReWire mixer: "SlaveInput_<n>", "SlaveOutput_<n>" or
// "SlaveDuplex_<n>" (a counter per kind) under "Slave Devices\tInput\t",
// "Slave Devices\tOutput\t" or "ReWire Device\t" and the device name. In
// practice one device, "SlaveDuplex_0" named "ReWire". The list is made once,
// at construction. GUI thread; no lock.

#include "factory/DeviceEntries.h"

namespace zentor
{

class DeviceDirectory;

class SlaveDeviceFactory : public DeviceListFactory
{
public:
    // Over the installed device directory.
    SlaveDeviceFactory();
    explicit SlaveDeviceFactory(DeviceDirectory& directory);

    // Null when no entry has the identifier, the record is not usable (logged)
    // or no device module maker is installed. Throws InstantiationException
    // when the instance cannot have the device.
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;

private:
    DeviceDirectory& directory;
};

} // namespace zentor
