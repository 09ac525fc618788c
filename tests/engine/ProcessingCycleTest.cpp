// Play and stop through the device manager, the fallback timers and the
// two halves of a processing cycle.

#include "InstanceFixture.h"
#include "engine/FloatControl.h"
#include "engine/OfflineTimer.h"
#include "engine/SysTimer.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "support/RealtimeGuard.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

using ProcessingCycle = InstanceTest;

// Waits for n more post-block calls than the recorder has seen so far.
bool waitForCycles(PositionRecorder& recorder, size_t n)
{
    // The target is counted from the moment of the call, so cycles recorded earlier do not satisfy
    // the wait. With 7 calls already recorded and n = 2, the wait ends at 9.
    const size_t target = recorder.postBlockCount() + n;
    return waitUntil([&] { return recorder.postBlockCount() >= target; });
}

// How many cycles run depends on timing, so the test fixes only a minimum of four and derives
// every other expectation from the number actually recorded.
TEST_F(ProcessingCycle, TimerDriverAdvancesByOneBlockAndBothListsSeeTheSamePosition)
{
    TrunelInstance& running = make(44100, 256);
    PositionRecorder recorder;
    running.addPreClockListener(&recorder);
    running.addPostClockListener(&recorder);

    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    EXPECT_NE(dynamic_cast<SysTimer*>(devices().getTimer(&running)), nullptr);
    EXPECT_TRUE(devices().getTimer(&running)->isRunning());
    EXPECT_TRUE(devices().isPlaying(&running, true));
    ASSERT_TRUE(waitForCycles(recorder, 4));
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    EXPECT_FALSE(devices().getTimer(&running)->isRunning());

    // The recordings are compared only after the stop, when both lists are final. While the timer
    // ran, a cycle could add to one list between the two copies.
    const auto before = recorder.preBlock();
    const auto after = recorder.postBlock();
    ASSERT_GE(after.size(), 4u);
    // Equal lengths show that the stop did not fall between the two halves of a cycle: each
    // pre-block call got its post-block call.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        // Both calls receive the position at which the block starts, and the advance comes after
        // the post-block call. With four cycles the entries are 0, 256, 512 and 768, while the
        // position read afterwards is 1024.
        EXPECT_EQ(after[i], i * 256) << i;
        EXPECT_EQ(before[i], after[i]) << i;
    }
    EXPECT_EQ(devices().getSamplePosition(&running), after.size() * 256);
    running.removePreClockListener(&recorder);
    running.removePostClockListener(&recorder);
}

// A driver holds its instance's record: while the offline timer runs cycles
// back to back the GUI thread adds and drops other instances' records, and
// no cycle reads the register they change.
TEST_F(ProcessingCycle, TheDriverKeepsItsRecordWhileOtherInstancesComeAndGo)
{
    TrunelInstance& running = make(44100, 256);
    PositionRecorder recorder;
    running.addPostClockListener(&recorder);
    running.setOffline(true);
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    ASSERT_TRUE(waitForCycles(recorder, 2));
    // Keys only: the register never follows them.
    std::vector<TrunelInstance*> others;
    // Counting from 1 keeps the null pointer out, which registerInstance() reports as an assert.
    // The keys run from 64 to 4096, all different, and must not be dereferenced because no object
    // lies behind them.
    for (uintptr_t i = 1; i <= 64; ++i)
        others.push_back(reinterpret_cast<TrunelInstance*>(i * 64));
    // Each round adds 64 records and drops the same 64, so the register grows and shrinks 30 times
    // under the running driver and ends each round holding what it held before.
    for (int round = 0; round < 30; ++round)
    {
        for (TrunelInstance* other : others)
            devices().registerInstance(other);
        for (TrunelInstance* other : others)
            devices().unregisterInstance(other);
    }
    // Two more cycles after the last removal show that the driver outlived the changes. The
    // positions checked below then show that no block was skipped or run twice on the way.
    ASSERT_TRUE(waitForCycles(recorder, 2));
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    running.setOffline(false);
    running.removePostClockListener(&recorder);
    const auto after = recorder.postBlock();
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], i * 256) << i;
}

TEST_F(ProcessingCycle, PlayWhilePlayingAndStopWhileStoppedAreRefused)
{
    TrunelInstance& running = make();
    LogCapture log;
    // A refused request returns false and logs one line. The same holds for the second play below,
    // which must not start the timer again, hence the single SysTimer line expected.
    EXPECT_FALSE(devices().requestPlayStop(&running, false));
    EXPECT_EQ(log.count("no stop when not playing"), 1u);
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    EXPECT_FALSE(devices().requestPlayStop(&running, true));
    EXPECT_EQ(log.count("no play when playing"), 1u);
    // The period is the block length in time: 256 frames * 1000 / 44100 Hz = 5.80499 ms.
    EXPECT_EQ(log.count("SysTimer started with 5.80499 ms"), 1u);
    EXPECT_TRUE(devices().requestPlayStop(&running, false));
    EXPECT_FALSE(devices().isPlaying(&running, true));

    // The instance starts before its driver and stops after it.
    const auto messages = log.messages();
    // Gives the index of the first message equal to the whole text, not merely containing it. A
    // text that was not logged gives the message count, which lies past every real index.
    auto at = [&](const std::string& text)
    { return std::find(messages.begin(), messages.end(), text) - messages.begin(); };
    // The first five characters of the lock name are a prefix. What remains is the text by which
    // the instance names itself in its start and stop lines.
    const std::string address = running.getGraphLockName().substr(5);
    EXPECT_LT(at("TrunelInstance::start() " + address + " in"), at("DeviceManager::privPlay()"));
    EXPECT_LT(at("DeviceManager::privStop()"), at("TrunelInstance::stop() " + address + " in"));
    // The capture spans four requests, two refused and two carried out, and the release line is
    // expected exactly twice over all of them.
    EXPECT_EQ(log.count("###### PSR LOCK RELEASED ###### sc:1"), 2u);
}

