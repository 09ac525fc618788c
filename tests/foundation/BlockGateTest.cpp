#include "foundation/BlockGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zentor::test
{
namespace
{

TEST(BlockGate, KeepsABlockAndALockHolderApart)
{
    BlockGate gate("gate");
    // A block inside: a try fails, a lock waits for the block to leave.
    ASSERT_TRUE(gate.enter());
    EXPECT_FALSE(gate.tryLock());
    std::atomic<bool> locked{false}, release{false};
    std::thread holder(
        [&]
        {
            gate.lock();
            locked.store(true);
            while (!release.load())
                std::this_thread::yield();
            gate.unlock();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(locked.load()) << "the lock returned while a block was inside";
    gate.leave();
    while (!locked.load())
        std::this_thread::yield();
    // Held: the block gives up, and enters again once the lock is given back.
    EXPECT_FALSE(gate.enter());
    release.store(true);
    holder.join();
    EXPECT_TRUE(gate.enter());
    gate.leave();
    EXPECT_TRUE(gate.tryLock());
    EXPECT_FALSE(gate.enter());
    gate.unlock();

    // Blocks and lock holders at once never both touch the guarded pair.
    int first = 0, second = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread blocks(
        [&]
        {
            while (!stop.load())
                if (gate.enter())
                {
                    if (first != second)
                        torn.fetch_add(1);
                    gate.leave();
                }
        });
    for (int k = 0; k < 2000; ++k)
    {
        gate.lock();
        ++first;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ++second;
        gate.unlock();
    }
    stop.store(true);
    blocks.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(first, 2000);
}

} // namespace
} // namespace zentor::test
