/*
 * Checks a 60 Hz TickBroadcaster against a clock that is moved by hand, so its rate limit, the
 * elapsed time it reports and changes to its list during a call can be tested without waiting. A
 * test moves fakeSeconds and then calls tick(), and the broadcaster reads the new time through
 * fakeNow. The recording listeners append their names to one list owned by the fixture, which
 * makes the order of calls across listeners visible. Small listener classes inside the tests
 * leave, add, remove, tick again or throw from within their own call.
 */
#include "engine/TickBroadcaster.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zentor
{
namespace
{

// In seconds, while listeners are told milliseconds: two moves of 0.010 arrive as 20.0. The
// variable is shared by the tests of this file, hence the reset in SetUp.
double fakeSeconds = 0.0;
double fakeNow()
{
    return fakeSeconds;
}

class RecordingIdleListener : public GuiIdleListener
{
public:
    // Keeps a reference to the list, so the list must outlive the listener. Several listeners
    // write to the same one.
    RecordingIdleListener(std::vector<std::string>& calls, std::string name)
        : calls(calls), name(std::move(name))
    {
    }
    void onGuiIdle(double elapsedMs) override
    {
        calls.push_back(name);
        elapsed.push_back(elapsedMs);
    }
    std::vector<std::string>& calls;
    std::string name;
    std::vector<double> elapsed;
};

class TickBroadcasterTest : public testing::Test
{
protected:
    // Starts well above zero, so the test that turns the clock back by five seconds still reads a
    // positive time.
    void SetUp() override { fakeSeconds = 1000.0; }
    std::vector<std::string> calls;
};

TEST_F(TickBroadcasterTest, ThousandTicksWithinOnePeriodFireAtMostOnce)
{
    TickBroadcaster broadcaster(60.0, fakeNow);
    RecordingIdleListener listener(calls, "a");
    broadcaster.addListener(&listener);
    // A thousandth of a period, about 16.7 microseconds. A thousand steps of 0.999 of it add up to
    // 0.999 of a period, just short of the next firing.
    const double step = (1.0 / 60.0) / 1000.0;
    for (int i = 0; i < 1000; ++i)
    {
        fakeSeconds += step * 0.999;
        broadcaster.tick();
    }
    EXPECT_LE(calls.size(), 1u);

    // Driven without pause for one second, it fires at most 60 times.
    calls.clear();
    // The steps of 0.1 ms add up to one second, which holds 60 periods of 16.67 ms. The lower
    // bound of 59 leaves room for firings that have to wait for the next step.
    for (int i = 0; i < 10000; ++i)
    {
        fakeSeconds += 1.0 / 10000.0;
        broadcaster.tick();
    }
    EXPECT_GE(calls.size(), 59u);
    EXPECT_LE(calls.size(), 60u);
}

TEST_F(TickBroadcasterTest, ListenersHearTheAccumulatedTimeInOrder)
{
    TickBroadcaster broadcaster(60.0, fakeNow);
    RecordingIdleListener a(calls, "a"), b(calls, "b");
    broadcaster.addListener(&a);
    // The null entry must not take a turn or break the pass: the calls expected below are a, b, a.
    broadcaster.addListener(nullptr);
    broadcaster.addListener(&b);
    broadcaster.addListener(&a); // twice: called twice

    // 10 ms is below the period of 16.67 ms, so nothing fires yet. The second move brings the sum
    // to 20 ms, and the listener is told all of it, not just the last 10.
    fakeSeconds += 0.010;
    broadcaster.tick();
    EXPECT_TRUE(calls.empty());
    fakeSeconds += 0.010;
    broadcaster.tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));
    ASSERT_EQ(b.elapsed.size(), 1u);
    EXPECT_NEAR(b.elapsed[0], 20.0, 1e-6);

    // A pause of two seconds counts as one period at most.
    calls.clear();
    fakeSeconds += 2.0;
    broadcaster.tick();
    ASSERT_EQ(b.elapsed.size(), 2u);
    // An uncapped pause would be reported as about 2000 ms. The value lies between one period and
    // just over two, as time left from the earlier firing may be added to the capped pause.
    EXPECT_LT(b.elapsed[1], 34.0);
    EXPECT_GE(b.elapsed[1], 1000.0 / 60.0 - 1e-9);

    // A clock that runs backwards counts as no time.
    fakeSeconds -= 5.0;
    broadcaster.tick();
    EXPECT_EQ(b.elapsed.size(), 2u);
}

TEST_F(TickBroadcasterTest, RemovalTakesTheFirstOccurrence)
{
    TickBroadcaster broadcaster(60.0, fakeNow);
    RecordingIdleListener a(calls, "a"), b(calls, "b"), never(calls, "never");
    broadcaster.addListener(&a);
    broadcaster.addListener(&b);
    broadcaster.addListener(&a);
    // Removing a listener that was never added, or null, reports false and leaves the three
    // entries alone.
    EXPECT_FALSE(broadcaster.removeListener(&never));
    EXPECT_FALSE(broadcaster.removeListener(nullptr));
    EXPECT_EQ(broadcaster.size(), 3u);
    EXPECT_TRUE(broadcaster.removeListener(&a));
    fakeSeconds += 1.0;
    broadcaster.tick();
    // From a, b, a the first a goes, so b now comes first. The whole second that passed gives one
    // call per entry, not sixty.
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
}

