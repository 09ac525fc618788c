#pragma once
// 16-byte aligned blocks and the float-buffer operations that work four
// samples at a time. A float buffer's usable length is its sample count
// rounded up to a multiple of 4; the operations always process that length.
// The buffer operations run on processing threads: no allocation, no locks.

#include <cstddef>

namespace zentor
{

void* alignedAlloc(size_t bytes);
void* alignedRealloc(void* block, size_t bytes);
void alignedFree(void* block);

// Samples to allocate for count samples: count rounded up to a multiple of 4.
inline size_t roundedFloatCount(size_t count)
{
    return (count + 3) & ~static_cast<size_t>(3);
}

void fillFloats(float* buffer, float value, size_t count);
void clearFloats(float* buffer, size_t count);
void copyFloats(float* destination, const float* source, size_t count);
void multiplyFloats(const float* first, const float* second, float* destination, size_t count);

// ln x / ln base with the C library's error indicator semantics.
double logBase(double x, double base);

} // namespace zentor
