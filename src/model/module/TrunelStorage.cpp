#include "model/module/TrunelStorage.h"

#include "platform/memory/PageBlocks.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRUNEL_STORAGE_ON_HEAP 1
#endif

namespace zentor
{

namespace
{

constexpr size_t kLine = 64;
constexpr size_t kBlockBytes = platform::kLargePageBytes;
// Bigger objects come from the heap: a block holds at least 32 of them.
constexpr size_t kLargestObject = kBlockBytes / 32;
// The engines' fixed storage is larger: blocks of eight large pages.
constexpr size_t kEngineBlockBytes = 8 * platform::kLargePageBytes;
constexpr size_t kLargestEngine = kEngineBlockBytes / 32;

[[maybe_unused]] size_t largestIn(TrunelStorage::Area area)
{
    return area == TrunelStorage::Area::Engines ? kLargestEngine : kLargestObject;
}

// The room of an object: whole lines, an odd number of them from three
// lines up, so that the same field of modules made one after the other
// falls in different sets of the caches (a stride of a power of two lines
// would crowd them into a few); the small arrays of one or two lines keep
// their size.
[[maybe_unused]] size_t roomOf(size_t bytes)
{
    size_t lines = (bytes + kLine - 1) / kLine;
    if (lines % 2 == 0 && lines > 2)
        ++lines;
    return lines * kLine;
}

void* heapAllocate(size_t bytes, size_t alignment)
{
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return ::operator new(bytes, std::align_val_t(alignment));
    return ::operator new(bytes);
}

void heapRelease(void* object, size_t alignment)
{
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(object, std::align_val_t(alignment));
    else
        ::operator delete(object);
}

#ifndef TRUNEL_STORAGE_ON_HEAP
class Blocks
{
public:
    // Packed blocks round a room up to 16 bytes, the others as roomOf. Only
    // tracked blocks (of kBlockBytes) serve allocate and release, which keep
    // the size of each room. Large pages are asked for when `largePages`.
    Blocks(bool packedRooms, bool trackedRooms, bool largePages, size_t bytesOfABlock = kBlockBytes)
        : packed(packedRooms), tracked(trackedRooms), large(largePages), blockBytes(bytesOfABlock)
    {
    }

    void* allocate(size_t bytes)
    {
        const size_t size = roomFor(bytes);
        std::lock_guard<std::mutex> lock(mutex);
        void* object = takeFreeRoom(size);
        if (!object)
            object = carve(size);
        *lineCountOf(object) = uint16_t(size / kLine);
        return object;
    }

    // Room whose size is not kept: releaseSized is told it again.
    void* allocateSized(size_t bytes)
    {
        const size_t size = roomFor(bytes);
        std::lock_guard<std::mutex> lock(mutex);
        if (void* object = takeFreeRoom(size))
            return object;
        return carve(size);
    }

    void releaseSized(void* object, size_t bytes)
    {
        const size_t size = roomFor(bytes);
        std::lock_guard<std::mutex> lock(mutex);
        keepFreeRoom(object, size);
    }

    // False when the object lies in no block.
    bool release(void* object)
    {
        std::lock_guard<std::mutex> lock(mutex);
        uint16_t* lines = lineCountOf(object);
        if (!lines || *lines == 0)
            return false;
        const size_t size = size_t(*lines) * kLine;
        *lines = 0;
        keepFreeRoom(object, size);
        return true;
    }

    size_t reservedBytes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reserved;
    }

    size_t bytesInUse()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return inUse;
    }

private:
    // The free rooms of one size, lowest address first: objects made one
    // after the other in room given back take it in address order, as
    // fresh room would be carved, so a patch made after another keeps its
    // objects in the order the pull walks them. Under the mutex.
    void* takeFreeRoom(size_t size)
    {
        auto found = freeRooms.find(size);
        if (found == freeRooms.end() || found->second.empty())
            return nullptr;
        std::vector<char*>& rooms = found->second;
        std::pop_heap(rooms.begin(), rooms.end(), std::greater<>());
        char* room = rooms.back();
        rooms.pop_back();
        inUse += size;
        return room;
    }

    void keepFreeRoom(void* object, size_t size)
    {
        std::vector<char*>& rooms = freeRooms[size];
        rooms.push_back(static_cast<char*>(object));
        std::push_heap(rooms.begin(), rooms.end(), std::greater<>());
        inUse -= size;
    }

    size_t roomFor(size_t bytes) const { return packed ? (bytes + 15) / 16 * 16 : roomOf(bytes); }

