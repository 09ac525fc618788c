#include "engine/DSPWorkerThreadPool.h"
#include "CountingSource.h"
#include "InstanceFixture.h"
#include "engine/TrunelInstance.h"
#include "engine/WorkUnit.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "model/groups/TrunelGroup.h"
#include "platform/threads/PlatformThread.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"
#include "support/RecordingContext.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

using namespace std::chrono_literals;

using test::CountingSource;

// Schedules as asked, refusing when told to, with a pro-audio class that
// can be joined and left.
class FakeScheduling : public platform::WorkerScheduling
{
public:
    platform::ThreadScheduling current() override { return caller; }
    int apply(const platform::ThreadScheduling& scheduling) override
    {
        lastApplied = scheduling.priority;
        return refuse ? 1 : 0;
    }
    bool hasProAudioClass() override { return classPresent; }
    int joinProAudioClass(void** handle, uint32_t* taskIndex) override
    {
        ++joins;
        *handle = this;
        *taskIndex = 7;
        return 0;
    }
    int setProAudioPriorityNormal(void*) override { return 0; }
    int leaveProAudioClass(void*) override
    {
        ++leaves;
        return 0;
    }

    platform::ThreadScheduling caller{1, 10};
    std::atomic<bool> refuse{false};
    bool classPresent = true;
    // Both kinds of worker call in, each on its own thread.
    std::atomic<int> lastApplied{-1};
    std::atomic<int> joins{0};
    std::atomic<int> leaves{0};
};

class CountingUnit : public WorkUnit
{
public:
    void run() override { ++runs; }
    std::atomic<int> runs{0};
};

// The threads of this process, as the kernel counts them.
size_t processThreads()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return size_t(std::stoul(line.substr(8)));
    return 0;
}

class WorkerPoolTest : public ::testing::Test
{
protected:
    WorkerPoolTest() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        // A thread checker starts a thread of its own at the process's first
        // thread start; a first thread started and joined here keeps it out
        // of the count the workers are measured against.
        std::thread([] {}).join();
        threadsBefore = processThreads();
    }

    ~WorkerPoolTest() override
    {
        // Modules leave their workers before either goes.
        for (auto& module : modules)
            if (DSPWorkerThread* worker = pool ? pool->getWorker(module->getWorkerNumber()) : nullptr)
                worker->removeTrunel(module.get());
        pool.reset();
        // Workers end on their own threads after the pool lets them go, and
        // may still log: the log capture must outlive them.
        test::waitUntil([&] { return processThreads() <= threadsBefore; }, std::chrono::seconds(10));
    }

    void startPool(int workers, platform::WorkerScheduling* scheduling = nullptr)
    {
        threadsBefore = std::min(threadsBefore, processThreads());
        pool = scheduling ? std::make_unique<DSPWorkerThreadPool>(*scheduling)
                          : std::make_unique<DSPWorkerThreadPool>();
        ASSERT_TRUE(pool->setNumWorkers(workers));
    }

    template <class Module, class... Arguments> Module* make(Arguments&&... arguments)
    {
        auto module = std::make_unique<Module>(std::forward<Arguments>(arguments)...);
        EXPECT_TRUE(module->init(&context, &dsp));
        Module* raw = module.get();
        raw->applyName(raw->getTypeName());
        modules.push_back(std::move(module));
        return raw;
    }

    // One cycle as a driver runs it: wake, pull, wait for the passes.
    float cycle(Trunel& root, CycleStamp stamp)
    {
        pool->signalWorkers(stamp);
        const float value = test::pullAudio(root, 0, stamp)[0];
        pool->waitForWorkers();
        return value;
    }

    test::TempSettings settings;
    test::LogCapture log;
    size_t threadsBefore = 0;
    DSPInfo dsp;
    test::RecordingContext context;
    std::vector<std::unique_ptr<Trunel>> modules;
    std::unique_ptr<DSPWorkerThreadPool> pool;
    // Over every worker pass.
    test::RealtimeGuard guard;
};

TEST(WorkerCount, OnePerPhysicalCoreBeyondTheFirstAtMostEleven)
{
    const std::pair<unsigned, int> table[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {12, 11}, {16, 11}};
    for (const auto& [cores, workers] : table)
        EXPECT_EQ(DSPWorkerThreadPool::workersForCores(cores), workers) << cores;
}

