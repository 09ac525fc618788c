#pragma once
// The factory of the ReWire devices that the ReWire mixer side found: one
// type per offered device, whose identifier and display name are the device
// name, under "ReWire Devices\t<name>". The list is made once, at
// construction. GUI thread; no lock.

#include "factory/DeviceEntries.h"

namespace zentor
{

class ReWireDirectory;

class ReWireDeviceFactory : public DeviceListFactory
{
public:
    // Over the installed ReWire directory (none: no devices).
    ReWireDeviceFactory();
    explicit ReWireDeviceFactory(ReWireDirectory* directory);

    // Null, without a message, when no entry has the identifier, the device is
    // in use or no device module maker is installed. The module keeps the
    // name it gives itself.
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override;

private:
    ReWireDirectory* directory;
};

} // namespace zentor
