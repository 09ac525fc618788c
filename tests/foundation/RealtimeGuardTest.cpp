/*
 * Runs small pieces of work inside a RealtimeSection on a separate thread and compares what
 * RealtimeGuard counted with what the work must have cost. Faults also reach a test-wide record,
 * so both tests empty it with test::takeRealtimeFaults() after provoking them; otherwise the
 * deliberate faults would fail the tests themselves.
 */
#include "support/RealtimeGuard.h"
#include "engine/InstanceEventQueue.h"
#include "foundation/Condition.h"
#include "foundation/Log.h"
#include "foundation/Mutex.h"
#include "foundation/RealtimeSection.h"
#include "support/ModuleBench.h"
#include "support/TempFolder.h"
#include "support/TestModules.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

using test::RealtimeCounts;
using test::RealtimeGuard;

// Runs the work inside a section on a thread of its own, as a driver would.
void inSectionOnOtherThread(const std::function<void()>& work)
{
    // The section covers the work alone, not the start and end of the thread. Joining before the
    // return makes the counts complete and keeps the captured references valid.
    std::thread(
        [&]
        {
            RealtimeSection section;
            work();
        })
        .join();
}

struct Case
{
    const char* what;
    std::function<void()> work;
    // The first two numbers are heap counts, the last two lock counts: {0, 0, 1, 1} means no heap
    // use, one blocking lock and one blocking call.
    RealtimeCounts expected;
};

TEST(RealtimeGuard, CountsHeapAndBlockingLocksInsideSectionsOnly)
{
    Mutex mutex("guarded");
    Condition condition("guardedEvent");
    std::vector<int> reserved;
    // One push_back stays within these 16 places, so that case must count nothing.
    reserved.reserve(16);
    const Case cases[] = {
        // Called directly: a new-expression paired with its delete may be elided.
        {"operator new", [] { ::operator delete(::operator new(sizeof(int))); }, {1, 1, 0, 0}},
        {"vector growth", [] { std::vector<int> grown(100, 1); }, {1, 1, 0, 0}},
        {"growth within reserved room", [&] { reserved.push_back(1); }, {0, 0, 0, 0}},
        // The project's lock, and the C library's below it.
        {"Mutex::lock",
         [&]
         {
             mutex.lock();
             mutex.unlock();
         },
         {0, 0, 1, 1}},
        {"Mutex::tryLock",
         [&]
         {
             if (mutex.tryLock())
                 mutex.unlock();
         },
         {0, 0, 0, 0}},
        {"Condition::signal", [&] { condition.signal(); }, {0, 0, 1, 1}},
    };
    RealtimeGuard guard;
    for (const Case& c : cases)
    {
        inSectionOnOtherThread(c.work);
        // Taking the counts has to clear them as well, since each case expects its own numbers and
        // not a running total.
        const RealtimeCounts counted = guard.takeCounts();
        EXPECT_EQ(c.expected.allocations, counted.allocations) << c.what;
        EXPECT_EQ(c.expected.releases, counted.releases) << c.what;
        EXPECT_EQ(c.expected.blockingLocks, counted.blockingLocks) << c.what;
        EXPECT_EQ(c.expected.blockingCalls, counted.blockingCalls) << c.what;
    }
    test::takeRealtimeFaults();
    // The same work outside a section is not counted.
    std::thread(
        [&]
        {
            ::operator delete(::operator new(sizeof(int)));
            mutex.lock();
            mutex.unlock();
        })
        .join();
    EXPECT_TRUE(guard.takeCounts().clean());
}

TEST(RealtimeGuard, NamesTheFirstLockAndFailsTheTestOnAFault)
{
    Mutex mutex("DSWTM");
    testing::TestPartResultArray failures;
    {
        // The guard reports its failure when it is destroyed. It is declared after the reporter
        // and so goes first, while failures are still diverted into the array.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        RealtimeGuard guard;
        inSectionOnOtherThread(
            [&]
            {
                mutex.lock();
                mutex.unlock();
            });
        EXPECT_NE(std::string::npos, guard.describe().find("Mutex::lock DSWTM"));
    }
    // Exactly one: the EXPECT_NE in the block is diverted too, and its failure would show here as
    // a second entry.
    ASSERT_EQ(1, failures.size());
    EXPECT_NE(std::string::npos,
              std::string(failures.GetTestPartResult(0).message()).find("1 blocking locks"));
    // The test-wide check caught it too; taken here so that it does not fail
    // this test.
    EXPECT_EQ(test::takeRealtimeFaults().first, "Mutex::lock DSWTM");
}

} // namespace
} // namespace zentor
