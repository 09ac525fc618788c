#pragma once
// Main-window actions handed from other threads to the GUI thread. Any
// thread posts a fixed-size event; the queue, a GUI-idle listener of the GUI
// timer, runs the posted events on the GUI thread in posting order. The lock
// "MDQAddQ" guards only the list of posted events: a poster never waits for
// an action. Its posters are the OSC server's built-in commands.

#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "foundation/Singleton.h"
#include "osc/OSCCommandKinds.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace zentor
{

class DispatchTarget;

// Copied by value into the queue. Its kinds are the OSC commands'.
struct DispatchEvent : OSCCommandKinds
{
    static constexpr size_t kTextSize = kPayloadSize;

    int32_t kind = 0;
    // Zero-terminated; for SetOffline the first byte is 1 (offline) or 0.
    char text[kTextSize] = {};
    // Posted with postFromNetwork.
    bool fromNetwork = false;

    // The text is cut to kTextSize - 1 bytes; the rest is cleared.
    static DispatchEvent make(int32_t kind, const std::string& text = std::string());
    static DispatchEvent offline(bool offline);
};

class MainDispatchQueue : public Singleton<MainDispatchQueue>, public GuiIdleListener
{
public:
    MainDispatchQueue();
    // Drops the events still waiting and leaves the GUI timer.
    ~MainDispatchQueue() override;

    // Registers the queue as a GUI-idle listener of the GUI timer; start-up
    // calls it once, after the timer started.
    void attachToGUITimer();

    // Any thread.
    void post(const DispatchEvent& event);
    // Any thread: a record of a command from the network (OSC). At most
    // kMaxNetworkPending of them wait at once; the rest are dropped (false)
    // and counted, and the next idle pass logs the count in one line.
    static constexpr size_t kMaxNetworkPending = 64;
    bool postFromNetwork(const DispatchEvent& event);

    // GUI thread. The main window, or null when there is none (not owned).
    void setTarget(DispatchTarget* target) { this->target = target; }
    DispatchTarget* getTarget() const { return target; }

    // Runs the events posted so far; those posted meanwhile wait for the next
    // call. A call made while an action runs (from a modal loop) does nothing.
    void onGuiIdle(double elapsedMs) override;

private:
    void execute(const DispatchEvent& event);
    void save(const std::string& path, bool copy);

    bool busy = false;
    std::deque<DispatchEvent> work;
    std::deque<DispatchEvent> added;
    Mutex addLock;
    DispatchTarget* target = nullptr;
    // Network records posted and not run yet; changed under addLock.
    size_t networkPending = 0;
    std::atomic<uint64_t> networkDropped{0};
};

} // namespace zentor
