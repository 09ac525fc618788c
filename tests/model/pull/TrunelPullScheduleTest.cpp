// The room of the flat run orders.

#include "model/pull/TrunelPullSchedule.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

// Regions of the room are handed out until it is used up; a change of the
// links forgets them all (a new epoch), and the room grows with the links.
TEST(PullScheduleArena, HandsOutRegionsUntilFullAndForgetsThemWhenLinksChange)
{
    PullScheduleArena arena;
    EXPECT_EQ(arena.take(1), nullptr);
    arena.linksChanged(0, 100);
    const uint32_t epoch = arena.epoch();
    const size_t room = arena.capacity();
    // An order of every module of a 100-cable cone and a step per cable.
    ASSERT_GE(room, 2u * 201u);
    PullScheduleStep* first = arena.take(201);
    PullScheduleStep* second = arena.take(201);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(second, first + 201);
    EXPECT_EQ(arena.take(room - 402 + 1), nullptr);
    EXPECT_EQ(arena.take(room - 402), second + 201);
    EXPECT_EQ(arena.take(1), nullptr);

    // A module without links coming or going changes nothing.
    arena.moduleCame(0);
    arena.moduleLeft(0);
    EXPECT_EQ(arena.epoch(), epoch);
    EXPECT_EQ(arena.take(1), nullptr);
    arena.linksChanged(3, 3);
    EXPECT_NE(arena.epoch(), epoch);
    EXPECT_EQ(arena.take(room), first);

    arena.moduleCame(1000);
    EXPECT_GE(arena.capacity(), 2u * 2201u);
    arena.moduleLeft(1000);
    arena.linksChanged(100, 0);
    // The room never shrinks, and a count never goes below nothing.
    arena.moduleDestroyed(5);
    arena.linksChanged(10, 0);
    EXPECT_GE(arena.capacity(), 2u * 2201u);
    EXPECT_NE(arena.take(arena.capacity()), nullptr);
}

} // namespace
} // namespace zentor::test
