#pragma once
// Clocks of the operating system: the millisecond tick, the performance
// counter and the processor's time-stamp counter.

#include <cstdint>

namespace zentor::platform
{

// Monotonic milliseconds as a wrapping 32-bit value.
uint32_t tickCountMs();

// Monotonic nanoseconds; the frequency is therefore 1e9 counts a second.
int64_t performanceCounter();
int64_t performanceFrequency();

// The processor's time-stamp counter.
uint64_t timeStampCounter();

// Suspends the calling thread; 0 yields the rest of the time slice.
void sleepMilliseconds(uint32_t milliseconds);

} // namespace zentor::platform
