#pragma once
// The offline fallback driver: a thread of its own that, while running, runs
// the instance's processing cycles back to back, as fast as the graph
// allows (it pauses 1 ms between cycles only on a machine with one core, as
// the system reports it). While stopped it waits in steps of at most 1 ms;
// startTimer wakes it at once.
//
// The thread lives from construction to dispose, after which it ends on its
// own and deletes the object. stopTimer returns only after the cycle in
// progress has ended, so the instance may be changed or destroyed after it,
// or after 2 s at most: a cycle stuck in a module is left to end by itself
// (logged), and no other cycle runs until it has.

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

    // GUI thread. startTimer returns once the thread has ended a cycle (or
    // after 250 ms at most), false at once when the thread could not be
    // started; stopTimer returns once no cycle is under way.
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
    // Leaves the pass (counted when a cycle ran) and wakes the callers
    // sleeping on it.
    void endPass(bool ran);

    std::atomic<bool> running{false};
    std::atomic<bool> quit{false};
    // 1 while the thread is inside a pass; stopTimer sleeps on it.
    std::atomic<uint32_t> inPass{0};
    // Counts the passes ended; startTimer sleeps on it.
    std::atomic<uint32_t> passesEnded{0};
    // Callers sleeping on either word, so the thread wakes only when needed.
    std::atomic<int32_t> sleepers{0};
    // Made by the thread when it starts, deleted when it ends.
    std::atomic<Condition*> condition{nullptr};
    // The instance's record in the device manager, taken by startTimer.
    std::atomic<InstanceState*> cycleState{nullptr};
};

} // namespace zentor
