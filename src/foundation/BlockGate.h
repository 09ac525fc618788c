#pragma once
// What keeps a block out of state that another thread changes. Other
// threads lock it as a mutex, then wait for the block in progress to end
// (one block at most); the processing thread enters without ever waiting
// and gives up its block while the lock is held. Where the system has a
// barrier on every thread of the process (platform/threads/ProcessBarrier.h),
// the locking side pays for the ordering and entering is a plain store and
// load: no locked operation, which would wait for every miss in flight, and
// no miss on a mutex of its own.

#include "foundation/Lockable.h"
#include "foundation/Mutex.h"

#include <atomic>
#include <string>

namespace zentor
{

class BlockGate : public Lockable
{
public:
    explicit BlockGate(const std::string& name);

    bool isValid() const override { return mutex.isValid(); }
    // Other threads; lock waits for the block in progress.
    bool lock() override;
    bool tryLock() override;
    bool unlock() override;

    // Processing thread: whether the block may go on (then leave
    // follows); never waits.
    bool enter()
    {
        if (light)
        {
            inside.store(true, std::memory_order_relaxed);
            // The locking side's barrier orders this store before the load.
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        else
            inside.store(true, std::memory_order_seq_cst);
        if (!held.load(std::memory_order_seq_cst))
            return true;
        inside.store(false, std::memory_order_release);
        return false;
    }
    void leave() { inside.store(false, std::memory_order_release); }

private:
    // Marks the lock held and waits until no block is inside; false when
    // giveUp and a block is inside (the mark is taken back).
    bool closeGate(bool giveUp);

    // First, apart from the mutex, which the block never reads.
    const bool light;
    std::atomic<bool> inside{false};
    std::atomic<bool> held{false};
    Mutex mutex;
};

} // namespace zentor
