/*
 * Shuts out other lockers with the mutex first, then the processing thread with the held mark.
 */
#include "foundation/BlockGate.h"

#include "platform/threads/ProcessBarrier.h"

#include <thread>

namespace zentor
{

BlockGate::BlockGate(const std::string& name) : light(platform::processBarrierAvailable()), mutex(name) {}

bool BlockGate::closeGate(bool giveUp)
{
    held.store(true, std::memory_order_seq_cst);
    // enter() stores inside and then reads held, the reverse of this side, so at least one of the
    // two sees the other.
    if (light)
        platform::processBarrier();
    while (inside.load(std::memory_order_seq_cst))
    {
        if (giveUp)
        {
            held.store(false, std::memory_order_release);
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

bool BlockGate::lock()
{
    if (!mutex.lock())
        return false;
    return closeGate(false);
}

bool BlockGate::tryLock()
{
    if (!mutex.tryLock())
        return false;
    if (closeGate(true))
        return true;
    mutex.unlock();
    return false;
}

bool BlockGate::unlock()
{
    // Cleared while the mutex is still owned; later, it could wipe out the next owner's mark.
    held.store(false, std::memory_order_release);
    return mutex.unlock();
}

} // namespace zentor
