#include "factory/SlaveDeviceFactory.h"

#include "factory/DeviceDirectory.h"
#include "factory/InstantiationException.h"
#include "factory_binder/DeviceModuleMaker.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/module/Trunel.h"

#include <memory>

namespace zentor
{
namespace
{

const char* const kKindPrefixes[] = {"SlaveInput_", "SlaveOutput_", "SlaveDuplex_"};
const char* const kKindFolders[] = {"Slave Devices\tInput\t", "Slave Devices\tOutput\t", "ReWire Device\t"};

} // namespace

SlaveDeviceFactory::SlaveDeviceFactory() : SlaveDeviceFactory(getDeviceDirectory()) {}

SlaveDeviceFactory::SlaveDeviceFactory(DeviceDirectory& directory) : directory(directory)
{
    int counters[3] = {0, 0, 0};
    const uint32_t count = directory.getNumSlaveDevices();
    for (uint32_t index = 0; index < count; ++index)
    {
        const SlaveDeviceEntry record = directory.getSlaveDeviceInfo(index);
        if (!record.usable || record.kind < 0 || record.kind > 2)
            continue;
        const std::string identifier = kKindPrefixes[record.kind] + std::to_string(counters[record.kind]++);
        devices[TrunelDescription(identifier, record.name, kKindFolders[record.kind] + record.name,
                                  std::string(), 0)] = index;
    }
}

Trunel* SlaveDeviceFactory::createTrunel(TrunelContext* context, const std::string& identifier)
{
    auto entry = findDeviceByIdentifier(devices, identifier);
    if (entry == devices.end())
        return nullptr;
    const uint32_t index = entry->second;
    const SlaveDeviceEntry record = directory.getSlaveDeviceInfo(index);
    if (!record.usable)
    {
        logError("SlaveDeviceFactory new instance of slave device, bad type!!");
        return nullptr;
    }
    DeviceModuleMaker* maker = getDeviceModuleMaker();
    if (!maker)
        return nullptr;
    if (!directory.claimSlaveDevice(context, index))
        throw InstantiationException(
            translate("Only one slave/audio device on the patchbay at the same time"));
    logInfo("SlaveDeviceFactory new instance device");

    // The short name ("ReWire") names the master application.
    std::unique_ptr<Trunel> module(maker->makeSlaveDevice(entry->first.identifier, index,
                                                          record.outputChannels, record.inputChannels,
                                                          record.kind, record.name, true));
    if (!module)
        return nullptr;
    module->setContext(context);
    directory.setSlaveDeviceModule(index, module.get());
    module->setName(entry->first.displayName);
    return module.release();
}

} // namespace zentor
