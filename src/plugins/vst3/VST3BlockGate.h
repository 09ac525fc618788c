#pragma once
// "VST3P": what keeps a block out of the plug-in while another thread
// reconfigures it. Other threads lock it as a mutex, then wait for the block
// in progress to end (one block at most); the processing thread enters
// without ever waiting and skips its block while the lock is held. Where
// the system has a barrier on every thread of the process, the locking side
// pays for the ordering and entering is a plain store and load, no locked
// operation.

#include "foundation/Lockable.h"
#include "foundation/Mutex.h"

#include <atomic>
#include <string>

namespace zentor
{

class VST3BlockGate : public Lockable
{
public:
    explicit VST3BlockGate(const std::string& name);

    bool isValid() const override { return mutex.isValid(); }
    // Other threads; lock waits for the block in progress.
    bool lock() override;
    bool tryLock() override;
    bool unlock() override;

    // Processing thread: whether the block may call the plug-in (then
    // leave follows); never waits.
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

    const bool light;
    std::atomic<bool> inside{false};
    std::atomic<bool> held{false};
    Mutex mutex;
};

} // namespace zentor
