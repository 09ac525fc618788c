/*
 * Lists the usable audio devices as module descriptions and builds the module for a chosen one.
 * The constructor reads the directory once and maps each description to its directory index, not
 * to the number in its identifier. Both create methods look up that map and end in makeModule,
 * which reads the device record again and claims the device before building. An unknown device
 * gives null, while a refused claim throws.
 */
#include "factory/AudioDeviceFactory.h"

#include "factory/DeviceDirectory.h"
#include "factory/InstantiationException.h"
#include "factory_binder/DeviceModuleMaker.h"
#include "foundation/Translation.h"
#include "model/module/Trunel.h"

#include <memory>

namespace zentor
{
namespace
{

const char* const kKindPrefixes[] = {"AudioInput_", "AudioOutput_", "AudioDuplex_"};
const char* const kKindFolders[] = {"Input\t", "Output\t", "Duplex\t"};

} // namespace

AudioDeviceFactory::AudioDeviceFactory() : AudioDeviceFactory(getDeviceDirectory()) {}

AudioDeviceFactory::AudioDeviceFactory(DeviceDirectory& directory) : directory(directory)
{
    int counters[3] = {0, 0, 0};
    const uint32_t count = directory.getNumAudioDevices();
    for (uint32_t index = 0; index < count; ++index)
    {
        const AudioDeviceEntry record = directory.getAudioDeviceInfo(index);
        if (!record.found || !record.valid || !record.offered)
            continue;
        // The kind indexes the counters and both tables, so a value outside 0 to 2 must stop here.
        if (record.kind < 0 || record.kind > 2)
            continue;
        // Numbers run per kind and skipped devices use none: input, output, input gives
        // AudioInput_0, AudioOutput_0, AudioInput_1.
        const std::string identifier = kKindPrefixes[record.kind] + std::to_string(counters[record.kind]++);
        const std::string menuPath = std::string("Audio Devices\t") + kKindFolders[record.kind] +
                                     record.hostApiName + "\t" + record.name;
        devices[TrunelDescription(identifier, record.name, menuPath, std::string(), 0)] = index;
    }
}

Trunel* AudioDeviceFactory::createTrunel(TrunelContext* context, const std::string& identifier)
{
    auto entry = findDeviceByIdentifier(devices, identifier);
    if (entry == devices.end())
        return nullptr;
    return makeModule(context, entry->first, entry->second);
}

Trunel* AudioDeviceFactory::createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                                               const std::string&)
{
    // When devices share a display name, the first in the container's order is taken.
    for (const auto& entry : devices)
        if (entry.first.displayName == deviceName)
            return makeModule(context, entry.first, entry.second);
    return nullptr;
}

Trunel* AudioDeviceFactory::makeModule(TrunelContext* context, const TrunelDescription& description,
                                       uint32_t index)
{
    const AudioDeviceEntry record = directory.getAudioDeviceInfo(index);
    if (!record.found)
        return nullptr;
    DeviceModuleMaker* maker = getDeviceModuleMaker();
    if (!maker)
        return nullptr;
    if (!directory.claimAudioDevice(context, index))
        throw InstantiationException(translate("Only one audio device on the patchbay at the same time"));

    std::unique_ptr<Trunel> module(maker->makeAudioDevice(description.identifier, index, record.maxInputs,
                                                          record.maxOutputs, record.kind));
    if (!module)
        return nullptr;
    module->setContext(context);
    // The directory gets a plain pointer; ownership passes to the caller at release, and until
    // then an exception deletes the module.
    directory.setAudioDeviceModule(index, module.get());
    module->setName(description.displayName);
    return module.release();
}

} // namespace zentor
