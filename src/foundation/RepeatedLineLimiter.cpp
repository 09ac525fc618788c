/*
 * Divides the millisecond clock into numbered windows and admits a fixed number of lines in each,
 * with atomics as the only shared state.
 */
#include "foundation/RepeatedLineLimiter.h"

#include "foundation/Log.h"
#include "platform/clock/PlatformClock.h"

#include <string_view>

namespace zentor
{

bool RepeatedLineLimiter::admit()
{
    return admitAt(platform::tickCountMs());
}

bool RepeatedLineLimiter::admitAt(uint32_t nowMs)
{
    const uint32_t current = nowMs / windowMs;
    uint32_t seen = window.load(std::memory_order_acquire);
    // Only the thread whose exchange succeeds resets the counter and posts the held count. With
    // windowMs 1000, times 5999 and 6000 fall in windows 5 and 6.
    if (seen != current && window.compare_exchange_strong(seen, current, std::memory_order_acq_rel))
    {
        logged.store(0, std::memory_order_relaxed);
        if (const uint64_t count = held.exchange(0, std::memory_order_relaxed))
        {
            // Filled from the end, on the stack to avoid an allocation; a 64-bit count needs at
            // most 20 digits.
            char digits[24];
            size_t at = sizeof digits;
            uint64_t rest = count;
            do
            {
                digits[--at] = char('0' + rest % 10);
                rest /= 10;
            } while (rest != 0);
            postLogLine(kind, {label, ": ", std::string_view(digits + at, sizeof digits - at),
                               " more lines not logged"});
        }
    }
    if (logged.fetch_add(1, std::memory_order_relaxed) < linesPerWindow)
        return true;
    held.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void RepeatedLineLimiter::reset()
{
    // With a windowMs of 2 or more no time yields this number, so the next call begins a window.
    window.store(UINT32_MAX, std::memory_order_relaxed);
    logged.store(0, std::memory_order_relaxed);
    held.store(0, std::memory_order_relaxed);
}

} // namespace zentor
