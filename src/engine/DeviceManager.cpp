#include "engine/DeviceManager.h"

#include "engine/FloatControl.h"
#include "engine/SysTimer.h"
#include "engine/Timer.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"

namespace zentor
{

DeviceManager::DeviceManager()
{
    savedFloatControl.store(readFloatControl(), std::memory_order_relaxed);
    int32_t warning = SettingsDefaults::DSP_cpuOverloadWarning;
    Prefs::readInt(SettingsKeys::DSP_cpuOverloadWarning, &warning);
    cpuWarningLevel = warning * 0.01;
    logInfoLine() << "CPU Overload Warning at " << warning;
}

DeviceManager::~DeviceManager()
{
    close();
    for (auto& entry : instances)
    {
        disposeTimer(*entry.second);
        delete entry.second;
    }
    instances.clear();
}

InstanceState* DeviceManager::findState(TrunelInstance* instance)
{
    auto found = instances.find(instance);
    return found == instances.end() ? nullptr : found->second;
}

InstanceState* DeviceManager::getCycleState(TrunelInstance* instance)
{
    return findState(instance);
}

void DeviceManager::disposeTimer(InstanceState& state)
{
    if (!state.timer)
        return;
    if (state.timer->isRunning())
        state.timer->stopTimer();
    state.timer->dispose();
    state.timer = nullptr;
}

void DeviceManager::registerInstance(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1895");
        return;
    }
    if (InstanceState* previous = findState(instance))
    {
        disposeTimer(*previous);
        instances.erase(instance);
        delete previous;
    }
    auto* state = new InstanceState();
    state->instance = instance;
    state->timer = new SysTimer();
    instances[instance] = state;
}

void DeviceManager::unregisterInstance(TrunelInstance* instance)
{
    if (!instance)
    {
        logError("DeviceManager ASSERT failed 1927");
        return;
    }
    InstanceState* state = findState(instance);
    if (!state)
        return;
    disposeTimer(*state);
    instances.erase(instance);
    delete state;
}

Timer* DeviceManager::getTimer(TrunelInstance* instance)
{
    InstanceState* state = findState(instance);
    return state ? state->timer : nullptr;
}

} // namespace zentor
