#pragma once
// Idle listeners and the locked list that calls them.

#include "foundation/Mutex.h"
#include "foundation/ScopedLock.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace zentor
{

// Called on the GUI thread; elapsedMs is the time since the list's previous call.
class GuiIdleListener
{
public:
    virtual ~GuiIdleListener() = default;
    virtual void onGuiIdle(double elapsedMs) = 0;
};

// Called periodically outside the audio path for housekeeping.
class NonGuiIdleListener
{
public:
    virtual ~NonGuiIdleListener() = default;
    virtual void onIdle() = 0;
};

// A list of idle listeners under the lock "NGIG". add and remove may come from
// any thread; a notifyAll already under way makes another one return at once.
// A listener must not change the list that is calling it.
template <class Listener> class BasicIdleListenerList
{
public:
    BasicIdleListenerList() : mutex("NGIG") {}
    ~BasicIdleListenerList()
    {
        ScopedLock hold(mutex);
        listeners.clear();
    }

    void add(Listener* listener)
    {
        if (!listener)
            return;
        ScopedLock hold(mutex);
        listeners.push_back(listener);
    }

    bool remove(Listener* listener)
    {
        if (!listener)
            return false;
        ScopedLock hold(mutex);
        auto it = std::find(listeners.begin(), listeners.end(), listener);
        if (it == listeners.end())
            return false;
        listeners.erase(it);
        return true;
    }

    // elapsedMs is handed to GUI-idle listeners and ignored by the others.
    void notifyAll(double elapsedMs = 0.0)
    {
        if (notifying.exchange(true))
            return;
        {
            ScopedLock hold(mutex);
            for (Listener* listener : listeners)
                call(listener, elapsedMs);
        }
        notifying = false;
    }

    size_t size()
    {
        ScopedLock hold(mutex);
        return listeners.size();
    }

private:
    static void call(NonGuiIdleListener* listener, double) { listener->onIdle(); }
    static void call(GuiIdleListener* listener, double elapsedMs) { listener->onGuiIdle(elapsedMs); }

    std::vector<Listener*> listeners;
    Mutex mutex;
    std::atomic<bool> notifying{false};
};

using IdleListenerList = BasicIdleListenerList<NonGuiIdleListener>;
using GuiIdleListenerList = BasicIdleListenerList<GuiIdleListener>;

} // namespace zentor
