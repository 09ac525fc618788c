#pragma once
// The calling thread's floating-point control word and the bits that make
// the unit flush denormal results and inputs to zero. Processing cycles set
// the bits for their duration and restore the word afterwards, so that
// decaying filter states never fall into slow denormal arithmetic. On a
// processor without such control the operations do nothing.

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace zentor
{

#if defined(__SSE__) || defined(__x86_64__)
// MXCSR flush-to-zero (bit 15) and denormals-are-zero (bit 6).
inline constexpr uint32_t kFlushDenormalsBits = 0x8040;
inline uint32_t readFloatControl()
{
    return _mm_getcsr();
}
inline void writeFloatControl(uint32_t word)
{
    _mm_setcsr(word);
}
#elif defined(__aarch64__)
// FPCR flush-to-zero (bit 24), which covers inputs and results.
inline constexpr uint32_t kFlushDenormalsBits = 1u << 24;
inline uint32_t readFloatControl()
{
    uint64_t word;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(word));
    return uint32_t(word);
}
inline void writeFloatControl(uint32_t word)
{
    uint64_t full = word;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(full));
}
#else
inline constexpr uint32_t kFlushDenormalsBits = 0;
inline uint32_t readFloatControl()
{
    return 0;
}
inline void writeFloatControl(uint32_t) {}
#endif

// Sets the flush bits for its scope and puts the caller's word back after.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() : saved(readFloatControl()) { writeFloatControl(saved | kFlushDenormalsBits); }
    ~ScopedFlushDenormals() { writeFloatControl(saved); }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    uint32_t saved;
};

} // namespace zentor
