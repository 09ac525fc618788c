// The slave device in a slave-mode instance, driven through its link by an
// in-process client: its channels, the start with the wait for the mixer,
// the blocks, the ends of a link (stop, client gone, time-out), the
// restart on a new hand-off file and peers that send what they should not.

#include "SlaveDeviceFixture.h"
#include "devices/DummyDevices.h"
#include "engine/DeviceFakes.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/sync/SyncSourceManager.h"
#include "support/RealtimeGuard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace zentor::test
{
namespace
{

using namespace hostlink;
using Clock = std::chrono::steady_clock;

// Adds the real-time guard to the slave fixture. The tests share one pattern: a client thread
// plays the mixer, play and stop run on the test's thread, and the outcome is read from the log,
// the processed block count and the shared control words.
class SlaveDeviceTest : public SlaveDeviceFixture
{
protected:
    RealtimeGuard guard;
};

// Uses the steady clock, so a change of the system time cannot distort a measured limit. Fractions
// of a millisecond are cut off.
long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Sets the hand-off file's modification time to a whole second.
void touchHandOff(int64_t seconds)
{
    // The write comes first, as it sets the time to now and would undo a time set before it.
    // Choosing the time lets a test make two writes differ without waiting between them.
    ASSERT_TRUE(writeHandOffFile(48000, 256, 1));
    // The first entry is the access time, the second the modification time.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, handOffFilePath().c_str(), times, 0), 0);
}

struct ChannelCase
{
    int32_t channelSetting; // INT_MIN: not set
    int32_t midiSetting;
    const char* masterName;
    int32_t channels;
    int32_t midiPorts;
};

// The audio count is held to 1 to 96, so 200 gives 96 and -5 gives 1. The MIDI port setting counts
// for the first master name alone: 3 gives three ports there, while "Other" gets one port for 2
// and for 4.
TEST_F(SlaveDeviceTest, ChannelsFollowTheSettingsWithinTheDataBlocksLimits)
{
    const ChannelCase cases[] = {
        {INT_MIN, INT_MIN, "ReWire", 16, 1},
        {8, 3, "ReWire", 8, 3},
        {200, 1, "ReWire", 96, 1},
        {0, 1, "ReWire", 1, 1},
        {-5, 2, "Other", 1, 1},
        {96, 4, "Other", 96, 1},
    };
    for (const ChannelCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.channelSetting) + " " + c.masterName);
        // INT_MIN leaves the setting unwritten, so the row shows the defaults. That row has to
        // come first, because the later ones write both settings.
        if (c.channelSetting != INT_MIN)
            Prefs::writeInt(SettingsKeys::ReWireDevice_ReWireChannels, c.channelSetting);
        if (c.midiSetting != INT_MIN)
            Prefs::writeInt(SettingsKeys::ReWireDevice_ReWireMIDIPorts, c.midiSetting);
        SlaveDevice device("SlaveDuplex_0", 0, 0, 96, 2, c.masterName, true);
        EXPECT_EQ(device.getChannelCount(ChannelDirectionInput, ChannelKindAudio), c.channels);
        EXPECT_EQ(device.getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 0);
        EXPECT_EQ(device.getChannelCount(ChannelDirectionInput, ChannelKindMIDI), c.midiPorts);
        EXPECT_EQ(device.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), c.midiPorts);
    }
    // Puts back 16 and 1, the values the first row expects as defaults.
    Prefs::writeInt(SettingsKeys::ReWireDevice_ReWireChannels, 16);
    Prefs::writeInt(SettingsKeys::ReWireDevice_ReWireMIDIPorts, 1);
}

