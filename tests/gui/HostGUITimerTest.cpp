/*
 * Checks when the idle timer calls its GUI and non-GUI listeners, and how much elapsed time it
 * reports to the GUI ones. The fixture's tests put a hand-moved clock under the timer and send
 * each timer message themselves, so call counts and times can be stated exactly. The clock and the
 * timer are shared by the whole process, so every test has to leave with the timer destroyed. The
 * last test uses the real clock and the toolkit's own timer, and so accepts a range of counts.
 */
#include "gui/framework/HostGUITimer.h"

#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor
{
namespace
{

double fakeSeconds = 100.0;
double readFakeSeconds()
{
    return fakeSeconds;
}

struct CountingGuiListener : GuiIdleListener
{
    std::vector<double> calls;
    void onGuiIdle(double elapsedMs) override { calls.push_back(elapsedMs); }
};

struct CountingListener : NonGuiIdleListener
{
    int calls = 0;
    void onIdle() override { ++calls; }
};

// The timer on the fake clock; each test drives the timer messages itself.
class HostGUITimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakeSeconds = 100.0;
        HostGUITimer::setTimeSource(readFakeSeconds);
    }
    void TearDown() override
    {
        // Some tests end with listeners still registered although their locals are gone, so no
        // tick may run before this. It also runs when a test has already destroyed the timer.
        HostGUITimer::destroy();
        HostGUITimer::setTimeSource(nullptr);
    }

    static void tickAfter(double milliseconds)
    {
        // The clock moves before the tick, so the tick sees the time as already passed. It counts
        // in seconds: 50 ms add 0.05.
        fakeSeconds += milliseconds / 1000.0;
        HostGUITimer::timerTick();
    }
};

TEST_F(HostGUITimerTest, SteadyTicksCallGuiIdleEverySecondTickWithAboutAHundredMilliseconds)
{
    HostGUITimer::instance().start();
    CountingGuiListener gui;
    CountingListener other;
    HostGUITimer::instance().addGuiIdleListener(&gui);
    HostGUITimer::instance().addNonGuiIdleListener(&other);
    for (int tick = 1; tick <= 20; ++tick)
    {
        tickAfter(50.0);
        // The period is 1000 / 15 = 66.67 ms: one tick of 50 ms is too short, two make 100. The
        // integer division gives 0, 1, 1, 2 for ticks 1 to 4.
        EXPECT_EQ(static_cast<size_t>(tick / 2), gui.calls.size()) << "after tick " << tick;
    }
    for (double elapsed : gui.calls)
        EXPECT_NEAR(100.0, elapsed, 1e-6);
    // Every second or third tick.
    EXPECT_GE(other.calls, 6);
    EXPECT_LE(other.calls, 10);
}

TEST_F(HostGUITimerTest, APauseGivesOneCallOfAtMostAPeriodPlusTheRemainder)
{
    HostGUITimer::instance().start();
    CountingGuiListener gui;
    HostGUITimer::instance().addGuiIdleListener(&gui);
    tickAfter(50.0);
    tickAfter(50.0);
    tickAfter(50.0); // 50 ms carried over
    ASSERT_EQ(1u, gui.calls.size());
    // The long gap counts as a single period on top of the 50 ms carried over: 66.67 + 50 = 116.67
    // ms are reported, not 1050. Nothing is left over, so the next 50 ms stay below a period.
    tickAfter(1000.0);
    ASSERT_EQ(2u, gui.calls.size());
    const double periodMs = 1000.0 / 15.0;
    EXPECT_NEAR(periodMs + 50.0, gui.calls[1], 1e-6);
    tickAfter(50.0);
    EXPECT_EQ(2u, gui.calls.size()) << "no burst after the pause";
}

TEST_F(HostGUITimerTest, ListenersBeforeStartAreDroppedAndTwiceMeansTwice)
{
    HostGUITimer& timer = HostGUITimer::instance();
    CountingGuiListener early;
    CountingListener earlyOther;
    timer.addGuiIdleListener(&early);
    timer.addNonGuiIdleListener(&earlyOther);
    EXPECT_FALSE(timer.removeGuiIdleListener(&early));
    EXPECT_FALSE(timer.removeNonGuiIdleListener(&earlyOther));
    timer.start();
    CountingGuiListener twice;
    timer.addGuiIdleListener(&twice);
    timer.addGuiIdleListener(&twice);
    timer.addGuiIdleListener(nullptr);
    for (int tick = 0; tick < 4; ++tick)
        tickAfter(50.0);
    EXPECT_TRUE(early.calls.empty());
    EXPECT_EQ(0, earlyOther.calls);
    // Four ticks make two rounds, and each round reaches both registrations: 2 x 2 = 4. With one
    // removed, two more ticks add a single call.
    EXPECT_EQ(4u, twice.calls.size());

    EXPECT_TRUE(timer.removeGuiIdleListener(&twice));
    tickAfter(50.0);
    tickAfter(50.0);
    EXPECT_EQ(5u, twice.calls.size()) << "one registration is left";
    EXPECT_TRUE(timer.removeGuiIdleListener(&twice));
    EXPECT_FALSE(timer.removeGuiIdleListener(&twice));
}

TEST_F(HostGUITimerTest, ATimerMessageWithoutTheSingletonDoesNothing)
{
    HostGUITimer::timerTick();
    EXPECT_FALSE(HostGUITimer::exists()) << "a message does not create the timer";

    HostGUITimer::instance().start();
    CountingGuiListener gui;
    CountingListener other;
    HostGUITimer::instance().addGuiIdleListener(&gui);
    HostGUITimer::instance().addNonGuiIdleListener(&other);
    HostGUITimer::destroy();
    for (int tick = 0; tick < 4; ++tick)
        tickAfter(50.0);
    EXPECT_FALSE(HostGUITimer::exists());
    EXPECT_TRUE(gui.calls.empty());
    EXPECT_EQ(0, other.calls);
}

TEST(HostGUITimerReal, TheToolkitTimerCallsGuiIdleAboutTenTimesASecond)
{
    HostGUITimer::setTimeSource(nullptr);
    HostGUITimer::instance().start();
    CountingGuiListener gui;
    HostGUITimer::instance().addGuiIdleListener(&gui);
    test::pumpEvents(2000);
    HostGUITimer::instance().removeGuiIdleListener(&gui);
    HostGUITimer::destroy();
    // 20 expected; a loaded machine delays some messages.
    EXPECT_GE(gui.calls.size(), 12u);
    EXPECT_LE(gui.calls.size(), 22u);
    // A tick adds at most one period to a remainder shorter than a period, so the bound is 2 x
    // 66.67 = 133.33 ms.
    for (double elapsed : gui.calls)
        EXPECT_LE(elapsed, 2.0 * 1000.0 / 15.0 + 1e-6);
}

} // namespace
} // namespace zentor
