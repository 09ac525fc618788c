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
