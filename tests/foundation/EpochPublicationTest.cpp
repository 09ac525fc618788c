#include "foundation/EpochPublication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zentor
{
namespace
{

// Counts the values alive, so a test sees when a replaced one is freed.
struct Counted
{
    explicit Counted(int value, std::atomic<int>& alive) : value(value), alive(alive) { alive.fetch_add(1); }
    ~Counted() { alive.fetch_sub(1); }
    int value;
    std::atomic<int>& alive;
};

// A read that began before a replacement keeps the value it took: the
// replacement returns, and frees that value, only after the read ends.
TEST(EpochPublication, AReplacementWaitsForTheReadThatMaySeeTheOldValue)
{
    std::atomic<int> alive{0};
    EpochPublication<Counted> published(new Counted(1, alive));
    std::atomic<bool> replaced{false};
    std::thread replacer;
    {
        EpochPublication<Counted>::Read read(published);
        replacer = std::thread(
            [&]
            {
                published.replace(new Counted(2, alive));
                replaced.store(true);
            });
        // Whatever the replacing thread has done by now, the read's value lives.
        for (int i = 0; i < 1000 && alive.load() < 2; ++i)
            std::this_thread::yield();
        EXPECT_EQ(read->value, 1);
        EXPECT_FALSE(replaced.load());
        EXPECT_GE(alive.load(), 1);
    }
    replacer.join();
    EXPECT_TRUE(replaced.load());
    EXPECT_EQ(alive.load(), 1);
    EpochPublication<Counted>::Read after(published);
    EXPECT_EQ(after->value, 2);
    EXPECT_EQ(published.latest(), after.get());
}

// Readers on another thread while values are replaced one after another:
// each read sees a whole, living value, and every replaced one is freed.
TEST(EpochPublication, ReadersNeverMeetAFreedValue)
{
    std::atomic<int> alive{0};
    {
        EpochPublication<Counted> published(new Counted(0, alive));
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::atomic<int> torn{0};
        std::thread reader(
            [&]
            {
                while (!stop.load())
                {
                    EpochPublication<Counted>::Read read(published);
                    if (!read.get() || read->value < 0 || &read->alive != &alive)
                        torn.fetch_add(1);
                    reads.fetch_add(1);
                }
            });
        while (reads.load() == 0)
            std::this_thread::yield();
        for (int round = 1; round <= 200; ++round)
            published.replace(new Counted(round, alive));
        stop.store(true);
        reader.join();
        EXPECT_EQ(torn.load(), 0);
        EXPECT_EQ(alive.load(), 1);
        published.replace(nullptr);
        EXPECT_EQ(alive.load(), 0);
        EpochPublication<Counted>::Read none(published);
        EXPECT_EQ(none.get(), nullptr);
    }
    EXPECT_EQ(alive.load(), 0);
}

} // namespace
} // namespace zentor