TEST_F(WorkerPoolTest, AssignmentTakesTheNumberOrTheFirstIdleWorkerOrWorkerZero)
{
    startPool(3);
    auto* a = make<test::ConstantModule>();
    auto* b = make<test::ConstantModule>();
    auto* c = make<test::ConstantModule>();
    auto* d = make<test::ConstantModule>();
    auto* e = make<test::ConstantModule>();

    EXPECT_EQ(pool->assignWorker(a, 1), 1);
    EXPECT_EQ(pool->assignWorker(b, 3), 0); // no worker 3: the first idle one
    EXPECT_EQ(log.count("assignWorker -1 case"), 1u);
    EXPECT_EQ(pool->assignWorker(c, -1), 2);
    EXPECT_EQ(pool->assignWorker(d, -1), 0); // every worker busy
    EXPECT_EQ(pool->assignWorker(e, 2), 2);
    EXPECT_EQ(a->getWorkerNumber(), 1);
    EXPECT_EQ(d->getWorkerNumber(), 0);
    EXPECT_TRUE(a->isParallelProcessing());
    EXPECT_TRUE(log.contains("Adding Constant to worker thread 1"));

    std::map<std::string, int32_t> assignments;
    pool->getAssignments(assignments);
    EXPECT_EQ(assignments,
              (std::map<std::string, int32_t>{
                  {a->getUID(), 1}, {b->getUID(), 0}, {c->getUID(), 2}, {d->getUID(), 0}, {e->getUID(), 2}}));

    pool->removeFromWorker(1, a);
    EXPECT_FALSE(a->isParallelProcessing());
    EXPECT_EQ(a->getWorkerNumber(), -1);
    EXPECT_FALSE(pool->getWorker(1)->isActive());
    EXPECT_TRUE(log.contains("Removing Constant from worker thread 1"));
    EXPECT_EQ(pool->getNumWorkers(), 3);
    EXPECT_EQ(pool->getMainWorker()->getNumber(), 3);
}

TEST_F(WorkerPoolTest, WithoutWorkersEveryAssignmentFails)
{
    startPool(0);
    auto* a = make<test::ConstantModule>();
    EXPECT_EQ(pool->assignWorker(a, 0), -1);
    EXPECT_TRUE(log.contains("assignWorker -1 case nothing done!"));
    EXPECT_TRUE(log.contains("could not assign Constant to 0"));
    EXPECT_FALSE(a->isParallelProcessing());
    EXPECT_FLOAT_EQ(test::pullAudio(*a, 0, 0)[0], 1.0f);
}

// sum <- p0 (worker 0), p1 (worker 1), p2 (worker 2); the test thread drives.
TEST_F(WorkerPoolTest, ThreeWorkersRunTheirModulesOnThreeThreadsAndConsumersSeeTheCurrentBlock)
{
    startPool(3);
    CountingSource* sources[3];
    auto* sum = make<test::SumModule>(3);
    for (int i = 0; i < 3; ++i)
    {
        sources[i] = make<CountingSource>();
        test::linkModules(*sources[i], 0, *sum, uint32_t(i));
        ASSERT_EQ(pool->assignWorker(sources[i], i), i);
    }
    const uint32_t driver = platform::currentThreadId();
    for (int n = 1; n <= 200; ++n)
    {
        SCOPED_TRACE(n);
        ASSERT_FLOAT_EQ(cycle(*sum, CycleStamp(n) * 256), 3.0f * float(n));
        std::set<uint32_t> threads;
        for (CountingSource* source : sources)
        {
            EXPECT_EQ(source->processCount(), n);
            threads.insert(source->lastThread.load());
        }
        EXPECT_EQ(threads.size(), 3u);
        EXPECT_EQ(threads.count(driver), 0u);
    }
    EXPECT_TRUE(log.contains("0 DSPWorkerThread in"));
    // The main worker was never woken: its thread may start late on a busy machine.
    EXPECT_TRUE(test::waitUntil([&] { return log.contains("3 WorkerThread in"); }));
}

// The driver alone pulls for a stamp exactly while a cycle in which
// signalWorkers woke no worker runs: the claims of that stamp may then skip
// the locked operations.
TEST_F(WorkerPoolTest, TheDriverPullsAloneOnlyInCyclesWithoutAWokenWorker)
{
    startPool(2);
    auto* source = make<CountingSource>();
    auto* sum = make<test::SumModule>(1);
    test::linkModules(*source, 0, *sum, 0);
    // Stamp, the source on worker 0, the driver alone.
    const struct
    {
        CycleStamp stamp;
        bool onWorker;
        bool alone;
    } cycles[] = {{256, false, true}, {512, true, false}, {768, true, false}, {1024, false, true}};
    int runs = 0;
    for (const auto& c : cycles)
    {
        SCOPED_TRACE(c.stamp);
        if (c.onWorker && !source->isParallelProcessing())
        {
            ASSERT_EQ(pool->assignWorker(source, 0), 0);
        }
        if (!c.onWorker && source->isParallelProcessing())
            pool->getWorker(0)->removeTrunel(source);
        pool->signalWorkers(c.stamp);
        EXPECT_EQ(Trunel::isOnlyPullerFor(c.stamp), c.alone);
        EXPECT_FALSE(Trunel::isOnlyPullerFor(c.stamp + 256));
        EXPECT_FLOAT_EQ(test::pullAudio(*sum, 0, c.stamp)[0], float(++runs));
        pool->waitForWorkers();
        EXPECT_FALSE(Trunel::isOnlyPullerFor(c.stamp));
    }
    EXPECT_EQ(source->processCount(), runs);
}

