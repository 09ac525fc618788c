// The table of a source's parameters: the same contents and order as an
// ordered map under any run of insertions, lookups and erasures.

#include "model/ParameterTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace zentor
{
namespace
{

// Maps a step to a distinct, non-null pointer: 0 gives 16 and 3 gives 64. The added 16 keeps step
// 0 apart from the null that [] inserts. The result may only be compared, since no object lives
// there.
Parameter* fakeParameter(int32_t value)
{
    return reinterpret_cast<Parameter*>(uintptr_t(value) * 16 + 16);
}

// The size check comes first because the loop advances expected without testing for its end. A
// failed ASSERT returns from this helper only, so the calling test goes on.
void expectSameAsReference(const ParameterTable& table, const std::map<int32_t, Parameter*>& reference)
{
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
    std::mt19937 random(7);
    // Only 53 ids over 4000 steps, so ids are often overwritten, erased and inserted again;
    // negative ones are included.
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
            // Compacts only when this case falls on a multiple of 500, so at most eight times in a
            // run.
            if (step % 500 == 0)
                table.compact();
            break;
        }
        const ParameterTable& readOnly = table;
        auto found = readOnly.find(id);
        ASSERT_EQ(found != readOnly.end(), reference.count(id) == 1) << "step " << step;
        if (found != readOnly.end())
        {
            // Indexing the reference cannot insert here, because the ASSERT above has shown that
            // both hold the id.
            EXPECT_EQ(found->second, reference[id]);
        }
        if (step % 97 == 0)
            expectSameAsReference(table, reference);
    }
    expectSameAsReference(table, reference);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(0), table.end());
}

} // namespace
} // namespace zentor