TEST_F(SlaveDeviceTest, TheFactoryMakesOneSyncSourceNamedForTheMixerThatIsRefusedOffline)
{
    SlaveDevice* device = addSlave();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getMasterName(), "ReWire");
    EXPECT_TRUE(device->isMaster());
    EXPECT_TRUE(device->hasFlags(TrunelFlags::SyncSource));
    EXPECT_FALSE(device->hasFlags(TrunelFlags::Offline));
    EXPECT_FALSE(device->hasFlags(TrunelFlags::Presets));
    EXPECT_EQ(device->getGUIType(), EditorKindNone);
    EXPECT_TRUE(instance->getSyncSourceManager()->contains(device));
    // 48000 frames a second in blocks of 256 make 187.5 blocks a second.
    EXPECT_EQ(device->getBlocksPerSecond(), 48000.0 / 256.0);
    // The slot points at the module that holds the device, and while it is held the slot is not
    // available to another.
    EXPECT_EQ(devices().getSlaveDeviceInfo(0)->dev, static_cast<SlaveDeviceModule*>(device));
    EXPECT_FALSE(devices().getSlaveDeviceInfo(0)->available);
}

TEST_F(SlaveDeviceTest, WithoutAClientTheCancelledWaitEndsTheLinkWithinOneSleep)
{
    // Set before addSlave, which passes the options to the device. At 300 ms instead of the
    // fixture's 10, the sleep is long enough to show in the time measured.
    options.idleSleepMs = 300;
    SlaveDevice* device = addSlave();
    // controlWord also returns -1 when it cannot open the block, so reading 1 shows both that the
    // block is published and that the server is ready while the wait runs.
    int32_t readyDuringWait = -1;
    wait.cancel = true;
    // The scripted wait calls this before it returns its cancel, so the word is read while the
    // link is still up.
    wait.during = [&] { readyDuringWait = controlWord(kControlServerReady); };
    const auto start = Clock::now();
    EXPECT_FALSE(play());
    const long long took = millisecondsSince(start);

    EXPECT_EQ(wait.calls, 1);
    EXPECT_EQ(wait.title, "Trunel Slave Device");
    EXPECT_EQ(wait.message, "Waiting for ReWire master application to start audio processing...");
    EXPECT_EQ(readyDuringWait, 1);
    EXPECT_EQ(log.count("onPlay() waitDialog cancel hit!"), 1u);
    EXPECT_EQ(log.count("SlaveDevice::client_dead"), 1u);
    EXPECT_EQ(log.count("SlaveDevice::killServer() stream stopped!"), 1u);
    EXPECT_EQ(log.count("onPlay() waitdone _serverRunning:0"), 1u);
    // The 100 ms before the wait, then at most one 300 ms sleep and the end.
    EXPECT_LT(took, 1000);
    EXPECT_FALSE(device->isPlaying());
    EXPECT_EQ(controlWord(kControlServerReady), 0);
}

TEST_F(SlaveDeviceTest, AClientAtAnotherRateIsReportedOnceAndTheInstanceRestartsAtItsRate)
{
    SlaveDevice* device = addSlave();
    // The block size matches and the rate does not: 44100 against the instance's 48000.
    ThreadClient& mixer = startClient(kFrames, 44100);
    ASSERT_TRUE(play());
    // The client still gets its replies after the mismatch. Fifty more round trips show that the
    // report is not repeated and that no block is processed in them.
    ASSERT_TRUE(mixer.waitForExchanges(mixer.exchanges + 50));
    EXPECT_TRUE(device->hasCrashed());
    EXPECT_EQ(device->getProcessedBlocks(), 0u);
    EXPECT_EQ(log.count("dsp mismatch!! client: 256,44100 trunel: 256,48000"), 1u);

    // The one event 4 restarts processing at the client's rate; the next
    // onPlay links anew and the blocks run.
    // The reset in place (the fake document reopens no patch).
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 0);
    instance->OnIdle(20.0);
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, SettingsDefaults::DSP_useOldResetDSP);
    EXPECT_EQ(log.count("OnIdle: DSP change request apply in"), 1u);
    EXPECT_EQ(instance->getDSPInfo()->sampleRate, 44100.0);
    EXPECT_TRUE(waitUntil([&] { return device->getProcessedBlocks() > 20; }, std::chrono::seconds(20)));
    EXPECT_FALSE(device->hasCrashed());
    // One link came from play and one from the restart. The client found the second by itself, as
    // it reconnects when its end fails; it may have needed more than one try, so its connections
    // have a lower bound and no exact count.
    EXPECT_EQ(log.count("SlaveDevice::onPlay() creating server port"), 2u);
    EXPECT_GE(mixer.connections.load(), 2);
    mixer.stop();
}

