/*
 * Forwards every directory call to the referenced ReWireManager and keeps no device data of its
 * own, so the manager must outlive this object. What is added here is conversion between the types
 * of the two interfaces.
 */
#include "devices/ReWireManagerDirectory.h"

#include "devices/ReWireDevice.h"
#include "devices/ReWireManager.h"

#include <cstdint>

namespace zentor
{

uint32_t ReWireManagerDirectory::getNumDevices()
{
    return manager.getNumDevices();
}

bool ReWireManagerDirectory::isDeviceOffered(uint32_t index)
{
    return manager.isDeviceOffered(index);
}

std::string ReWireManagerDirectory::getDeviceName(uint32_t index)
{
    const ReWireDeviceRecord* record = manager.getDevice(index);
    // An index without a record gives an empty name instead of a null dereference.
    return record ? record->name : std::string();
}

bool ReWireManagerDirectory::isDeviceFree(uint32_t index)
{
    return manager.isDeviceFree(index);
}

const void* ReWireManagerDirectory::getDeviceInfo(uint32_t index)
{
    return manager.getDeviceInfo(index);
}

void* ReWireManagerDirectory::getDeviceContext(uint32_t index)
{
    // The handle's value travels in the pointer's bits; it is not an address to dereference.
    return reinterpret_cast<void*>(uintptr_t(manager.getDeviceContext(index)));
}

int ReWireManagerDirectory::getDeviceChannelCount(uint32_t index)
{
    return manager.getDeviceChannelCount(index);
}

void ReWireManagerDirectory::setDeviceModule(uint32_t index, Trunel* module)
{
    // A module of another type casts to null, so the manager then receives a null module for that
    // index.
    manager.setDeviceModule(index, dynamic_cast<ReWireDevice*>(module));
}

void ReWireManagerDirectory::claimDevice(uint32_t index)
{
    manager.claimDevice(index);
}

} // namespace zentor
