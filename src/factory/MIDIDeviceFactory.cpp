/*
 * Keeps a list of MIDI ports, each a description mapped to a device index, and makes modules from
 * it. The constructor fills the list from the device directory, and later port reports change it
 * and pass the change to the front or to the pending lists. The creating methods find an entry by
 * identifier, display name or port key, then read the port's record afresh, because the list holds
 * no state of use. They all end in makeModule, which expects a port already found free.
 */
#include "factory/MIDIDeviceFactory.h"

#include "factory/DeviceDirectory.h"
#include "factory/Factory.h"
#include "factory_binder/DeviceModuleMaker.h"
#include "foundation/Log.h"
#include "model/module/Trunel.h"

#include <memory>

namespace zentor
{
namespace
{

std::string menuPathOf(int32_t direction, const std::string& name)
{
    return std::string("MIDI Devices\t") + (direction == 0 ? "Input\t" : "Output\t") + name;
}

bool identifierContains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The factory front, when it exists (not while it is being built).
Factory* existingFront()
{
    return Singleton<Factory>::exists() ? Singleton<Factory>::get() : nullptr;
}

} // namespace

MIDIDeviceFactory::MIDIDeviceFactory() : MIDIDeviceFactory(getDeviceDirectory()) {}

// Ports that are present at this point enter the list without a notice or a pending entry; only
// later reports produce those.
MIDIDeviceFactory::MIDIDeviceFactory(DeviceDirectory& directory) : directory(directory)
{
    for (const MIDIDeviceEntry& record : directory.listMIDIDevices())
        if (record.present)
            devices[describe(record)] = record.deviceIndex;
    directory.followMIDIPorts(this);
}

MIDIDeviceFactory::~MIDIDeviceFactory()
{
    directory.stopFollowingMIDIPorts(this);
}

// Negative numbers are dropped before the cast, which would turn -1 into the index 4294967295.
void MIDIDeviceFactory::addPort(int deviceNumber, std::string& identifier)
{
    if (deviceNumber >= 0)
        deviceAdded(static_cast<uint32_t>(deviceNumber), identifier);
}

void MIDIDeviceFactory::removePort(int deviceNumber)
{
    if (deviceNumber >= 0)
        deviceRemoved(static_cast<uint32_t>(deviceNumber));
}

// Has side effects: each call uses up a number and records the port key, so call it once per port
// that is to be listed. The first input port becomes MidiInput_0, the next MidiInput_1.
TrunelDescription MIDIDeviceFactory::describe(const MIDIDeviceEntry& record)
{
    std::string identifier;
    // Tested before the direction, so a virtual port with direction 0 becomes MidiVirtual_ and not
    // MidiInput_.
    if (record.interfaceText == "virtual")
        identifier = "MidiVirtual_" + std::to_string(nextVirtualNumber++);
    else if (record.direction == 0)
        identifier = "MidiInput_" + std::to_string(nextInputNumber++);
    else
        identifier = "MidiOutput_" + std::to_string(nextOutputNumber++);
    std::string alternateName;
    if (!record.key.empty())
    {
        deviceKeys[record.key] = record.deviceIndex;
        alternateName = record.key;
    }
    return TrunelDescription(identifier, record.name, menuPathOf(record.direction, record.name),
                             alternateName, 0);
}

Trunel* MIDIDeviceFactory::makeModule(TrunelContext* context, const TrunelDescription& description,
                                      uint32_t index, const MIDIDeviceEntry& record)
{
    DeviceModuleMaker* maker = getDeviceModuleMaker();
    if (!maker)
        return nullptr;
    // The unique_ptr owns the module until release hands it to the caller, so an exception in the
    // steps between deletes it.
    std::unique_ptr<Trunel> module(maker->makeMIDIDevice(description.identifier, index, record.isInput,
                                                         record.isOutput, record.direction));
    if (!module)
        return nullptr;
    // The context must come before setName, since a module renames itself through its context.
    module->setContext(context);
    directory.setMIDIDeviceModule(index, module.get());
    module->setName(description.displayName);
    return module.release();
}

// Reads the record at the moment of the request; a port without a record is treated like one in
// use, and neither is logged.
Trunel* MIDIDeviceFactory::makeIfFree(TrunelContext* context, const TrunelDescription& description,
                                      uint32_t index)
{
    MIDIDeviceEntry record;
    if (!directory.getMIDIDeviceRecord(index, record) || !record.free)
        return nullptr;
    return makeModule(context, description, index, record);
}

Trunel* MIDIDeviceFactory::createTrunel(TrunelContext* context, const std::string& identifier)
{
    auto entry = findDeviceByIdentifier(devices, identifier);
    if (entry == devices.end())
        return nullptr;
    MIDIDeviceEntry record;
    if (!directory.getMIDIDeviceRecord(entry->second, record))
        return nullptr;
    if (!record.free)
    {
        logError("device not available, already there?");
        return nullptr;
    }
    return makeModule(context, entry->first, entry->second, record);
}

Trunel* MIDIDeviceFactory::createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                                              const std::string& identifier)
{
    // An empty kind is found in every identifier, so an identifier of another kind, MidiVirtual_3
    // for instance, lets the display name alone decide.
    const char* prefix = identifierContains(identifier, "MidiInput_")    ? "MidiInput_"
                         : identifierContains(identifier, "MidiOutput_") ? "MidiOutput_"
                                                                         : "";
    // The first match settles the result: when its port is in use the answer is null, and neither
    // later entries nor the port key are tried.
    for (const auto& entry : devices)
        if (entry.first.displayName == deviceName && identifierContains(entry.first.identifier, prefix))
            return makeIfFree(context, entry.first, entry.second);

    // Reached only when no display name matched; here the kind in the identifier is not checked.
    auto key = deviceKeys.find(deviceName);
    if (key == deviceKeys.end())
        return nullptr;
    auto entry = findDeviceByIndex(devices, key->second);
    if (entry == devices.end())
        return nullptr;
    return makeIfFree(context, entry->first, entry->second);
}

