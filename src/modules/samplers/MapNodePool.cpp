/*
 * Keeps the free slots in a last-in, first-out list linked through the slots' own bytes, so taking
 * or returning one is a single pointer exchange.
 */
#include "modules/samplers/MapNodePool.h"

#include <new>

namespace zentor
{

void MapNodePool::reserve(size_t slots)
{
    if (slots <= slotCount)
        return;
    const size_t added = slots - slotCount;
    arenas.emplace_back(new SlotBytes[added]);
    SlotBytes* arena = arenas.back().get();
    // Pushed from last to first, so that a fresh arena is handed out in ascending address order.
    for (size_t i = added; i-- > 0;)
    {
        Slot* slot = reinterpret_cast<Slot*>(arena[i].bytes);
        slot->next = freeList;
        freeList = slot;
    }
    slotCount = slots;
}

void* MapNodePool::do_allocate(size_t bytes, size_t alignment)
{
    if (bytes > kSlotBytes || alignment > alignof(std::max_align_t) || freeList == nullptr)
        throw std::bad_alloc();
    Slot* slot = freeList;
    freeList = slot->next;
    return slot;
}

void MapNodePool::do_deallocate(void* pointer, size_t, size_t)
{
    Slot* slot = static_cast<Slot*>(pointer);
    slot->next = freeList;
    freeList = slot;
}

} // namespace zentor
