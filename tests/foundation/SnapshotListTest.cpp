#include "foundation/SnapshotList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

struct Item
{
    std::atomic<int> visits{0};
    std::atomic<bool> alive{true};
};

// A walker on one thread while another edits the list: every visited item
// is listed at that moment, and after removeFirst returns the walker never
// reaches the removed item again.
TEST(SnapshotList, RemovalWaitsOutTheWalkThatMaySeeTheItem)
{
    SnapshotList<Item> list("test");
    Item permanent;
    list.append(&permanent);

    std::atomic<bool> stop{false};
    std::atomic<int> visitsOfDead{0};
    std::thread walker(
        [&]
        {
            while (!stop.load())
                list.forEach(
                    [&](Item* item)
                    {
                        if (!item->alive.load())
                            visitsOfDead.fetch_add(1);
                        item->visits.fetch_add(1);
                    });
        });

    while (permanent.visits.load() == 0) // the walker runs
        std::this_thread::yield();
    for (int round = 0; round < 100; ++round)
    {
        Item transient;
        list.append(&transient);
        list.append(&transient);
        EXPECT_TRUE(list.removeFirst(&transient));
        EXPECT_TRUE(list.removeFirst(&transient));
        transient.alive.store(false); // from now on a visit would be a fault
        std::this_thread::yield();
    }
    stop.store(true);
    walker.join();

    EXPECT_EQ(visitsOfDead.load(), 0);
    EXPECT_GT(permanent.visits.load(), 0);
    EXPECT_EQ(list.size(), 1u);
}

TEST(SnapshotList, KeepsOrderAndDuplicates)
{
    SnapshotList<Item> list("test");
    Item a, b;
    EXPECT_FALSE(list.removeFirst(&a));
    list.append(&a);
    list.append(&b);
    list.append(&a);
    std::vector<Item*> seen;
    list.forEach([&](Item* item) { seen.push_back(item); });
    EXPECT_EQ(seen, (std::vector<Item*>{&a, &b, &a}));
    EXPECT_TRUE(list.removeFirst(&a));
    seen.clear();
    list.forEach([&](Item* item) { seen.push_back(item); });
    EXPECT_EQ(seen, (std::vector<Item*>{&b, &a}));
    list.clear();
    EXPECT_EQ(list.size(), 0u);
}

} // namespace
} // namespace zentor