struct DeathCase
{
    const char* name;
    bool insideBlock;
};

TEST_F(SlaveDeviceTest, AClientThatDiesLeavesTheDeviceOrphanedAndTheNextPlayLinksAnew)
{
    // In the first case the client ends between two round trips. In the second it sends a request
    // and closes without reading the reply, so the server thread is caught at work on a block.
    const DeathCase cases[] = {{"between blocks", false}, {"inside a block", true}};
    SlaveDevice* device = addSlave();
    for (const DeathCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the counts of 1 below refer to one death.
        log.clear();
        ThreadClient& mixer = startClient();
        ASSERT_TRUE(play());
        ASSERT_TRUE(waitUntil([&] { return device->getProcessedBlocks() > 0; }));
        if (c.insideBlock)
        {
            mixer.dieInsideBlock = true;
            // The client resets the flag just before it sends its last request, so a cleared flag
            // means the death is under way; stop then joins the thread and makes it complete.
            ASSERT_TRUE(waitUntil([&] { return !mixer.dieInsideBlock; }));
        }
        mixer.stop();
        ASSERT_TRUE(
            waitUntil([&] { return log.count("SlaveDevice::client_dead") == 1; }, std::chrono::seconds(3)))
            << log.text();
        // Which line appears depends on whether the thread notices the loss while reading or while
        // replying. Exactly one of them must be logged, so the test checks the sum.
        EXPECT_EQ(log.count("Slave Thread ReadFile: error or client has disconnected") +
                      log.count("Slave Thread error #41"),
                  1u);
        EXPECT_EQ(controlWord(kControlConnected), 0);
        EXPECT_EQ(controlWord(kControlServerReady), 0);
        EXPECT_TRUE(device->isPlaying()) << "orphaned";
        // The device counts as playing until it is told to stop, though its server has ended. The
        // two states have to be tracked apart.
        EXPECT_FALSE(device->isServerRunning());

        // Stopping an orphaned device succeeds at once.
        const auto start = Clock::now();
        EXPECT_TRUE(stop());
        EXPECT_LT(millisecondsSince(start), 500);
        EXPECT_FALSE(device->isPlaying());
    }
    // The instance lives on: a new client and a new link run blocks.
    const uint64_t before = device->getProcessedBlocks();
    // Replacing the fixture's client destroys the old one, which joins its thread. The block count
    // runs on across links, so progress is measured from `before`.
    startClient();
    ASSERT_TRUE(play());
    EXPECT_TRUE(waitUntil([&] { return device->getProcessedBlocks() > before + 10; }));
    EXPECT_TRUE(stop());
}

TEST_F(SlaveDeviceTest, AStopWhileTheClientSendsSkipsTheLastCallback)
{
    SlaveDevice* device = addSlave();
    auto* tone = add<ConstantModule>(0.25f);
    link(*tone, 0, *device, 0);
    // Starts at a value that is neither the tone nor silence, so both waits below need a block
    // that was really received. 0.25 and 0 are exact in a float and can be compared with ==.
    std::atomic<float> heard{-1.0f};
    ThreadClient& mixer =
        startClient(kFrames, kRate, {{}, [&](LinkDataBlock& data) { heard = data.audioOut[0]; }});
    ASSERT_TRUE(play());
    ASSERT_TRUE(waitUntil([&] { return heard.load() == 0.25f; }));

    // The thread waits in its read when the stop comes (the pause gives it
    // time to get there); the next request is answered without a block, and
    // then the thread ends.
    mixer.paused = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // stop() blocks this thread until the link's thread ends, so another thread has to let the
    // client go on. The 100 ms delay lets the stop request come before the next client request.
    std::thread resume(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            mixer.paused = false;
        });
    EXPECT_TRUE(stop());
    resume.join();
    // Read after the stop and compared again once the silence has arrived, which shows that the
    // last reply was given without processing.
    const uint64_t processed = device->getProcessedBlocks();
    EXPECT_EQ(log.count("ztr_ah_server die req active!!, skipping callback"), 1u);
    EXPECT_EQ(log.count("SlaveDevice: ReWire has Stopped!") +
                  log.count("SlaveDevice: Trunel ReWire has Stopped!"),
              1u);
    // The mixer hears the silence onStop wrote, and nothing is processed.
    EXPECT_TRUE(waitUntil([&] { return heard.load() == 0.0f; }, std::chrono::seconds(5)));
    EXPECT_EQ(device->getProcessedBlocks(), processed);
    // Joins the client's thread, whose hook writes to a local variable of this test.
    mixer.stop();
}