TEST_F(TickBroadcasterTest, ListenerMayLeaveDuringItsCall)
{
    class Leaving : public GuiIdleListener
    {
    public:
        explicit Leaving(TickBroadcaster& owner) : owner(owner) {}
        void onGuiIdle(double) override
        {
            ++count;
            // Changes the list while tick() is walking through it. The walk must neither skip the
            // entry that moves up nor call this one again.
            owner.removeListener(this);
        }
        TickBroadcaster& owner;
        int count = 0;
    };
    TickBroadcaster broadcaster(60.0, fakeNow);
    Leaving leaving(broadcaster);
    RecordingIdleListener after(calls, "after");
    broadcaster.addListener(&leaving);
    broadcaster.addListener(&after);
    fakeSeconds += 1.0;
    broadcaster.tick();
    EXPECT_EQ(leaving.count, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"after"})); // the next one keeps its turn
    fakeSeconds += 1.0;
    broadcaster.tick();
    EXPECT_EQ(leaving.count, 1);
    EXPECT_EQ(broadcaster.size(), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"after", "after"}));
}

// A listener that registers another one, or removes one not yet called, during
// a tick: the newcomer waits for the next tick, the removed one is skipped,
// and a tick run from inside a call (a modal loop) reaches the newcomer.
TEST_F(TickBroadcasterTest, ChangesDuringATickTakeEffectFromTheNextTick)
{
    class Changing : public GuiIdleListener
    {
    public:
        void onGuiIdle(double) override
        {
            calls.push_back("changing");
            // The pointer is cleared before the call, so the request is made once even though this
            // method runs again on later and nested ticks.
            if (toAdd)
                owner->addListener(std::exchange(toAdd, nullptr));
            if (toRemove)
                owner->removeListener(std::exchange(toRemove, nullptr));
            if (nestedTick)
            {
                // Cleared before ticking, because the nested tick calls this method again and
                // would otherwise recurse without end.
                nestedTick = false;
                // The nested tick needs a period of its own, or the rate limit would swallow it.
                fakeSeconds += 1.0;
                owner->tick();
            }
        }
        std::vector<std::string>& calls;
        TickBroadcaster* owner;
        GuiIdleListener* toAdd = nullptr;
        GuiIdleListener* toRemove = nullptr;
        bool nestedTick = false;
        Changing(std::vector<std::string>& calls, TickBroadcaster* owner) : calls(calls), owner(owner) {}
    };
    TickBroadcaster broadcaster(60.0, fakeNow);
    Changing changing(calls, &broadcaster);
    RecordingIdleListener added(calls, "added"), removed(calls, "removed"), last(calls, "last");
    // Registered first, so that the listener it removes has not had its turn yet in the same pass.
    broadcaster.addListener(&changing);
    broadcaster.addListener(&removed);
    broadcaster.addListener(&last);
    changing.toAdd = &added;
    changing.toRemove = &removed;
    fakeSeconds += 1.0;
    broadcaster.tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"changing", "last"}));

    calls.clear();
    fakeSeconds += 1.0;
    broadcaster.tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"changing", "last", "added"}));

    // The nested tick calls everyone once, the newcomer included; the outer
    // tick then goes on where it was.
    calls.clear();
    RecordingIdleListener late(calls, "late");
    changing.toAdd = &late;
    changing.nestedTick = true;
    fakeSeconds += 1.0;
    broadcaster.tick();
    // The first entry is the outer call, the next four are the nested pass, and the closing
    // "last", "added" are the rest of the outer pass. That pass began before "late" was registered
    // and leaves it out.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"changing", "changing", "last", "added", "late", "last", "added"}));
}

TEST_F(TickBroadcasterTest, AThrowingListenerIsLoggedAndDroppedAndTheOthersGoOn)
{
    class Throwing : public GuiIdleListener
    {
    public:
        void onGuiIdle(double) override
        {
            ++count;
            throw std::runtime_error("editor gone");
        }
        int count = 0;
    };
    TickBroadcaster broadcaster(60.0, fakeNow);
    RecordingIdleListener before(calls, "before");
    Throwing throwing;
    RecordingIdleListener after(calls, "after");
    broadcaster.addListener(&before);
    broadcaster.addListener(&throwing);
    broadcaster.addListener(&after);
    test::LogCapture log;
    // The second pass shows that the listener was dropped: its count stays at 1 and the message is
    // logged once, while its neighbours are called in both passes.
    for (int pass = 0; pass < 2; ++pass)
    {
        fakeSeconds += 1.0;
        broadcaster.tick();
    }
    EXPECT_EQ(throwing.count, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after", "before", "after"}));
    EXPECT_EQ(log.count("idle listener removed after an exception: editor gone"), 1u);
    EXPECT_FALSE(broadcaster.removeListener(&throwing));
    EXPECT_EQ(broadcaster.size(), 2u);
}

} // namespace
} // namespace zentor
