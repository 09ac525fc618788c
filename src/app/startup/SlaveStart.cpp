/*
 * Runs the program as a mixer's slave, with no main window. startSlave builds the device side, the
 * factory and the running instance in the order in which they lean on each other, and keeps what
 * it owns in one process-wide session. shutDownSlave empties that session from the other end.
 * SlaveIdleLoop stands in for a GUI event loop: it sleeps in short steps, calls two lists of idle
 * listeners at their own rates, and leaves when a signal handler has set a flag.
 */
#include "app/startup/SlaveStart.h"

#include "app/startup/AppFactoryEnvironment.h"
#include "app/startup/AppInstanceServices.h"
#include "app/startup/ApplicationState.h"
#include "devices/DeviceModules.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/Singleton.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace zentor
{

namespace
{

// Owns what startSlave makes beyond the singletons. The members stand in the order they are made,
// so destroying the struct would also free the instance first and the factory environment last.
struct SlaveSession
{
    std::unique_ptr<AppFactoryEnvironment> factoryEnvironment;
    std::unique_ptr<AppInstanceServices> services;
    std::unique_ptr<TrunelInstance> instance;
};

SlaveSession& session()
{
    static SlaveSession running;
    return running;
}

// A signal handler may write this type without a lock; volatile makes the idle loop read it afresh
// on each pass.
volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void requestTermination(int)
{
    terminationRequested = 1;
}

// Takes out one entry only: a listener added twice is still called once per pass after one
// removal. False when the list does not hold it.
template <class Listener> bool removeFirst(std::vector<Listener*>& list, Listener* listener)
{
    const auto found = std::find(list.begin(), list.end(), listener);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace

bool startSlave(ApplicationState& state, bool anotherInstanceRunning)
{
    if (anotherInstanceRunning)
    {
        logError("Another instance is already running, aborting.");
        return false;
    }
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    // Set before init, so that the device manager already knows its mode when it initialises.
    devices.setSlaveMode(true);
    devices.init();
    installDeviceModules();

    SlaveSession& running = session();
    running.factoryEnvironment = std::make_unique<AppFactoryEnvironment>(state);
    // The factory environment is installed before the first Factory::instance call, which builds
    // the factory. Only a raw pointer is passed on; the session keeps the object alive.
    setFactoryEnvironment(running.factoryEnvironment.get());
    Factory::instance();
    running.services = std::make_unique<AppInstanceServices>(state);

    running.instance = std::make_unique<TrunelInstance>();
    // A borrowed pointer: the session owns the instance, and shutDownSlave clears this field once
    // the instance is gone.
    state.instance = running.instance.get();
    running.instance->init(state.sampleRate, state.blockSize, state.fileToOpen, true);

    int32_t autoProcess = 1;
    Prefs::readInt("Application.autoProcess", &autoProcess);
    if (autoProcess != 0)
    {
        logInfo("OnInit Processing at startup is on, so starting audio");
        devices.requestPlayStop(running.instance.get(), true);
    }
    return true;
}

void shutDownSlave(ApplicationState& state)
{
    SlaveSession& running = session();
    if (running.instance)
    {
        // Processing is asked to stop while the instance still exists, and only then is it freed.
        Singleton<DeviceManager>::instance().requestPlayStop(running.instance.get(), false);
        running.instance.reset();
    }
    state.instance = nullptr;
    running.services.reset();
    Factory::destroy();
    setFactoryEnvironment(nullptr);
    running.factoryEnvironment.reset();
    // Asking exists first keeps shut-down from creating a device manager just to close it.
    if (Singleton<DeviceManager>::exists())
    {
        Singleton<DeviceManager>::instance().close();
        Singleton<DeviceManager>::destroy();
    }
}

SlaveIdleLoop::SlaveIdleLoop()
{
    setIdleScheduler(this);
}

SlaveIdleLoop::~SlaveIdleLoop()
{
    // A scheduler installed later by someone else stays in place.
    if (getIdleScheduler() == this)
        setIdleScheduler(nullptr);
}

void SlaveIdleLoop::addGuiIdleListener(GuiIdleListener* listener)
{
    if (listener != nullptr)
        guiListeners.push_back(listener);
}

bool SlaveIdleLoop::removeGuiIdleListener(GuiIdleListener* listener)
{
    return removeFirst(guiListeners, listener);
}

void SlaveIdleLoop::addNonGuiIdleListener(NonGuiIdleListener* listener)
{
    if (listener != nullptr)
        otherListeners.push_back(listener);
}

bool SlaveIdleLoop::removeNonGuiIdleListener(NonGuiIdleListener* listener)
{
    return removeFirst(otherListeners, listener);
}

void SlaveIdleLoop::runUntilTerminated()
{
    // Cleared so that a second run does not end at once on the signal that ended the first.
    terminationRequested = 0;
    std::signal(SIGTERM, requestTermination);
    std::signal(SIGINT, requestTermination);
    using Clock = std::chrono::steady_clock;
    // 1000000 / 15 is 66666 microseconds. As the loop wakes about every 10 ms, a GUI pass
    // typically comes some 70 ms after the last one.
    const auto guiPeriod = std::chrono::microseconds(1000000 / 15);
    const auto otherPeriod = std::chrono::microseconds(1000000 / 10);
    auto lastGui = Clock::now();
    auto lastOther = lastGui;
    while (terminationRequested == 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = Clock::now();
        if (now - lastGui >= guiPeriod)
        {
            const double elapsedMs = std::chrono::duration<double, std::milli>(now - lastGui).count();
            // Counted from now, not from the missed due time, so a slow pass is not followed by a
            // burst of catch-up calls.
            lastGui = now;
            // A listener may remove itself while it is called.
            const std::vector<GuiIdleListener*> listeners = guiListeners;
            // Walks the copy but looks each pointer up in the live list before the call: a
            // listener removed earlier in this pass is skipped, and one added during it waits for
            // the next pass.
            for (GuiIdleListener* listener : listeners)
                if (std::find(guiListeners.begin(), guiListeners.end(), listener) != guiListeners.end())
                    listener->onGuiIdle(elapsedMs);
        }
        if (now - lastOther >= otherPeriod)
        {
            lastOther = now;
            const std::vector<NonGuiIdleListener*> listeners = otherListeners;
            for (NonGuiIdleListener* listener : listeners)
                if (std::find(otherListeners.begin(), otherListeners.end(), listener) != otherListeners.end())
                    listener->onIdle();
        }
    }
    // With the default action back, a further signal during shut-down ends the process directly.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace zentor
