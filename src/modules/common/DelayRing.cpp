/*
 * Allocates, grows and zeroes the sample memory behind the ring. Ring sizes are powers of two, so
 * size minus one serves as the index mask, and the write position starts there and runs down.
 * Sample blocks come from the aligned allocator and go back through freeSamples.
 */
#include "modules/common/DelayRing.h"

#include "foundation/AlignedMemory.h"

#include <cstring>
#include <utility>

namespace zentor
{

namespace
{
std::atomic<bool> memoryRefused{false};
}

void DelayRing::refuseMemoryForTests(bool refuse)
{
    memoryRefused.store(refuse, std::memory_order_relaxed);
}

float* DelayRing::allocateSamples(uint64_t count)
{
    // The limit of 2^40 floats keeps the byte count far from overflowing 64 bits.
    if (memoryRefused.load(std::memory_order_relaxed) || count == 0 || count > (uint64_t(1) << 40))
        return nullptr;
    const size_t bytes = static_cast<size_t>(roundedFloatCount(static_cast<size_t>(count)) * sizeof(float));
    auto* samples = static_cast<float*>(alignedAlloc(bytes));
    if (samples)
        std::memset(samples, 0, bytes);
    return samples;
}

void DelayRing::freeSamples(float* samples)
{
    alignedFree(samples);
}

DelayRing::DelayRing()
{
    data = allocateSamples(kInitialSize);
    if (data)
    {
        ringSize = kInitialSize;
        mask = kInitialSize - 1;
        writePosition = static_cast<int32_t>(mask);
    }
}

DelayRing::~DelayRing()
{
    freeSamples(data);
}

uint32_t DelayRing::sizeFor(uint64_t samples)
{
    uint64_t size = 1;
    // The test is <=, so an exact power of two gets the next one: 131071 gives 131072, but 131072
    // gives 262144.
    while (size <= samples && size < kMaximumSize)
        size <<= 1;
    return static_cast<uint32_t>(size);
}

bool DelayRing::reserve(uint64_t samples)
{
    if (ringSize >= kMaximumSize)
        return true;
    const uint32_t size = sizeFor(samples);
    // Allocated before the old block is freed, so on failure data, mask and write position still
    // belong together.
    float* fresh = allocateSamples(size);
    if (!fresh)
        return false;
    freeSamples(data);
    data = fresh;
    ringSize = size;
    mask = size - 1;
    writePosition = static_cast<int32_t>(mask);
    return true;
}

void DelayRing::swap(DelayRing& other) noexcept
{
    std::swap(data, other.data);
    std::swap(writePosition, other.writePosition);
    std::swap(mask, other.mask);
    std::swap(ringSize, other.ringSize);
}

void DelayRing::clear()
{
    if (data)
        std::memset(data, 0, size_t(ringSize) * sizeof(float));
}

} // namespace zentor
