/*
 * Drives IntervalClock from a settable time, then checks the timer method setting and the local
 * epoch against real time. Each clock test sets fakeNow before it builds the clock, and fakeClock
 * hands the current value back on every poll. The timer method outlives a test, so both timer
 * tests end by selecting method 0 again.
 */
#include "foundation/Time.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace zentor
{
namespace
{

double fakeNow = 0.0;
double fakeClock()
{
    return fakeNow;
}

// Polls a clock every `interval` seconds and returns how each poll answered.
std::vector<bool> poll(double rate, double interval, int polls)
{
    fakeNow = 100.0;
    IntervalClock clock(rate, &fakeClock);
    std::vector<bool> answers;
    for (int i = 0; i < polls; ++i)
    {
        fakeNow += interval;
        answers.push_back(clock.periodElapsed());
    }
    return answers;
}

TEST(IntervalClock, ThrottlesToOnePeriodPerCall)
{
    // At rate 10 the period is 0.1 s: 0.051 falls short and 0.102 passes it, so every second poll
    // answers true. With 0.3 s between polls three periods go by, yet a poll can only answer once.
    EXPECT_EQ(poll(10, 0.051, 6), (std::vector<bool>{false, true, false, true, false, true}));
    EXPECT_EQ(poll(10, 0.300, 4), (std::vector<bool>{true, true, true, true}));
}

TEST(IntervalClock, ReportsAccumulatedTimeAndNeverRunsBackwards)
{
    fakeNow = 10.0;
    IntervalClock clock(10, &fakeClock);
    double elapsed = -1;
    fakeNow = 10.06;
    EXPECT_FALSE(clock.periodElapsedWithTime(&elapsed));
    EXPECT_NEAR(elapsed, 0.06, 1e-9);
    fakeNow = 5.0; // earlier: counts as no time
    EXPECT_FALSE(clock.periodElapsedWithTime(&elapsed));
    EXPECT_NEAR(elapsed, 0.06, 1e-9);
    fakeNow = 12.0; // a long pause counts as one period
    EXPECT_TRUE(clock.periodElapsedWithTime(&elapsed));
    EXPECT_LT(elapsed, 0.1 + 0.06 + 1e-9);
    // Restarting drops any time carried over, so 0.05 s later only half a period has passed.
    clock.restart();
    fakeNow = 12.05;
    EXPECT_FALSE(clock.periodElapsed());
}

TEST(TimerMethod, UnknownMethodFallsBackToTheCounter)
{
    test::LogCapture capture;
    setTimerMethod(7);
    EXPECT_EQ(getTimerMethod(), 0);
    EXPECT_TRUE(capture.contains("TIMER METHOD Unknown !! 7"));
    EXPECT_EQ(capture.lines().at(0).substr(0, 4), "E:0x");
    setTimerMethod(2);
    EXPECT_TRUE(capture.contains("TIMER METHOD: timeGetTime()"));
    setTimerMethod(0);
    EXPECT_TRUE(capture.contains("TIMER METHOD: QueryPerformanceCounter()"));
}

TEST(TimerMethod, TickMethodAdvancesInMilliseconds)
{
    test::LogCapture capture;
    setTimerMethod(2);
    double a = 0, b = 0;
    getTimeSeconds(&a);
    do
        getTimeSeconds(&b);
    while (b == a);
    // Whole milliseconds, in steps of at least one.
    EXPECT_NEAR(std::fmod(b * 1000.0 + 0.5, 1.0), 0.5, 1e-6);
    // The added half keeps rounding errors away from the wrap: 12.9999999 ms alone would leave
    // 0.9999999, with the half it leaves 0.4999999.
    EXPECT_NEAR(std::fmod(a * 1000.0 + 0.5, 1.0), 0.5, 1e-6);
    EXPECT_GE(b - a, 0.001 - 1e-9);
    setTimerMethod(0);
}

TEST(LocalEpoch, IsUtcPlusTheLocalOffset)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The two clock reads can fall in different seconds, hence the tolerance.
    EXPECT_NEAR(static_cast<double>(localEpochSeconds()), static_cast<double>(now + local.tm_gmtoff), 2.0);
}

} // namespace
} // namespace zentor
