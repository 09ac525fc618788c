// Devices claimed and released by a running instance, and the worker pool
// inside the instance's own cycle.

#include "CountingSource.h"
#include "InstanceFixture.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceFakes.h"
#include "engine/DeviceModuleInterfaces.h"
#include "engine/OfflineTimer.h"
#include "engine/Timer.h"
#include "foundation/Singleton.h"

#include <atomic>
#include <sched.h>

namespace zentor::test
{
namespace
{

using DeviceClaims = InstanceTest;
using WorkersInTheCycle = InstanceTest;

// Stands in for the module that holds an audio device. It counts the play and stop calls that
// reach it and accepts each one, so a test can tell a transport request passed to the device from
// one the timer handled.
class FakeAudioDevice : public AudioDeviceModule
{
public:
    bool onPlay() override
    {
        ++plays;
        return true;
    }
    bool onStop() override
    {
        ++stops;
        return true;
    }
    int plays = 0;
    int stops = 0;
};

// Lists the fake table in the device manager for the test's length.
class FakeDeviceTable
{
public:
    // Record 0 is output-only and record 1 input-only. Their names differ, so no duplex is paired
    // from them and the list stays at these two. The library must be set before init(), which
    // reads the table.
    FakeDeviceTable()
    {
        library.devices = {FakePortAudio::device("Out", 0, 0, 2), FakePortAudio::device("Mic", 0, 2, 0)};
        devices().setPortAudioLibrary(&library);
        devices().init();
    }
    ~FakeDeviceTable()
    {
        // The tests declare their device after the table, so it is already destroyed when this
        // runs. Clearing the module of each record leaves close() no pointer to it.
        for (int i = 0; i < devices().getNumAudioDevices(); ++i)
            devices().setAudioDeviceModule(i, nullptr);
        // close() still needs the library to terminate it, so the library is detached only
        // afterwards and destroyed last, as a member.
        devices().close();
        devices().setPortAudioLibrary(nullptr);
    }
    FakePortAudio library;
};

TEST_F(DeviceClaims, AnInputOnlyRecordAndASecondDeviceAreRefused)
{
    TrunelInstance& running = make();
    FakeDeviceTable table;
    EXPECT_FALSE(devices().claimAudioDevice(&running, 1)); // no output channel
    // The table has two records, 0 and 1, so 9 lies past the end and must be refused rather than
    // looked up.
    EXPECT_FALSE(devices().claimAudioDevice(&running, 9));
    // This succeeds after two refusals, so a refused claim must leave nothing held by the
    // instance.
    EXPECT_TRUE(devices().claimAudioDevice(&running, 0));
    EXPECT_FALSE(devices().claimAudioDevice(&running, 0)); // the instance has one
}

TEST_F(DeviceClaims, AcquiringStopsTheTimerAndReleasingWhilePlayingRestartsIt)
{
    TrunelInstance& running = make();
    FakeDeviceTable table;
    FakeAudioDevice device;
    // Playing starts before the claim, so there is a running timer for the acquisition to stop.
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    Timer* timer = devices().getTimer(&running);
    ASSERT_TRUE(timer->isRunning());

    // The handover has three steps in this order: the claim, the module stored in the record, and
    // the notice that the device is acquired. The timer and the record's availability are checked
    // after the last one.
    ASSERT_TRUE(devices().claimAudioDevice(&running, 0));
    devices().setAudioDeviceModule(0, &device);
    devices().audioDeviceAcquired(&running, 0);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_FALSE(devices().getAudioDeviceInfo(0)->available);

    // The instance is still playing, so the timer has to take the cycle over again once the device
    // no longer drives it.
    devices().audioDeviceReleased(&running, 0);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_TRUE(devices().getAudioDeviceInfo(0)->available);
    EXPECT_TRUE(devices().claimAudioDevice(&running, 0)); // free again

    // With the device held, stop and play go to the device, not the timer.
    devices().audioDeviceAcquired(&running, 0);
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    // The counts are totals since the device was made. A value of 1 therefore also shows that the
    // earlier release and the second acquisition called no onStop(). The module is not set again
    // after that release, so the record must have kept it.
    EXPECT_EQ(device.stops, 1);
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    EXPECT_EQ(device.plays, 1);
    EXPECT_FALSE(timer->isRunning());
    // This release restarts the timer, as above, so a last stop is needed to leave the instance at
    // rest before the fakes go.
    devices().audioDeviceReleased(&running, 0);
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
}

TEST_F(DeviceClaims, ReleasingWhileOfflineLeavesTheTimerAlone)
{
    TrunelInstance& running = make();
    FakeDeviceTable table;
    FakeAudioDevice device;
    ASSERT_TRUE(devices().claimAudioDevice(&running, 0));
    devices().setAudioDeviceModule(0, &device);
    devices().audioDeviceAcquired(&running, 0);
    // The switch comes while the device is held but before play, and the timer is fetched only
    // after it: getTimer() has to return the offline timer here.
    devices().setOffline(&running, true);
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    Timer* timer = devices().getTimer(&running);
    ASSERT_NE(dynamic_cast<OfflineTimer*>(timer), nullptr);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_EQ(device.plays, 0); // offline, held audio devices are not started

    // Stopping first puts the offline timer at rest, so the check after the release shows that
    // giving the device back does not start it.
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    devices().audioDeviceReleased(&running, 0);
    EXPECT_FALSE(timer->isRunning());
    devices().setOffline(&running, false);
}

TEST_F(DeviceClaims, SlaveDeviceClaimsFollowTheSameRules)
{
    TrunelInstance& running = make();
    // The mode is set before init(), which then makes the single slave record, index 0, in place
    // of the audio list. No FakeDeviceTable is used here, so the test itself must close the
    // manager and reset the mode for later tests.
    devices().setSlaveMode(true);
    devices().init();
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    Timer* timer = devices().getTimer(&running);
    EXPECT_TRUE(devices().claimSlaveDevice(&running, 0));
    EXPECT_FALSE(devices().claimSlaveDevice(&running, 0));
    devices().slaveDeviceAcquired(&running, 0);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_FALSE(devices().getSlaveDeviceInfo(0)->available);
    devices().slaveDeviceReleased(&running, 0);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_TRUE(devices().getSlaveDeviceInfo(0)->available);
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    devices().close();
    devices().setSlaveMode(false);
}

TEST_F(DeviceClaims, MIDIPortsAreHeldAndGivenBack)
{
    TrunelInstance& running = make();
    FakeMIDIDriver midi;
    // MIDI records are looked up by port number, here 2, and not by their position in a list.
    midi.addPort(2, "Keys", 1, 0);
    devices().setMIDIDriver(&midi);
    devices().setSlaveMode(true);
    devices().init();
    CountingSource holder;
    devices().setMIDIDeviceModule(2, &holder);
    devices().acquireMIDIDevice(&running, 2);
    EXPECT_FALSE(devices().getMIDIDeviceRecord(2)->available);
    // The capture starts after the acquisition, so the line looked for below comes from the
    // release.
    LogCapture log;
    devices().releaseMIDIDevice(&running, 2);
    EXPECT_TRUE(devices().getMIDIDeviceRecord(2)->available);
    EXPECT_EQ(devices().getMIDIDeviceRecord(2)->dev, nullptr);
    EXPECT_TRUE(log.contains("DeviceManager: Keys was deallocated"));

    // The driver's refresh posts to the instance, which applies it (at once
    // on the GUI thread, else on idle).
    midi.addPort(5, "Pads", 0, 1);
    devices().postMIDIDeviceAdded(5);
    // Port 2 stays in the fake driver, so its missing record below shows that the removal follows
    // the posted number and not the driver's list.
    devices().postMIDIDeviceRemoved(2);
    running.OnIdle(0.0);
    ASSERT_NE(devices().getMIDIDeviceRecord(5), nullptr);
    EXPECT_EQ(devices().getMIDIDeviceRecord(5)->displayName, "Pads(out)");
    EXPECT_EQ(devices().getMIDIDeviceRecord(2), nullptr);
    devices().close();
    devices().setMIDIDriver(nullptr);
    devices().setSlaveMode(false);
}

TEST_F(DeviceClaims, EveryClaimOperationNamesItselfWhenGivenNoInstance)
{
    LogCapture log;
    DeviceManager& manager = devices();
    EXPECT_FALSE(manager.claimAudioDevice(nullptr, 0));
    EXPECT_FALSE(manager.claimSlaveDevice(nullptr, 0));
    manager.audioDeviceAcquired(nullptr, 0);
    manager.audioDeviceReleased(nullptr, 0);
    manager.slaveDeviceAcquired(nullptr, 0);
    manager.slaveDeviceReleased(nullptr, 0);
    manager.acquireMIDIDevice(nullptr, 0);
    manager.releaseMIDIDevice(nullptr, 0);
    // Eight calls face eight numbers, each expected exactly once. An operation that logged
    // another's number would leave its own at 0 and raise the other to 2.
    for (const char* number : {"669", "774", "641", "651", "750", "761", "788", "794"})
        EXPECT_EQ(log.count(std::string("DeviceManager ASSERT failed ") + number), 1u) << number;
}

// A graph edit (the test holding the graph lock) never meets a worker pass,
// and under the timer driver the modules on the workers run every cycle.
TEST_F(WorkersInTheCycle, TheTimerWakesTheWorkersAndNoPassOutlivesTheGraphLock)
{
    TrunelInstance& running = make();
    auto& pool = Singleton<DSPWorkerThreadPool>::instance();
    ASSERT_TRUE(pool.setNumWorkers(2));
    CountingSource first, second;
    for (CountingSource* source : {&first, &second})
    {
        ASSERT_TRUE(source->init(&running, running.getDSPInfo()));
        source->sleepMs = 1;
    }
    // One source per worker is what lets the last check expect two different threads.
    pool.assignWorker(&first, 0);
    pool.assignWorker(&second, 1);

    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    for (int edits = 0; edits < 20; ++edits)
    {
        // With the lock held no source may be inside a pass, and both must have finished the same
        // number of cycles. A cycle cut off between the two workers would leave the counts one
        // apart.
        running.GraphLock();
        EXPECT_FALSE(first.inside.load());
        EXPECT_FALSE(second.inside.load());
        EXPECT_EQ(first.processCount(), second.processCount());
        running.GraphUnlock();
        // The pause lies outside the lock, so the timer can run cycles between two edits.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Without this the loop would also pass if the workers never ran, since 0 equals 0.
    ASSERT_TRUE(waitUntil([&] { return first.processCount() >= 3; }));
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    EXPECT_NE(first.lastThread.load(), second.lastThread.load());

    // The sources are locals, so they leave the pool before they are destroyed. The pool is a
    // singleton and is destroyed too, so that the next test starts with a new one.
    pool.removeFromWorker(0, &first);
    pool.removeFromWorker(1, &second);
    Singleton<DSPWorkerThreadPool>::destroy();
}

// The timer thread waits for the workers every cycle: they run at its
// priority, as they do at an audio device's callback's.
TEST_F(WorkersInTheCycle, UnderTheTimerTheWorkersRunAtTheTimersPriority)
{
    class PolicyRecorder : public CountingSource
    {
    public:
        // No scheduling policy is negative, so -1 means that nothing has been recorded yet.
        std::atomic<int> policy{-1};

    protected:
        void render() override
        {
            // On Linux, 0 asks for the calling thread, so the value belongs to the worker that
            // renders this module.
            policy = sched_getscheduler(0);
            CountingSource::render();
        }
    };
    class TimerPolicy : public ClockListener
    {
    public:
        void tick(uint64_t, bool) override { policy = sched_getscheduler(0); }
        std::atomic<int> policy{-1};
    };

    TrunelInstance& running = make();
    auto& pool = Singleton<DSPWorkerThreadPool>::instance();
    ASSERT_TRUE(pool.setNumWorkers(1));
    PolicyRecorder onWorker;
    ASSERT_TRUE(onWorker.init(&running, running.getDSPInfo()));
    pool.assignWorker(&onWorker, 0);
    TimerPolicy timer;
    running.addPostClockListener(&timer);

    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    // Both threads must have recorded a policy before the stop, or the comparison at the end would
    // use the initial -1.
    ASSERT_TRUE(waitUntil([&] { return onWorker.processCount() >= 3 && timer.policy.load() >= 0; }));
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    running.removePostClockListener(&timer);
    pool.removeFromWorker(0, &onWorker);
    Singleton<DSPWorkerThreadPool>::destroy();

    // Under SCHED_OTHER, the default policy, the worker would match without any promotion, so
    // equality would prove nothing. The skip returns from the test, which is why it stands after
    // the clean-up.
    if (timer.policy.load() == SCHED_OTHER)
        GTEST_SKIP() << "the system gives the timer thread no real-time policy";
    EXPECT_EQ(onWorker.policy.load(), timer.policy.load());
}

} // namespace
} // namespace zentor::test
