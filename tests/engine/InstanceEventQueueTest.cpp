/*
 * Drives InstanceEventQueue first from one thread, where the result of every push and pop can be
 * predicted, and then with several pusher threads against a single popping thread. Records carry a
 * running number in integer slot 0 and, in the threaded tests, the pusher's index in slot 1, so
 * the popping side can check order per thread. The first two tests cover a plain ring, the last
 * two a ring that holds back slots for kinds that may not be lost. Refused records are checked
 * through the queue's own drop count.
 */
#include "engine/InstanceEventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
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
    // The requested size of 3 becomes a capacity of 4, and all four slots are usable: the test
    // later holds four records at once.
    InstanceEventQueue queue(3);
    ASSERT_EQ(queue.capacity(), 4u);
    InstanceEvent out;
    EXPECT_FALSE(queue.pop(out));

    // One record stays in while five laps go round the ring of four.
    int next = 0;
    int expected = 0;
    ASSERT_TRUE(queue.push(numbered(12, next++)));
    // A lap pushes three and pops three on top of the record left in, so the ring is full at the
    // middle of a lap. After five laps 16 records went in and 15 came out, which takes the
    // positions round the ring several times.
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
    // `next` is 19 here and is not advanced, because the refused record must leave no gap: the
    // drain below has to end with `expected` at 19 as well.
    EXPECT_FALSE(queue.push(numbered(12, next)));
    EXPECT_EQ(queue.takeDropCount(), 1u);
    // Taking the count also resets it, so a second call reports nothing.
    EXPECT_EQ(queue.takeDropCount(), 0u);
    while (queue.pop(out))
        EXPECT_EQ(out.getInt(0), expected++);
    EXPECT_EQ(expected, next);
    EXPECT_TRUE(queue.push(numbered(12, next)));
}

// Order is promised per pushing thread and not between threads, so the reader keeps one expected
// number for each of them. 16000 records pass through 1024 slots, which makes refused pushes
// likely.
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
                    // A refused push is repeated with the same record until it goes in, so no
                    // number is missing and the reader can demand exact equality.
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
    // All 16000 records are accounted for, so anything still in the queue would be a duplicate.
    EXPECT_FALSE(queue.pop(out));
}

// Values 0 to 4 fill the ordinary slots. Of the kept values 5 to 9, three take the reserve and two
// overflow.
TEST(InstanceEventQueue, KeptKindsUseTheReserveThenOverflowInOrder)
{
    // A ring of 8 with 3 slots kept: five ordinary records fill the rest.
    InstanceEventQueue queue(8, 3);
    int next = 0;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(queue.push(numbered(InstanceEventTrunelCommand, next++)));
    EXPECT_FALSE(queue.push(numbered(InstanceEventTrunelCommand, 99)));
    // Kept kinds fill the reserve, then overflow; the crash notice is counted.
    const int32_t kept[] = {InstanceEventMidiDeviceAdded, InstanceEventReplaceTrunel,
                            InstanceEventStopProcessing, InstanceEventStartProcessing,
                            InstanceEventMidiDeviceRemoved};
    for (int32_t kind : kept)
        EXPECT_TRUE(queue.push(numbered(kind, next++)));
    EXPECT_TRUE(queue.push(InstanceEvent(InstanceEventProcessingCrashed)));
    // While records overflow, ordinary ones are dropped even when the ring has room.
    InstanceEvent out;
    ASSERT_TRUE(queue.pop(out));
    // The pop above freed a slot, yet this push fails: letting it in would put it ahead of the
    // kept records 8 and 9 that are still waiting in the overflow.
    EXPECT_FALSE(queue.push(numbered(InstanceEventTrunelCommand, 99)));
    EXPECT_TRUE(queue.push(numbered(InstanceEventMidiDeviceAdded, next++)));
    // The two refused records are the ones numbered 99; no kept record counts as dropped.
    EXPECT_EQ(queue.takeDropCount(), 2u);

    std::vector<int32_t> kinds{out.kind};
    std::vector<int> values{out.getInt(0)};
    while (queue.pop(out))
    {
        kinds.push_back(out.kind);
        values.push_back(out.kind == InstanceEventProcessingCrashed ? -1 : out.getInt(0));
    }
    // The crash notice (2) comes out last, even behind value 10, which was pushed after it. It is
    // handed out once the numbered records are gone.
    EXPECT_EQ(kinds, (std::vector<int32_t>{12, 12, 12, 12, 12, 18, 11, 3, 17, 19, 18, 2}));
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1}));

    // Drained, the ring takes ordinary records again.
    EXPECT_TRUE(queue.push(numbered(InstanceEventTrunelCommand, next)));
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out.getInt(0), next);
    EXPECT_FALSE(queue.pop(out));
}

