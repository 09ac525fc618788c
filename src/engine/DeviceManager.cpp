/*
 * Keeps one InstanceState per registered TrunelInstance in a map that owns it, and gives each a
 * SysTimer as its driver. Registration creates the pair, lookups hand out plain pointers into the
 * map, and unregistering or destruction stops the timer before the state goes. An adapter at the
 * end forwards port-name calls from the model layer to the singleton manager.
 */
#include "engine/DeviceManager.h"

#include "engine/FloatControl.h"
#include "engine/SysTimer.h"
#include "engine/Timer.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "model/midi/MissingMIDIPorts.h"

namespace zentor
{

DeviceManager::DeviceManager()
{
    // Gives the control word a real value from the constructing thread before any cycle has stored
    // one.
    savedFloatControl.store(readFloatControl(), std::memory_order_relaxed);
    int32_t warning = SettingsDefaults::DSP_cpuOverloadWarning;
    Prefs::readInt(SettingsKeys::DSP_cpuOverloadWarning, &warning);
    // Turns the percentage into a fraction: a setting of 80 gives 0.8.
    cpuWarningLevel = warning * 0.01;
    logInfoLine() << "CPU Overload Warning at " << warning;
}

DeviceManager::~DeviceManager()
{
    close();
    for (auto& entry : instances)
    {
        disposeTimer(*entry.second);
        entry.second.reset();
    }
    instances.clear();
}

InstanceState* DeviceManager::findState(TrunelInstance* instance)
{
    // Uses find rather than operator[], so asking about an unknown instance yields null and adds
    // no empty entry to the map.
    auto found = instances.find(instance);
    return found == instances.end() ? nullptr : found->second.get();
}

void TimerDisposer::operator()(Timer* timer) const
{
    // A running timer is stopped first, so that it is not disposed of while still driving cycles.
    if (timer->isRunning())
        timer->stopTimer();
    timer->dispose();
}

InstanceState* DeviceManager::getCycleState(TrunelInstance* instance)
{
    return findState(instance);
}

void DeviceManager::disposeTimer(InstanceState& state)
{
    state.timer.reset();
}

void DeviceManager::registerInstance(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1895");
        return;
    }
    // Registering again frees the old InstanceState, so pointers obtained earlier from
    // getCycleState or getTimer dangle afterwards.
    if (InstanceState* previous = findState(instance))
    {
        disposeTimer(*previous);
        instances.erase(instance);
    }
    auto state = std::make_unique<InstanceState>();
    state->instance = instance;
    state->timer.reset(new SysTimer());
    instances[instance] = std::move(state);
}

void DeviceManager::unregisterInstance(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1927");
        return;
    }
    InstanceState* state = findState(instance);
    // An instance without a record is ignored silently, so a second unregister does nothing.
    if (!state)
        return;
    disposeTimer(*state);
    instances.erase(instance);
}

Timer* DeviceManager::getTimer(TrunelInstance* instance)
{
    InstanceState* state = findState(instance);
    return state ? state->timer.get() : nullptr;
}

namespace
{

// The placeholders of absent MIDI ports reach the device manager, made on first
// use, through the model's list. Installed during static start-up, so it is in
// place whenever the engine is part of the program.
class DeviceManagerMIDIPorts final : public MissingMIDIPorts
{
public:
    // Only the pointer is installed here; the manager, whose constructor reads preferences, is
    // looked up inside each forwarded call.
    DeviceManagerMIDIPorts() { MissingMIDIPorts::install(this); }

    void registerMIDIInputName(const std::string& uniqueId, const std::string& portName) override
    {
        Singleton<DeviceManager>::instance().registerMIDIInputName(uniqueId, portName);
    }
    void registerMIDIOutputName(const std::string& uniqueId, const std::string& portName) override
    {
        Singleton<DeviceManager>::instance().registerMIDIOutputName(uniqueId, portName);
    }
    void unregisterMIDIInputName(const std::string& uniqueId) override
    {
        Singleton<DeviceManager>::instance().unregisterMIDIInputName(uniqueId);
    }
    void unregisterMIDIOutputName(const std::string& uniqueId) override
    {
        Singleton<DeviceManager>::instance().unregisterMIDIOutputName(uniqueId);
    }
};

DeviceManagerMIDIPorts deviceManagerMIDIPorts;

} // namespace

} // namespace zentor