    // Where the line count of the room at `object` is kept: the entry of its
    // line in the table of its block; null when it lies in no block. Under
    // the mutex.
    uint16_t* lineCountOf(void* object)
    {
        char* const base =
            reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(object) & ~uintptr_t(kBlockBytes - 1));
        const auto block = lineTableAt(base);
        if (block == lineCounts.end() || block->base != base)
            return nullptr;
        return &block->lines[size_t(static_cast<char*>(object) - base) / kLine];
    }

    // Fresh room at the end of the current block. Under the mutex.
    void* carve(size_t size)
    {
        if (left < size)
        {
            auto* block = static_cast<char*>(large ? platform::mapLargePageBlock(blockBytes)
                                                   : platform::mapSmallPageBlock(blockBytes));
            if (!block)
                throw std::bad_alloc();
            if (tracked)
                lineCounts.insert(lineTableAt(block),
                                  BlockLines{block, std::make_unique<uint16_t[]>(blockBytes / kLine)});
            reserved += blockBytes;
            next = block;
            left = blockBytes;
        }
        void* object = next;
        next += size;
        left -= size;
        inUse += size;
        return object;
    }

    const bool packed;
    const bool tracked;
    const bool large;
    const size_t blockBytes;
    std::mutex mutex;
    std::unordered_map<size_t, std::vector<char*>> freeRooms;
    // Each block's table of the rooms handed out by allocate and not yet
    // given back: their line counts by the line they start on (0 for none).
    // Modules made and destroyed in turn read it in turn.
    struct BlockLines
    {
        char* base;
        std::unique_ptr<uint16_t[]> lines;
    };
    std::vector<BlockLines> lineCounts;

    // The first table of a block at or after base, by address.
    std::vector<BlockLines>::iterator lineTableAt(const char* base)
    {
        return std::lower_bound(lineCounts.begin(), lineCounts.end(), base,
                                [](const BlockLines& entry, const char* b) { return entry.base < b; });
    }
    char* next = nullptr;
    size_t left = 0;
    size_t reserved = 0;
    size_t inUse = 0;
};

// The module objects and their arrays in one area, the rooms of the MIDI
// lists and the parameter objects in two others: the objects a pull walks
// one after the other stay next to each other.
Blocks& blocks(TrunelStorage::Area area)
{
    // Never destroyed: modules may outlive the static objects.
    static Blocks* const modules = new Blocks(false, true, true);
    static Blocks* const lists = new Blocks(false, false, true);
    // The pull reads no parameter: on large pages they would only make room
    // resident that no parameter uses yet.
    static Blocks* const parameters = new Blocks(true, false, false);
    static Blocks* const engines = new Blocks(false, false, true, kEngineBlockBytes);
    switch (area)
    {
    case TrunelStorage::Area::Engines:
        return *engines;
    case TrunelStorage::Area::MIDILists:
        return *lists;
    case TrunelStorage::Area::Parameters:
        return *parameters;
    default:
        return *modules;
    }
}
#endif

} // namespace

void* TrunelStorage::allocate(size_t bytes, size_t alignment)
{
#ifndef TRUNEL_STORAGE_ON_HEAP
    if (bytes <= kLargestObject && alignment <= kLine)
        return blocks(Area::Modules).allocate(bytes);
#endif
    return heapAllocate(bytes, alignment);
}

void TrunelStorage::release(void* object, size_t alignment)
{
    if (!object)
        return;
#ifndef TRUNEL_STORAGE_ON_HEAP
    if (blocks(Area::Modules).release(object))
        return;
#endif
    heapRelease(object, alignment);
}

void* TrunelStorage::allocateSized(size_t bytes, Area area)
{
#ifndef TRUNEL_STORAGE_ON_HEAP
    if (bytes <= largestIn(area))
        return blocks(area).allocateSized(bytes);
#endif
    // An engine's storage starts on a line, as its rooms do.
    return area == Area::Engines ? heapAllocate(bytes, kLine) : ::operator new(bytes);
}

void TrunelStorage::releaseSized(void* object, size_t bytes, Area area)
{
    if (!object)
        return;
#ifndef TRUNEL_STORAGE_ON_HEAP
    if (bytes <= largestIn(area))
    {
        blocks(area).releaseSized(object, bytes);
        return;
    }
#else
    (void)bytes;
#endif
    if (area == Area::Engines)
        heapRelease(object, kLine);
    else
        ::operator delete(object);
}

size_t TrunelStorage::reservedBytes()
{
#ifndef TRUNEL_STORAGE_ON_HEAP
    return blocks(Area::Modules).reservedBytes() + blocks(Area::MIDILists).reservedBytes() +
           blocks(Area::Parameters).reservedBytes() + blocks(Area::Engines).reservedBytes();
#else
    return 0;
#endif
}

size_t TrunelStorage::bytesInUse()
{
    return bytesInUse(Area::Modules) + bytesInUse(Area::MIDILists) + bytesInUse(Area::Parameters) +
           bytesInUse(Area::Engines);
}

size_t TrunelStorage::bytesInUse(Area area)
{
#ifndef TRUNEL_STORAGE_ON_HEAP
    return blocks(area).bytesInUse();
#else
    (void)area;
    return 0;
#endif
}

} // namespace zentor
