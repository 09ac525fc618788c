#pragma once
// The real-time fallback driver: a thread of its own that wakes once per
// block period and runs one processing cycle of its instance.
//
// The thread sleeps to absolute deadlines on the monotonic clock, at
// real-time priority when the system allows it, and gives the DSP workers
// the priority it got, as an audio device's first callback does. Deadlines are spaced by the
// exact block duration, so the average block rate equals the sample rate
// divided by the block size; a period below 1 ms is run at 1 ms. After a
// stall of more than two periods the schedule starts again from the present
// instead of running the missed cycles in a burst.
//
// An exception thrown by a cycle sets this timer's crash flag and posts the
// crash event to the instance; every later tick of this timer does nothing
// until its next startTimer clears the flag. Other timers keep running.
//
// A stop waits at most kStopTimeoutMs for the cycle in progress. A cycle
// that does not end by then (a module stuck in its processing) keeps its
// thread: the thread is left behind, logged, and ends by itself once the
// cycle returns; the timer is stopped and may start again. A timer whose
// thread was left behind and still runs is not deleted by dispose (it stays
// in memory, logged), as that thread still reads it.

#include "engine/Timer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace zentor
{

struct InstanceState;

class SysTimer : public Timer
{
public:
    // Logs "SysTimer created".
    SysTimer();
    // Ends the thread when an owner forgot to stop it.
    ~SysTimer() override;

    // GUI thread. False when already running or when the clock cannot be
    // read or the thread cannot be started; then the timer stays stopped.
    // Sleeps 250 ms before it returns true.
    bool startTimer(TrunelInstance* instance) override;
    // GUI thread. False, without a log line, when not running; otherwise
    // ends the thread after the cycle in progress (or leaves it behind after
    // kStopTimeoutMs), logs "SysTimer stopped!" and sleeps 250 ms.
    bool stopTimer() override;
    void dispose() override;
    static constexpr int kStopTimeoutMs = 2000;
    // Threads left behind by a stop that have not ended yet.
    int threadsLeftBehind() const;
    bool isRunning() const override { return running.load(std::memory_order_acquire); }

    // The block period in milliseconds of the last startTimer.
    double getPeriodMs() const { return periodMs; }

    // Blocks per second of the last started timer.
    static float getTimerRate() { return timerRate.load(std::memory_order_relaxed); }
    // Whether a cycle of this timer threw since its last start.
    bool hasCrashed() const { return crashed.load(std::memory_order_acquire); }

    // The body of one period: one cycle of the instance and its load report.
    // Timer thread.
    void tick();

private:
    // One start's thread: its own stop request and its end, which a thread
    // left behind keeps after the timer started another.
    struct Run
    {
        std::atomic<bool> quit{false};
        std::atomic<bool> ended{false};
    };

    void threadLoop(Run& run);
    void stopThread();

    uint32_t resolutionMs = 0;
    double periodMs = 0.0;
    // The period in nanoseconds as a fraction, so that deadlines never drift.
    uint64_t periodNumerator = 0;
    uint64_t periodDenominator = 1;
    std::atomic<bool> running{false};
    std::atomic<bool> crashed{false};
    std::thread thread;
    std::shared_ptr<Run> run;
    std::vector<std::shared_ptr<Run>> leftBehind;
    // The instance's record in the device manager, taken by startTimer.
    InstanceState* cycleState = nullptr;

    static std::atomic<float> timerRate;
};

} // namespace zentor