Trunel* MIDIDeviceFactory::createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                                              const std::string& identifier, int flag)
{
    const char* prefix = identifierContains(identifier, "MidiInput_")     ? "MidiInput_"
                         : identifierContains(identifier, "MidiOutput_")  ? "MidiOutput_"
                         : identifierContains(identifier, "MidiVirtual_") ? "MidiVirtual_"
                                                                          : "";
    // Flag 1 gives direction 0, input; flag 0 gives 1, output.
    const int32_t wantedDirection = flag != 0 ? 0 : 1;
    for (const auto& entry : devices)
    {
        if (entry.first.displayName != deviceName || !identifierContains(entry.first.identifier, prefix))
            continue;
        MIDIDeviceEntry record;
        if (!directory.getMIDIDeviceRecord(entry.second, record))
            continue;
        // Every nonzero record direction counts as output. Unlike the overload without a flag, a
        // name match of the wrong direction is passed over and the search goes on, so an input and
        // an output of the same name can be told apart. There is no search by port key.
        if ((record.direction == 0 ? 0 : 1) != wantedDirection)
            continue;
        return record.free ? makeModule(context, entry.first, entry.second, record) : nullptr;
    }
    return nullptr;
}

// On an early return the caller's identifier text stays as it was.
void MIDIDeviceFactory::deviceAdded(uint32_t deviceIndex, std::string& identifier)
{
    MIDIDeviceEntry record;
    if (!directory.getMIDIDeviceRecord(deviceIndex, record) || !record.present)
        return;
    const TrunelDescription description = describe(record);
    identifier = description.identifier;
    devices[description] = record.deviceIndex;
    // The entry is already in the list when the front hears of it. Without a front the two queues
    // are independent: a port that comes and goes meanwhile stands in both.
    if (Factory* front = existingFront())
        front->addTrunelEntry(this, description);
    else
        pendingAdded.push_back(description);
}

// The map is ordered by port key, so finding an index means walking it; an index without a key
// changes nothing.
void MIDIDeviceFactory::eraseKeyOf(uint32_t deviceIndex)
{
    for (auto it = deviceKeys.begin(); it != deviceKeys.end(); ++it)
    {
        if (it->second == deviceIndex)
        {
            deviceKeys.erase(it);
            return;
        }
    }
}

void MIDIDeviceFactory::deviceRemoved(uint32_t deviceIndex)
{
    auto entry = findDeviceByIndex(devices, deviceIndex);
    if (entry == devices.end())
        return;
    eraseKeyOf(deviceIndex);
    if (Factory* front = existingFront())
        front->removeTrunelEntry(entry->first, this);
    else
        pendingRemoved.push_back(entry->first);
    // Erased last, because the front and the pending list are given the description that lives
    // inside this entry.
    devices.erase(entry);
}

// The description is itself the map key and cannot be edited in place, so the entry is taken out,
// changed as a copy and entered again. The front sees this as a removal followed by an addition
// with the same identifier.
void MIDIDeviceFactory::deviceRenamed(uint32_t deviceIndex, const std::string& newName)
{
    Factory* front = existingFront();
    if (!front)
        return;
    auto entry = findDeviceByIndex(devices, deviceIndex);
    if (entry == devices.end())
        return;

    // Must precede the new key's entry below; run afterwards, it could erase that one, as both
    // hold the same index.
    eraseKeyOf(deviceIndex);
    MIDIDeviceEntry record;
    const bool haveRecord = directory.getMIDIDeviceRecord(deviceIndex, record);
    // A copy, since the erase below destroys the original while the front still has to be told of
    // the old description.
    TrunelDescription renamed = entry->first;
    // Without a record the direction is the one the old menu path shows.
    const int32_t direction =
        haveRecord ? record.direction : (renamed.menuPath.rfind(menuPathOf(0, ""), 0) == 0 ? 0 : 1);
    devices.erase(entry);
    front->removeTrunelEntry(renamed, this);

    renamed.displayName = newName;
    renamed.menuPath = menuPathOf(direction, newName);
    if (haveRecord && !record.key.empty())
    {
        deviceKeys[record.key] = deviceIndex;
        renamed.reference = record.key;
    }
    devices[renamed] = deviceIndex;
    front->addTrunelEntry(this, renamed);
}

void MIDIDeviceFactory::getPendingAdded(std::vector<TrunelDescription>& list) const
{
    list.insert(list.end(), pendingAdded.begin(), pendingAdded.end());
}

void MIDIDeviceFactory::getPendingRemoved(std::vector<TrunelDescription>& list) const
{
    list.insert(list.end(), pendingRemoved.begin(), pendingRemoved.end());
}

} // namespace zentor