// A module that a worker's own later module needs is run by that worker
// when it is needed, whatever the order of the list.
TEST_F(WorkerPoolTest, AWorkerRunsItsOwnSourceFirstWhenTheListOrderIsReversed)
{
    startPool(1);
    auto* source = make<CountingSource>();
    auto* gain = make<test::GainModule>(1.0f);
    auto* sink = make<test::SumModule>(1);
    test::linkModules(*source, 0, *gain, 0);
    test::linkModules(*gain, 0, *sink, 0);
    pool->assignWorker(gain, 0);
    pool->assignWorker(source, 0);
    for (int n = 1; n <= 20; ++n)
        ASSERT_FLOAT_EQ(cycle(*sink, CycleStamp(n)), float(n));
}

// a (worker 0) <-> b (worker 1), and the driver pulls a sum of both: the
// loop costs a block of delay somewhere, never a deadlock.
TEST_F(WorkerPoolTest, TwoParallelModulesFeedingEachOtherNeverWaitForever)
{
    startPool(2);
    auto* constant = make<test::ConstantModule>(1.0f);
    auto* a = make<test::SumModule>(2);
    auto* b = make<test::GainModule>(0.5f);
    auto* sum = make<test::SumModule>(2);
    test::linkModules(*constant, 0, *a, 0);
    test::linkModules(*b, 0, *a, 1);
    test::linkModules(*a, 0, *b, 0);
    test::linkModules(*a, 0, *sum, 0);
    test::linkModules(*b, 0, *sum, 1);
    pool->assignWorker(a, 0);
    pool->assignWorker(b, 1);

    // a = 1 + b and b = a / 2 settle at 2 and 1 whichever of them takes the
    // other's previous block; a buffer read while it is written would not.
    auto run = std::async(std::launch::async,
                          [&]
                          {
                              int settled = 0;
                              for (int n = 1; n <= 2000; ++n)
                                  if (cycle(*sum, CycleStamp(n)) == 3.0f)
                                      ++settled;
                              return settled;
                          });
    ASSERT_EQ(run.wait_for(120s), std::future_status::ready) << "deadlocked";
    EXPECT_GE(run.get(), 1900);
    EXPECT_EQ(a->processCount(), 2000);
    EXPECT_EQ(b->processCount(), 2000);
    EXPECT_FLOAT_EQ(test::pullAudio(*sum, 0, 2000)[0], 3.0f);
}

TEST_F(WorkerPoolTest, TheDriverWaitsForEveryPassItWoke)
{
    startPool(2);
    auto* slow = make<CountingSource>();
    auto* quick = make<CountingSource>();
    slow->sleepMs = 20;
    pool->assignWorker(slow, 0);
    pool->assignWorker(quick, 1);
    for (int n = 1; n <= 5; ++n)
    {
        // Nothing pulls the modules: only the passes run them.
        pool->signalWorkers(CycleStamp(n));
        pool->waitForWorkers();
        EXPECT_FALSE(slow->inside.load());
        EXPECT_EQ(slow->processCount(), n);
        EXPECT_EQ(quick->processCount(), n);
    }
}

TEST_F(WorkerPoolTest, AConsumerWaitingLongSleepsInsteadOfSpinning)
{
    startPool(1);
    auto* slow = make<CountingSource>();
    auto* sink = make<test::SumModule>(1);
    test::linkModules(*slow, 0, *sink, 0);
    pool->assignWorker(slow, 0);
    slow->sleepMs = 200;

    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FLOAT_EQ(cycle(*sink, 1), 1.0f);
    const auto waited = std::chrono::steady_clock::now() - start;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const double cpuSeconds =
        double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9;
    EXPECT_GE(waited, 200ms);
    EXPECT_LT(cpuSeconds, 0.1);
}

// The milliseconds a thread of this process has run, as the kernel counts them.
double threadRunMilliseconds(uint32_t threadId)
{
    std::ifstream schedstat("/proc/self/task/" + std::to_string(threadId) + "/schedstat");
    long long ranNanoseconds = 0;
    schedstat >> ranNanoseconds;
    return double(ranNanoseconds) * 1e-6;
}

