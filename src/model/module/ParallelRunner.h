#pragma once
// The thread that runs the modules of one DSP worker, as the pull path of
// the other threads sees it: which pulling thread it is and which cycle it
// was woken for. A consumer of a module that a worker runs waits for that
// module's outputs of the current cycle while the worker has the cycle's
// pass ahead of it or under way; with no pass asked for the cycle (the
// worker was not woken) it takes the outputs as they stand.
//
// The waking thread calls passScheduled before it wakes the worker; the
// worker calls passFinished at the end of the pass, then wakes the consumers
// still waiting on its modules (Trunel::notifyOutputWaiters).

#include <atomic>
#include <cstdint>

namespace zentor
{

// The number of a processing cycle.
using CycleStamp = uint64_t;

class ParallelRunner
{
public:
    static constexpr CycleStamp kNoPass = ~CycleStamp(0);

    // On the runner's own thread, before its first pass.
    void attachCurrentThread();
    // The pulling thread the runner is, null before it attached.
    const void* getThread() const { return thread.load(std::memory_order_acquire); }

    void passScheduled(CycleStamp stamp)
    {
        finished.store(kNoPass, std::memory_order_seq_cst);
        scheduled.store(stamp, std::memory_order_seq_cst);
    }
    void passFinished(CycleStamp stamp) { finished.store(stamp, std::memory_order_seq_cst); }
    // A pass for the stamp was asked for and has not ended.
    bool isPassPending(CycleStamp stamp) const
    {
        return scheduled.load(std::memory_order_seq_cst) == stamp &&
               finished.load(std::memory_order_seq_cst) != stamp;
    }

private:
    std::atomic<const void*> thread{nullptr};
    std::atomic<CycleStamp> scheduled{kNoPass};
    std::atomic<CycleStamp> finished{kNoPass};
};

} // namespace zentor
