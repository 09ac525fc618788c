#pragma once
// The offline fallback driver: a thread of its own that, while running, runs
// the instance's processing cycles back to back, as fast as the graph
// allows (it only yields between cycles, or pauses 1 ms on a one-core
// machine). While stopped it waits in steps of at most 1 ms; startTimer
// wakes it at once.
//
// The thread lives from construction to dispose, after which it ends on its
// own and deletes the object. stopTimer returns only after the cycle in
// progress has ended, so the instance may be changed or destroyed after it.

#include "engine/Timer.h"
#include "foundation/ThreadDetached.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class Condition;
struct InstanceState;

class OfflineTimer : public Timer, public ThreadDetached
{
public:
    // Starts the thread at priority 60 (normal).
    OfflineTimer();

    // GUI thread. Sleep 250 ms before they return true; startTimer returns
    // false (at once) when the thread could not be started.
    bool startTimer(TrunelInstance* instance) override;
    bool stopTimer() override;
    bool isRunning() const override { return running.load(); }
    // Ends the thread, which then deletes the object; the owner stops the
    // timer first and forgets the pointer.
    void dispose() override;

protected:
    uint32_t run() override;

private:
    ~OfflineTimer() override;
    // One cycle of the instance.
    void runPass();

    std::atomic<bool> running{false};
    std::atomic<bool> quit{false};
    // Set by the thread while it is inside a pass.
    std::atomic<bool> inPass{false};
    // Made by the thread when it starts, deleted when it ends.
    std::atomic<Condition*> condition{nullptr};
    // The instance's record in the device manager, taken by startTimer.
    std::atomic<InstanceState*> cycleState{nullptr};
};

} // namespace zentor
