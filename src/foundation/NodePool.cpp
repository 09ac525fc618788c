/*
 * Hands out small nodes from per-size free lists and falls back to cutting them off the current
 * chunk. do_allocate and do_deallocate work out the size class from the byte count in the same
 * way, so a node must come back with the size it was requested with.
 */
#include "foundation/NodePool.h"

namespace zentor
{

NodePool::NodePool(bool synchronizedPool, std::pmr::memory_resource* upstreamResource)
    : synchronized(synchronizedPool), upstream(upstreamResource)
{
}

NodePool::~NodePool()
{
    for (const Chunk& chunk : chunks)
        upstream->deallocate(chunk.memory, chunk.bytes, kStep);
}

void* NodePool::do_allocate(size_t bytes, size_t alignment)
{
    if (!pooled(bytes, alignment))
        return upstream->allocate(bytes, alignment);
    // 1 to 16 bytes map to class 0, 17 to 32 to class 1 and 512 to class 31; 0 bytes still get a
    // 16-byte node.
    const size_t sizeClass = bytes == 0 ? 0 : (bytes - 1) / kStep;
    if (!synchronized)
        return take(sizeClass);
    std::lock_guard<std::mutex> lock(mutex);
    return take(sizeClass);
}

void NodePool::do_deallocate(void* pointer, size_t bytes, size_t alignment)
{
    if (!pointer)
        return;
    if (!pooled(bytes, alignment))
    {
        upstream->deallocate(pointer, bytes, alignment);
        return;
    }
    const size_t sizeClass = bytes == 0 ? 0 : (bytes - 1) / kStep;
    if (!synchronized)
    {
        give(pointer, sizeClass);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    give(pointer, sizeClass);
}

void* NodePool::take(size_t sizeClass)
{
    if (FreeNode* node = freeLists[sizeClass])
    {
        freeLists[sizeClass] = node->next;
        return node;
    }
    const size_t room = (sizeClass + 1) * kStep;
    if (left < room)
    {
        // What is left of the old chunk serves smaller nodes later.
        while (left >= kStep)
        {
            // left is below room on entry, so one pass takes it all: 496 bytes become one node of
            // class 30.
            const size_t piece = left < kLargestNode ? left / kStep * kStep : kLargestNode;
            give(next, piece / kStep - 1);
            next += piece;
            left -= piece;
        }
        // Reserving first means push_back cannot throw and lose the new chunk.
        chunks.reserve(chunks.size() + 1);
        void* memory = upstream->allocate(nextChunk, kStep);
        chunks.push_back(Chunk{memory, nextChunk});
        taken += nextChunk;
        next = static_cast<char*>(memory);
        left = nextChunk;
        if (nextChunk < kLargestChunk)
            nextChunk *= 2;
    }
    void* node = next;
    next += room;
    left -= room;
    return node;
}

void NodePool::give(void* pointer, size_t sizeClass)
{
    auto* node = static_cast<FreeNode*>(pointer);
    // The link lives in the freed node's own bytes, so freeing needs no extra memory.
    node->next = freeLists[sizeClass];
    freeLists[sizeClass] = node;
}

} // namespace zentor
