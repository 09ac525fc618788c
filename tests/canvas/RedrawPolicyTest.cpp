/*
 * Checks when a paint request leads to a frame, to a delayed retry or to nothing, without a window
 * or real time. Each policy reads its time from fakeClock, so a test sets fakeNow, builds the
 * policy, moves the time on and calls onPaint. The returned action and retriggerDelayMs belong
 * together: the delay read after a paint is the one that paint decided on.
 */
#include "canvas/RedrawPolicy.h"

#include <gtest/gtest.h>

using namespace zentor::canvas;

namespace
{
// Time in seconds, shared by every test here. Set it before building a policy, which measures its
// first interval from that moment.
double fakeNow = 0.0;
double fakeClock()
{
    return fakeNow;
}

struct PaintCase
{
    // `clockElapsed` is not passed to onPaint; the test turns it into a step of the clock. The
    // others go in as the paint state, in this order.
    bool redrawFlag, instanceRequest, resized, clockElapsed, inTimerCycle, glPending;
    PaintAction expected;
};

constexpr auto D = PaintAction::Draw;
constexpr auto R = PaintAction::ArmRetrigger;
} // namespace

TEST(RedrawPolicyTest, PaintTableAt30FramesPerSecond)
{
    // redraw, request, resized, elapsed, timer cycle, GL pending -> action
    const PaintCase cases[] = {
        {false, false, false, false, false, false, R}, {false, false, false, true, false, false, D},
        {true, false, false, false, false, false, D},  {false, true, false, false, false, false, D},
        {false, false, true, false, false, false, D},  {false, false, false, false, false, true, D},
        {true, true, true, true, true, true, R},       {true, false, false, false, true, false, R},
        {false, false, false, true, true, false, R},   {false, false, false, false, true, true, R},
    };
    for (const PaintCase& c : cases)
    {
        fakeNow = 100.0;
        RedrawPolicy policy(30, false, &fakeClock);
        // At 30 frames per second the interval is about 0.033 s, so 0.05 lies beyond it and 0.01
        // within it.
        fakeNow += c.clockElapsed ? 0.05 : 0.01;
        const PaintAction action =
            policy.onPaint({c.redrawFlag, c.instanceRequest, c.resized, c.inTimerCycle, c.glPending});
        EXPECT_EQ(action, c.expected) << c.redrawFlag << c.instanceRequest << c.resized << c.clockElapsed
                                      << c.inTimerCycle << c.glPending;
        if (action == PaintAction::ArmRetrigger)
            EXPECT_GE(policy.retriggerDelayMs(), 1);
        else
            EXPECT_EQ(policy.retriggerDelayMs(), 0);
    }
}

TEST(RedrawPolicyTest, RefusedFrameIsDrawnWhenTheRetriggerFires)
{
    fakeNow = 10.0;
    RedrawPolicy policy(30, false, &fakeClock);
    fakeNow += 0.010;
    ASSERT_EQ(policy.onPaint({}), PaintAction::ArmRetrigger);
    // 1/30 s minus the 10 ms already gone.
    EXPECT_EQ(policy.retriggerDelayMs(), 24);
    // The wait was rounded up from 23.33 ms. 24 ms brings the clock to 10.034, past the due time
    // of 10.0333; with 23 ms it would be 10.033 and the frame would be refused again.
    fakeNow += policy.retriggerDelayMs() / 1000.0;
    EXPECT_EQ(policy.onPaint({}), PaintAction::Draw);
    // The next unasked frame waits a whole interval again.
    fakeNow += 0.001;
    EXPECT_EQ(policy.onPaint({}), PaintAction::ArmRetrigger);
    // The interval now counts from the frame just drawn: 33.33 - 1 leaves 32.33 ms, rounded up to
    // 33.
    EXPECT_EQ(policy.retriggerDelayMs(), 33);
}

TEST(RedrawPolicyTest, ZeroRateDrawsOnlyWhenAsked)
{
    fakeNow = 0.0;
    RedrawPolicy policy(0, false, &fakeClock);
    // However much time passes, a rate of 0 gives no due frame, and the paint is skipped without
    // arming a retry.
    for (double later : {0.1, 10.0, 1000.0})
    {
        fakeNow = later;
        EXPECT_EQ(policy.onPaint({}), PaintAction::Skip);
    }
    PaintState asked;
    asked.redrawFlag = true;
    EXPECT_EQ(policy.onPaint(asked), PaintAction::Draw);
    // A request that arrives within the timer cycle is put off, not lost, even when there is no
    // frame rate to derive the delay from.
    asked.inTimerCycle = true;
    EXPECT_EQ(policy.onPaint(asked), PaintAction::ArmRetrigger);
    EXPECT_GE(policy.retriggerDelayMs(), 1);
}

TEST(RedrawPolicyTest, IdleAndTimerTicks)
{
    EXPECT_FALSE(RedrawPolicy::repaintOnIdle(false, false));
    EXPECT_TRUE(RedrawPolicy::repaintOnIdle(true, false));
    EXPECT_TRUE(RedrawPolicy::repaintOnIdle(false, true));
    // The rate is the same in both lines; the second constructor argument alone decides whether a
    // tick refreshes.
    EXPECT_TRUE(RedrawPolicy(30, true, &fakeClock).refreshOnTick());
    EXPECT_FALSE(RedrawPolicy(30, false, &fakeClock).refreshOnTick());
}