TEST_F(WorkerPoolTest, AWorkerSleepsOnceItsCyclesStopOrComeFarApart)
{
    startPool(1);
    auto* source = make<CountingSource>();
    pool->assignWorker(source, 0);
    CycleStamp stamp = 0;
    auto runCycle = [&]
    {
        pool->signalWorkers(++stamp);
        pool->waitForWorkers();
    };

    // Back to back the worker may spin between passes, not after the last.
    for (int n = 0; n < 50; ++n)
        runCycle();
    // Known once its thread has run.
    const uint32_t worker = pool->getWorker(0)->getThreadId();
    ASSERT_NE(worker, 0u);
    double before = threadRunMilliseconds(worker);
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(threadRunMilliseconds(worker) - before, 100.0);

    // Cycles far apart: the worker goes back to sleeping between them.
    before = threadRunMilliseconds(worker);
    for (int n = 0; n < 40; ++n)
    {
        runCycle();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(threadRunMilliseconds(worker) - before, 200.0);
    EXPECT_EQ(source->processCount(), int(stamp));
}

// The calling thread's processor time, in milliseconds.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Pins the calling thread (and the threads it starts) to one processor it
// may run on; puts the former set back at the end.
class OneCore
{
public:
    OneCore()
    {
        CPU_ZERO(&before);
        sched_getaffinity(0, sizeof(before), &before);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &before))
            {
                CPU_SET(c, &one);
                break;
            }
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof(before), &before); }

private:
    cpu_set_t before;
};

TEST_F(WorkerPoolTest, AWorkerWithoutASpareCoreSleepsAtOnceBetweenBackToBackPasses)
{
    // The worker and the driver on one core: a worker spinning between
    // passes would take the core from the driver, which works between them.
    OneCore pinned;
    startPool(1);
    auto* source = make<CountingSource>();
    pool->assignWorker(source, 0);
    CycleStamp stamp = 0;
    pool->signalWorkers(++stamp);
    pool->waitForWorkers();
    const uint32_t worker = pool->getWorker(0)->getThreadId();
    ASSERT_NE(worker, 0u);
    const double before = threadRunMilliseconds(worker);
    double driverWork = 0.0;
    for (int n = 0; n < 100; ++n)
    {
        pool->signalWorkers(++stamp);
        pool->waitForWorkers();
        // A short gap of the driver's own work: cycles back to back.
        const double begin = threadCpuMilliseconds();
        while (threadCpuMilliseconds() - begin < 0.08)
        {
        }
        driverWork += threadCpuMilliseconds() - begin;
    }
    EXPECT_LT(threadRunMilliseconds(worker) - before, driverWork / 3) << driverWork;
    EXPECT_EQ(source->processCount(), int(stamp));
}

// A module that works (spins) in its block until it is let go.
class HeldSource : public test::TestModule
{
public:
    HeldSource() : TestModule("Held") { addAudioOutputs(1); }

    std::atomic<bool> inside{false};
    std::atomic<bool> letGo{false};

protected:
    void render() override
    {
        inside = true;
        while (!letGo)
            ;
        std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, 0.5f);
    }
};

TEST_F(WorkerPoolTest, ADriverWithoutASpareCoreSleepsAtOnceOnAModuleAnotherThreadRuns)
{
    // The driver, a worker and a thread that runs a module, on one core: a
    // driver that spun on the module would hold up the thread running it.
    OneCore pinned;
    startPool(1);
    pool->assignWorker(make<CountingSource>(), 0);
    auto* held = make<HeldSource>();
    const CycleStamp stamp = 1;
    pool->signalWorkers(stamp);
    std::thread running([&] { test::pullAudio(*held, 0, stamp); });
    ASSERT_TRUE(test::waitUntil([&] { return held->inside.load(); }, 10s));
    std::thread release(
        [&]
        {
            std::this_thread::sleep_for(2ms);
            held->letGo = true;
        });
    const double begin = threadCpuMilliseconds();
    const float* out = test::pullAudio(*held, 0, stamp);
    const double waited = threadCpuMilliseconds() - begin;
    release.join();
    running.join();
    pool->waitForWorkers();
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(held->processCount(), 1);
    // A spin alone would take a fifth of a millisecond.
    EXPECT_LT(waited, 0.2);
}

TEST(SpinLength, FollowsTheWaitsThatEndedWithinItAndRestsForAFewWaitsAfterAnOverrun)
{
    struct Case
    {
        const char* name;
        bool restAfterOverrun;
        std::vector<int64_t> waits;
        int64_t expected;
    };
    const int64_t longest = 1000000;
    const int64_t margin = SpinLength::kMargin;
    // Short waits bring the recent longest down to themselves.
    std::vector<int64_t> shortWaits(200, 1000);
    std::vector<int64_t> shortThenLonger = shortWaits;
    shortThenLonger.push_back(5000);
    std::vector<int64_t> shortThenPastIt = shortWaits;
    shortThenPastIt.push_back(2 * margin);
    std::vector<int64_t> resting = {1000, 2 * longest};
    resting.insert(resting.end(), SpinLength::kRestingWaits - 1, 1000);
    std::vector<int64_t> rested = resting;
    rested.push_back(1000);
    const Case cases[] = {
        {"fresh: the longest", true, {}, longest},
        {"short waits shorten it", true, shortWaits, 4 * 1000 + margin},
        {"a longer wait within it lengthens it", true, shortThenLonger, 4 * 5000 + margin},
        {"never longer than the longest", true, {900000}, longest},
        {"a wait past a shortened spin is an overrun", true, shortThenPastIt, 0},
        {"the rest lasts its waits", true, resting, 0},
        {"then it spins again", true, rested, -1},
        {"without rest an overrun only fades it", false, {2 * longest}, 4 * (500000 - 500000 / 16) + margin},
    };
    for (const Case& c : cases)
    {
        SpinLength spin(longest, c.restAfterOverrun);
        for (int64_t wait : c.waits)
            spin.record(wait);
        if (c.expected < 0)
            EXPECT_GT(spin.next(), 0) << c.name;
        else
            EXPECT_EQ(spin.next(), std::min(longest, c.expected)) << c.name;
    }
}

