/*
 * Hands out rooms of one size cut from large page blocks, under a mutex, and uses a freed room
 * again before cutting a new one.
 */
#include "modules/sequencers/EngineRooms.h"

#include "platform/memory/PageBlocks.h"

#include <algorithm>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ROOM_POISON(room, bytes) ASAN_POISON_MEMORY_REGION(room, bytes)
#define ROOM_UNPOISON(room, bytes) ASAN_UNPOISON_MEMORY_REGION(room, bytes)
#else
#define ROOM_POISON(room, bytes) ((void)(room), (void)(bytes))
#define ROOM_UNPOISON(room, bytes) ((void)(room), (void)(bytes))
#endif

namespace zentor
{

namespace
{

// The blocks stay for the life of the process.
constexpr size_t kBlockBytes = 8 * platform::kLargePageBytes;

} // namespace

void* EngineRooms::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!freeRooms.empty())
    {
        // The heap keeps the lowest free address on top, so reuse fills the low rooms first.
        std::pop_heap(freeRooms.begin(), freeRooms.end(), std::greater<>());
        char* taken = freeRooms.back();
        freeRooms.pop_back();
        ROOM_UNPOISON(taken, room);
        return taken;
    }
    if (left < room)
    {
        // What is left of the old block, less than one room, is given up. If the mapping fails,
        // left is still too small, so the next call tries to map again.
        next = static_cast<char*>(platform::mapLargePageBlock(kBlockBytes));
        if (!next)
            throw std::bad_alloc();
        left = kBlockBytes;
    }
    char* taken = next;
    next += room;
    left -= room;
    return taken;
}

void EngineRooms::give(void* freed)
{
    std::lock_guard<std::mutex> lock(mutex);
    ROOM_POISON(freed, room);
    freeRooms.push_back(static_cast<char*>(freed));
    std::push_heap(freeRooms.begin(), freeRooms.end(), std::greater<>());
}

} // namespace zentor