TEST_F(ProcessingCycle, AHeldGraphLockStopsThePositionWithoutALogLine)
{
    TrunelInstance& running = make();
    PositionRecorder recorder;
    running.addPostClockListener(&recorder);
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    ASSERT_TRUE(waitForCycles(recorder, 2));

    // The capture begins only once playing is under way, so the count at the end covers the time
    // the lock is held and the cycles after it.
    LogCapture log;
    // The lock is taken before the position and the call count are read. In the other order a
    // cycle could still complete between the readings and the lock, and the comparison after the
    // sleep would fail.
    running.GraphLock();
    const uint64_t held = devices().getSamplePosition(&running);
    const size_t calls = recorder.postBlockCount();
    // Ticks keep coming and report their (small) load, but no cycle runs.
    std::vector<float> loads;
    devices().getCPULoads(&running, loads, 1);
    // 60 ms are about ten periods of 5.8 ms, enough for a timer that still ran cycles to move the
    // position visibly.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(devices().getSamplePosition(&running), held);
    EXPECT_EQ(recorder.postBlockCount(), calls);
    running.GraphUnlock();

    ASSERT_TRUE(waitForCycles(recorder, 2));
    // The position goes on from where it was held: the ticks that found the lock taken are dropped
    // without ending playback.
    EXPECT_GT(devices().getSamplePosition(&running), held);
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    EXPECT_EQ(log.count("GraphTryLock() FAILED!! BIG graph operation taking place"), 0u);
    running.removePostClockListener(&recorder);
}

TEST_F(ProcessingCycle, OfflineRunsCyclesBackToBackMuchFasterThanRealTime)
{
    // 16384 frames at 44100 Hz last 371.5 ms.
    TrunelInstance& running = make(44100, 16384);
    // The device manager and the instance each have their own offline switch, and the test sets
    // both before the start and clears both after the stop.
    devices().setOffline(&running, true);
    running.setOffline(true);
    EXPECT_NE(dynamic_cast<OfflineTimer*>(devices().getTimer(&running)), nullptr);
    EXPECT_EQ(running.getDSPInfo()->offline.load(), 1);

    PositionRecorder recorder;
    running.addPostClockListener(&recorder);
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForCycles(recorder, 100));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 100 blocks of 371.5 ms are about 37.2 s of audio. The bound is a tenth of that, about 3.7 s,
    // which a timer waiting out real periods could not meet.
    EXPECT_LT(elapsed, 100 * (16384.0 / 44100.0) / 10.0);
    ASSERT_TRUE(devices().requestPlayStop(&running, false));

    // After the stop no further cycle arrives, and positions stayed one block apart.
    const size_t calls = recorder.postBlockCount();
    // Cycles run without pauses here, so a pass that survived the stop would add calls well within
    // 20 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(recorder.postBlockCount(), calls);
    const auto positions = recorder.postBlock();
    for (size_t i = 0; i < positions.size(); ++i)
        ASSERT_EQ(positions[i], i * 16384);

    devices().setOffline(&running, false);
    running.setOffline(false);
    EXPECT_NE(dynamic_cast<SysTimer*>(devices().getTimer(&running)), nullptr);
    running.removePostClockListener(&recorder);
}

// The mode changes twice without a stop in between, so each switch has to hand the running state
// over to the other timer.
TEST_F(ProcessingCycle, SwitchingOfflineWhilePlayingMovesProcessingToTheOtherTimer)
{
    TrunelInstance& running = make(44100, 512);
    PositionRecorder recorder;
    running.addPostClockListener(&recorder);
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    devices().setOffline(&running, true);
    // The timer is fetched again after the switch because each mode has its own timer object; a
    // pointer obtained before it would refer to the one that no longer drives.
    Timer* offlineTimer = devices().getTimer(&running);
    ASSERT_NE(dynamic_cast<OfflineTimer*>(offlineTimer), nullptr);
    EXPECT_TRUE(offlineTimer->isRunning());
    // isRunning() tells only the timer's state. Three more post-block calls show that cycles
    // really arrive from the offline timer.
    ASSERT_TRUE(waitForCycles(recorder, 3));

    devices().setOffline(&running, false);
    ASSERT_NE(dynamic_cast<SysTimer*>(devices().getTimer(&running)), nullptr);
    EXPECT_TRUE(devices().getTimer(&running)->isRunning());
    EXPECT_TRUE(devices().isPlaying(&running, true));
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    running.removePostClockListener(&recorder);
}

