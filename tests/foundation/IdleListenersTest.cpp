/*
 * Notifies a list twice with a throwing listener between two counting ones, and checks that it is
 * logged once and removed while its neighbours get both rounds.
 */
#include "foundation/IdleListeners.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zentor
{
namespace
{

struct Counting : NonGuiIdleListener
{
    int calls = 0;
    void onIdle() override { ++calls; }
};

// Throws from its first call (a plain value when `plain`).
struct Throwing : NonGuiIdleListener
{
    explicit Throwing(bool plain) : plain(plain) {}
    bool plain;
    int calls = 0;
    // Counts before throwing, so the failed call is included.
    void onIdle() override
    {
        ++calls;
        // An int carries no what() text, hence "unknown exception" in the log.
        if (plain)
            throw 7;
        throw std::runtime_error("scan failed");
    }
};

TEST(IdleListenerList, AThrowingListenerIsLoggedAndDroppedAndTheOthersGoOn)
{
    const std::pair<bool, const char*> cases[] = {
        {false, "idle listener removed after an exception: scan failed"},
        {true, "idle listener removed after an exception: unknown exception"}};
    for (const auto& [plain, line] : cases)
    {
        IdleListenerList list;
        Counting before, after;
        Throwing throwing(plain);
        list.add(&before);
        list.add(&throwing);
        list.add(&after);
        // Adding the same listener twice must not cause a second call or log line, and must leave
        // no entry behind.
        list.add(&throwing);
        test::LogCapture log;
        list.notifyAll();
        list.notifyAll();
        EXPECT_EQ(before.calls, 2) << line;
        EXPECT_EQ(after.calls, 2) << line;
        EXPECT_EQ(throwing.calls, 1) << line;
        EXPECT_EQ(log.count(line), 1u);
        EXPECT_EQ(list.size(), 2u) << line;
    }
}

} // namespace
} // namespace zentor