TEST_F(SlaveDeviceTest, AStopWhileALiveClientSendsNothingTimesOutAndALaterStopSucceeds)
{
    SlaveDevice* device = addSlave();
    ThreadClient& mixer = startClient();
    ASSERT_TRUE(play());
    ASSERT_TRUE(mixer.waitForExchanges(5));
    mixer.paused = true;
    // The client looks at the flag once per turn, so a round trip may still be running when it is
    // set. The short sleep lets that finish before the count is taken; the longer one then shows
    // that no more follow.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int exchanged = mixer.exchanges;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(mixer.exchanges.load(), exchanged);
    // The link is up and its thread waits for the next request.
    ASSERT_EQ(mixer.failures.load(), 0) << log.text();
    ASSERT_EQ(log.count("Slave Thread leaving main loop"), 0u) << log.text();

    // The return value is not checked here; the log, the message shown and the playing state tell
    // the outcome.
    stop();
    EXPECT_EQ(log.count("stopReq TIMEOUT!!"), 1u) << log.text();
    EXPECT_TRUE(
        errorShown("Timed out waiting for ReWire master application!\nTry stopping processing a bit later"));
    EXPECT_TRUE(device->isPlaying()) << "a failed stop keeps it playing";

    // The client goes: the thread ends, and the next stop returns at once.
    mixer.stop();
    ASSERT_TRUE(waitUntil([&] { return log.count("SlaveDevice::client_dead") == 1; }));
    const auto start = Clock::now();
    // Goes to the device directly. With the thread gone there is nothing to wait for, so the call
    // must not run into the time-out again.
    EXPECT_TRUE(device->onStop());
    EXPECT_LT(millisecondsSince(start), 500);
}

TEST_F(SlaveDeviceTest, TwoRewritesOfTheHandOffFileBetweenIdlesRestartTheLinkOnce)
{
    // Gives the file a known time before the device exists, so the first idle has nothing new to
    // report.
    touchHandOff(1000000);
    SlaveDevice* device = addSlave();
    ThreadClient& mixer = startClient();
    ASSERT_TRUE(play());
    ASSERT_TRUE(waitUntil([&] { return device->getProcessedBlocks() > 0; }));
    device->idle();
    EXPECT_EQ(log.count("SlaveDevice::idle reset detected!"), 0u) << "the time start-up saw";

    // Both writes fall between two idles, so the device sees one changed time, 1000020. The second
    // idle finds the same time and does nothing, which shows that the new time was remembered.
    touchHandOff(1000010);
    touchHandOff(1000020);
    device->idle();
    device->idle();
    EXPECT_EQ(log.count("SlaveDevice::idle params file changed!!*******************"), 1u);
    EXPECT_EQ(log.count("SlaveDevice::idle reset detected!"), 1u);
    EXPECT_EQ(log.count("SlaveDevice::idle reset done!"), 1u);
    EXPECT_EQ(log.count("SlaveDevice::onPlay() creating server port"), 2u);
    EXPECT_TRUE(device->isPlaying());
    const uint64_t processed = device->getProcessedBlocks();
    EXPECT_TRUE(waitUntil([&] { return device->getProcessedBlocks() > processed + 10; }));

    // Gone: nothing; back with a new time: one more restart.
    ASSERT_TRUE(deleteHandOffFile());
    // A missing file is no reason to restart. Its return with the time 1000030 is one.
    device->idle();
    EXPECT_EQ(log.count("SlaveDevice::idle reset detected!"), 1u);
    touchHandOff(1000030);
    device->idle();
    EXPECT_EQ(log.count("SlaveDevice::idle reset detected!"), 2u);
    EXPECT_TRUE(device->isPlaying());
    EXPECT_TRUE(stop());
    mixer.stop();
}

