#include "factory/ReWireDeviceFactory.h"

#include "factory_binder/DeviceModuleMaker.h"
#include "factory_binder/ReWireDirectory.h"
#include "model/module/Trunel.h"

#include <memory>

namespace zentor
{

ReWireDeviceFactory::ReWireDeviceFactory() : ReWireDeviceFactory(getReWireDirectory()) {}

ReWireDeviceFactory::ReWireDeviceFactory(ReWireDirectory* directory) : directory(directory)
{
    if (!directory)
        return;
    const uint32_t count = directory->getNumDevices();
    for (uint32_t index = 0; index < count; ++index)
    {
        if (!directory->isDeviceOffered(index))
            continue;
        const std::string name = directory->getDeviceName(index);
        devices[TrunelDescription(name, name, "ReWire Devices\t" + name, std::string(), 0)] = index;
    }
}

Trunel* ReWireDeviceFactory::createTrunel(TrunelContext* context, const std::string& identifier)
{
    auto entry = findDeviceByIdentifier(devices, identifier);
    if (entry == devices.end() || !directory)
        return nullptr;
    const uint32_t index = entry->second;
    if (!directory->isDeviceFree(index))
        return nullptr;
    DeviceModuleMaker* maker = getDeviceModuleMaker();
    if (!maker)
        return nullptr;
    std::unique_ptr<Trunel> module(maker->makeReWireDevice(
        entry->first.identifier, index, directory->getDeviceInfo(index), directory->getDeviceContext(index)));
    if (!module)
        return nullptr;
    module->setContext(context);
    directory->setDeviceModule(index, module.get());
    directory->claimDevice(index);
    return module.release();
}

} // namespace zentor
