/*
 * Puts both calls on the raw futex system call in its process-private form, so a waiter and its
 * waker must be threads of one process. Results are ignored: a time-out, a changed word and a
 * wake-up all look alike to the caller.
 */
#include "platform/threads/WordWait.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zentor::platform
{

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit word");

namespace
{
uint32_t* address(const std::atomic<uint32_t>& word)
{
    return reinterpret_cast<uint32_t*>(const_cast<std::atomic<uint32_t>*>(&word));
}
} // namespace

void waitWhileWordEquals(const std::atomic<uint32_t>& word, uint32_t seen, uint32_t timeoutMicroseconds)
{
    timespec relative{};
    // The kernel refuses a nanosecond part of a full second or more, hence the split: 1500000
    // microseconds become 1 s and 500000000 ns.
    relative.tv_sec = static_cast<time_t>(timeoutMicroseconds / 1000000u);
    relative.tv_nsec = static_cast<long>(timeoutMicroseconds % 1000000u) * 1000L;
    ::syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, seen, &relative, nullptr, 0);
}

void wakeWordWaiters(const std::atomic<uint32_t>& word)
{
    ::syscall(SYS_futex, address(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace zentor::platform