TEST_F(ProcessingCycle, AThrowingPostBlockListenerStopsTheTimerDriverUntilTheNextIdle)
{
    TrunelInstance& running = make();
    // The listener throws on its third call, so two cycles complete and the third is broken off in
    // its post-block half.
    ThrowingListener thrower(3);
    running.addPostClockListener(&thrower);
    LogCapture log;
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    auto* timer = dynamic_cast<SysTimer*>(devices().getTimer(&running));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return timer->hasCrashed(); }));

    // Later ticks do nothing: no listener call, no advance.
    const int calls = thrower.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(thrower.calls.load(), calls);
    EXPECT_EQ(calls, 3);
    // The advance follows the post-block listeners, so the cycle that threw does not count: two
    // completed blocks of 256 frames give 512, not 768.
    EXPECT_EQ(devices().getSamplePosition(&running), 2u * 256u);
    // The crash flag can be seen before the message has reached the log, so the line is waited for
    // and only then counted.
    ASSERT_TRUE(
        waitUntil([&] { return log.contains("std::exception in timer traversal: listener failed"); }));
    EXPECT_EQ(log.count("std::exception in timer traversal: listener failed"), 1u);
    // A crash ends the cycles but not the playing state. That stays set until the idle call below
    // sees the crash flag and stops the audio.
    EXPECT_TRUE(devices().isPlaying(&running, true));
    // Taking the lock from this thread shows that the exception released it on its way out of the
    // cycle. It is given back at once, since the stop and the next start still need the instance.
    EXPECT_TRUE(running.GraphTryLock());
    running.GraphUnlock();

    // The test makes the idle call itself, so everything it does has happened by the time it
    // returns: the stop, the one crash message and the log line after the dialog.
    running.OnIdle(0.0);
    EXPECT_EQ(log.count("OnIdle: Got Audio Thread crash flag, stopping audio!!"), 1u);
    EXPECT_FALSE(devices().isPlaying(&running, true));
    ASSERT_EQ(services.crashMessages.size(), 1u);
    EXPECT_EQ(services.crashMessages[0], "Audio thread processing error!|We strongly encourage you to save "
                                         "your work now and restart Trunel.");
    EXPECT_EQ(log.count("OnIdle: user has dismissed crash dialog"), 1u);
    running.removePostClockListener(&thrower);

    // The next start clears the crash flag.
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    // The pointer obtained before the crash is still good: stop and start reuse the same timer
    // object, and starting it resets the flag.
    EXPECT_FALSE(timer->hasCrashed());
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
}

TEST_F(ProcessingCycle, ACrashStopsOnlyTheTimerOfItsOwnInstance)
{
    TrunelInstance& crashing = make();
    // The second instance lives in the test itself, next to the one the fixture holds. The
    // listeners are declared after it and so are destroyed before it, which is why they must be
    // removed before the test ends.
    TrunelInstance healthy;
    healthy.init(44100, 256, "", false);
    ThrowingListener thrower(2);
    crashing.addPostClockListener(&thrower);
    PositionRecorder recorder;
    healthy.addPostClockListener(&recorder);

    // The healthy instance starts first, so its timer is already running when the other one
    // crashes.
    ASSERT_TRUE(devices().requestPlayStop(&healthy, true));
    ASSERT_TRUE(devices().requestPlayStop(&crashing, true));
    auto* crashed = dynamic_cast<SysTimer*>(devices().getTimer(&crashing));
    auto* other = dynamic_cast<SysTimer*>(devices().getTimer(&healthy));
    ASSERT_NE(crashed, nullptr);
    ASSERT_NE(other, nullptr);
    // Separate timer objects are the basis of the test: with a shared one, a crash flag would stop
    // both instances.
    ASSERT_NE(crashed, other);
    ASSERT_TRUE(waitUntil([&] { return crashed->hasCrashed(); }));

    // The other instance's timer goes on running cycles.
    EXPECT_FALSE(other->hasCrashed());
    EXPECT_TRUE(waitForCycles(recorder, 5));
    EXPECT_EQ(thrower.calls.load(), 2);

    // The crashed instance still counts as playing, so an ordinary stop is accepted without an
    // idle call before it.
    ASSERT_TRUE(devices().requestPlayStop(&crashing, false));
    ASSERT_TRUE(devices().requestPlayStop(&healthy, false));
    crashing.removePostClockListener(&thrower);
    healthy.removePostClockListener(&recorder);
}

