/*
 * Checks threads that delete themselves, thread ids, the singleton and two kinds of listener
 * lists. A detached thread object is made with new and is gone some time after its run and finish,
 * so the tests follow it through promises, and touch the object only while run is held back. The
 * singleton and the name broadcaster are shared by the whole process, so their tests destroy the
 * instance or take their listeners out again. The listener tests count calls to show that double
 * registration means double notice.
 */
#include "foundation/IdleListeners.h"
#include "foundation/NamedObject.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadDetached.h"
#include "platform/threads/PlatformThread.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

namespace zentor
{
namespace
{

TEST(ThreadDetached, PriorityScale)
{
    using P = platform::ThreadPriority;
    // Each pair holds the first and last value of a band. Above 100 the scale falls back to
    // Normal, not Highest, even for the largest uint32_t.
    const std::pair<uint32_t, P> cases[] = {
        {0, P::Lowest},   {20, P::Lowest},   {21, P::BelowNormal}, {40, P::BelowNormal},
        {41, P::Normal},  {60, P::Normal},   {61, P::AboveNormal}, {80, P::AboveNormal},
        {81, P::Highest}, {100, P::Highest}, {101, P::Normal},     {0xffffffffu, P::Normal}};
    for (auto [value, expected] : cases)
        EXPECT_EQ(threadPriorityFromScale(value), expected) << value;
}

// Kept apart from the thread object so that the results can still be read after that object is
// deleted. It has to outlive the thread, which holds a reference to it.
struct Events
{
    std::atomic<int> runs{0};
    std::atomic<int> finishes{0};
    std::promise<void> deleted;
};

class ShortThread : public ThreadDetached
{
public:
    explicit ShortThread(Events& events) : events(events) {}
    // Deletion comes after run and finish, so once this promise is set both counters have their
    // final values.
    ~ShortThread() override { events.deleted.set_value(); }

protected:
    uint32_t run() override
    {
        ++events.runs;
        return 7;
    }
    void finish() override { ++events.finishes; }

private:
    Events& events;
};

TEST(ThreadDetached, RunsFinishesAndDeletesItself)
{
    Events events;
    auto deleted = events.deleted.get_future();
    auto* thread = new ShortThread(events);
    thread->setPriority(50);
    ASSERT_TRUE(thread->start());
    // The wait has a limit, so a thread that never ends fails the test instead of hanging it.
    EXPECT_EQ(deleted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(events.runs, 1);
    EXPECT_EQ(events.finishes, 1);
}

class BlockedThread : public ThreadDetached
{
public:
    // The thread stays in run until the test sets this, so the second start surely meets a thread
    // that has not finished.
    std::promise<void> release;
    std::promise<void> done;

protected:
    uint32_t run() override
    {
        release.get_future().wait();
        return 0;
    }
    void finish() override { done.set_value(); }
};

TEST(ThreadDetached, SecondStartIsRefused)
{
    auto* thread = new BlockedThread;
    // The future is fetched before the start, because after the release the object may be deleted
    // at any moment and can't be asked any more.
    auto done = thread->done.get_future();
    ASSERT_TRUE(thread->start());
    EXPECT_FALSE(thread->start());
    thread->release.set_value();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// The id is written on the new thread and read on the starting one.
class IdentifiedThread : public ThreadDetached
{
public:
    std::atomic<uint32_t> ownId{0};
    std::promise<void> release;
    std::promise<void> done;

protected:
    uint32_t run() override
    {
        ownId = platform::currentThreadId();
        release.get_future().wait();
        return 0;
    }
    void finish() override { done.set_value(); }
};

TEST(ThreadDetached, TheIdOfTheRunningThreadCanBeReadFromTheStartingOne)
{
    auto* thread = new IdentifiedThread;
    auto done = thread->done.get_future();
    ASSERT_TRUE(thread->start());
    uint32_t seen = 0;
    // The id reads as 0 until it is known, which may be later than the return of start.
    while ((seen = thread->getThreadId()) == 0)
        std::this_thread::yield();
    while (thread->ownId.load() == 0)
        std::this_thread::yield();
    // Reading through the pointer is fine here: run still waits for the release, so the object
    // exists.
    EXPECT_EQ(seen, thread->ownId.load());
    EXPECT_NE(seen, platform::currentThreadId());
    thread->release.set_value();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(ThreadId, IsTheKernelsOnEveryThreadAndInAForkedChild)
{
    const auto kernelId = [] { return static_cast<uint32_t>(::syscall(SYS_gettid)); };
    EXPECT_EQ(platform::currentThreadId(), kernelId());
    EXPECT_EQ(platform::currentThreadId(), kernelId());
    uint32_t other = 0;
    uint32_t otherKernel = 0;
    // The join orders the writes of the thread before the reads below, so plain variables are
    // enough.
    std::thread([&] { other = platform::currentThreadId(), otherKernel = kernelId(); }).join();
    EXPECT_EQ(other, otherKernel);
    EXPECT_NE(other, platform::currentThreadId());

    const uint32_t parent = platform::currentThreadId();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child starts with a copy of the parent's memory, so an id remembered there would be the
    // parent's and fail both comparisons. _exit hands the result over as the exit code and keeps
    // the child from running the remaining tests.
    if (child == 0)
        ::_exit(platform::currentThreadId() == kernelId() && platform::currentThreadId() != parent ? 0 : 1);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

struct Service
{
    static inline int constructed = 0;
    // The start value is deliberately not null, so a null found later must have been stored by the
    // constructor.
    static inline Service* seenDuringConstruction = reinterpret_cast<Service*>(1);
    Service()
    {
        ++constructed;
        seenDuringConstruction = Singleton<Service>::get();
    }
};

TEST(Singleton, BuildsOnceAndAgainAfterDestroy)
{
    // An instance left from earlier would keep the constructor from running and spoil the count.
    Singleton<Service>::destroy();
    Service::constructed = 0;
    Service* first = &Singleton<Service>::instance();
    EXPECT_EQ(&Singleton<Service>::instance(), first);
    EXPECT_EQ(Service::constructed, 1);
    EXPECT_EQ(Service::seenDuringConstruction, nullptr); // no second instance from inside the constructor
    Singleton<Service>::destroy();
    EXPECT_FALSE(Singleton<Service>::exists());
    Singleton<Service>::instance();
    EXPECT_EQ(Service::constructed, 2);
    Singleton<Service>::destroy();
}

struct RecordingNameListener : NameChangeListener
{
    std::vector<std::string> calls;
    void nameChanged(NamedObject*, const std::string& oldName, const std::string& newName) override
    {
        calls.push_back(oldName + ">" + newName);
    }
};

TEST(NamedObject, RenamesAreBroadcastInOrder)
{
    RecordingNameListener a, b;
    auto& broadcaster = NameChangeBroadcaster::instance();
    broadcaster.addListener(&a);
    broadcaster.addListener(&b);
    broadcaster.addListener(&a);
    broadcaster.addListener(nullptr);

    NamedObject object;
    object.setName("one");
    object.setName("one"); // same name: nobody told
    // The listener a was added twice and is told twice, each time with the empty old name before
    // ">".
    EXPECT_EQ(a.calls, (std::vector<std::string>{">one", ">one"}));
    EXPECT_EQ(b.calls, (std::vector<std::string>{">one"}));

    broadcaster.removeListener(&a); // one of the two registrations
    object.setName("two");
    // Two calls from the first rename plus one from the registration that is left.
    EXPECT_EQ(a.calls.size(), 3u);
    EXPECT_EQ(b.calls.back(), "one>two");
    broadcaster.removeListener(&a);
    broadcaster.removeListener(&b);
    broadcaster.removeListener(&b); // not there: ignored
    object.setName("three");
    EXPECT_EQ(a.calls.size(), 3u);
    EXPECT_EQ(object.getName(), "three");
}

struct CountingIdle : NonGuiIdleListener
{
    IdleListenerList* list = nullptr;
    int calls = 0;
    void onIdle() override
    {
        ++calls;
        // Without a guard in the list this would call onIdle again and recurse without end.
        if (list)
            list->notifyAll(); // nested: must do nothing
    }
};

TEST(IdleListenerList, NotifiesInOrderAndIgnoresNestedPasses)
{
    IdleListenerList list;
    list.notifyAll(); // empty
    CountingIdle a, b;
    a.list = &list;
    list.add(&a);
    list.add(&b);
    list.add(&a);
    list.add(nullptr);
    list.notifyAll();
    // One call for each registration; the passes started from inside onIdle add none.
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_TRUE(list.remove(&a));
    EXPECT_FALSE(list.remove(nullptr));
    list.notifyAll();
    EXPECT_EQ(a.calls, 3); // one registration left
    EXPECT_TRUE(list.remove(&a));
    EXPECT_FALSE(list.remove(&a));
}

} // namespace
} // namespace zentor
