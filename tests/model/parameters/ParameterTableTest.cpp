// The table of a source's parameters: the same contents and order as an
// ordered map under any run of insertions, lookups and erasures.

#include "model/parameters/ParameterTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

// Turns a number into a distinct pointer that is not null, without building a parameter: 0 gives
// 16, 3 gives 64. These pointers are for comparing and must not be dereferenced.
Parameter* fakeParameter(int32_t value)
{
    return reinterpret_cast<Parameter*>(uintptr_t(value) * 16 + 16);
}

void expectSameAsReference(const ParameterTable& table, const std::map<int32_t, Parameter*>& reference)
{
    // The sizes must agree before the walk, or expected could run past the end of the reference.
    ASSERT_EQ(table.size(), reference.size());
    auto expected = reference.begin();
    for (const auto& entry : table)
    {
        EXPECT_EQ(entry.first, expected->first);
        EXPECT_EQ(entry.second, expected->second);
        ++expected;
    }
}

TEST(ParameterTable, FollowsAnOrderedMapThroughInsertionsLookupsAndErasures)
{
    // The fixed seed makes a failure repeatable. The ids span 53 values over 4000 steps, so
    // operations meet present and absent ids alike.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> ids(-12, 40);
    std::uniform_int_distribution<int> operations(0, 5);
    ParameterTable table;
    std::map<int32_t, Parameter*> reference;
    for (int step = 0; step < 4000; ++step)
    {
        const int32_t id = ids(random);
        switch (operations(random))
        {
        case 0:
        case 1:
            table[id] = fakeParameter(step);
            reference[id] = fakeParameter(step);
            break;
        case 2:
            EXPECT_EQ(table.erase(id), reference.erase(id));
            break;
        case 3:
        {
            // The second form of erasure, through an iterator; an absent id gives end(), which
            // must not be erased.
            auto it = table.find(id);
            if (it != table.end())
            {
                table.erase(it);
                reference.erase(id);
            }
            break;
        }
        case 4:
            // Reading an absent id through [] inserts a null entry, as a map does.
            EXPECT_EQ(table[id], reference[id]);
            break;
        default:
            EXPECT_EQ(table.count(id), reference.count(id));
            // Compacting must not change the contents, which the comparisons below would show.
            if (step % 500 == 0)
                table.compact();
            break;
        }
        const ParameterTable& readOnly = table;
        auto found = readOnly.find(id);
        ASSERT_EQ(found != readOnly.end(), reference.count(id) == 1) << "step " << step;
        if (found != readOnly.end())
        {
            // The assertion above has shown that the id is in the reference, so this [] inserts
            // nothing.
            EXPECT_EQ(found->second, reference[id]);
        }
        // Comparing the whole table at each step would be slow; the lookup above covers the
        // current id in between.
        if (step % 97 == 0)
            expectSameAsReference(table, reference);
    }
    expectSameAsReference(table, reference);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(0), table.end());
}

// After compact(), a lookup on another thread reads live memory and finds
// every pair that stays, while the table grows by appends, takes pairs in
// the middle and loses them.
TEST(ParameterTable, LookupsOnAnotherThreadWhileThePublishedTableChanges)
{
    ParameterTable table;
    constexpr int32_t kKept = 8;
    for (int32_t id = 0; id < kKept; ++id)
        table[id * 100] = fakeParameter(id);
    // Done before the reader starts, since its lookups rely on the table being compacted first.
    table.compact();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader(
        [&]
        {
            const ParameterTable& view = table;
            while (!done.load(std::memory_order_acquire))
                for (int32_t id = 0; id < kKept; ++id)
                    if (view.lookup(id * 100) != fakeParameter(id) || view.count(id * 100) != 1)
                        wrong.fetch_add(1, std::memory_order_relaxed);
        });
    std::mt19937 random(3);
    for (int step = 0; step < 3000; ++step)
    {
        const int32_t between = int32_t(random() % 700) + 1;
        // Multiples of 100 are the ids the reader looks for, so the writer leaves them alone. The
        // other ids from 1 to 699 fall between them or after the smaller ones.
        if (between % 100 == 0)
            continue;
        switch (step % 3)
        {
        case 0:
            // 1000 + step is above all earlier ids, so this pair goes at the end.
            table[1000 + step] = fakeParameter(step); // an append
            break;
        case 1:
            table[between] = fakeParameter(step);
            break;
        default:
            table.erase(between);
            break;
        }
    }
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int32_t id = 0; id < kKept; ++id)
        EXPECT_EQ(table.lookup(id * 100), fakeParameter(id));
}

} // namespace
} // namespace zentor
