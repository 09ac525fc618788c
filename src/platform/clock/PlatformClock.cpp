/*
 * Takes the millisecond tick and the nanosecond counter from one CLOCK_MONOTONIC helper, so both
 * share a time base; the time-stamp counter is read straight from the processor.
 */
#include "platform/clock/PlatformClock.h"

#include <cerrno>
#include <sched.h>
#include <time.h>
#include <x86intrin.h>

namespace zentor::platform
{

namespace
{
int64_t monotonicNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
} // namespace

uint32_t tickCountMs()
{
    // Narrowing keeps the low 32 bits, so the tick starts again from 0 after 4294967296 ms, about
    // 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(monotonicNanoseconds() / 1000000));
}

int64_t performanceCounter()
{
    return monotonicNanoseconds();
}

int64_t performanceFrequency()
{
    return 1000000000LL;
}

uint64_t timeStampCounter()
{
    return __rdtsc();
}

void sleepMilliseconds(uint32_t milliseconds)
{
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal handler ends the sleep early with EINTR and leaves the remaining time in ts, so the
    // loop sleeps only for the rest.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR)
    {
    }
}

} // namespace zentor::platform
