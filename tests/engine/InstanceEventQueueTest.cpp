#include "engine/InstanceEventQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zentor
{
namespace
{

InstanceEvent numbered(int32_t kind, int32_t value)
{
    InstanceEvent event(kind);
    event.setInt(0, value);
    return event;
}

TEST(InstanceEventQueue, EmptyFullAndWrapAround)
{
    InstanceEventQueue queue(3);
    ASSERT_EQ(queue.capacity(), 4u);
    InstanceEvent out;
    EXPECT_FALSE(queue.pop(out));

    // One record stays in while five laps go round the ring of four.
    int next = 0;
    int expected = 0;
    ASSERT_TRUE(queue.push(numbered(12, next++)));
    for (int lap = 0; lap < 5; ++lap)
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(queue.push(numbered(12, next++)));
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(queue.pop(out));
            EXPECT_EQ(out.kind, 12);
            EXPECT_EQ(out.getInt(0), expected++);
        }
    }
    // Three more fill it; the next push is refused and counted.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.push(numbered(12, next++)));
    EXPECT_FALSE(queue.push(numbered(12, next)));
    EXPECT_EQ(queue.takeDropCount(), 1u);
    EXPECT_EQ(queue.takeDropCount(), 0u);
    while (queue.pop(out))
        EXPECT_EQ(out.getInt(0), expected++);
    EXPECT_EQ(expected, next);
    EXPECT_TRUE(queue.push(numbered(12, next)));
}

TEST(InstanceEventQueue, ManyPushersKeepEachThreadsOrder)
{
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    InstanceEventQueue queue(1024);
    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t)
        pushers.emplace_back(
            [&queue, t]
            {
                for (int i = 0; i < perThread; ++i)
                {
                    InstanceEvent event = numbered(12, i);
                    event.setInt(1, t);
                    while (!queue.push(event))
                        std::this_thread::yield();
                }
            });

    std::vector<int> nextOf(threads, 0);
    int received = 0;
    InstanceEvent out;
    while (received < threads * perThread)
    {
        if (!queue.pop(out))
        {
            std::this_thread::yield();
            continue;
        }
        const int thread = out.getInt(1);
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, threads);
        ASSERT_EQ(out.getInt(0), nextOf[thread]) << "thread " << thread;
        ++nextOf[thread];
        ++received;
    }
    for (auto& pusher : pushers)
        pusher.join();
    EXPECT_FALSE(queue.pop(out));
}

} // namespace
} // namespace zentor
