#include "model/editors/IdleSubscription.h"

#include "support/RecordingContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentor::test
{
namespace
{

struct IdleOwner : Contextual, GuiIdleListener
{
    void onGuiIdle(double) override {}
};

// Joined once however often initialize joins, left from the context the
// owner has, and nothing without one.
TEST(IdleSubscription, JoinsOnceAndLeavesTheOwnersContext)
{
    RecordingContext first;
    RecordingContext second;
    IdleOwner owner;
    {
        GuiIdleSubscription idle;
        idle.join(owner);
        EXPECT_FALSE(idle.joined());

        owner.setContext(&first);
        idle.join(owner);
        idle.join(owner);
        EXPECT_TRUE(idle.joined());
        EXPECT_EQ(first.guiIdleListeners, (std::vector<GuiIdleListener*>{&owner}));

        idle.leave();
        EXPECT_FALSE(idle.joined());
        EXPECT_TRUE(first.guiIdleListeners.empty());

        idle.join(owner);
        owner.setContext(&second);
        second.addGuiIdleListener(&owner);
    }
    // The end of the subscription left the context the owner had then.
    EXPECT_TRUE(second.guiIdleListeners.empty());
    EXPECT_EQ(first.guiIdleListeners, (std::vector<GuiIdleListener*>{&owner}));
}

} // namespace
} // namespace zentor::test