// Several threads post far more than the ring holds, a mix of kinds that may
// be lost and kinds that may not; the GUI side drains at the end or all along.
TEST(InstanceEventQueue, ManyPushersOnAFullRingLoseNoKeptRecord)
{
    constexpr int threads = 6;
    constexpr int perThread = 630;
    const int32_t kinds[] = {
        InstanceEventTrunelCommand,  InstanceEventMidiDeviceAdded,   InstanceEventRenameTrunel,
        InstanceEventReplaceTrunel,  InstanceEventProcessingCrashed, InstanceEventStopProcessing,
        InstanceEventSettingChanged, InstanceEventMidiDeviceRemoved, InstanceEventStartProcessing};
    constexpr int kindCount = sizeof(kinds) / sizeof(kinds[0]);
    static_assert(perThread % kindCount == 0, "every kind equally often");
    for (const bool drainAlong : {false, true})
    {
        InstanceEventQueue queue(32, 8);
        std::atomic<int> finished{0};
        std::vector<std::thread> pushers;
        for (int t = 0; t < threads; ++t)
            pushers.emplace_back(
                [&, t]
                {
                    // Starting at a different kind per thread mixes kept and ordinary pushes at
                    // any moment. The result of push is ignored on purpose, since ordinary records
                    // may be lost here.
                    for (int i = 0; i < perThread; ++i)
                    {
                        InstanceEvent event = numbered(kinds[(i + t) % kindCount], i);
                        event.setInt(1, t);
                        queue.push(event);
                    }
                    ++finished;
                });

        int crashes = 0;
        int ordinary = 0;
        std::vector<int> keptSeen(threads, 0);
        std::vector<int> lastOf(threads, -1);
        InstanceEvent out;
        auto take = [&]
        {
            while (queue.pop(out))
            {
                if (out.kind == InstanceEventProcessingCrashed)
                {
                    // Crash notices are counted before the thread index is read, because they are
                    // not relied on to bring their payload along.
                    ++crashes;
                    continue;
                }
                const int thread = out.getInt(1);
                ASSERT_GE(thread, 0);
                ASSERT_LT(thread, threads);
                // Greater, not equal to the next number: dropped ordinary records and skipped
                // crash notices leave gaps, but the order within a thread must hold.
                ASSERT_GT(out.getInt(0), lastOf[thread]) << "thread " << thread;
                lastOf[thread] = out.getInt(0);
                if (InstanceEventQueue::isKeptKind(out.kind))
                    ++keptSeen[thread];
                else
                    ++ordinary;
            }
        };
        if (drainAlong)
            while (finished.load() < threads)
                take();
        for (auto& pusher : pushers)
            pusher.join();
        // Records pushed between the last drain and the end of the threads are still queued, so
        // one more drain after the joins is needed in both modes.
        take();

        // Each thread pushes every kind perThread / kindCount times.
        const int each = perThread / kindCount;
        // Five of the nine kinds are kept ones, so 630 / 9 = 70 rounds give 350 kept records per
        // thread. Three kinds are ordinary, and the crash notice is counted by itself.
        const int keptPerThread = 5 * each;
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(keptSeen[t], keptPerThread) << "thread " << t << " drain along " << drainAlong;
        EXPECT_EQ(crashes, each * threads) << drainAlong;
        const uint64_t ordinaryPushed = uint64_t(threads) * (3 * each);
        // Every ordinary record was either received or counted as dropped: 6 * 210 = 1260 in
        // total.
        EXPECT_EQ(ordinary + queue.takeDropCount(), ordinaryPushed) << drainAlong;
        if (!drainAlong)
        {
            // Without draining, no slot is freed while the threads run, so at most the 24 slots
            // outside the reserve can hold ordinary records.
            EXPECT_LE(ordinary, 32 - 8);
        }
    }
}

} // namespace
} // namespace zentor
