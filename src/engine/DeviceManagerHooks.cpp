// The device side of play, stop and offline switching, MIDI hot-plug, and
// the DSP worker pool's part in a cycle, as the device manager sees them
// while it keeps no device lists and no worker pool exists: no device is
// ever held, so play and stop fall through to the instance's timer, and no
// worker is woken.

#include "engine/DeviceManager.h"

namespace zentor {

bool DeviceManager::playAudioDevices(InstanceState&, bool* succeeded)
{
    *succeeded = false;
    return false;
}

bool DeviceManager::playSlaveDevices(InstanceState&, bool* succeeded)
{
    *succeeded = false;
    return false;
}

bool DeviceManager::stopAudioDevices(InstanceState&, bool* succeeded)
{
    *succeeded = false;
    return false;
}

bool DeviceManager::stopSlaveDevices(InstanceState&, bool* succeeded)
{
    *succeeded = false;
    return false;
}

void DeviceManager::stopClaimedAudioDevice(InstanceState&) {}

void DeviceManager::playClaimedAudioDevice(InstanceState&) {}

void DeviceManager::midiDeviceAdded(int) {}

void DeviceManager::midiDeviceRemoved(int) {}

void DeviceManager::signalWorkers(uint64_t) {}

void DeviceManager::runMainWorker(uint64_t) {}

} // namespace zentor