TEST_F(SlaveDeviceTest, APlayingPatchStartsTheLinkWhenTheDeviceIsAdded)
{
    // Processing starts before there is a slave device. The client has to be started before the
    // device is added, since adding it to a playing patch starts the link and waits for the mixer
    // on this thread.
    ASSERT_TRUE(play()) << "the instance's timer";
    startClient();
    SlaveDevice* device = addSlave();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isPlaying());
    EXPECT_TRUE(waitUntil([&] { return device->getProcessedBlocks() > 5; }));
    EXPECT_TRUE(stop());
    EXPECT_FALSE(device->isPlaying());
}

// Throws from its processing: a runtime_error "boom", or an int when `unknown`.
class ThrowingBlock : public TestModule
{
public:
    ThrowingBlock() : TestModule("Throwing") { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }
    // Atomic because the test's thread sets it and the link's thread reads it.
    std::atomic<bool> unknown{false};

protected:
    void render() override
    {
        // Throwing allocates memory, which the guard would otherwise count against this block.
        RealtimeGuardExemption exempt("a fake that throws, to test the crash path");
        if (unknown)
            throw 42;
        throw std::runtime_error("boom");
    }
};

struct CrashCase
{
    bool unknown;
    std::vector<std::string> lines;
};

class SlaveDeviceCrashTest : public SlaveDeviceTest, public ::testing::WithParamInterface<CrashCase>
{
};

// Runs once for each row of the parameter list below, with the kind of exception and the log lines
// expected for it. Later requests must still be answered without entering the graph again.
TEST_P(SlaveDeviceCrashTest, AnExceptionInABlockCrashesOnceAndReleasesTheGraph)
{
    const CrashCase& c = GetParam();
    SlaveDevice* device = addSlave();
    auto* thrower = add<ThrowingBlock>();
    // Set before play, so the very first block throws the chosen kind.
    thrower->unknown = c.unknown;
    link(*thrower, 0, *device, 0);
    ThreadClient& mixer = startClient();
    ASSERT_TRUE(play());
    // Twenty more round trips after the crash: the client keeps getting replies, and each line
    // below must still be there just once.
    ASSERT_TRUE(mixer.waitForExchanges(mixer.exchanges + 20));
    // The module's exception is allocated when thrown: the crash path is not
    // held to the real-time rules.
    guard.takeCounts();
    EXPECT_TRUE(device->hasCrashed());
    for (const std::string& line : c.lines)
        EXPECT_EQ(log.count(line), 1u) << line;
    EXPECT_EQ(device->getProcessedBlocks(), 1u) << "the crashed block's load is still measured";
    // The lock can be taken only if the crashed block gave it back while the exception unwound. It
    // is released at once, as OnIdle follows.
    ASSERT_TRUE(instance->GraphTryLock()) << "released after the exception";
    instance->GraphUnlock();
    EXPECT_FALSE(instance->isInTimerCycle());
    // The crash event stops processing on the GUI thread.
    instance->OnIdle(20.0);
    EXPECT_FALSE(devices().isPlaying(instance.get(), true));
    EXPECT_FALSE(device->isPlaying());
    mixer.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, SlaveDeviceCrashTest,
    ::testing::Values(CrashCase{false,
                                {"std::exception(boom) in audio thread setting crashed flag",
                                 "std::exception in slave audio thread:boom"}},
                      CrashCase{true,
                                {"unknown exception in audio thread setting crashed flag",
                                 "Unknown exception in slave audio thread!!!"}}));

