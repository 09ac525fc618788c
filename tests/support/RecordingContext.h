#pragma once
// An engine context that records what modules post and register, for tests
// of modules outside a running instance. Posting from a processing thread
// takes the room kept for 64 events, as the instance's queue would.

#include "engine/InstanceEvent.h"
#include "support/NullContext.h"

#include <algorithm>
#include <mutex>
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
        std::lock_guard<std::mutex> hold(lock);
        InstanceEvent copy(kind);
        if (event)
            copy = *event;
        copy.kind = kind;
        events.push_back(copy);
    }

    std::vector<InstanceEvent> takeEvents()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<InstanceEvent> taken;
        taken.swap(events);
        events.reserve(64);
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
    std::mutex lock;
    std::vector<InstanceEvent> events;
};

} // namespace zentor::test
