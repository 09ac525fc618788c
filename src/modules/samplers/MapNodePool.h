#pragma once
// A memory resource of equal slots for the nodes of a map table, so that the
// processing thread can add entries without touching the heap. Slots come
// from arenas allocated by reserve (never on the processing thread); a freed
// node goes back to the free list. When no slot is free an allocation throws
// std::bad_alloc: callers ask hasRoom first. Not thread-safe: the table's lock
// guards it with the table.

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace zentor
{

class MapNodePool : public std::pmr::memory_resource
{
public:
    static constexpr size_t kSlotBytes = 128;

    explicit MapNodePool(size_t slots) { reserve(slots); }
    MapNodePool(const MapNodePool&) = delete;
    MapNodePool& operator=(const MapNodePool&) = delete;

    bool hasRoom() const { return freeList != nullptr; }
    size_t capacity() const { return slotCount; }
    // Grows to at least `slots` slots. Not on the processing thread.
    void reserve(size_t slots);

private:
    struct Slot
    {
        Slot* next;
    };

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* pointer, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        return this == &other;
    }

    struct alignas(alignof(std::max_align_t)) SlotBytes
    {
        unsigned char bytes[kSlotBytes];
    };
    std::vector<std::unique_ptr<SlotBytes[]>> arenas;
    Slot* freeList = nullptr;
    size_t slotCount = 0;
};

} // namespace zentor
