// The headless wait for the master application: it ends when the flag is
// set and gives up after its time.

#include "devices/SlaveWaitDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zentor
{
namespace
{

using Clock = std::chrono::steady_clock;

struct WaitCase
{
    const char* name;
    int setAfterMs; // -1: never
    uint32_t timeoutMs;
    bool expected;
    long long atLeastMs;
    long long atMostMs;
};

TEST(HeadlessWaitDialog, EndsWithTheFlagOrGivesUpAfterItsTime)
{
    const WaitCase cases[] = {
        {"already set", 0, 1000, true, 0, 500},
        {"set by another thread", 30, 5000, true, 25, 2000},
        {"never set", -1, 120, false, 120, 2000},
    };
    for (const WaitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::atomic<bool> flag{c.setAfterMs == 0};
        std::thread setter;
        if (c.setAfterMs > 0)
            setter = std::thread(
                [&]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.setAfterMs));
                    flag = true;
                });
        HeadlessWaitDialog wait(c.timeoutMs);
        const auto start = Clock::now();
        EXPECT_EQ(wait.waitFor(flag, "Title", "Message"), c.expected);
        const long long took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LE(took, c.atMostMs);
        if (setter.joinable())
            setter.join();
    }
}

class RecordingWait : public WaitDialog
{
public:
    bool waitFor(const std::atomic<bool>&, const std::string&, const std::string&) override
    {
        ++calls;
        return false;
    }
    int calls = 0;
};

TEST(HeadlessWaitDialog, AnInstalledWaitTakesOverUntilItIsRemoved)
{
    RecordingWait installed;
    setWaitDialog(&installed);
    std::atomic<bool> flag{true};
    EXPECT_FALSE(getWaitDialog().waitFor(flag, "", ""));
    EXPECT_EQ(installed.calls, 1);
    setWaitDialog(nullptr);
    EXPECT_TRUE(getWaitDialog().waitFor(flag, "", ""));
    EXPECT_EQ(installed.calls, 1);
}

} // namespace
} // namespace zentor