// Its post-block call waits while the test holds it, as a module stuck in
// its processing does.
class HangingListener : public ClockListener
{
public:
    // Runs on the thread that drives the cycle, while the test sets hold and reads the other two
    // fields from its own thread. All three are atomic for that reason.
    void tick(uint64_t, bool) override
    {
        // Counted before the hold is looked at, so a call that then hangs is included. The test
        // relies on this when it compares counts after the release.
        calls.fetch_add(1);
        if (!hold.load())
            return;
        // Sleeping is not allowed inside a cycle under the real-time guard, so the wait below
        // needs this exemption. It ends with the function.
        RealtimeGuardExemption exempt("a cycle that hangs, as a stuck plug-in's does");
        // Tells the test that the cycle is now inside the listener. Setting hold alone does not
        // show that, since the next tick may still be a period away.
        holding.store(true);
        while (hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        holding.store(false);
    }
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    std::atomic<int> calls{0};
};

// A cycle that does not return does not hold the stop for good: the stop
// returns after its bound, the cycle ends by itself once it returns (a
// thread of the real-time timer left behind ends then), and the timer plays
// again.
TEST_F(ProcessingCycle, AStopReturnsWhileACycleHangsAndTheTimerPlaysAgainOnceItReturns)
{
    // One row for each kind of timer, with the exact line it logs when its stop gives up waiting.
    struct Row
    {
        bool offline;
        const char* line;
    };
    const Row rows[] = {
        {false, "SysTimer: the cycle in progress did not end within 2000 ms; its thread is left behind"},
        {true, "OfflineTimer: the cycle in progress did not end within 2000 ms; it is left to end by itself"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.offline ? "offline" : "real time");
        TrunelInstance& running = make(44100, 256);
        HangingListener hanging;
        running.addPostClockListener(&hanging);
        if (row.offline)
            devices().setOffline(&running, true);
        LogCapture log;
        ASSERT_TRUE(devices().requestPlayStop(&running, true));
        Timer* timer = devices().getTimer(&running);
        auto* realTime = dynamic_cast<SysTimer*>(timer);
        // Checks that the row got the timer it asks for: the cast yields null exactly when the row
        // is the offline one.
        ASSERT_EQ(realTime == nullptr, row.offline);
        // Set only after the start, so the timer is already playing when one of its next cycles
        // gets stuck.
        hanging.hold.store(true);
        ASSERT_TRUE(waitUntil([&] { return hanging.holding.load(); }));

        const auto before = std::chrono::steady_clock::now();
        EXPECT_TRUE(devices().requestPlayStop(&running, false));
        const auto took = std::chrono::steady_clock::now() - before;
        // The stop may use its whole bound and gets 1500 ms on top for a slow machine. With the
        // 2000 ms named in the log lines, that is 3.5 s.
        EXPECT_LT(took, std::chrono::milliseconds(SysTimer::kStopTimeoutMs + 1500));
        EXPECT_FALSE(devices().isPlaying(&running, true));
        // The timer reports itself as stopped although the cycle is still inside the listener,
        // since hold has not been cleared yet.
        EXPECT_FALSE(timer->isRunning());
        EXPECT_EQ(log.count(row.line), 1u);
        if (realTime)
            EXPECT_EQ(realTime->threadsLeftBehind(), 1);

        // Back from the cycle: no further cycle until the next start.
        hanging.hold.store(false);
        // A false holding means only that the wait loop is over. The rest of the cycle may still
        // be running, which is why further waits follow.
        ASSERT_TRUE(waitUntil([&] { return !hanging.holding.load(); }));
        if (realTime)
            ASSERT_TRUE(waitUntil([&] { return realTime->threadsLeftBehind() == 0; }));
        // A cycle holds the graph lock while it runs, so getting the lock shows that the stuck one
        // has really ended. The offline timer has no count of threads left behind, which makes
        // this its only sign. The lock is released at once to leave the instance free for the next
        // start.
        ASSERT_TRUE(waitUntil(
            [&]
            {
                const bool free = running.GraphTryLock();
                if (free)
                    running.GraphUnlock();
                return free;
            }));
        // Read only after the stuck cycle has ended, so any increase during the 30 ms, about five
        // periods, would come from a cycle that should not run.
        const int calls = hanging.calls.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(hanging.calls.load(), calls);

        ASSERT_TRUE(devices().requestPlayStop(&running, true));
        // At least four new calls are needed, so the restarted timer has to keep ticking and not
        // just run once.
        EXPECT_TRUE(waitUntil([&] { return hanging.calls.load() > calls + 3; }));
        ASSERT_TRUE(devices().requestPlayStop(&running, false));
        running.removePostClockListener(&hanging);
        // Drops the fixture's instance so that the next row starts with a fresh one. The listener
        // was removed before, as it goes out of scope at the end of this pass.
        instance.reset();
    }
}

// Reads the control word inside the cycle and multiplies two small numbers.
class ControlWordProbe : public ClockListener
{
public:
    // Index 0 holds what the pre-block call saw and index 1 what the post-block call saw, so each
    // half of the cycle can be checked separately.
    void tick(uint64_t, bool beforeBlock) override
    {
        seen[beforeBlock ? 0 : 1] = readFloatControl();
        // The product is 1e-40, below the smallest normal float of about 1.18e-38, so it is a
        // denormal and becomes 0 when flushing is on. The volatile operand keeps the compiler from
        // working it out ahead of time, when the control word has no effect.
        volatile float tiny = 1e-30f;
        product[beforeBlock ? 0 : 1] = tiny * 1e-10f;
    }
    uint32_t seen[2] = {};
    // Starts at 1 so that a half whose listener was not called cannot pass for one that flushed to
    // 0.
    float product[2] = {1.0f, 1.0f};
};

TEST_F(ProcessingCycle, FlushToZeroHoldsForTheCycleAndIsRestoredAfterIt)
{
    if (kFlushDenormalsBits == 0)
        GTEST_SKIP() << "no flush-to-zero control on this processor";
    TrunelInstance& running = make();
    // The flush bits are cleared first, so finding them set inside the cycle can only be the
    // cycle's doing, and finding them clear afterwards shows that they were restored.
    const uint32_t original = readFloatControl() & ~kFlushDenormalsBits;
    writeFloatControl(original);
    ControlWordProbe probe;
    running.addPreClockListener(&probe);
    running.addPostClockListener(&probe);

    // The cycle is run by hand on this thread. The control word belongs to the thread, so a cycle
    // on a timer's thread would tell nothing about the word read below.
    devices().beginCycle(&running);
    devices().runCycle(&running);
    EXPECT_EQ(probe.seen[0] & kFlushDenormalsBits, kFlushDenormalsBits);
    EXPECT_EQ(probe.seen[1] & kFlushDenormalsBits, kFlushDenormalsBits);
    EXPECT_EQ(probe.product[0], 0.0f);
    EXPECT_EQ(probe.product[1], 0.0f);
    EXPECT_EQ(readFloatControl(), original);

    // Also when a listener throws out of either half.
    ThrowingListener thrower(1);
    // Post-block listeners are called from runCycle() and pre-block listeners from beginCycle().
    // Moving the thrower from one list to the other therefore makes each half throw in turn.
    running.addPostClockListener(&thrower);
    devices().beginCycle(&running);
    EXPECT_THROW(devices().runCycle(&running), std::runtime_error);
    EXPECT_EQ(readFloatControl(), original);
    running.removePostClockListener(&thrower);
    running.addPreClockListener(&thrower);
    EXPECT_THROW(devices().beginCycle(&running), std::runtime_error);
    EXPECT_EQ(readFloatControl(), original);
    running.removePreClockListener(&thrower);
    running.removePreClockListener(&probe);
    running.removePostClockListener(&probe);

    // Outside a cycle denormals survive.
    volatile float tiny = 1e-30f;
    EXPECT_NE(tiny * 1e-10f, 0.0f);
}

TEST_F(ProcessingCycle, CyclesStampTheirStartAndAdvanceOnlyWhenCompleted)
{
    TrunelInstance& running = make(44100, 128);
    PositionRecorder recorder;
    running.addPreClockListener(&recorder);
    running.addPostClockListener(&recorder);
    // beginCycle() and runCycle() are called in pairs, as a driver does, but without one, so
    // exactly two cycles run and the positions can be given as fixed numbers.
    devices().beginCycle(&running);
    devices().runCycle(&running);
    devices().beginCycle(&running);
    devices().runCycle(&running);
    EXPECT_EQ(recorder.preBlock(), (std::vector<uint64_t>{0, 128}));
    EXPECT_EQ(recorder.postBlock(), (std::vector<uint64_t>{0, 128}));
    EXPECT_EQ(devices().getSamplePosition(&running), 256u);
    EXPECT_GT(devices().getCycleValue(&running), 0);
    // The integer division drops everything below a million before the comparison. A cycle value
    // of 1234567890 gives 1234, so the cycle time is expected to be 1.234.
    EXPECT_DOUBLE_EQ(devices().getCycleTime(&running) * 1000.0,
                     double(devices().getCycleValue(&running) / 1000000));
    // A time set by hand replaces the stamped one and is returned unchanged, without being cut to
    // thousandths.
    devices().setCycleTime(&running, 12.5);
    EXPECT_EQ(devices().getCycleTime(&running), 12.5);

    devices().resetSamplePosition(&running);
    EXPECT_EQ(devices().getSamplePosition(&running), 0u);
    running.removePreClockListener(&recorder);
    running.removePostClockListener(&recorder);
}

TEST_F(ProcessingCycle, LoadsAreTakenOnceAndTheOverloadFlagOnce)
{
    TrunelInstance& running = make();
    const float reported[] = {0.5f, 0.25f};
    devices().setCPULoads(&running, reported, 2);
    std::vector<float> loads;
    devices().getCPULoads(&running, loads, 2);
    // The first read takes the values and leaves zeros, and each read appends to the vector. Two
    // reads of two loads thus give 0.5, 0.25, 0, 0.
    devices().getCPULoads(&running, loads, 2);
    EXPECT_EQ(loads, (std::vector<float>{0.5f, 0.25f, 0.0f, 0.0f}));

    std::vector<float> many(20, 1.0f);
    // Sixteen loads are kept at most. Of the 20 reported here the last four are dropped, and
    // asking for 20 returns 16 entries, not 16 followed by zeros.
    devices().setCPULoads(&running, many.data(), many.size());
    loads.clear();
    devices().getCPULoads(&running, loads, 20);
    EXPECT_EQ(loads, std::vector<float>(16, 1.0f));

    EXPECT_FALSE(devices().takeOverloadFlag(&running));
    devices().raiseOverloadFlag(&running);
    // Taking the flag also clears it, so one raise is reported once, however often it is asked for
    // afterwards.
    EXPECT_TRUE(devices().takeOverloadFlag(&running));
    EXPECT_FALSE(devices().takeOverloadFlag(&running));
}

TEST_F(ProcessingCycle, AStopThatStoppedItsDriverClearsTheLoadAndTheOverloadFlag)
{
    TrunelInstance& running = make();
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    const float busy = 0.9f;
    // The running timer may report a load of its own over this one. That does not matter here,
    // since the stop has to leave zero whichever value came last.
    devices().setCPULoads(&running, &busy, 1);
    devices().raiseOverloadFlag(&running);
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    std::vector<float> loads;
    devices().getCPULoads(&running, loads, 1);
    EXPECT_EQ(loads, (std::vector<float>{0.0f}));
    EXPECT_FALSE(devices().takeOverloadFlag(&running));
}

TEST(DeviceManagerChecks, EveryPerInstanceOperationReportsANullInstance)
{
    DeviceManager& manager = devices();
    std::vector<float> loads;
    const float load = 0.0f;
    // Pairs the number expected in the assert line with a call that passes a null instance. The
    // numbers are part of the logged text, so changing one in the device manager means changing it
    // here.
    const std::vector<std::pair<int, std::function<void()>>> cases = {
        {533, [&] { manager.beginCycle(nullptr); }},
        {560, [&] { manager.getCycleValue(nullptr); }},
        {567, [&] { manager.getCycleTime(nullptr); }},
        {573, [&] { manager.setCycleTime(nullptr, 1.0); }},
        {580, [&] { manager.runCycle(nullptr); }},
        {1631, [&] { manager.isPlaying(nullptr, true); }},
        {1644, [&] { manager.requestPlayStop(nullptr, true); }},
        {1799, [&] { manager.setOffline(nullptr, true); }},
        {1838, [&] { manager.getCPULoads(nullptr, loads, 1); }},
        {1848, [&] { manager.setCPULoads(nullptr, &load, 1); }},
        {1862, [&] { manager.takeOverloadFlag(nullptr); }},
        {1871, [&] { manager.raiseOverloadFlag(nullptr); }},
        {1895, [&] { manager.registerInstance(nullptr); }},
        {1927, [&] { manager.unregisterInstance(nullptr); }},
        {1941, [&] { manager.resetSamplePosition(nullptr); }},
        {1947, [&] { manager.getSamplePosition(nullptr); }},
    };
    for (const auto& [number, call] : cases)
    {
        // A new capture for each case keeps the lines of the earlier calls out. The comparison
        // with the whole list then also shows that a call logs nothing besides its assert.
        LogCapture log;
        call();
        EXPECT_EQ(log.messages(),
                  (std::vector<std::string>{"DeviceManager ASSERT failed " + std::to_string(number)}))
            << number;
    }
}

TEST(DeviceManagerChecks, TheWarningLevelComesFromTheSettings)
{
    // The setting is written before the manager is destroyed, because the level is read when the
    // next devices() call builds a new one. A manager that already exists would keep its old
    // level.
    ASSERT_TRUE(Prefs::writeInt(SettingsKeys::DSP_cpuOverloadWarning, 80));
    Singleton<DeviceManager>::destroy();
    {
        // The capture has to exist before devices() is called, since the line is logged while the
        // manager is being built.
        LogCapture log;
        EXPECT_DOUBLE_EQ(devices().getCPUWarningLevel(), 0.8);
        EXPECT_TRUE(log.contains("CPU Overload Warning at 80"));
    }
    // Setting 100 and rebuilding checks the upper end, and it leaves a manager with a level of 1.0
    // to the tests that run after this one in the same process.
    Prefs::writeInt(SettingsKeys::DSP_cpuOverloadWarning, 100);
    Singleton<DeviceManager>::destroy();
    EXPECT_DOUBLE_EQ(devices().getCPUWarningLevel(), 1.0);
}

// One block setting with the results expected for it: the logged start line, whether the line
// about periods below 1 ms appears, and the blocks per second the timer should reach.
struct PeriodCase
{
    int sampleRate;
    int blockSize;
    const char* startLine;
    bool subMillisecond;
    float rate;
};

class SysTimerPeriod : public InstanceTest, public ::testing::WithParamInterface<PeriodCase>
{
};

// Stamps the steady clock at each post-block call, into room reserved ahead.
class TickStamps : public ClockListener
{
public:
    explicit TickStamps(size_t room) : stamps(room) {}
    void tick(uint64_t, bool beforeBlock) override
    {
        // Only the thread that runs the cycles changes the count, so it can read it without
        // ordering. The release store below publishes the stamp together with the new count, and
        // full() pairs with it through its acquire load.
        const size_t at = count.load(std::memory_order_relaxed);
        // Once the room is used up, further calls are ignored. The timer keeps ticking until the
        // listener is removed, and without this check it would write past the end of the vector.
        if (beforeBlock || at == stamps.size())
            return;
        stamps[at] = std::chrono::steady_clock::now();
        count.store(at + 1, std::memory_order_release);
    }
    bool full() const { return count.load(std::memory_order_acquire) == stamps.size(); }

