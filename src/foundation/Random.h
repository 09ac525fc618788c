#pragma once
// The process-wide MT19937 generator and its range conversions. Safe to call
// from several threads: the state is guarded by a short spin lock.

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

} // namespace zentor
