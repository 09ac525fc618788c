// The device side of play, stop and offline switching, MIDI hot-plug, and
// the DSP worker pool's part in a cycle, as the device manager sees them
// while it keeps no device lists and no worker pool exists: no device is
// ever held, so play and stop fall through to the instance's timer, and no
// worker is woken.

#include "engine/DeviceManager.h"

namespace zentor {

void DeviceManager::heldAudioDevices(InstanceState&, std::vector<DeviceSwitch>&) {}

void DeviceManager::heldSlaveDevices(InstanceState&, bool, std::vector<DeviceSwitch>&) {}

DeviceSwitch DeviceManager::claimedAudioDevice(InstanceState&)
{
    return {};
}

void DeviceManager::midiDeviceAdded(int) {}

void DeviceManager::midiDeviceRemoved(int) {}

void DeviceManager::signalWorkers(uint64_t) {}

void DeviceManager::runMainWorker(uint64_t) {}

} // namespace zentor