TEST_F(SlaveDeviceTest, ABlockThatFindsTheGraphLockedIsGivenUp)
{
    SlaveDevice* device = addSlave();
    ThreadClient& mixer = startClient();
    ASSERT_TRUE(play());
    ASSERT_TRUE(waitUntil([&] { return device->getProcessedBlocks() > 0; }));
    ASSERT_TRUE(instance->GraphLock());
    // A block that had just left the graph when the lock was taken may not be counted yet. Two
    // more round trips get past it before `held` is read.
    ASSERT_TRUE(mixer.waitForExchanges(mixer.exchanges + 2));
    const uint64_t held = device->getProcessedBlocks();
    ASSERT_TRUE(mixer.waitForExchanges(mixer.exchanges + 10));
    EXPECT_EQ(device->getProcessedBlocks(), held);
    // At least ten, one for each of the ten round trips waited for; those before and after may add
    // more.
    EXPECT_GE(log.count("Slave _inst->GraphTryLock() FAILED!! BIG graph operation taking place"), 10u);
    instance->GraphUnlock();
    EXPECT_TRUE(waitUntil([&] { return device->getProcessedBlocks() > held + 10; }));
    std::vector<float> loads;
    devices().getCPULoads(instance.get(), loads, 1);
    // One device gives one load. Its size depends on the machine, so the test asks just that it is
    // not negative.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_GE(loads[0], 0.0f);
    EXPECT_TRUE(stop());
    mixer.stop();
}

TEST_F(SlaveDeviceTest, AModuleRemovedWhileItsLinkWaitsOnASilentMixerIsNotCalledAgain)
{
    SlaveDevice* device = addSlave();
    ThreadClient& mixer = startClient();
    ASSERT_TRUE(play());
    ASSERT_TRUE(mixer.waitForExchanges(5));
    mixer.paused = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The stop gives up while the thread still waits in its read. The device is then removed with
    // that thread alive, which is the situation under test.
    EXPECT_FALSE(device->onStop());
    EXPECT_EQ(log.count("stopReq TIMEOUT!!"), 1u);

    Trunel* removed = root().removeTrunel(device->getUID(), true, false);
    ASSERT_EQ(removed, device);
    // The module is given back and deleted while its link thread still exists, so from here on the
    // thread must not touch it.
    removed->release();
    delete removed;
    // The mixer calls again: the thread answers without a block and ends.
    const int exchanged = mixer.exchanges;
    mixer.paused = false;
    // The reply proves that the thread woke up after the module was deleted. That it then leaves
    // without client_dead shows that it ended because of the stop request and not because of a
    // lost client.
    EXPECT_TRUE(mixer.waitForExchanges(exchanged + 1));
    EXPECT_TRUE(waitUntil([&] { return log.count("Slave Thread out, audio will stop.") == 1; }));
    EXPECT_EQ(log.count("SlaveDevice::client_dead"), 0u);
    mixer.stop();
}

// Peers that write what they should not: the instance lives on, clean
// under the sanitizers, and holds to the data block's limits. (A full event
// area grows the MIDI dummy's lists, so no real-time guard here.)
class SlaveHostilePeerTest : public SlaveDeviceFixture
{
};

// One bad input per row: an event count outside the area or a block size beyond the limit. `line`
// is the report expected when no blocks may run, and null where they must.
struct HostileCase
{
    const char* name;
    int32_t eventCount;
    int32_t clientFrames;
    bool expectBlocks;
    const char* line;
};

