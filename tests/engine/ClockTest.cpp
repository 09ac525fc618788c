#include "engine_records/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zentor
{
namespace
{

// Writes "<name>:<position>:<pre|post>" into a shared journal.
class RecordingListener : public ClockListener
{
public:
    RecordingListener(std::string name, std::vector<std::string>& journal)
        : name(std::move(name)), journal(journal)
    {
    }
    void tick(uint64_t position, bool beforeBlock) override
    {
        journal.push_back(name + ":" + std::to_string(position) + (beforeBlock ? ":pre" : ":post"));
    }

private:
    std::string name;
    std::vector<std::string>& journal;
};

using Journal = std::vector<std::string>;

TEST(Clock, FiresEachListInRegistrationOrderWithItsFlag)
{
    Journal journal;
    RecordingListener a("a", journal), b("b", journal), c("c", journal);
    Clock clock;
    clock.addPreClockListener(&a);
    clock.addPreClockListener(nullptr);
    clock.addPostClockListener(&b);
    clock.addPostClockListener(&c);
    clock.addPostClockListener(&a);
    EXPECT_EQ(clock.preClockListenerCount(), 1u);
    EXPECT_EQ(clock.postClockListenerCount(), 3u);

    clock.firePreClock(512);
    clock.firePostClock(512);
    EXPECT_EQ(journal, (Journal{"a:512:pre", "b:512:post", "c:512:post", "a:512:post"}));
}

TEST(Clock, DuplicatesAreCalledPerRegistrationAndRemovedOneAtATime)
{
    Journal journal;
    RecordingListener a("a", journal), b("b", journal), stranger("x", journal);
    Clock clock;
    clock.addPostClockListener(&a);
    clock.addPostClockListener(&b);
    clock.addPostClockListener(&a);

    clock.firePostClock(1);
    EXPECT_EQ(journal, (Journal{"a:1:post", "b:1:post", "a:1:post"}));

    EXPECT_FALSE(clock.removePostClockListener(&stranger));
    EXPECT_FALSE(clock.removePostClockListener(nullptr));
    EXPECT_FALSE(clock.removePreClockListener(&a)); // lives on the other list
    EXPECT_EQ(clock.postClockListenerCount(), 3u);

    EXPECT_TRUE(clock.removePostClockListener(&a)); // the first occurrence goes
    journal.clear();
    clock.firePostClock(2);
    EXPECT_EQ(journal, (Journal{"b:2:post", "a:2:post"}));

    EXPECT_TRUE(clock.removePostClockListener(&a));
    EXPECT_FALSE(clock.removePostClockListener(&a));
    journal.clear();
    clock.firePostClock(3);
    EXPECT_EQ(journal, (Journal{"b:3:post"}));
}

TEST(Clock, PreListRemovalKeepsTheOrderOfTheRest)
{
    Journal journal;
    RecordingListener a("a", journal), b("b", journal), c("c", journal);
    Clock clock;
    clock.addPreClockListener(&a);
    clock.addPreClockListener(&b);
    clock.addPreClockListener(&c);
    EXPECT_TRUE(clock.removePreClockListener(&b));
    clock.firePreClock(7);
    EXPECT_EQ(journal, (Journal{"a:7:pre", "c:7:pre"}));
}

class CountingListener : public ClockListener
{
public:
    void tick(uint64_t, bool) override { ++calls; }
    int calls = 0;
};

TEST(Clock, DestroyingAClockWithListenersCallsNone)
{
    CountingListener listener;
    {
        Clock clock;
        clock.addPreClockListener(&listener);
        clock.addPostClockListener(&listener);
    }
    EXPECT_EQ(listener.calls, 0);
}

} // namespace
} // namespace zentor
