// The device side of play, stop and offline switching, the claims and
// hand-over of devices by instances, and the DSP worker pool's part in a
// cycle.

#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/DeviceModuleInterfaces.h"
#include "engine/Timer.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "model/module/Trunel.h"

namespace zentor
{

// --- Devices around play and stop (under the instance's play/stop lock) ---

void DeviceManager::heldAudioDevices(InstanceState&, std::vector<DeviceSwitch>& out)
{
    // Held means taken by a module: not available, readable, and with a module set. Free records
    // add no switch, so out may stay empty, and entries already in it are kept.
    for (auto& record : audioDevices)
    {
        if (record->available || !record->valid || !record->dev)
            continue;
        // The switch captures the module pointer and not the record, so it never reads the record
        // again, but the module must outlive it. Its result is that of onPlay or onStop.
        AudioDeviceModule* device = record->dev;
        out.push_back([device](bool play) { return play ? device->onPlay() : device->onStop(); });
    }
}

// The flag forStop only adds log lines; the same slaves are picked for play and for stop.
void DeviceManager::heldSlaveDevices(InstanceState&, bool forStop, std::vector<DeviceSwitch>& out)
{
    for (int i = 0; i < numSlaveDevices; ++i)
    {
        SlaveDeviceInfo& record = slaveDevices[i];
        if (forStop)
        {
            // Logged ahead of the filter below, so that skipped records show up too.
            logInfoLine() << "_slaveDevices[" << i << "].available:" << (record.available ? 1 : 0);
            logInfoLine() << "_slaveDevices[" << i << "].valid:" << (record.valid ? 1 : 0);
        }
        if (record.available || !record.valid || !record.dev)
            continue;
        if (forStop)
            logInfo("calling (_slaveDevices[i].dev)->onStop()!");
        SlaveDeviceModule* device = record.dev;
        out.push_back([device](bool play) { return play ? device->onPlay() : device->onStop(); });
    }
}

// Goes by the instance's own index, whatever the record's available flag says. Without a record or
// module the switch is empty, so it must be tested before it is called.
DeviceSwitch DeviceManager::claimedAudioDevice(InstanceState& state)
{
    AudioDeviceInfo* record = getAudioDeviceInfo(state.audioIndex);
    if (!record || !record->dev)
        return {};
    AudioDeviceModule* device = record->dev;
    return [device](bool play) { return play ? device->onPlay() : device->onStop(); };
}

// The module is asked only while the instance has a claim and the record is taken. Otherwise the
// answer is false and message stays as it was.
bool DeviceManager::audioDeviceLost(TrunelInstance* instance, std::string& message)
{
    InstanceState* state = findState(instance);
    if (!state || !state->hasDevice)
        return false;
    AudioDeviceInfo* record = getAudioDeviceInfo(state->audioIndex);
    return record && record->dev && !record->available && record->dev->deviceLost(message);
}

bool DeviceManager::audioDeviceReturned(TrunelInstance* instance)
{
    InstanceState* state = findState(instance);
    if (!state || !state->hasDevice)
        return false;
    AudioDeviceInfo* record = getAudioDeviceInfo(state->audioIndex);
    return record && record->dev && !record->available && record->dev->deviceReturned();
}

// --- Claims and hand-over (GUI thread) ---

bool DeviceManager::claimAudioDevice(TrunelInstance* instance, int index)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 669");
        return false;
    }
    InstanceState* state = findState(instance);
    const AudioDeviceInfo* record = getAudioDeviceInfo(index);
    // Audio and slave claims share hasDevice, so an instance has at most one claim of either kind:
    // after claiming audio index 3, claimSlaveDevice returns false until a release clears the
    // flag. A record with maxOutputs 0 cannot be claimed.
    if (!state || state->hasDevice || !record || record->maxOutputs <= 0)
        return false;
    // Only the claim is noted here; the record stays available until audioDeviceAcquired marks it
    // taken.
    state->audioIndex = index;
    state->hasDevice = true;
    return true;
}

bool DeviceManager::claimSlaveDevice(TrunelInstance* instance, int index)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 774");
        return false;
    }
    InstanceState* state = findState(instance);
    const SlaveDeviceInfo* record = getSlaveDeviceInfo(index);
    if (!state || state->hasDevice || !record || record->maxOutputs <= 0)
        return false;
    state->slaveIndex = index;
    state->hasDevice = true;
    return true;
}