TEST_F(SlaveHostilePeerTest, WritesStayInsideTheDataBlock)
{
    const HostileCase cases[] = {
        {"negative event count", -1, kFrames, true, nullptr},
        {"event count past the area", 100000, kFrames, true, nullptr},
        {"block of 1024 frames", 0, 1024, false,
         "SlaveDevice: the client's block size or sample rate cannot be applied"},
    };
    SlaveDevice* device = addSlave();
    auto* through = add<MIDIDummy>();
    // The device has no audio outputs, so output 0 is its first MIDI port. With 16 audio channels,
    // input 16 is the first MIDI input, and the events go round from the client through the dummy
    // and back.
    link(*device, 0, *through, 0);
    link(*through, 0, *device, 16);
    for (const HostileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        std::atomic<int32_t> returned{-1};
        ThreadClient& mixer =
            startClient(c.clientFrames, kRate,
                        {[&](LinkDataBlock& data)
                         {
                             // The events themselves are valid, with port 0 and frames from 0 to
                             // 255, so the count is the sole bad value in the first two rows.
                             for (int32_t i = 0; i < kLinkMaxEvents; ++i)
                                 data.midiStreamIn[i] = {0x90, 60, 100, 0, i % kFrames, 0};
                             data.midiStreamInNumEvents = c.eventCount;
                         },
                         [&](LinkDataBlock& data) { returned = data.midiStreamOutNumEvents; }});
        const uint64_t before = device->getProcessedBlocks();
        ASSERT_TRUE(play());
        ASSERT_TRUE(mixer.waitForExchanges(30));
        if (c.expectBlocks)
        {
            ASSERT_TRUE(waitUntil([&] { return device->getProcessedBlocks() > before + 5; }));
            // Two more round trips make sure that `returned` comes from a block run with this
            // row's count and not from an earlier one.
            ASSERT_TRUE(mixer.waitForExchanges(mixer.exchanges + 2));
            // The dummy between passes what its lists hold in a block.
            const int32_t passed = std::min<int32_t>(kLinkMaxEvents, int32_t(Trunel::kMIDIInputRoom));
            // A count of -1 is read as no events. A count of 100000 is cut to the area, and the
            // dummy then passes at most what its input list holds.
            EXPECT_EQ(returned.load(), c.eventCount < 0 ? 0 : passed);
        }
        else
        {
            ASSERT_TRUE(waitUntil([&] { return log.count(c.line) == 1; }, std::chrono::seconds(10)));
            // After the first report, 20 further blocks of the same size must add no second line.
            ASSERT_TRUE(mixer.waitForExchanges(mixer.exchanges + 20));
            EXPECT_EQ(device->getProcessedBlocks(), before);
            EXPECT_EQ(log.count(c.line), 1u) << "once";
            instance->OnIdle(20.0);
            // A different rate that is usable leads to a restart; a size that cannot be applied
            // must not even ask for one.
            EXPECT_EQ(log.count("OnIdle: DSP change request apply in"), 0u) << "no DSP change";
        }
        EXPECT_TRUE(stop());
        // The hooks refer to variables of this turn of the loop, so the thread is joined before
        // they go out of scope.
        mixer.stop();
    }
}

