/*
 * Allocates 16-byte aligned blocks and runs SSE loops over float buffers. The loops use aligned
 * loads and stores, which fault on any address that is not a multiple of 16.
 */
#include "foundation/AlignedMemory.h"

#include <xmmintrin.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace zentor
{

void* alignedAlloc(size_t bytes)
{
    void* block = nullptr;
    // A request for 0 bytes still gets a real block, of 16 bytes.
    if (posix_memalign(&block, 16, bytes == 0 ? 16 : bytes) != 0)
        return nullptr;
    return block;
}

void* alignedRealloc(void* block, size_t bytes)
{
    if (!block)
        return alignedAlloc(bytes);
    void* fresh = alignedAlloc(bytes);
    // On failure the old block stays valid and still belongs to the caller.
    if (!fresh)
        return nullptr;
    size_t old = malloc_usable_size(block);
    std::memcpy(fresh, block, old < bytes ? old : bytes);
    std::free(block);
    return fresh;
}

void alignedFree(void* block)
{
    std::free(block);
}

void fillFloats(float* buffer, float value, size_t count)
{
    const __m128 v = _mm_set1_ps(value);
    // A count of 5 runs with i at 0 and 4, writing 8 floats.
    for (size_t i = 0; i < count; i += 4)
        _mm_store_ps(buffer + i, v);
}

void clearFloats(float* buffer, size_t count)
{
    fillFloats(buffer, 0.0f, count);
}

void copyFloats(float* destination, const float* source, size_t count)
{
    for (size_t i = 0; i < count; i += 4)
        _mm_store_ps(destination + i, _mm_load_ps(source + i));
}

void multiplyFloats(const float* first, const float* second, float* destination, size_t count)
{
    for (size_t i = 0; i < count; i += 4)
        _mm_store_ps(destination + i, _mm_mul_ps(_mm_load_ps(first + i), _mm_load_ps(second + i)));
}

double logBase(double x, double base)
{
    // Cleared first, so that an error left by an earlier call is not taken for one from log.
    errno = 0;
    double lnX = std::log(x);
    if (errno != 0)
        return lnX;
    double lnBase = std::log(base);
    if (errno != 0)
        return lnBase;
    // Base 1 has logarithm 0 and would divide by zero.
    if (lnBase == 0.0)
    {
        errno = EDOM;
        return 0.0;
    }
    return lnX / lnBase;
}

} // namespace zentor