void DeviceManager::audioDeviceAcquired(TrunelInstance* instance, int index)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 641");
        return;
    }
    if (InstanceState* state = findState(instance))
    {
        // Counterpart of the startTimer in audioDeviceReleased: a device acquired during play ends
        // the timer's run. Offline, the timer is left alone.
        if (!state->offline.load() && state->playing.load() && state->timer && state->timer->isRunning())
            state->timer->stopTimer();
    }
    if (AudioDeviceInfo* record = getAudioDeviceInfo(index))
        record->available = false;
}

void DeviceManager::audioDeviceReleased(TrunelInstance* instance, int index)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 651");
        return;
    }
    InstanceState* state = findState(instance);
    // Only the release of the claimed device ends the claim. If index 3 is claimed and index 5
    // released, claim and timer stay as they are and just record 5 becomes available.
    if (state && index == state->audioIndex)
    {
        state->hasDevice = false;
        if (!state->offline.load() && state->playing.load() && state->timer)
            state->timer->startTimer(instance);
        // Reset only after the comparison above has used it; -1 matches no real index, so a second
        // release of the same device does not start the timer again.
        state->audioIndex = -1;
    }
    if (AudioDeviceInfo* record = getAudioDeviceInfo(index))
        record->available = true;
}

void DeviceManager::slaveDeviceAcquired(TrunelInstance* instance, int index)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 750");
        return;
    }
    if (InstanceState* state = findState(instance))
    {
        if (state->playing.load() && state->timer && state->timer->isRunning())
            state->timer->stopTimer();
    }
    if (SlaveDeviceInfo* record = getSlaveDeviceInfo(index))
        record->available = false;
}

void DeviceManager::slaveDeviceReleased(TrunelInstance* instance, int index)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 761");
        return;
    }
    InstanceState* state = findState(instance);
    // As with audio, releasing a slave other than the claimed one only frees its record.
    if (state && index == state->slaveIndex)
    {
        state->hasDevice = false;
        if (state->playing.load() && state->timer)
            state->timer->startTimer(instance);
    }
    if (SlaveDeviceInfo* record = getSlaveDeviceInfo(index))
        record->available = true;
}

void DeviceManager::acquireMIDIDevice(TrunelInstance* instance, int number)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 788");
        return;
    }
    if (MIDIDeviceRecord* record = getMIDIDeviceRecord(number))
        record->available = false;
}

void DeviceManager::releaseMIDIDevice(TrunelInstance* instance, int number)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 794");
        return;
    }
    if (MIDIDeviceRecord* record = getMIDIDeviceRecord(number))
    {
        logInfoLine() << "DeviceManager: " << record->uniqueName << " was deallocated";
        record->available = true;
        // The record does not own the module, so the pointer goes with the hold; kept, it could
        // outlast the module.
        record->dev = nullptr;
    }
}

// --- The DSP worker pool's part in a cycle (driving thread) ---

void DeviceManager::signalWorkers(uint64_t samplePosition)
{
    // Without a pool, setOnlyPullerFor gets this cycle's stamp instead, and waitForWorkers sets it
    // back to kNoPass. The two calls therefore have to enclose the cycle, or the stamp stays set
    // after it.
    if (Singleton<DSPWorkerThreadPool>::exists())
        Singleton<DSPWorkerThreadPool>::instance().signalWorkers(samplePosition);
    else
        Trunel::setOnlyPullerFor(CycleStamp(samplePosition));
}

void DeviceManager::waitForWorkers()
{
    if (Singleton<DSPWorkerThreadPool>::exists())
        Singleton<DSPWorkerThreadPool>::instance().waitForWorkers();
    else
        Trunel::setOnlyPullerFor(ParallelRunner::kNoPass);
}

void DeviceManager::runMainWorker(uint64_t samplePosition)
{
    // Without a pool this call processes nothing.
    if (Singleton<DSPWorkerThreadPool>::exists())
        Singleton<DSPWorkerThreadPool>::instance().runMainWorker(samplePosition);
}

} // namespace zentor
