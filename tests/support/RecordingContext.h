#pragma once
// An engine context that records what modules post and register, for tests
// of modules outside a running instance. Posting from a processing thread
// takes the room kept for 64 events, as the instance's queue would: beyond
// it an event is dropped there, and under a spin lock, not a mutex.

#include "engine_records/InstanceEvent.h"
#include "foundation/RealtimeSection.h"
#include "support/NullContext.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace zentor::test
{

class RecordingContext : public NullContext
{
public:
    explicit RecordingContext(DSPInfo* dspInfo = nullptr) : NullContext(dspInfo) { events.reserve(64); }

    void addGuiIdleListener(GuiIdleListener* listener) override
    {
        if (listener)
            guiIdleListeners.push_back(listener);
    }
    bool removeGuiIdleListener(GuiIdleListener* listener) override
    {
        auto it = std::find(guiIdleListeners.begin(), guiIdleListeners.end(), listener);
        if (it == guiIdleListeners.end())
            return false;
        guiIdleListeners.erase(it);
        return true;
    }

    // Any thread.
    void pushEvent(int32_t kind, InstanceEvent* event) override
    {
        InstanceEvent copy(kind);
        if (event)
            copy = *event;
        copy.kind = kind;
        Hold hold(lock);
        if (events.size() < events.capacity() || !isInsideRealtimeSection())
            events.push_back(copy);
    }

    std::vector<InstanceEvent> takeEvents()
    {
        std::vector<InstanceEvent> taken;
        taken.reserve(64);
        Hold hold(lock);
        taken.swap(events);
        return taken;
    }
    // The kinds posted since the last take, in order.
    std::vector<int32_t> takeKinds()
    {
        std::vector<int32_t> kinds;
        for (const InstanceEvent& event : takeEvents())
            kinds.push_back(event.kind);
        return kinds;
    }

    std::vector<GuiIdleListener*> guiIdleListeners;

private:
    struct Hold
    {
        explicit Hold(std::atomic_flag& flag) : flag(flag)
        {
            while (flag.test_and_set(std::memory_order_acquire))
                ;
        }
        ~Hold() { flag.clear(std::memory_order_release); }
        std::atomic_flag& flag;
    };
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    std::vector<InstanceEvent> events;
};

} // namespace zentor::test
