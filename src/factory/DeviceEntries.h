#pragma once
// The list that every device factory keeps: each device's type description
// with the device's index in the device manager's (or the ReWire mixer
// side's) list, in description order; and the base of the factories that
// keep it.

#include "factory/TrunelFactory.h"
#include "model/module/TrunelDescription.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentor
{

using DeviceEntries = std::map<TrunelDescription, uint32_t>;

// The first entry, in description order, whose identifier is the given one.
inline DeviceEntries::const_iterator findDeviceByIdentifier(const DeviceEntries& devices,
                                                            const std::string& identifier)
{
    for (auto it = devices.begin(); it != devices.end(); ++it)
        if (it->first.identifier == identifier)
            return it;
    return devices.end();
}

// The first entry, in description order, of the device index.
inline DeviceEntries::const_iterator findDeviceByIndex(const DeviceEntries& devices, uint32_t index)
{
    for (auto it = devices.begin(); it != devices.end(); ++it)
        if (it->second == index)
            return it;
    return devices.end();
}

inline void appendDeviceDescriptions(const DeviceEntries& devices, std::vector<TrunelDescription>& list)
{
    list.reserve(list.size() + devices.size());
    for (const auto& entry : devices)
        list.push_back(entry.first);
}

// A device factory: its types are the listed devices' descriptions, and
// clear empties the list.
class DeviceListFactory : public TrunelFactory
{
public:
    void getDescriptions(std::vector<TrunelDescription>& list) override
    {
        appendDeviceDescriptions(devices, list);
    }
    void clear() override { devices.clear(); }

protected:
    DeviceEntries devices;
};

} // namespace zentor
