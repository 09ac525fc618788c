/*
 * Remembers which messages were already reported and limits how many lines pass per second. A
 * message is reduced to a hash and claimed in a fixed table of atomic slots without a lock; once
 * the table is full, whole texts go into a set behind a mutex. Filled slots are not cleared here,
 * and the lookup relies on that.
 */
#include "plugins/vst2/ReportedMessages.h"

#include "foundation/RealtimeSection.h"

#include <chrono>

namespace zentor
{

uint64_t ReportedMessages::hashOf(std::string_view message)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : message)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // 0 marks a free slot.
    return hash | 1;
}

// Returns 1 for a newly stored hash, 0 for a known one and -1 when the table is full.
int ReportedMessages::claim(uint64_t hash)
{
    const size_t start = size_t(hash % kSlots);
    for (size_t step = 0; step < kSlots; ++step)
    {
        std::atomic<uint64_t>& slot = hashes[(start + step) % kSlots];
        uint64_t seen = slot.load(std::memory_order_acquire);
        // A lost exchange loads the winner's hash into seen, so the next test recognises the same
        // message claimed by another thread.
        if (seen == 0 && slot.compare_exchange_strong(seen, hash, std::memory_order_acq_rel))
            return 1;
        if (seen == hash)
            return 0;
    }
    return -1;
}

bool ReportedMessages::record(std::string_view message, bool force)
{
    const int claimed = claim(hashOf(message));
    if (claimed >= 0)
        return claimed == 1 || force;
    // The overflow set needs a lock and may allocate, so a realtime caller gets false here, even
    // with force.
    if (isInsideRealtimeSection())
        return false;
    std::lock_guard<std::mutex> hold(overflowLock);
    return overflow.emplace(message).second || force;
}

bool ReportedMessages::contains(std::string_view message)
{
    const uint64_t hash = hashOf(message);
    const size_t start = size_t(hash % kSlots);
    for (size_t step = 0; step < kSlots; ++step)
    {
        const uint64_t seen = hashes[(start + step) % kSlots].load(std::memory_order_acquire);
        if (seen == hash)
            return true;
        // claim would have used this free slot, so the hash cannot lie further on.
        if (seen == 0)
            return false;
    }
    std::lock_guard<std::mutex> hold(overflowLock);
    return overflow.count(std::string(message)) != 0;
}

bool LineRate::admit(uint64_t& heldBack)
{
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    int64_t seen = second.load(std::memory_order_relaxed);
    if (seen != now && second.compare_exchange_strong(seen, now, std::memory_order_relaxed))
        lines.store(0, std::memory_order_relaxed);
    // fetch_add returns the count before this line, so exactly kLinesPerSecond lines pass per
    // reset.
    if (lines.fetch_add(1, std::memory_order_relaxed) >= kLinesPerSecond)
    {
        held.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // After 3 refusals the next admitted line receives 3 and the one after it 0.
    heldBack = held.exchange(0, std::memory_order_relaxed);
    return true;
}

} // namespace zentor
