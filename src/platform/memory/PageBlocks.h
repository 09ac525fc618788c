#pragma once
// Blocks of whole pages straight from the system, for storage that wants
// its objects on few pages (and on large pages where the system grants
// them).

#include <cstddef>

namespace zentor::platform
{

// The large page size the blocks are aligned to.
constexpr size_t kLargePageBytes = size_t(2) << 20;

// A block of `bytes` (a multiple of kLargePageBytes) aligned to
// kLargePageBytes, zeroed, with large pages asked for; null when the system
// has no room.
void* mapLargePageBlock(size_t bytes);
// The same block on ordinary pages: only the pages touched become resident.
void* mapSmallPageBlock(size_t bytes);
// Gives back a block of mapLargePageBlock or mapSmallPageBlock.
void unmapLargePageBlock(void* block, size_t bytes);

} // namespace zentor::platform