TEST_F(WorkerPoolTest, AModuleThatLeftItsGroupRunsAgainWhereverItComesBack)
{
    startPool(2);
    auto* source = make<CountingSource>();
    auto* other = make<CountingSource>();
    auto* sink = make<test::SumModule>(1);
    test::linkModules(*source, 0, *sink, 0);
    pool->assignWorker(source, 1);
    pool->assignWorker(other, 1);
    DSPWorkerThread* worker = pool->getWorker(1);
    EXPECT_FLOAT_EQ(cycle(*sink, 1), 1.0f);

    // Deleted from the canvas (undo keeps the object): off the list, not parallel.
    worker->trunelRemovedFromGroup(source);
    EXPECT_TRUE(log.contains("trunel deleted: Removing Counting from worker thread 1"));
    EXPECT_FALSE(worker->holds(source));
    EXPECT_FALSE(source->isParallelProcessing());
    EXPECT_EQ(source->getWorkerNumber(), 1);
    EXPECT_FLOAT_EQ(cycle(*sink, 2), 2.0f); // the consumer runs it now

    // Undo puts it back into its group: its worker takes it again.
    worker->trunelAddedToGroup(source);
    EXPECT_TRUE(worker->holds(source));
    EXPECT_TRUE(source->isParallelProcessing());
    EXPECT_FLOAT_EQ(cycle(*sink, 3), 3.0f);
    EXPECT_NE(source->lastThread.load(), platform::currentThreadId());

    // Removed and re-added through the pool (a move between workers).
    pool->removeFromWorker(1, source);
    EXPECT_EQ(pool->assignWorker(source, 0), 0);
    EXPECT_FLOAT_EQ(cycle(*sink, 4), 4.0f);
    EXPECT_EQ(source->processCount(), 4);
    // A worker emptied by group removals stays active; by removeTrunel it does not.
    worker->trunelRemovedFromGroup(other);
    EXPECT_TRUE(worker->isActive());
}

// The same through a real group: the worker listens to the module's group.
TEST_F(WorkerPoolTest, AModuleCutFromItsGroupAndPastedBackRunsOnItsWorkerAgain)
{
    startPool(1);
    TrunelGroup group;
    ASSERT_TRUE(group.init(&context, &dsp));
    auto* owned = new CountingSource();
    ASSERT_TRUE(owned->init(&context, &dsp));
    ASSERT_TRUE(group.addTrunel(owned));
    pool->assignWorker(owned, 0);
    DSPWorkerThread* worker = pool->getWorker(0);
    EXPECT_EQ(group.getGroupListeners().size(), 1u);

    std::unique_ptr<Trunel> cut(group.removeTrunel(owned->getUID(), false, false));
    ASSERT_EQ(cut.get(), owned);
    EXPECT_FALSE(worker->holds(owned));
    EXPECT_FALSE(owned->isParallelProcessing());

    ASSERT_TRUE(group.addTrunel(cut.release()));
    EXPECT_TRUE(worker->holds(owned));
    pool->signalWorkers(1);
    pool->waitForWorkers();
    EXPECT_EQ(owned->processCount(), 1);
    EXPECT_NE(owned->lastThread.load(), platform::currentThreadId());
    worker->removeTrunel(owned);
}

TEST_F(WorkerPoolTest, LoadsAreMeasuredPerPassAndOverloadIsAtTheWarningLevel)
{
    startPool(2);
    auto* slow = make<CountingSource>();
    pool->assignWorker(slow, 0);
    pool->prepareTiming(44100.0, 256.0, 1);
    EXPECT_TRUE(log.contains("0 DSPWorkerThread"));
    EXPECT_FALSE(pool->isAnyWorkerOverloaded());
    slow->sleepMs = 12; // about twice the 5.8 ms block period
    pool->signalWorkers(1);
    pool->waitForWorkers();
    DSPWorkerThread* worker = pool->getWorker(0);
    const double load = worker->getLastLoad();
    EXPECT_GT(load, 1.9);
    EXPECT_DOUBLE_EQ(worker->getLoadAverage(), load * (0.99999 - 0.95));
    EXPECT_TRUE(pool->isAnyWorkerOverloaded());
    std::vector<float> loads;
    pool->getWorkerLoads(loads);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_FLOAT_EQ(loads[0], float(load * (0.99999 - 0.95)));
    EXPECT_EQ(loads[1], 0.0f);

    // The same frame count again keeps the scratch and still resets the loads.
    const void* scratch = worker->getFrameScratch();
    pool->prepareTiming(44100.0, 256.0, 1);
    EXPECT_EQ(worker->getFrameScratch(), scratch);
    EXPECT_EQ(worker->getLastLoad(), 0.0);
    pool->prepareTiming(44100.0, 256.0, 4);
    EXPECT_EQ(worker->getFrameScratchCount(), 4u);
    EXPECT_NE(worker->getFrameScratch(), nullptr);
    pool->removeFromWorker(0, slow);
    EXPECT_EQ(worker->getLoadAverage(), 0.0);
}

