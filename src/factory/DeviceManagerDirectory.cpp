/*
 * Translates between the device factories' plain entries and the device manager's records. Reads
 * copy a record field by field into an entry, so a factory keeps no pointer into the manager's
 * lists. Claims and module settings go the other way, with the context or module cast to the type
 * the manager works with. The one state kept here is the MIDI port factory that currently follows
 * the ports.
 */
#include "factory/DeviceManagerDirectory.h"

#include "engine/DeviceManager.h"
#include "engine/DeviceModuleInterfaces.h"
#include "engine/TrunelInstance.h"
#include "foundation/Singleton.h"
#include "model/module/Trunel.h"

namespace zentor
{
namespace
{

DeviceManager& manager()
{
    return Singleton<DeviceManager>::instance();
}

int numberOf(uint32_t index)
{
    return static_cast<int>(index);
}

// The manager's count; a negative one is none.
uint32_t countOf(int count)
{
    // Guards the cast: -1 would otherwise become 4294967295 and send a factory through that many
    // indexes.
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

MIDIDeviceEntry entryOf(const MIDIDeviceRecord& record)
{
    MIDIDeviceEntry entry;
    entry.direction = record.kind;
    entry.name = record.uniqueName;
    entry.key = record.displayName;
    entry.isInput = record.isInput != 0;
    entry.isOutput = record.isOutput != 0;
    // The record's own index is carried over, because a position in the copied list can differ
    // from it once null records are skipped.
    entry.deviceIndex = static_cast<uint32_t>(record.deviceIndex);
    entry.free = record.available;
    entry.present = record.valid;
    entry.interfaceText = record.interfaceName;
    return entry;
}

} // namespace

uint32_t DeviceManagerDirectory::getNumAudioDevices()
{
    return countOf(manager().getNumAudioDevices());
}

AudioDeviceEntry DeviceManagerDirectory::getAudioDeviceInfo(uint32_t index)
{
    AudioDeviceEntry entry;
    const AudioDeviceInfo* record = manager().getAudioDeviceInfo(numberOf(index));
    // A missing record gives the default entry, whose found, valid and offered are false, so it is
    // not listed as a device.
    if (!record)
        return entry;
    entry.kind = record->kind;
    entry.name = record->displayName;
    entry.hostApiName = record->apiName;
    entry.maxInputs = record->maxInputs;
    entry.maxOutputs = record->maxOutputs;
    entry.found = record->available;
    entry.valid = record->valid;
    entry.offered = record->listed;
    return entry;
}

bool DeviceManagerDirectory::claimAudioDevice(TrunelContext* context, uint32_t index)
{
    // The cast gives null for a context that is not a running instance, and the manager gets that
    // null.
    return manager().claimAudioDevice(dynamic_cast<TrunelInstance*>(context), numberOf(index));
}

void DeviceManagerDirectory::setAudioDeviceModule(uint32_t index, Trunel* module)
{
    // A module without the audio device interface arrives as null, the same as passing no module.
    manager().setAudioDeviceModule(numberOf(index), dynamic_cast<AudioDeviceModule*>(module));
}

std::vector<MIDIDeviceEntry> DeviceManagerDirectory::listMIDIDevices()
{
    std::vector<MIDIDeviceRecord*> records;
    manager().listMIDIDevices(records);
    std::vector<MIDIDeviceEntry> entries;
    entries.reserve(records.size());
    for (const MIDIDeviceRecord* record : records)
        if (record)
            entries.push_back(entryOf(*record));
    return entries;
}

bool DeviceManagerDirectory::getMIDIDeviceRecord(uint32_t index, MIDIDeviceEntry& entry)
{
    const MIDIDeviceRecord* record = manager().getMIDIDeviceRecord(numberOf(index));
    if (!record)
        return false;
    entry = entryOf(*record);
    return true;
}

void DeviceManagerDirectory::setMIDIDeviceModule(uint32_t index, Trunel* module)
{
    manager().setMIDIDeviceModule(numberOf(index), module);
}

void DeviceManagerDirectory::followMIDIPorts(MIDIPortFactory* factory)
{
    // Remembered so that a later stop can be matched to its factory; a second follower replaces
    // the first.
    following = factory;
    manager().setMIDIPortFactory(factory);
}

void DeviceManagerDirectory::stopFollowingMIDIPorts(MIDIPortFactory* factory)
{
    // If A follows and then B, a late stop from A is ignored and B stays registered.
    if (!factory || factory != following)
        return;
    following = nullptr;
    // A factory may stop following during shutdown, when the manager is already gone; asking for
    // the instance without this test could reach for a destroyed manager or make a new one.
    if (Singleton<DeviceManager>::exists())
        manager().setMIDIPortFactory(nullptr);
}

uint32_t DeviceManagerDirectory::getNumSlaveDevices()
{
    return countOf(manager().getNumSlaveDevices());
}

SlaveDeviceEntry DeviceManagerDirectory::getSlaveDeviceInfo(uint32_t index)
{
    SlaveDeviceEntry entry;
    const SlaveDeviceInfo* record = manager().getSlaveDeviceInfo(numberOf(index));
    if (!record)
        return entry;
    entry.kind = record->kind;
    entry.name = record->apiName;
    entry.longName = record->name;
    // Crossed on purpose: a record with 2 outputs and 8 inputs gives a module with 2 inputs and 8
    // outputs.
    entry.inputChannels = record->maxOutputs;
    entry.outputChannels = record->maxInputs;
    entry.usable = record->valid;
    return entry;
}

bool DeviceManagerDirectory::claimSlaveDevice(TrunelContext* context, uint32_t index)
{
    return manager().claimSlaveDevice(dynamic_cast<TrunelInstance*>(context), numberOf(index));
}

void DeviceManagerDirectory::setSlaveDeviceModule(uint32_t index, Trunel* module)
{
    manager().setSlaveDeviceModule(numberOf(index), dynamic_cast<SlaveDeviceModule*>(module));
}

} // namespace zentor
