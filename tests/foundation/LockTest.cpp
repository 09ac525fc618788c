/*
 * Checks the mutex, condition, semaphore and scoped lock for ownership, time-outs and signals that
 * arrive early. The mutex is recursive, so whether it is free can only be seen from another
 * thread, and a helper runs such probes.
 */
#include "foundation/Condition.h"
#include "foundation/Mutex.h"
#include "foundation/ScopedLock.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

// Runs f on another thread and returns its result.
template <class F> bool onOtherThread(F f)
{
    bool result = false;
    // The join makes it valid to capture the local by reference and to read it afterwards.
    std::thread([&] { result = f(); }).join();
    return result;
}

TEST(Mutex, TryLockFailsElsewhereAndSucceedsForTheOwner)
{
    Mutex mutex("test");
    ASSERT_TRUE(mutex.lock());
    EXPECT_FALSE(onOtherThread([&] { return mutex.tryLock(); }));
    EXPECT_TRUE(mutex.tryLock()); // recursive
    // One unlock for each successful lock by the owner; after a single one the other thread's
    // attempt below would still fail.
    mutex.unlock();
    mutex.unlock();
    EXPECT_TRUE(onOtherThread(
        [&]
        {
            bool got = mutex.tryLock();
            if (got)
                mutex.unlock();
            return got;
        }));
}

TEST(Condition, ZeroWaitTimesOutSilentlyAndReleasesTheLock)
{
    test::LogCapture capture;
    Condition condition("cond");
    ASSERT_TRUE(condition.lock());
    EXPECT_FALSE(condition.waitFor(0));
    EXPECT_EQ(capture.text(), "");
    // No unlock() comes before this: a wait that times out returns with the lock released. After a
    // successful wait the lock is still held, as the unlock() in the wake-up test below shows.
    EXPECT_TRUE(onOtherThread(
        [&]
        {
            bool got = condition.tryLock();
            if (got)
                condition.unlock();
            return got;
        }));
}

TEST(Condition, SignalBeforeTheWaitIsKept)
{
    Condition condition("cond");
    // Nobody is waiting yet, so the signal has to be stored for the first wait to return true.
    condition.signal();
    condition.lock();
    EXPECT_TRUE(condition.waitFor(5000));
    // consumed: the next short wait times out
    EXPECT_FALSE(condition.waitFor(10));
}

TEST(Condition, WaiterWakesOnSignalFromAnotherThread)
{
    Condition condition("cond");
    std::atomic<bool> woke{false};
    condition.lock();
    // The signal may come before or after the wait begins; since early signals are kept, both
    // orders pass.
    std::thread signaller([&] { condition.signal(); });
    EXPECT_TRUE(condition.wait());
    woke = true;
    condition.unlock();
    signaller.join();
    EXPECT_TRUE(woke);
}

TEST(Semaphore, MaximumAndCount)
{
    Semaphore bounded("s", 2, 2);
    // Already at its maximum, so the release is refused and the count stays at 2.
    EXPECT_FALSE(bounded.release());
    EXPECT_EQ(bounded.getCount(), 2u);
    EXPECT_TRUE(bounded.tryAcquire());
    EXPECT_TRUE(bounded.tryAcquire());
    EXPECT_FALSE(bounded.tryAcquire());
    EXPECT_FALSE(bounded.acquireFor(10));

    // A maximum of 0 means no upper bound.
    Semaphore unbounded("u", 0, 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(unbounded.release());
    EXPECT_EQ(unbounded.getCount(), 100u);
}

TEST(Semaphore, EveryReleaseWakesAWaiter)
{
    Semaphore semaphore("s", 0, 0);
    std::atomic<int> acquired{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back(
            [&]
            {
                // The long limit turns a lost wake-up into a failed count instead of a test that
                // hangs.
                if (semaphore.acquireFor(10000))
                    ++acquired;
            });
    for (int i = 0; i < 4; ++i)
        semaphore.release();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(acquired, 4);
    EXPECT_EQ(semaphore.getCount(), 0u);
}

// Its lock() always succeeds and its tryLock() always fails, so both paths of ScopedLock can be
// counted without threads.
class CountingLock : public Lockable
{
public:
    bool isValid() const override { return true; }
    bool lock() override { return ++locks, true; }
    bool tryLock() override { return ++tries, false; }
    bool unlock() override { return ++unlocks, true; }
    int locks = 0, tries = 0, unlocks = 0;
};

TEST(ScopedLock, UnlocksOnlyWhatItTook)
{
    CountingLock lock;
    {
        ScopedLock failed(lock, ScopedLock::Try);
        EXPECT_FALSE(failed.isTaken());
    }
    EXPECT_EQ(lock.unlocks, 0);
    try
    {
        ScopedLock held(lock);
        // Leaving by an exception must still release the lock, through the destructor during
        // unwinding.
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_EQ(lock.locks, 1);
    EXPECT_EQ(lock.unlocks, 1);
}

} // namespace
} // namespace zentor
