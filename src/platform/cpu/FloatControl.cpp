/*
 * Reads and writes the floating-point control register of the calling thread, with one set of the
 * three functions chosen at compile time: MXCSR on x86, FPCR on 64-bit ARM, and versions that do
 * nothing or return 0 elsewhere. The word enableFlushToZero returns can be given to
 * writeFloatControl to restore the earlier mode.
 */
#include "platform/cpu/FloatControl.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace zentor::platform {

#if defined(__x86_64__) || defined(__i386__)

namespace {
// Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
constexpr uint32_t kFlushBits = 0x8040;
} // namespace

uint32_t readFloatControl()
{
    return _mm_getcsr();
}

void writeFloatControl(uint32_t word)
{
    _mm_setcsr(word);
}

uint32_t enableFlushToZero()
{
    const uint32_t saved = _mm_getcsr();
    // Only the flush bits are added; the rounding mode and exception masks in the same register
    // stay as they were.
    _mm_setcsr(saved | kFlushBits);
    return saved;
}

#elif defined(__aarch64__)

namespace {
// FZ, bit 24 of the floating-point control register.
constexpr uint64_t kFlushBit = uint64_t(1) << 24;
uint64_t readFpcr()
{
    uint64_t value;
    asm volatile("mrs %0, fpcr" : "=r"(value));
    return value;
}
void writeFpcr(uint64_t value)
{
    asm volatile("msr fpcr, %0" : : "r"(value));
}
} // namespace

uint32_t readFloatControl()
{
    return static_cast<uint32_t>(readFpcr());
}

void writeFloatControl(uint32_t word)
{
    writeFpcr(word);
}

uint32_t enableFlushToZero()
{
    const uint64_t saved = readFpcr();
    writeFpcr(saved | kFlushBit);
    return static_cast<uint32_t>(saved);
}

#else

uint32_t readFloatControl()
{
    return 0;
}
void writeFloatControl(uint32_t) {}
uint32_t enableFlushToZero()
{
    return 0;
}

#endif

} // namespace zentor::platform
