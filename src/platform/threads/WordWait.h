#pragma once
// Sleeping on a 32-bit word until another thread changes it (a futex).
// The waiter passes the value it saw; the sleep ends when the word differs,
// when woken, after the time-out, or spuriously, so callers re-check their
// condition in a loop.

#include <atomic>
#include <cstdint>

namespace zentor::platform
{

void waitWhileWordEquals(const std::atomic<uint32_t>& word, uint32_t seen, uint32_t timeoutMicroseconds);
void wakeWordWaiters(const std::atomic<uint32_t>& word);

} // namespace zentor::platform
