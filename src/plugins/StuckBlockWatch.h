#pragma once
// The watchdog of a plug-in's processing call: the processing thread marks
// the call's entry and exit, the GUI idle finds a call that stayed in the
// plug-in past the limit and has the block bypass the plug-in when it
// comes back. Lock-free and allocation-free on the processing side.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zentor
{

class StuckBlockWatch
{
public:
    static constexpr int64_t kLimitMs = 1000;

    // Any thread: a clock read, no call that blocks.
    static int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Processing thread, right before the plug-in's call.
    void enter() { enteredMs.store(nowMs(), std::memory_order_relaxed); }
    // Processing thread, right after it: whether the watchdog found this
    // call stuck (then the module is to be bypassed).
    bool leave() { return enteredMs.exchange(0, std::memory_order_acq_rel) < 0; }

    struct Check
    {
        // A call is in the plug-in past the limit now.
        bool stuck = false;
        // The first stuck call the watch found: report it.
        bool report = false;
    };
    // GUI thread. A stuck call is marked (its entry time negated) so that
    // its leave() asks for the bypass; a call that left meanwhile is not.
    Check check()
    {
        Check result;
        int64_t entered = enteredMs.load(std::memory_order_relaxed);
        if (entered == 0)
            return result;
        if (entered < 0)
        {
            result.stuck = true;
            return result;
        }
        if (nowMs() - entered < kLimitMs)
            return result;
        if (!enteredMs.compare_exchange_strong(entered, -entered, std::memory_order_acq_rel))
            return result;
        result.stuck = true;
        result.report = !reported;
        reported = true;
        return result;
    }

private:
    // The steady clock's milliseconds at the call's entry, negated once the
    // watchdog found it stuck; 0 while no call is in the plug-in.
    std::atomic<int64_t> enteredMs{0};
    // GUI thread.
    bool reported = false;
};

} // namespace zentor
