#pragma once
// A memory resource for the nodes of maps, sets and lists that hold one entry
// per module or cable.
//
// Requests of up to 512 bytes are served from free lists of their size
// (16-byte steps), refilled from chunks that double up to 1 MiB; larger
// requests (a hash table's buckets) and over-aligned ones go to the upstream
// resource. Allocating and freeing are constant time whatever the number of
// live nodes, and nodes made one after the other lie together. The chunks go
// back upstream when the pool is destroyed.
//
// Not for the processing thread. A synchronized pool takes a mutex around
// each request; an unsynchronized one is guarded by its owner.

#include <cstddef>
#include <memory_resource>
#include <mutex>
#include <vector>

namespace zentor
{

class NodePool : public std::pmr::memory_resource
{
public:
    static constexpr size_t kLargestNode = 512;

    explicit NodePool(bool synchronized = false,
                      std::pmr::memory_resource* upstream = std::pmr::new_delete_resource());
    ~NodePool() override;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // The bytes of the chunks taken from upstream so far.
    size_t chunkBytes() const { return taken; }

private:
    static constexpr size_t kStep = 16;
    static constexpr size_t kClasses = kLargestNode / kStep;
    static constexpr size_t kFirstChunk = 4096;
    static constexpr size_t kLargestChunk = size_t(1) << 20;

    struct FreeNode
    {
        FreeNode* next;
    };
    struct Chunk
    {
        void* memory;
        size_t bytes;
    };

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* pointer, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        return this == &other;
    }

    static bool pooled(size_t bytes, size_t alignment) { return bytes <= kLargestNode && alignment <= kStep; }
    void* take(size_t sizeClass);
    void give(void* pointer, size_t sizeClass);

    const bool synchronized;
    std::pmr::memory_resource* const upstream;
    std::mutex mutex;
    FreeNode* freeLists[kClasses] = {};
    char* next = nullptr;
    size_t left = 0;
    size_t nextChunk = kFirstChunk;
    size_t taken = 0;
    std::vector<Chunk> chunks;
};

} // namespace zentor
