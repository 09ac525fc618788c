/*
 * Passes rings between two threads through the atomic slots offered and retired, with the wanted
 * size in asked. ask raises the request, serve frees the retired ring and fills the offered slot,
 * and adopt takes that ring into use and retires the old one. Neither adopt nor ask allocates or
 * frees.
 */
#include "modules/common/DelayRingExchange.h"

#include "foundation/Log.h"

#include <algorithm>

namespace zentor
{

DelayRingExchange::~DelayRingExchange()
{
    release();
}

void DelayRingExchange::create()
{
    if (inUse)
        return;
    auto* ring = new DelayRing();
    if (ring->valid())
        inUse = ring;
    else
        delete ring;
}

void DelayRingExchange::release()
{
    delete inUse;
    inUse = nullptr;
    delete offered.exchange(nullptr, std::memory_order_acq_rel);
    delete retired.exchange(nullptr, std::memory_order_acq_rel);
    asked.store(0, std::memory_order_relaxed);
}

DelayRing* DelayRingExchange::adopt()
{
    // An offer waits while retired is occupied, since storing over it would lose a ring that serve
    // has yet to free.
    if (offered.load(std::memory_order_relaxed) && !retired.load(std::memory_order_acquire))
    {
        DelayRing* fresh = offered.exchange(nullptr, std::memory_order_acq_rel);
        if (fresh)
        {
            retired.store(inUse, std::memory_order_release);
            inUse = fresh;
        }
    }
    return inUse;
}

void DelayRingExchange::ask(uint64_t samples)
{
    const uint64_t wanted = std::min<uint64_t>(samples, DelayRing::kMaximumSize);
    uint64_t current = asked.load(std::memory_order_relaxed);
    while (current < wanted && !asked.compare_exchange_weak(current, wanted, std::memory_order_release))
    {
    }
}

void DelayRingExchange::serve(const std::string& owner)
{
    delete retired.exchange(nullptr, std::memory_order_acq_rel);
    const uint64_t wanted = asked.load(std::memory_order_acquire);
    if (wanted == 0 || offered.load(std::memory_order_acquire))
        return;
    auto* ring = new DelayRing();
    if (!ring->valid() || (wanted > ring->size() && !ring->reserve(wanted)))
    {
        delete ring;
        // One line per refused size; asked keeps the request, so later passes try again.
        if (refused != wanted)
            logErrorLine() << owner << ": no memory for a delay of " << wanted << " samples";
        refused = wanted;
        return;
    }
    refused = 0;
    uint64_t served = wanted;
    // Clears the request only if it is unchanged; a larger one made meanwhile survives for a later
    // pass.
    asked.compare_exchange_strong(served, 0, std::memory_order_acq_rel);
    offered.store(ring, std::memory_order_release);
}

} // namespace zentor