// The device's first callback hands over the timing while a pass may be
// under way: no waiting for the pass, no log line, the scratch as the GUI
// side sized it.
TEST_F(WorkerPoolTest, TheCallbacksTimingNeitherWaitsForAPassNorLogsNorResizes)
{
    startPool(1);
    auto* slow = make<CountingSource>();
    pool->assignWorker(slow, 0);
    pool->prepareTiming(44100.0, 256.0, 2);
    DSPWorkerThread* worker = pool->getWorker(0);
    const void* scratch = worker->getFrameScratch();
    slow->sleepMs = 300;
    pool->signalWorkers(1);
    ASSERT_TRUE(test::waitUntil([&] { return slow->inside.load(); }));

    log.clear();
    const auto start = std::chrono::steady_clock::now();
    pool->setTiming(48000.0, 64.0, 4);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(slow->inside.load());
    EXPECT_LT(took, 100ms);
    EXPECT_FALSE(log.contains("0 DSPWorkerThread"));
    EXPECT_EQ(worker->getFrameScratchCount(), 2u);
    EXPECT_EQ(worker->getFrameScratch(), scratch);
    pool->waitForWorkers();
    // The load of that pass is measured against the new block period.
    EXPECT_GT(worker->getLastLoad(), 0.3 * 48000.0 / 64.0 * 0.9);
}

// New DSP settings reach the workers on the GUI thread: the instance sizes
// their frame scratch when it is made and when its settings change.
class WorkerTimingTest : public test::InstanceTest
{
protected:
    ~WorkerTimingTest() override
    {
        instance.reset();
        Singleton<DSPWorkerThreadPool>::destroy();
        Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 1);
    }
    test::LogCapture log;
};

TEST_F(WorkerTimingTest, NewSettingsSizeTheWorkersFrameScratch)
{
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 0);
    auto& pool = Singleton<DSPWorkerThreadPool>::instance();
    ASSERT_TRUE(pool.setNumWorkers(1));
    DSPWorkerThread* worker = pool.getWorker(0);
    TrunelInstance& running = make(44100, 256);
    EXPECT_EQ(log.count("0 DSPWorkerThread"), 1u);
    running.resetStaticDSP(44100, 512, 512, 8, -1, true);
    ASSERT_EQ(running.getDSPInfo()->framesPerBlock, 8u);
    EXPECT_EQ(worker->getFrameScratchCount(), 8u);
    EXPECT_NE(worker->getFrameScratch(), nullptr);
    EXPECT_EQ(log.count("0 DSPWorkerThread"), 2u);
}

// Many cycles while another thread keeps asking for priorities: every
// cycle wakes each worker for exactly one pass, and none is lost.
TEST_F(WorkerPoolTest, NoPassIsLostWhileOtherRequestsWakeTheWorkers)
{
    FakeScheduling scheduling;
    startPool(3, &scheduling);
    CountingSource* sources[3];
    auto* sum = make<test::SumModule>(3);
    for (int i = 0; i < 3; ++i)
    {
        sources[i] = make<CountingSource>();
        test::linkModules(*sources[i], 0, *sum, uint32_t(i));
        pool->assignWorker(sources[i], i);
    }
    std::atomic<bool> stop{false};
    std::thread requests(
        [&]
        {
            for (int n = 0; !stop.load(); ++n)
            {
                pool->matchPriority(platform::ThreadScheduling{0, n % 7, 0});
                std::this_thread::yield();
            }
        });
    auto run = std::async(std::launch::async,
                          [&]
                          {
                              for (int n = 1; n <= 3000; ++n)
                              {
                                  if (cycle(*sum, CycleStamp(n)) != 3.0f * float(n))
                                      return n;
                                  for (CountingSource* source : sources)
                                      if (source->processCount() != n)
                                          return n;
                              }
                              return 0;
                          });
    const bool finished = run.wait_for(120s) == std::future_status::ready;
    stop = true;
    requests.join();
    ASSERT_TRUE(finished) << "a wake was lost";
    EXPECT_EQ(run.get(), 0);
    // The workers read the scheduling until their last request is taken.
    EXPECT_TRUE(test::waitUntil(
        [&]
        {
            for (int i = 0; i < 3; ++i)
                if (pool->getWorker(i)->isPriorityRequestPending())
                    return false;
            return !pool->getMainWorker()->isPriorityRequestPending();
        }));
}

