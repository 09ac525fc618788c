/*
 * Checks the tables that turn Windows thread priorities and priority classes into Linux policies
 * and nice values, and that the limits reported by the running system fit those ranges.
 */
#include "platform/hostlink/LinkPriority.h"

#include <gtest/gtest.h>

#include <climits>
#include <sched.h>

using namespace zentor::hostlink;

TEST(LinkPriority, WindowsThreadPrioritiesMapWithinTheLimit)
{
    struct Case
    {
        int windows;
        int limit;
        LinkScheduling expected;
    };
    // Priority 2 gets half the limit, 95 / 2 = 47 in whole numbers. The result does not fall below
    // 1, as limits 0 and 1 show. Values outside the table get normal time-sharing.
    const Case cases[] = {
        {15, 95, {SCHED_FIFO, 95}},  {15, 0, {SCHED_FIFO, 1}},      {2, 95, {SCHED_FIFO, 47}},
        {2, 1, {SCHED_FIFO, 1}},     {0, 95, {SCHED_OTHER, 0}},     {INT_MAX, 95, {SCHED_OTHER, 0}},
        {-15, 95, {SCHED_OTHER, 0}}, {0x100, 95, {SCHED_OTHER, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(schedulingForThreadPriority(c.windows, c.limit), c.expected)
            << c.windows << " limit " << c.limit;
}

TEST(LinkPriority, PriorityClassesMapToNiceWithinTheLimit)
{
    struct Case
    {
        int priorityClass;
        int lowestNice;
        int expected;
    };
    // The floor only holds back raised priority: 0x100 asks for -10 and gets -4 when -4 is the
    // lowest allowed, while 5 and 19 pass even with a floor of 0.
    const Case cases[] = {
        {0x100, -20, -10}, {0x80, -20, -10}, {0x100, 0, 0}, {0x100, -4, -4}, {0x8000, -20, -5},
        {0x20, -20, 0},    {0x4000, 0, 5},   {0x40, 0, 19}, {0, -20, 0},     {INT_MAX, -20, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(niceForPriorityClass(c.priorityClass, c.lowestNice), c.expected)
            << std::hex << c.priorityClass << std::dec << " lowest " << c.lowestNice;
}

TEST(LinkPriority, SystemLimitsAreWithinThePolicyRange)
{
    LinkSchedulingSystem& system = systemLinkScheduling();
    const int limit = system.realtimePriorityLimit();
    EXPECT_GE(limit, 0);
    EXPECT_LE(limit, sched_get_priority_max(SCHED_FIFO));
    EXPECT_GE(system.lowestNice(), -20);
    EXPECT_LE(system.lowestNice(), 0);
    // Normal time-sharing is always allowed.
    EXPECT_EQ(system.applyThread({SCHED_OTHER, 0}), 0);
}
