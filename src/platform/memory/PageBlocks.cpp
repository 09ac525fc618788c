#include "platform/memory/PageBlocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace zentor::platform
{

namespace
{

void* mapAlignedBlock(size_t bytes, int advice)
{
    // Map one large page more and cut the ends off, so that what is left
    // starts on a large page.
    const size_t mapped = bytes + kLargePageBytes;
    void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (begin + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
    if (aligned > begin)
        munmap(area, aligned - begin);
    const uintptr_t end = begin + mapped;
    if (end > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, bytes, advice);
    return block;
}

} // namespace

void* mapLargePageBlock(size_t bytes)
{
    return mapAlignedBlock(bytes, MADV_HUGEPAGE);
}

void* mapSmallPageBlock(size_t bytes)
{
    return mapAlignedBlock(bytes, MADV_NOHUGEPAGE);
}

void unmapLargePageBlock(void* block, size_t bytes)
{
    if (block)
        munmap(block, bytes);
}

} // namespace zentor::platform
