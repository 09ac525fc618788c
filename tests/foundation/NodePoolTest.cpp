// The node pool: nodes of each size reused, never overlapping, large and
// over-aligned requests passed upstream, chunks returned at the end, and a
// synchronized pool shared by threads.

#include "foundation/NodePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory_resource>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

using zentor::NodePool;

// Counts what reaches the heap through it.
class CountingUpstream : public std::pmr::memory_resource
{
public:
    // Blocks now held: zero means that everything came back. The count of requests never falls, so
    // it shows an allocation even after its release.
    int live = 0;
    int requests = 0;
    std::vector<size_t> sizes;

private:
    void* do_allocate(size_t bytes, size_t alignment) override
    {
        ++live;
        ++requests;
        sizes.push_back(bytes);
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    void do_deallocate(void* pointer, size_t bytes, size_t alignment) override
    {
        --live;
        std::pmr::new_delete_resource()->deallocate(pointer, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        // Equal only to itself, since a block released through another counter would leave both
        // counts wrong.
        return this == &other;
    }
};

TEST(NodePool, NodesOfEverySizeStayApartAndAFreedNodeIsTheNextOfItsSize)
{
    CountingUpstream upstream;
    {
        // The pool ends with this inner block while the counter outlives it, so the count after
        // the block includes what the pool's destructor returns.
        NodePool pool(false, &upstream);
        // Every size up to the largest node, three of each, filled with a
        // pattern of their own: no write may reach another node.
        std::vector<std::pair<unsigned char*, size_t>> nodes;
        for (size_t bytes = 1; bytes <= NodePool::kLargestNode; bytes += 7)
            for (int copy = 0; copy < 3; ++copy)
            {
                auto* node = static_cast<unsigned char*>(pool.allocate(bytes, alignof(std::max_align_t)));
                ASSERT_EQ(reinterpret_cast<uintptr_t>(node) % alignof(std::max_align_t), 0u);
                // The pattern is the low byte of the node's index, the same number the check below
                // expects. It repeats only after 256 nodes, so nodes filled one after another
                // differ.
                std::memset(node, int(nodes.size() & 0xFF), bytes);
                nodes.emplace_back(node, bytes);
            }
        for (size_t i = 0; i < nodes.size(); ++i)
            for (size_t k = 0; k < nodes[i].second; ++k)
                ASSERT_EQ(nodes[i].first[k], i & 0xFF) << "node " << i << " was overwritten";
        EXPECT_TRUE(std::all_of(upstream.sizes.begin(), upstream.sizes.end(),
                                [](size_t bytes) { return bytes >= 4096; }))
            << "nodes are carved from chunks";

        // One size serves 33 to 48 bytes: a freed node of 36 is the next 48.
        void* freed = nodes[5 * 3].first;
        pool.deallocate(freed, nodes[5 * 3].second, alignof(std::max_align_t));
        EXPECT_EQ(pool.allocate(48, 8), freed);
        // The reused node is now held as 48 bytes, so it is left out here and released below with
        // that size. A memory resource must get back the size and alignment of the allocation.
        for (auto& [node, bytes] : nodes)
            if (node != freed)
                pool.deallocate(node, bytes, alignof(std::max_align_t));
        pool.deallocate(freed, 48, 8);
        // Taken with all nodes free but their chunks still held. Each round asks for the same
        // sizes before it frees any, so it needs as many nodes as the first filling and no new
        // chunk.
        const int chunks = upstream.live;
        for (int round = 0; round < 3; ++round)
        {
            for (auto& [node, bytes] : nodes)
                node = static_cast<unsigned char*>(pool.allocate(bytes, 8));
            for (auto& [node, bytes] : nodes)
                pool.deallocate(node, bytes, 8);
        }
        EXPECT_EQ(upstream.live, chunks) << "freed nodes were not used again";
    }
    EXPECT_EQ(upstream.live, 0) << "the pool kept chunks after its end";
}

TEST(NodePool, LargeAndOverAlignedRequestsGoUpstreamAndComeBack)
{
    CountingUpstream upstream;
    NodePool pool(false, &upstream);
    struct Case
    {
        size_t bytes;
        size_t alignment;
    };
    // The last case is small enough for a node; its alignment of 64 alone sends it upstream.
    for (const Case& request : {Case{NodePool::kLargestNode + 1, 8}, Case{100000, 16}, Case{64, 64}})
    {
        const int before = upstream.requests;
        void* memory = pool.allocate(request.bytes, request.alignment);
        EXPECT_EQ(upstream.requests, before + 1) << request.bytes << " bytes, aligned " << request.alignment;
        EXPECT_EQ(upstream.sizes.back(), request.bytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % request.alignment, 0u);
        // Read after the allocation, so the drop by one shows that the block is released at once
        // and not kept until the pool ends.
        const int live = upstream.live;
        pool.deallocate(memory, request.bytes, request.alignment);
        EXPECT_EQ(upstream.live, live - 1);
    }
}

TEST(NodePool, ContainersOfManyEntriesGrowAndShrinkInIt)
{
    CountingUpstream upstream;
    NodePool pool(false, &upstream);
    // Both containers are declared after the pool and so destroyed before it, while it can still
    // take their nodes back. The strings use the ordinary heap for their characters; only the
    // containers' own memory comes from the pool.
    std::pmr::unordered_map<std::string, int> index(&pool);
    std::pmr::map<int, std::string> ordered(&pool);
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 20000; ++i)
        {
            index.emplace("UID_" + std::to_string(i), i);
            ordered.emplace(i, "M" + std::to_string(i));
        }
        ASSERT_EQ(index.size(), 20000u);
        for (int i = 0; i < 20000; i += 2)
        {
            ASSERT_EQ(index.at("UID_" + std::to_string(i)), i);
            index.erase("UID_" + std::to_string(i));
            ordered.erase(i);
        }
        ASSERT_EQ(ordered.size(), 10000u);
        // Frees the remaining 10000 entries. Otherwise the next round's emplace would find those
        // keys present and insert nothing for them.
        index.clear();
        ordered.clear();
    }
    // The chunks of the first round served the later ones.
    EXPECT_LT(pool.chunkBytes(), size_t(8) << 20);
}

TEST(NodePool, ASynchronizedPoolServesThreadsAtOnce)
{
    NodePool pool(true);
    std::vector<std::thread> threads;
    // One slot for each thread, sized before they start, so no two threads write the same element
    // and no lock is needed. The vector is read only after the joins.
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&pool, &faults, t]
            {
                std::vector<uint32_t*> held;
                for (int i = 0; i < 20000; ++i)
                {
                    auto* node = static_cast<uint32_t*>(pool.allocate(24, 8));
                    // The first and last of the six words in 24 bytes, so overlapping nodes would
                    // be written by two owners.
                    node[0] = uint32_t(t);
                    node[5] = uint32_t(i);
                    held.push_back(node);
                    if (i % 3 == 0)
                    {
                        uint32_t* back = held[held.size() / 2];
                        // The last pointer fills the gap, which frees nodes from the middle
                        // without shifting the rest. With one node held, it replaces itself and is
                        // then popped.
                        held[held.size() / 2] = held.back();
                        held.pop_back();
                        // Checked before the release, as the node may belong to another thread
                        // right after it.
                        faults[size_t(t)] += back[0] != uint32_t(t);
                        pool.deallocate(back, 24, 8);
                    }
                }
                for (uint32_t* node : held)
                {
                    faults[size_t(t)] += node[0] != uint32_t(t);
                    pool.deallocate(node, 24, 8);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
}

} // namespace