TEST_F(SlaveHostilePeerTest, EventsPastTheOutgoingAreaAreDroppedAndCountedOnIdle)
{
    // A module's list holds Trunel::kMIDIOutputRoom events a block: the
    // first two ports fill the outgoing area, the third's events do not fit.
    Prefs::writeInt(SettingsKeys::ReWireDevice_ReWireMIDIPorts, 3);
    SlaveDevice* device = addSlave();
    // Put back as soon as the device exists. It keeps the three ports it was made with.
    Prefs::writeInt(SettingsKeys::ReWireDevice_ReWireMIDIPorts, 1);
    ASSERT_EQ(device->getMIDIPortCount(), 3);
    const int32_t room = int32_t(Trunel::kMIDIOutputRoom);
    // What the test needs from the two constants: one full list must not fill the area, and what
    // is left after it must fit in a second list.
    ASSERT_LT(room, kLinkMaxEvents);
    ASSERT_LE(kLinkMaxEvents - room, room);
    std::vector<MIDIEvent> full, rest, few;
    for (int32_t i = 0; i < room; ++i)
        full.push_back(makeMIDIEvent(0x90, 60, 100, i % kFrames));
    for (int32_t i = 0; i < kLinkMaxEvents - room; ++i)
        rest.push_back(makeMIDIEvent(0x90, 62, 100, i % kFrames));
    for (int32_t i = 0; i < 10; ++i)
        few.push_back(makeMIDIEvent(0x80, 61, 0, i));
    auto* first = add<MIDISourceModule>(full);
    auto* second = add<MIDISourceModule>(rest);
    auto* third = add<MIDISourceModule>(few);
    // MIDI inputs are numbered after the audio channels, so the port number is added to the audio
    // channel count.
    const uint32_t midiInputs = uint32_t(device->getChannelsToMixer());
    link(*first, 0, *device, midiInputs);
    link(*second, 0, *device, midiInputs + 1);
    link(*third, 0, *device, midiInputs + 2);
    std::atomic<int32_t> returned{-1};
    std::atomic<int> lastPort{-1};
    ThreadClient& mixer = startClient(kFrames, kRate,
                                      {{},
                                       [&](LinkDataBlock& data)
                                       {
                                           returned = data.midiStreamOutNumEvents;
                                           // The last place of the area belongs to port 1 when the
                                           // second list ends exactly there, which leaves nothing
                                           // for port 2.
                                           lastPort = data.midiStreamOut[kLinkMaxEvents - 1].port;
                                       }});
    ASSERT_TRUE(play());
    ASSERT_TRUE(waitUntil([&] { return device->getProcessedBlocks() >= 3; }));
    ASSERT_TRUE(mixer.waitForExchanges(mixer.exchanges + 2));
    EXPECT_TRUE(stop());
    EXPECT_EQ(returned.load(), kLinkMaxEvents);
    EXPECT_EQ(lastPort.load(), 1);
    // Read after the stop, when the count no longer changes. Each block loses the third module's
    // ten events, so 7 blocks would give 70.
    const uint64_t blocks = device->getProcessedBlocks();
    device->idle();
    EXPECT_EQ(log.count("SlaveDevice: " + std::to_string(blocks * 10) +
                        " MIDI events towards the mixer did not fit"),
              1u);
    log.clear();
    device->idle();
    EXPECT_EQ(log.text().find("did not fit"), std::string::npos) << "counted once";
    mixer.stop();
}

TEST_F(SlaveHostilePeerTest, ARequestOfEightBytesEndsTheLinkAsAFailedRead)
{
    SlaveDevice* device = addSlave();
    // A bare client is used because ThreadClient sends well-formed requests, and this test has to
    // send one of the wrong length.
    LinkTestClient peer;
    wait.cancel = true;
    // Runs inside play(), while the device waits for its mixer, so the server is up and its thread
    // is reading. A failed assertion leaves just this function; the wait is then cancelled all the
    // same.
    wait.during = [&]
    {
        ASSERT_TRUE(waitUntil(
            [&]
            {
                // Mapping is tried again until the block exists and the server has marked itself
                // ready, the same order ThreadClient keeps before it connects.
                return peer.map(options.dataBlockName, options.controlBlockName) &&
                       peer.control().serverReady.load() == 1;
            }));
        ASSERT_TRUE(peer.connect(options.socketPath));
        const char request[8] = {};
        // MSG_NOSIGNAL turns a closed peer into an error from send; without it the signal could
        // end the whole test process.
        ASSERT_EQ(send(peer.socket.descriptor(), request, sizeof request, MSG_NOSIGNAL), 8);
        ASSERT_TRUE(waitUntil([&] { return log.count("SlaveDevice::client_dead") == 1; }));
    };
    // The link had already ended when the wait was cancelled, and still each closing line is
    // logged once.
    EXPECT_FALSE(play());
    EXPECT_EQ(log.count("Slave Thread ReadFile: error or client has disconnected"), 1u);
    EXPECT_EQ(log.count("SlaveDevice::killServer() stream stopped!"), 1u);
    EXPECT_EQ(device->getProcessedBlocks(), 0u);
    EXPECT_FALSE(device->isServerRunning());
}

} // namespace
} // namespace zentor::test
