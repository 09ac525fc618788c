#pragma once
// Idle listeners and the locked list that calls them.

#include "foundation/Log.h"
#include "foundation/Mutex.h"
#include "foundation/ScopedLock.h"

#include <algorithm>
#include <atomic>
#include <exception>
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

// Calls one listener; an exception it throws is logged and stops there.
// False when it threw: the caller drops that listener and goes on.
template <class Call> bool callIdleListener(Call call)
{
    try
    {
        call();
        return true;
    }
    catch (const std::exception& error)
    {
        logErrorLine() << "idle listener removed after an exception: " << error.what();
    }
    catch (...)
    {
        logError("idle listener removed after an exception: unknown exception");
    }
    return false;
}

// Removes every registration of listener from list.
template <class Listener> void eraseIdleListener(std::vector<Listener*>& list, Listener* listener)
{
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

// A list of idle listeners under the lock "NGIG". add and remove may come from
// any thread; a notifyAll already under way makes another one return at once.
// A listener must not change the list that is calling it. A listener that
// throws is logged and removed; the others are still called.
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
        struct ClearNotifying
        {
            std::atomic<bool>& flag;
            ~ClearNotifying() { flag = false; }
        } clearNotifying{notifying};
        ScopedLock hold(mutex);
        for (size_t i = 0; i < listeners.size();)
        {
            Listener* listener = listeners[i];
            if (callIdleListener([&] { call(listener, elapsedMs); }))
                ++i;
            else
                eraseIdleListener(listeners, listener);
        }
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
