#pragma once
// The instruction set a reference loop is compiled for: the one the kernel
// it is compared with picks at run time. A loop body marked always_inline
// is instantiated in a plain function and in one per wider target, and the
// benchmark calls the one its kernel's rule picks, once per block as the
// kernel does:
//
//   LOOP_ALWAYS_INLINE void sum(...) { for (...) ... }
//   void sumPlain(...) { sum(...); }
//   __attribute__((target("avx"))) void sumEight(...) { sum(...); }
//   auto* run = zentor::bench::avxKernels() ? sumEight : sumPlain;

#define LOOP_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace zentor::bench
{

// The rule of the kernels that take eight floats a step where the processor
// has AVX (the Graph EQ, the key sender, the real FFT).
inline bool avxKernels()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

// The binary operator's rule: sixteen a step with AVX-512 on AMD
// processors, eight with AVX elsewhere.
inline bool sixteenWideOperatorKernels()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_is("amd");
}

} // namespace zentor::bench
