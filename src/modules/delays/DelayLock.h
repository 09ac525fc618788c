#pragma once
// The lock a delay's processing thread tries before it touches the delay's
// memory, and that the threads which clear or swap the memory wait for: one
// atomic flag, so that the try of every block is a load and an exchange
// inlined into process. Not recursive; a try never waits.

#include "foundation/Lockable.h"

#include <atomic>
#include <thread>

namespace zentor
{

class DelayLock final : public Lockable
{
public:
    bool isValid() const override { return true; }
    // Outside the processing thread only.
    bool lock() override
    {
        while (!tryLock())
            std::this_thread::yield();
        return true;
    }
    bool tryLock() override
    {
        return !held.load(std::memory_order_relaxed) && !held.exchange(true, std::memory_order_acquire);
    }
    bool unlock() override
    {
        held.store(false, std::memory_order_release);
        return true;
    }

private:
    std::atomic<bool> held{false};
};

} // namespace zentor
