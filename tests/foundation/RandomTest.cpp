/*
 * Checks the random words drawn through the seeded sequence against std::mt19937, then how the
 * sequence behaves when threads share it. Seeding replaces state that the whole process shares, so
 * the tests seed before they draw and join their threads before they end. The threaded tests
 * cannot predict which thread gets which word, so they compare sets of words and not their order.
 */
#include "foundation/Random.h"
#include "foundation/RealtimeSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

TEST(Random, MatchesTheReferenceSequence)
{
    // 5489 is the default seed of std::mt19937, and the C++ standard fixes its 10000th output as
    // this value.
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
    // The ranges are closed: draw 0 gives exactly the lower end and 4294967295 (2^32 - 1) exactly
    // the upper, so callers must expect 1.0 itself.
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
                // The outer vector keeps its size while the workers run and each appends to its
                // own element, so the test needs no lock of its own.
                draws[t].reserve(perThread);
                for (int i = 0; i < perThread; ++i)
                    draws[t].push_back(randomUInt32());
            });
    for (auto& worker : workers)
        worker.join();

    std::vector<uint32_t> all;
    for (auto& d : draws)
        all.insert(all.end(), d.begin(), d.end());
    // Each thread takes the sequence in runs of up to 256 words: what it has
    // not drawn yet when the test ends is skipped.
    std::mt19937 reference(77);
    // 160000 drawn words plus 8 * 256 = 2048 that may have been skipped: every drawn word lies
    // within the first 162048.
    std::vector<uint32_t> expected(all.size() + threads * 256);
    for (auto& e : expected)
        e = reference();
    // std::includes needs both ranges sorted, and it counts repeats.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    // No word drawn twice, none from outside the sequence.
    EXPECT_TRUE(std::includes(expected.begin(), expected.end(), all.begin(), all.end()));
}

TEST(Random, ARealTimeThreadDrawsWhileAnotherThreadHoldsTheSequence)
{
    seedRandom(99);
    std::promise<std::vector<uint32_t>> drawn;
    std::future<std::vector<uint32_t>> result = drawn.get_future();
    std::vector<uint32_t> draws;
    // Room for all 2000 words is made here, so that push_back does not allocate inside the
    // real-time section.
    draws.reserve(2000);
    std::thread drawer;
    {
        // The hold ends with this block, before the join: a drawer that did wait for it is then
        // released, and the test fails without hanging.
        RandomSequenceHold preemptedHolder;
        drawer = std::thread(
            [&]
            {
                {
                    RealtimeSection section;
                    for (int i = 0; i < 2000; ++i)
                        draws.push_back(randomUInt32());
                }
                // Handing the words over copies them: after the section.
                drawn.set_value(draws);
            });
        const bool finished = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(finished) << "the real-time thread waited for the holder";
    }
    drawer.join();
    const std::vector<uint32_t> words = result.get();
    EXPECT_GT(std::set<uint32_t>(words.begin(), words.end()).size(), 1990u);
    // Once the sequence is free again a thread draws from it: the reference words.
    seedRandom(99);
    std::mt19937 reference(99);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(randomUInt32(), reference()) << "draw " << i;
}

} // namespace
} // namespace zentor