    // Blocks per second from the median time between two calls. The timer
    // sleeps to deadlines a whole period apart, so a late call is followed by
    // a short interval; a stall of the test machine makes a few outliers.
    double medianRate() const
    {
        std::vector<double> intervals;
        for (size_t i = 1; i < stamps.size(); ++i)
            intervals.push_back(std::chrono::duration<double>(stamps[i] - stamps[i - 1]).count());
        // Only the middle element is needed, so the intervals are partly ordered and not fully
        // sorted. At least two stamps are required, as fewer leave no interval to pick. With 129
        // stamps there are 128 intervals and the one at index 64 is taken.
        std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
        return 1.0 / intervals[intervals.size() / 2];
    }

private:
    std::vector<std::chrono::steady_clock::time_point> stamps;
    std::atomic<size_t> count{0};
};

TEST_P(SysTimerPeriod, KeepsTheExactBlockRate)
{
    const PeriodCase& c = GetParam();
    TrunelInstance& running = make(c.sampleRate, c.blockSize);
    LogCapture log;
    // This timer belongs to the test and is started directly, without the play and stop
    // bookkeeping of the device manager.
    SysTimer timer;
    EXPECT_TRUE(log.contains("SysTimer created"));
    ASSERT_TRUE(timer.startTimer(&running));
    EXPECT_EQ(timer.getInstance(), &running);
    // A second start is refused and leaves the running timer alone, so the start line is still
    // expected only once.
    EXPECT_FALSE(timer.startTimer(&running));
    EXPECT_EQ(log.count(c.startLine), 1u);
    EXPECT_EQ(log.contains("sub 1ms, defaulting to 1ms"), c.subMillisecond);
    EXPECT_FLOAT_EQ(SysTimer::getTimerRate(), c.rate);
    EXPECT_TRUE(log.contains("SysTimer::startTimer out"));

    // Measured: the timer runs blocks at the rate, not at a period cut to
    // whole milliseconds (200 instead of 172.3 blocks a second for 256 frames
    // at 44100 Hz).
    TickStamps stamps(size_t(c.rate * 0.75));
    // Three quarters of a second of blocks: 129 stamps at 172.3 blocks a second, 70 at 93.75 and
    // 750 at 1000.
    running.addPostClockListener(&stamps);
    ASSERT_TRUE(waitUntil([&] { return stamps.full(); }));
    // Removed while the timer is still running, so the stamps are read after the listener has left
    // the cycle.
    running.removePostClockListener(&stamps);
    // Two percent of 172.3 is about 3.4 blocks a second, so a rate of 200 falls well outside.
    EXPECT_NEAR(stamps.medianRate(), c.rate, c.rate * 0.02);

    EXPECT_TRUE(timer.stopTimer());
    EXPECT_EQ(log.count("SysTimer stopped!"), 1u);

    // Cleared so that the empty log below speaks for the second stop alone: stopping an idle timer
    // returns false and writes nothing.
    log.clear();
    EXPECT_FALSE(timer.stopTimer());
    EXPECT_TRUE(log.messages().empty());
}

// In the last row 32 frames at 96000 Hz last only 0.333 ms. The timer uses 1 ms instead, which
// gives 1000 blocks a second and not 3000. Block size and sample rate form the name of each case,
// such as 256At44100.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SysTimerPeriod,
    ::testing::Values(PeriodCase{44100, 256, "SysTimer started with 5.80499 ms", false, 44100.0f / 256.0f},
                      PeriodCase{48000, 512, "SysTimer started with 10.6667 ms", false, 48000.0f / 512.0f},
                      PeriodCase{96000, 32, "SysTimer started with 1 ms", true, 1000.0f}),
    [](const ::testing::TestParamInfo<PeriodCase>& info)
    { return std::to_string(info.param.blockSize) + "At" + std::to_string(info.param.sampleRate); });

