// The watch of resident growth: the outermost watch sets the start and the
// limit, inner ones share them, the verdict lasts until the outermost ends,
// and growth while excluded does not count.

#include "foundation/ResidentGrowth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zentor::test
{
namespace
{

// Asks as a builder does, once a module, until the watch has read the growth.
bool overAfterAWholeRound()
{
    bool over = false;
    for (uint32_t i = 0; i < ResidentGrowthWatch::kReadEvery; ++i)
        over = ResidentGrowthWatch::over() || over;
    return over;
}

TEST(ResidentGrowthWatch, InnerWatchesShareTheOutermostLimitAndItsVerdict)
{
    EXPECT_GT(residentBytes(), 0u);
    EXPECT_FALSE(overAfterAWholeRound()) << "no watch, no verdict";
    {
        ResidentGrowthWatch outer(uint64_t(16) << 20);
        EXPECT_FALSE(overAfterAWholeRound());
        std::vector<unsigned char> filled(size_t(48) << 20);
        std::fill(filled.begin(), filled.end(), 1);
        {
            ResidentGrowthWatch inner(uint64_t(1) << 40);
            EXPECT_EQ(ResidentGrowthWatch::limit(), uint64_t(16) << 20);
            EXPECT_TRUE(overAfterAWholeRound());
            EXPECT_EQ(filled.back(), 1);
        }
        EXPECT_TRUE(ResidentGrowthWatch::over()) << "the verdict lasts";
    }
    EXPECT_FALSE(ResidentGrowthWatch::over());
    EXPECT_EQ(ResidentGrowthWatch::limit(), 0u);
    ResidentGrowthWatch next(uint64_t(1) << 40);
    EXPECT_FALSE(overAfterAWholeRound()) << "a new watch starts afresh";
}

TEST(ResidentGrowthWatch, GrowthWhileExcludedIsNotCounted)
{
    ResidentGrowthWatch watch(uint64_t(16) << 20);
    std::vector<unsigned char> media;
    {
        const ResidentGrowthWatch::Excluded excluded;
        media.assign(size_t(48) << 20, 1);
    }
    EXPECT_FALSE(overAfterAWholeRound());
    std::vector<unsigned char> modules(size_t(48) << 20, 1);
    EXPECT_TRUE(overAfterAWholeRound());
    EXPECT_EQ(media.back() + modules.back(), 2);
}

} // namespace
} // namespace zentor::test