// A timer driver hands the workers its own scheduling.
TEST_F(WorkerPoolTest, WorkersTakeAGivenScheduling)
{
    FakeScheduling scheduling;
    startPool(2, &scheduling);
    pool->matchPriority(platform::ThreadScheduling{1, 33, 0});
    ASSERT_TRUE(test::waitUntil(
        [&]
        {
            return !pool->getWorker(0)->isPriorityRequestPending() &&
                   !pool->getWorker(1)->isPriorityRequestPending() &&
                   !pool->getMainWorker()->isPriorityRequestPending();
        }));
    EXPECT_EQ(scheduling.lastApplied.load(), 33);
}

TEST_F(WorkerPoolTest, AWorkUnitQueuedTwiceRunsTwiceInOnePass)
{
    startPool(1);
    CountingUnit unit;
    WorkerThread* main = pool->getMainWorker();
    pool->runMainWorker(0); // inactive: nothing happens
    pool->addMIDIDriver(&unit);
    pool->addMIDIDriver(&unit);
    EXPECT_TRUE(main->isActive());
    pool->runMainWorker(0);
    ASSERT_TRUE(test::waitUntil([&] { return unit.runs.load() == 2; }));
    pool->runMainWorker(256);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(unit.runs.load(), 2); // the queue was emptied by the pass
    pool->removeMIDIDriver(&unit);
    EXPECT_FALSE(main->isActive());
}

// The queue is a fixed ring: past its room a unit is dropped and counted,
// the rest run once each, in the order they were queued.
TEST_F(WorkerPoolTest, TheWorkUnitQueueHoldsAFixedNumberAndCountsTheRest)
{
    startPool(0);
    WorkerThread* main = pool->getMainWorker();
    constexpr uint32_t capacity = WorkerThread::kQueueCapacity;
    std::vector<int> order;
    std::mutex orderLock;
    class OrderedUnit : public WorkUnit
    {
    public:
        OrderedUnit(int index, std::vector<int>& order, std::mutex& lock)
            : index(index), order(order), lock(lock)
        {
        }
        void run() override
        {
            std::lock_guard<std::mutex> hold(lock);
            order.push_back(index);
        }

    private:
        int index;
        std::vector<int>& order;
        std::mutex& lock;
    };
    std::vector<std::unique_ptr<OrderedUnit>> units;
    for (uint32_t i = 0; i < capacity + 5; ++i)
        units.push_back(std::make_unique<OrderedUnit>(int(i), order, orderLock));
    for (auto& unit : units)
        pool->addMIDIDriver(unit.get());
    EXPECT_EQ(main->getDroppedWorkUnits(), 5u);

    // One removed from the middle leaves a gap the pass steps over.
    pool->removeMIDIDriver(units[10].get());
    EXPECT_TRUE(main->isActive());
    pool->runMainWorker(0);
    ASSERT_TRUE(test::waitUntil(
        [&]
        {
            std::lock_guard<std::mutex> hold(orderLock);
            return order.size() == capacity - 1;
        }));
    std::vector<int> expected;
    for (int i = 0; i < int(capacity); ++i)
        if (i != 10)
            expected.push_back(i);
    {
        std::lock_guard<std::mutex> hold(orderLock);
        EXPECT_EQ(order, expected);
    }

    // The ring is free again once a pass took its units.
    for (uint32_t round = 2; round <= 4; ++round)
    {
        for (uint32_t i = 0; i < capacity; ++i)
            pool->addMIDIDriver(units[i].get());
        pool->runMainWorker(0);
        ASSERT_TRUE(test::waitUntil(
            [&]
            {
                std::lock_guard<std::mutex> hold(orderLock);
                return order.size() == round * capacity - 1;
            }));
    }
    EXPECT_EQ(main->getDroppedWorkUnits(), 5u);
    pool->removeMIDIDriver(units[0].get());
    EXPECT_FALSE(main->isActive());
}

// Units queued from several threads at once while passes run: each run
// once per time it was queued, unless counted as dropped.
TEST_F(WorkerPoolTest, UnitsQueuedFromManyThreadsRunOnceEachOrAreCounted)
{
    startPool(0);
    WorkerThread* main = pool->getMainWorker();
    constexpr int producers = 4;
    constexpr int perProducer = 5000;
    CountingUnit unit;
    std::atomic<bool> stop{false};
    std::thread passes(
        [&]
        {
            while (!stop.load())
            {
                pool->runMainWorker(0);
                std::this_thread::yield();
            }
        });
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < perProducer; ++i)
                    pool->addMIDIDriver(&unit);
            });
    for (std::thread& thread : threads)
        thread.join();
    const int64_t expected = int64_t(producers) * perProducer - int64_t(main->getDroppedWorkUnits());
    const bool drained = test::waitUntil([&] { return unit.runs.load() == expected; });
    stop = true;
    passes.join();
    ASSERT_TRUE(drained) << unit.runs.load() << " of " << expected;
    EXPECT_LT(main->getDroppedWorkUnits(), uint64_t(producers) * perProducer);
}