TEST(SysTimerStart, ATimerThatCannotStartIsNotReportedAsStarted)
{
    // An instance without DSP settings gives no period to run at.
    TrunelInstance bare;
    SysTimer timer;
    EXPECT_FALSE(timer.startTimer(&bare));
    EXPECT_FALSE(timer.isRunning());
    // As the start failed, there is nothing to stop, and the timer answers as one that was not
    // started.
    EXPECT_FALSE(timer.stopTimer());
}

TEST_F(ProcessingCycle, AnOfflineTimerStopsAlsoWhenNotRunningAndEndsOnDispose)
{
    TrunelInstance& running = make();
    // Created with new because the test ends it through dispose(). No delete follows, and the
    // pointer must not be used after that call.
    auto* timer = new OfflineTimer();
    EXPECT_FALSE(timer->isRunning());
    // Unlike SysTimer, which returns false when idle, this timer reports success for a stop when
    // it is not running.
    EXPECT_TRUE(timer->stopTimer());
    ASSERT_TRUE(timer->startTimer(&running));
    EXPECT_TRUE(timer->isRunning());
    // There is no wait before this check: at least one block has to be completed by the time
    // startTimer() has returned.
    EXPECT_GT(devices().getSamplePosition(&running), 0u);
    EXPECT_TRUE(timer->stopTimer());
    // Stopped means no pass is under way: the position holds still.
    const uint64_t position = devices().getSamplePosition(&running);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(devices().getSamplePosition(&running), position);
    timer->dispose();
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// A device manager whose instance holds two audio devices of its own making.
class HeldDevicesManager : public DeviceManager
{
public:
    // Stands in for one audio stream. The tests set startSucceeds and running to play out
    // failures, and the two counters show which requests reached the device.
    struct Device
    {
        bool startSucceeds = true;
        bool running = false;
        int plays = 0;
        int stops = 0;
    };

    // The switches handed out below refer to the elements of this vector, so it must not be
    // resized while a switch may still be called.
    std::vector<Device> audio{2};

private:
    void heldAudioDevices(InstanceState&, std::vector<DeviceSwitch>& out) override
    {
        for (Device& device : audio)
            out.push_back(
                [&device](bool play)
                {
                    // The result of a play tells whether the device started, and that of a stop
                    // tells whether it was still open. A stop is counted even when the device was
                    // already closed.
                    if (play)
                    {
                        ++device.plays;
                        device.running = device.startSucceeds;
                        return device.running;
                    }
                    ++device.stops;
                    const bool wasOpen = device.running;
                    device.running = false;
                    return wasOpen;
                });
    }
};

using HeldDevices = InstanceTest;

TEST_F(HeldDevices, ADeviceThatStartedKeepsTheInstancePlayingWhenTheLastFails)
{
    TrunelInstance& running = make();
    // This manager is separate from the one behind devices() and does not know the fixture's
    // instance, so the instance has to be registered with it first.
    HeldDevicesManager manager;
    manager.registerInstance(&running);
    manager.audio[1].startSucceeds = false;

    // One started device is enough for the request to succeed, even though the last one asked
    // fails.
    EXPECT_TRUE(manager.requestPlayStop(&running, true));
    EXPECT_TRUE(manager.isPlaying(&running, true));
    EXPECT_TRUE(manager.audio[0].running);
    // With one audio device running, the timer must stay idle. Otherwise two drivers would run
    // cycles for the same instance.
    EXPECT_FALSE(manager.getTimer(&running)->isRunning());

    // So the running stream can be stopped.
    EXPECT_TRUE(manager.requestPlayStop(&running, false));
    EXPECT_FALSE(manager.audio[0].running);
    // The stop goes to both devices, including the one that did not start.
    EXPECT_EQ(manager.audio[1].stops, 1);
    EXPECT_FALSE(manager.isPlaying(&running, true));

    // When none starts, nothing plays and nothing needs stopping.
    manager.audio[0].startSucceeds = false;
    LogCapture log;
    // The second device still fails from the setting above, so now neither one starts. The request
    // returns false and the instance is not marked as playing, which is why the stop after it is
    // refused.
    EXPECT_FALSE(manager.requestPlayStop(&running, true));
    EXPECT_FALSE(manager.isPlaying(&running, true));
    EXPECT_FALSE(manager.requestPlayStop(&running, false));
    EXPECT_TRUE(log.contains("no stop when not playing"));
}

TEST_F(HeldDevices, AStopThatFindsEveryDeviceClosedStillEndsPlaying)
{
    TrunelInstance& running = make();
    HeldDevicesManager manager;
    manager.registerInstance(&running);
    ASSERT_TRUE(manager.requestPlayStop(&running, true));
    // Both streams closed on their own.
    manager.audio[0].running = false;
    manager.audio[1].running = false;
    // The result is false because no device was still open, yet the playing state is cleared. If
    // it stayed set, the next play would be refused as already playing.
    EXPECT_FALSE(manager.requestPlayStop(&running, false));
    EXPECT_FALSE(manager.isPlaying(&running, true));
    EXPECT_TRUE(manager.requestPlayStop(&running, true));
    // The count of two shows that the second request really reached the device and did not merely
    // return true.
    EXPECT_EQ(manager.audio[0].plays, 2);
    EXPECT_TRUE(manager.requestPlayStop(&running, false));
}

TEST_F(HeldDevices, OfflineTheTimerDrivesAndHeldAudioDevicesAreLeftAlone)
{
    TrunelInstance& running = make();
    HeldDevicesManager manager;
    manager.registerInstance(&running);
    manager.setOffline(&running, true);
    ASSERT_TRUE(manager.requestPlayStop(&running, true));
    EXPECT_TRUE(manager.getTimer(&running)->isRunning());
    ASSERT_TRUE(manager.requestPlayStop(&running, false));
    // Offline, the devices receive neither a play nor a stop, so all the counts added here stay at
    // zero.
    EXPECT_EQ(manager.audio[0].plays + manager.audio[0].stops, 0);
    manager.unregisterInstance(&running);
}

} // namespace
} // namespace zentor::test
