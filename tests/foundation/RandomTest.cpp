#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

TEST(Random, MatchesTheReferenceSequence)
{
    seedRandom(5489);
    uint32_t draw = 0;
    for (int i = 0; i < 10000; ++i)
        draw = randomUInt32();
    EXPECT_EQ(draw, 4123659995u);

    for (uint32_t seed : {0u, 1u, 42u, 0xdeadbeefu})
    {
        seedRandom(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(randomUInt32(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST(Random, ConversionsReachBothEnds)
{
    EXPECT_EQ(randomDrawToFloatSigned(0), -1.0f);
    EXPECT_EQ(randomDrawToFloatSigned(4294967295u), 1.0f);
    EXPECT_EQ(randomDrawToDouble01(0), 0.0);
    EXPECT_EQ(randomDrawToDouble01(4294967295u), 1.0);
    seedRandom(1);
    for (int i = 0; i < 1000; ++i)
    {
        float s = randomFloatSigned();
        double d = randomDouble01();
        ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
        ASSERT_TRUE(d >= 0.0 && d <= 1.0);
    }
}

TEST(Random, ConcurrentDrawsShareOneSequence)
{
    constexpr int threads = 8, perThread = 20000;
    seedRandom(77);
    std::vector<std::vector<uint32_t>> draws(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                draws[t].reserve(perThread);
                for (int i = 0; i < perThread; ++i)
                    draws[t].push_back(randomUInt32());
            });
    for (auto& worker : workers)
        worker.join();

    std::vector<uint32_t> all;
    for (auto& d : draws)
        all.insert(all.end(), d.begin(), d.end());
    std::mt19937 reference(77);
    std::vector<uint32_t> expected(all.size());
    for (auto& e : expected)
        e = reference();
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected); // no word drawn twice, none skipped
}

} // namespace
} // namespace zentor