TEST_F(WorkerPoolTest, WorkersTakeTheCallersSchedulingOrLogTheFallback)
{
    FakeScheduling scheduling;
    startPool(1, &scheduling);
    DSPWorkerThread* worker = pool->getWorker(0);
    auto settle = [&]
    {
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return !worker->isPriorityRequestPending() &&
                       !pool->getMainWorker()->isPriorityRequestPending();
            }));
    };

    pool->matchCallerPriority();
    settle();
    EXPECT_EQ(scheduling.lastApplied.load(), 10);
    EXPECT_FALSE(log.contains("Attempting to use MMCSS"));
    EXPECT_FALSE(worker->isInProAudioClass());

    // Refused: each request alternates between joining and leaving the class.
    scheduling.refuse = true;
    pool->matchCallerPriority();
    settle();
    EXPECT_TRUE(worker->isInProAudioClass());
    EXPECT_EQ(log.count("Attempting to use MMCSS"), 2u); // the DSP worker and the main worker
    pool->matchCallerPriority();
    settle();
    EXPECT_FALSE(worker->isInProAudioClass());
    EXPECT_EQ(log.count("Attempting revert MMCSS"), 2u);
    EXPECT_EQ(scheduling.joins.load(), 2);
    EXPECT_EQ(scheduling.leaves.load(), 2);
}

TEST_F(WorkerPoolTest, OnLinuxARefusedPriorityLogsTheFailedClassJoin)
{
    // The system scheduling, asked for a policy no thread may take.
    class Refusing : public FakeScheduling
    {
    public:
        int apply(const platform::ThreadScheduling& wanted) override
        {
            return platform::systemWorkerScheduling().apply(wanted);
        }
        bool hasProAudioClass() override { return platform::systemWorkerScheduling().hasProAudioClass(); }
        int joinProAudioClass(void** handle, uint32_t* index) override
        {
            return platform::systemWorkerScheduling().joinProAudioClass(handle, index);
        }
        int setProAudioPriorityNormal(void* handle) override
        {
            return platform::systemWorkerScheduling().setProAudioPriorityNormal(handle);
        }
    } scheduling;
    scheduling.caller = {-12345, 0};
    startPool(1, &scheduling);
    pool->matchCallerPriority();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("AvSetMmThreadPriority failed: 95") == 2; }));
    EXPECT_EQ(log.count("Attempting to use MMCSS"), 2u);
    EXPECT_EQ(log.count("AvSetMmThreadCharacteristics failed with: 95"), 2u);
    EXPECT_FALSE(pool->getWorker(0)->isInProAudioClass());
}

// Takes a while to apply a scheduling, so that the workers are busy when
// they are told to finish.
class SlowScheduling : public FakeScheduling
{
public:
    int apply(const platform::ThreadScheduling& scheduling) override
    {
        std::this_thread::sleep_for(200us);
        return FakeScheduling::apply(scheduling);
    }
};

// A worker that is busy when the pool goes ends on its own and deletes
// itself only after the request to finish has let go of it (a sanitizer
// sees the object freed under the requester otherwise).
TEST(WorkerPoolTeardown, BusyWorkersToldToFinishOutliveTheRequest)
{
    test::TempSettings settings;
    test::LogCapture log;
    // The threads read it until they are gone.
    static SlowScheduling scheduling;
    // A thread started and ended first, so that threads a sanitizer starts
    // with the first one are counted too.
    std::thread([] {}).join();
    const size_t before = processThreads();
    for (int round = 1; round <= 40; ++round)
    {
        auto pool = std::make_unique<DSPWorkerThreadPool>(scheduling);
        ASSERT_TRUE(pool->setNumWorkers(2));
        ASSERT_TRUE(test::waitUntil(
            [&]
            {
                // At least: a thread an earlier test started may log its line late.
                return log.count("0 DSPWorkerThread in") >= size_t(round) &&
                       log.count("1 DSPWorkerThread in") >= size_t(round) &&
                       log.count("2 WorkerThread in") >= size_t(round);
            }));
        pool->matchCallerPriority();
        pool.reset();
    }
    EXPECT_TRUE(test::waitUntil([&] { return processThreads() <= before; }));
}

TEST(WorkerScheduling, TheCallersOwnSchedulingCanBeTaken)
{
    platform::WorkerScheduling& scheduling = platform::systemWorkerScheduling();
    const platform::ThreadScheduling mine = scheduling.current();
    EXPECT_EQ(scheduling.apply(mine), 0);
}

} // namespace
} // namespace zentor
