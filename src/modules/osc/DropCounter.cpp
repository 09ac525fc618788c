/*
 * Counts each refused entry and logs the running total unless a line went out under a second ago.
 */
#include "modules/osc/DropCounter.h"

#include "foundation/Log.h"
#include "platform/clock/PlatformClock.h"

namespace zentor
{

void DropCounter::drop(size_t bound)
{
    const uint64_t total = dropped.fetch_add(1, std::memory_order_relaxed) + 1;
    const uint32_t now = platform::tickCountMs();
    // Unsigned subtraction survives the tick wrapping: now 100 minus last 4294967196 is 200, so
    // the line is still held back.
    if (lined.load(std::memory_order_relaxed) &&
        uint32_t(now - lastLineMs.load(std::memory_order_relaxed)) < 1000u)
        return;
    lined.store(true, std::memory_order_relaxed);
    lastLineMs.store(now, std::memory_order_relaxed);
    LogLine('E') << what << " queue full (" << uint64_t(bound) << " entries): " << total
                 << " messages dropped so far";
}

} // namespace zentor
