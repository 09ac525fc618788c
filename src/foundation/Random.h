#pragma once
// The process-wide MT19937 sequence and its range conversions.
//
// Every thread draws from a small cache of its own, refilled with the next
// words of the one shared sequence, so that a draw costs about as much as
// the bare generator and threads that draw alike never get the same word.
// A thread inside a real-time section never waits for the sequence: when
// another thread holds it, the refill comes from a generator of that
// thread's own, seeded from the same seed. seedRandom never waits either:
// it publishes the seed, and every thread's next draw starts from it.

#include <atomic>
#include <cstdint>

namespace zentor
{

void seedRandom(uint32_t seed);
uint32_t randomUInt32();
// draw / 4294967295: both ends reachable.
double randomDouble01();
float randomFloat01();
// draw * 2 / 4294967295 - 1, computed in double.
float randomFloatSigned();

// The conversions alone, for a given draw.
double randomDrawToDouble01(uint32_t draw);
float randomDrawToFloatSigned(uint32_t draw);

// The 15-bit linear congruential sequence: state = state * 214013 + 2531011,
// value (state >> 16) & 0x7FFF.
// One process-wide state, stepped atomically, so that no two draws share a
// step; starts as seeded with 1. Any thread, no lock.
namespace detail
{
inline std::atomic<uint32_t> randomInt15State{1u};
}

inline void seedRandomInt15(uint32_t seed)
{
    detail::randomInt15State.store(seed, std::memory_order_relaxed);
}

inline int32_t randomInt15()
{
    uint32_t state = detail::randomInt15State.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do
        next = state * 214013u + 2531011u;
    while (!detail::randomInt15State.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return int32_t((next >> 16) & 0x7FFFu);
}

// Tests: holds the shared sequence for its lifetime, as a thread preempted
// in the middle of a refill would.
class RandomSequenceHold
{
public:
    RandomSequenceHold();
    ~RandomSequenceHold();
    RandomSequenceHold(const RandomSequenceHold&) = delete;
    RandomSequenceHold& operator=(const RandomSequenceHold&) = delete;
};

} // namespace zentor
