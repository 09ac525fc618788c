#pragma once
// The floating-point control word of the calling thread, and the mode in
// which denormal numbers are flushed to zero (inputs and results).

#include <cstdint>

namespace zentor::platform {

uint32_t readFloatControl();
void writeFloatControl(uint32_t word);
// Turns flush-to-zero and denormals-are-zero on; returns the word before.
uint32_t enableFlushToZero();

} // namespace zentor::platform
