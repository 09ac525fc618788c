// The running instance's life: init from settings and start-up options, the
// DSP reset, the loading state, the busy list and destruction.

#include "InstanceFixture.h"
#include "engine/CommandHistory.h"
#include "engine/FFTSync.h"
#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/FFTReal.h"
#include "foundation/FileUtilities.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/parameters/Parameter.h"
#include "support/FakeEditorHost.h"
#include "support/TempFolder.h"
#include "support/TestModules.h"
#include "support/WaitFor.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace zentor::test
{
namespace
{

using Instance = InstanceTest;

// Writes a pointer the way the instance's log lines and lock names do, for example 0x1000 for
// address 4096. The prefix is written by hand because std::hex alone adds none.
std::string address(const void* object)
{
    std::ostringstream text;
    text << "0x" << std::hex << uintptr_t(object);
    return text.str();
}

TEST_F(Instance, InitWithoutSettingsUsesTheDefaults)
{
    LogCapture log;
    // An argument of -1 means not given, so the values come from the start-up options or the
    // settings.
    TrunelInstance& running = make(-1, -1);
    DSPInfo* dsp = running.getDSPInfo();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->sampleRate, 44100.0);
    EXPECT_EQ(dsp->blockSize, 256u);
    EXPECT_EQ(dsp->fftSize, 512u);
    EXPECT_EQ(dsp->overlap, 2u);
    EXPECT_EQ(dsp->higherPrecisionFFT, 0);
    for (const char* line :
         {"Using SampleRate: 44100", "Using BufferSize: 256", "Using FFTSize: 512", "Using FFTOverlap: 2"})
        EXPECT_EQ(log.count(line), 1u) << line;
    // The override line belongs to start-up options, so the default must not produce it even
    // though the size is the same.
    EXPECT_FALSE(log.contains("instance override buffer size : 256"));
    EXPECT_TRUE(log.contains("TrunelInstance::init() " + address(&running) + " in"));
    EXPECT_TRUE(log.contains("TrunelInstance::init() " + address(&running) + " out"));

    EXPECT_TRUE(running.isGuiThread());
    EXPECT_FALSE(running.isLoading());
    EXPECT_NE(running.getCommandProcessor(), nullptr);
    EXPECT_NE(running.getDocument(), nullptr);
    EXPECT_EQ(running.getFFTReal()->getLength(), 512);
    EXPECT_EQ(running.getClock()->postClockListenerCount(), 1u);
    EXPECT_EQ(services.reWireInfo, (std::vector<std::pair<int, int>>{{44100, 256}}));
    // Init creates the timer but does not start it.
    EXPECT_NE(devices().getTimer(&running), nullptr);
    EXPECT_FALSE(devices().isPlaying(&running, true));
}

TEST_F(Instance, StartupOptionsAndArgumentsOverrideTheSettings)
{
    TempFolder folder;
    // Written before make(), since init reads the settings when it runs.
    ASSERT_TRUE(Prefs::writeInt(SettingsKeys::DSP_sampleRate, 96000));
    ASSERT_TRUE(Prefs::writeInt(SettingsKeys::DSP_FFTSize, 2048));
    ASSERT_TRUE(loadStartupOptionsFile(folder.write("options.ini", "BufferSize=100\nFFTOverlap=4\n")));
    {
        LogCapture log;
        TrunelInstance& running = make(-1, -1);
        EXPECT_TRUE(log.contains("instance override buffer size : 100"));
        EXPECT_TRUE(log.contains("instance override FFT overlap : 4"));
        EXPECT_TRUE(log.contains("DSPInfo buffersize:100 NOT a native size"));
        // The requested 100 is not a native size, so the block size ends up as 128. The rate and
        // the FFT size come from the settings, because the options file does not name them.
        EXPECT_EQ(running.getDSPInfo()->blockSize, 128u);
        EXPECT_EQ(running.getDSPInfo()->sampleRate, 96000.0);
        EXPECT_EQ(running.getDSPInfo()->fftSize, 2048u);
        EXPECT_EQ(running.getDSPInfo()->overlap, 4u);
    }
    // Arguments other than -1 win over both.
    TrunelInstance& running = make(48000, 512);
    // The settings say 96000 and the options file says 100, yet the arguments 48000 and 512 are
    // what counts.
    EXPECT_EQ(running.getDSPInfo()->sampleRate, 48000.0);
    EXPECT_EQ(running.getDSPInfo()->blockSize, 512u);
    // Settings outlast the instance, so the default rate and FFT size are put back for the tests
    // that expect them.
    Prefs::writeInt(SettingsKeys::DSP_sampleRate, 44100);
    Prefs::writeInt(SettingsKeys::DSP_FFTSize, 512);
}

TEST_F(Instance, InitOpensTheGivenFileOrTheDefaultPatch)
{
    auto first = std::make_unique<TrunelInstance>();
    first->init(-1, -1, "/patches/a.trunel", true);
    EXPECT_EQ(services.document->opened, (std::vector<std::string>{"/patches/a.trunel"}));
    EXPECT_EQ(services.document->defaultOpens, 0);
    // Destroyed before the second instance is made, so that the two checks do not mix: the list of
    // opened files starts empty again below.
    first.reset();

    auto second = std::make_unique<TrunelInstance>();
    second->init(-1, -1, "", true);
    EXPECT_TRUE(services.document->opened.empty());
    EXPECT_EQ(services.document->defaultOpens, 1);
}

TEST_F(Instance, LockNamesHoldTheAddress)
{
    TrunelInstance& first = make();
    // Both instances must be alive at once. Had the first been destroyed, the second could get the
    // same address and so the same name.
    TrunelInstance second;
    second.init(-1, -1, "", false);
    EXPECT_EQ(first.getGraphLockName(), "Graph" + address(&first));
    EXPECT_NE(first.getGraphLockName(), second.getGraphLockName());
}

TEST_F(Instance, GraphLockIsOnlyTriedByOtherThreads)
{
    TrunelInstance& running = make();
    running.GraphLock();
    // Starts as true so that the false below can only have been written by the failed try. The
    // join comes before the read, which is why a plain bool is enough.
    bool taken = true;
    std::thread([&] { taken = running.GraphTryLock(); }).join();
    EXPECT_FALSE(taken);
    running.GraphUnlock();
    std::thread(
        [&]
        {
            taken = running.GraphTryLock();
            // The thread that took the lock also gives it back before it ends.
            if (taken)
                running.GraphUnlock();
        })
        .join();
    EXPECT_TRUE(taken);
    bool gui = true;
    std::thread([&] { gui = running.isGuiThread(); }).join();
    EXPECT_FALSE(gui);
}

// A cycle that keeps the graph (a module stuck in it): the bounded wait
// gives up after its time without the lock; once the cycle lets go, it
// takes the lock, as the cycle's release a moment into the wait shows.
TEST_F(Instance, GraphLockWithinGivesUpOnACycleThatKeepsTheGraph)
{
    TrunelInstance& running = make();
    // Steps of the handshake: at 1 the cycle has been through its try for the lock, and at 2 it
    // may let go. The first wait runs entirely between the two.
    std::atomic<int> stage{0};
    std::thread cycle(
        [&]
        {
            running.GraphTryLock();
            stage.store(1);
            while (stage.load() < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Holds on a little longer after the signal, so that the second wait normally begins
            // while the lock is still taken and has to see it released.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            running.GraphUnlock();
        });
    while (stage.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(running.GraphLockWithin(100));
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    // The lower bound is the time asked for. The upper one is wide, so a busy machine does not
    // fail the test, yet a wait without end would not pass as bounded.
    EXPECT_LT(waited, std::chrono::seconds(5));
    stage.store(2);
    // The lock comes free after about 50 ms, so the 5000 ms are a limit that is not normally
    // reached.
    EXPECT_TRUE(running.GraphLockWithin(5000)) << "the lock the cycle let go of";
    running.GraphUnlock();
    cycle.join();
    bool taken = false;
    std::thread(
        [&]
        {
            // Tried from a fresh thread after a single unlock. If the wait that gave up had kept a
            // hold on the lock, this try would fail.
            taken = running.GraphTryLock();
            if (taken)
                running.GraphUnlock();
        })
        .join();
    EXPECT_TRUE(taken) << "the wait left the lock held";
}

// Records the idle lists the instance joins and calls them by hand.
class FakeScheduler : public IdleScheduler
{
public:
    // Installs itself as the scheduler on construction, so it has to exist before the instance is
    // made. The instance must also be gone before it, or it would have no list to leave.
    FakeScheduler() { setIdleScheduler(this); }
    ~FakeScheduler() override { setIdleScheduler(nullptr); }
    void addGuiIdleListener(GuiIdleListener* listener) override { gui.push_back(listener); }
    bool removeGuiIdleListener(GuiIdleListener* listener) override { return erase(gui, listener); }
    void addNonGuiIdleListener(NonGuiIdleListener* listener) override { other.push_back(listener); }
    bool removeNonGuiIdleListener(NonGuiIdleListener* listener) override { return erase(other, listener); }

    // Serves both lists: takes out the first match and tells whether there was one, so a second
    // removal of the same listener gives false.
    template <class T> static bool erase(std::vector<T*>& list, T* item)
    {
        auto found = std::find(list.begin(), list.end(), item);
        if (found == list.end())
            return false;
        list.erase(found);
        return true;
    }
    std::vector<GuiIdleListener*> gui;
    std::vector<NonGuiIdleListener*> other;
};

// One object for both kinds of list, with separate counts, so a call through the wrong list would
// show.
class CountingIdle : public GuiIdleListener, public NonGuiIdleListener
{
public:
    void onGuiIdle(double) override { ++guiCalls; }
    void onIdle() override { ++otherCalls; }
    int guiCalls = 0;
    int otherCalls = 0;
};

TEST_F(Instance, IdleSchedulerDrivesTheDispatchAndTheInstanceDrivesItsOwnLists)
{
    FakeScheduler scheduler;
    TrunelInstance& running = make();
    ASSERT_EQ(scheduler.gui, (std::vector<GuiIdleListener*>{&running}));
    ASSERT_EQ(scheduler.other, (std::vector<NonGuiIdleListener*>{&running}));

    // The scheduler's GUI pass is the event dispatch.
    InstanceEvent unknown(30);
    // Pushing only queues the event. The log capture starts afterwards, so the line about the
    // unknown kind must come from the GUI pass below.
    running.pushEvent(30, &unknown);
    LogCapture log;
    scheduler.gui[0]->onGuiIdle(50.0);
    EXPECT_TRUE(log.contains("Unknown event! (30)"));

    // Its non-GUI pass reaches the patch's own non-GUI listeners.
    CountingIdle listener;
    running.addNonGuiIdleListener(&listener);
    // A null entry is offered before the pass runs, and the pass must still reach the real
    // listener exactly once.
    running.addNonGuiIdleListener(nullptr);
    scheduler.other[0]->onIdle();
    EXPECT_EQ(listener.otherCalls, 1);
    EXPECT_TRUE(running.removeNonGuiIdleListener(&listener));
    EXPECT_FALSE(running.removeNonGuiIdleListener(&listener));

    // The patch's GUI listeners run at most 60 times a second however often driven.
    running.addGuiIdleListener(&listener);
    // No clock is set by hand here, so the loop has to be short against the period of 1000/60,
    // about 16.7 ms.
    for (int i = 0; i < 1000; ++i)
        running.fireGuiIdle();
    EXPECT_LE(listener.guiCalls, 1);
    EXPECT_TRUE(running.removeGuiIdleListener(&listener));
    EXPECT_FALSE(running.removeGuiIdleListener(&listener));
    EXPECT_FALSE(running.removePreClockListener(nullptr));
    EXPECT_FALSE(running.removeFFTSyncListener(nullptr));

    // Destroyed here and not by the fixture, while the scheduler is still alive to show that the
    // instance has left both lists.
    instance.reset();
    EXPECT_TRUE(scheduler.gui.empty());
    EXPECT_TRUE(scheduler.other.empty());
}

TEST_F(Instance, ClearingTheLoadingStateRequestsOneRedraw)
{
    TrunelInstance& running = make();
    running.setLoading(true);
    EXPECT_TRUE(running.isLoading());
    // Entering the loading state asks for nothing; the redraw is requested when it ends.
    EXPECT_FALSE(running.isRedrawRequested());
    running.setLoading(false);
    EXPECT_FALSE(running.isLoading());
    EXPECT_TRUE(running.isRedrawRequested());
    running.clearRedrawRequest();
    LogCapture log;
    // With the request cleared, an idle pass has nothing to report.
    running.OnIdle(0.0);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(Instance, BusyListKeepsEachModuleOnceAndOwnsIt)
{
    TrunelInstance& running = make();
    // Made with new because the busy list takes ownership and deletes the module together with the
    // instance.
    auto* kept = new GainModule();
    GainModule stranger;
    running.addBusyTrunel(kept);
    // Added a second time on purpose: a module listed twice would also be deleted twice.
    running.addBusyTrunel(kept);
    // The stranger lives on the stack and was never listed, so its removal must leave both the
    // list and the object alone.
    running.removeBusyTrunel(&stranger);
    EXPECT_EQ(running.getBusyTrunels(), (std::vector<Trunel*>{kept}));
    // Copied while the module is alive. After the reset the pointer is no longer valid, and the
    // lookup by this identifier shows that the module is gone.
    const std::string id = kept->getUID();
    instance.reset();
    EXPECT_EQ(Trunel::findTrunelById(id), nullptr);
}

TEST_F(Instance, OpeningEditorsSetsOpenUIAndShowsThem)
{
    FakeEditorHost editors;
    TrunelInstance& running = make();
    GainModule module;
    ASSERT_TRUE(module.init(&running, running.getDSPInfo()));
    running.openTrunelUIs({&module});
    // Starts as false, so the true below comes from the parameter itself.
    bool open = false;
    module.getParameter(BuiltinParameter::OpenUI)->getValue(open);
    EXPECT_TRUE(open);
    EXPECT_EQ(editors.liveContainers(), 1u);
}

TEST_F(Instance, SetOfflineReachesTheDSPSettings)
{
    TrunelInstance& running = make();
    LogCapture log;
    running.setOffline(true);
    EXPECT_TRUE(running.isOffline());
    EXPECT_EQ(running.getDSPInfo()->offline.load(), 1);
    EXPECT_TRUE(log.contains("TrunelInstance::setOffline() " + address(&running) + " on"));
    running.setOffline(false);
    EXPECT_EQ(running.getDSPInfo()->offline.load(), 0);
}

TEST_F(Instance, TheContextTellsTheRunningSamplePosition)
{
    TrunelInstance& running = make(44100, 256);
    TrunelContext& context = running;
    // Nothing has run yet. One cycle then moves the position on by one block, from 0 to 256, and
    // the value is read through the interface that modules see.
    EXPECT_EQ(context.getSamplePosition(), 0u);
    devices().beginCycle(&running);
    devices().runCycle(&running);
    EXPECT_EQ(context.getSamplePosition(), 256u);
}

TEST_F(Instance, DestroyingWhilePlayingStopsAndClosesAWindowLeftOpen)
{
    TrunelInstance& running = make();
    FakeMainWindow window(running);
    running.setMainWindow(&window);
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    // Kept only as an address after the instance is gone: it is the key for the timer lookup and
    // the text in the log line, and it is not followed.
    TrunelInstance* gone = &running;
    LogCapture log;
    instance.reset();
    EXPECT_EQ(window.closes, 1);
    EXPECT_TRUE(log.contains("oh oh! closing plugin before closing UI!"));
    EXPECT_TRUE(log.contains("SysTimer stopped!"));
    EXPECT_EQ(devices().getTimer(gone), nullptr);
    EXPECT_TRUE(log.contains("TrunelInstance::dtor() " + address(gone) + " out"));
}

// The temporary folder of a test, for the old DSP reset's patch copy.
class ResetDSP : public InstanceTest
{
protected:
    // The variable is set before the stored temporary folder is dropped, so the next lookup finds
    // the folder of this test.
    ResetDSP()
    {
        tempVariable.emplace("TMPDIR", temp.path());
        resetTempDirectoryForTesting();
    }
    // Puts back the old method and the device rate setting, because tests that write neither
    // setting rely on them. The variable is restored before the folder is looked up again, or the
    // lookup would keep a folder about to be deleted.
    ~ResetDSP() override
    {
        Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 1);
        Prefs::writeInt(SettingsKeys::DSP_alwaysUseDeviceSampleRate, 0);
        tempVariable.reset();
        resetTempDirectoryForTesting();
    }

    // Names left in the temporary folder.
    std::vector<std::string> leftovers() const
    {
        // Names that begin with a dot are skipped, which leaves out the entries for the folder
        // itself and its parent. A folder that cannot be opened gives an empty list.
        std::vector<std::string> names;
        if (DIR* folder = opendir(temp.path().c_str()))
        {
            while (dirent* entry = readdir(folder))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(folder);
        }
        return names;
    }

    // Declared before the variable, so it is created first and destroyed last.
    TempFolder temp;
    // Restored in the destructor, before the temporary folder is looked up again.
    std::optional<ScopedEnv> tempVariable;
};

TEST_F(ResetDSP, ASampleRateChangeWhileStoppedKeepsTheRestAndStartsNothing)
{
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 0);
    TrunelInstance& running = make(44100, 1024);
    auto* busy = new GainModule();
    ASSERT_TRUE(busy->init(&running, running.getDSPInfo()));
    running.addBusyTrunel(busy);
    // Moves the sample position off zero, so that the 0 after the reset proves that it was set
    // back.
    devices().beginCycle(&running);
    devices().runCycle(&running);

    LogCapture log;
    // Only the rate is given. The zeros stand for values to keep, so the block size stays at 1024.
    running.resetStaticDSP(48000, 0, 0, 0, -1, true);
    DSPInfo* dsp = running.getDSPInfo();
    EXPECT_EQ(dsp->sampleRate, 48000.0);
    EXPECT_EQ(dsp->blockSize, 1024u);
    EXPECT_EQ(dsp->fftSize, 1024u);
    EXPECT_EQ(dsp->overlap, 2u);
    // The module must hold the settings that the instance has now, which is why the pointer is
    // fetched after the reset and not before.
    EXPECT_EQ(busy->getDSPInfo(), dsp);
    // The same count as after init: the reset neither loses the listener nor adds a second one.
    EXPECT_EQ(running.getClock()->postClockListenerCount(), 1u);
    EXPECT_EQ(devices().getSamplePosition(&running), 0u);
    EXPECT_FALSE(devices().isPlaying(&running, true));
    EXPECT_FALSE(log.contains("reset DSP audio stop"));
    EXPECT_FALSE(log.contains("config set to use old reset DSP method"));
    EXPECT_TRUE(log.contains("resetDSPInfo in"));
    // The new method changes the modules in place and does not go through a saved copy of the
    // patch.
    EXPECT_TRUE(services.document->saved.empty());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ResetDSP, WhilePlayingProcessingStopsAroundTheChange)
{
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 1);
    // This setting wins over the one above: the old method is asked for, but the reset is forced
    // to the new one, as the log says.
    Prefs::writeInt(SettingsKeys::DSP_alwaysUseDeviceSampleRate, 1);
    TrunelInstance& running = make();
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    LogCapture log;
    running.resetStaticDSP(44100, 512, 0, 0, -1, true);
    EXPECT_TRUE(log.contains("but set to always use device SR, so forcing it to new method"));
    EXPECT_TRUE(log.contains("reset DSP audio stop"));
    EXPECT_TRUE(log.contains("reset DSP audio start"));
    EXPECT_TRUE(devices().isPlaying(&running, true));
    EXPECT_EQ(running.getDSPInfo()->blockSize, 512u);
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
}

TEST_F(ResetDSP, TheOldMethodReopensAPrivateCopyAndRemovesIt)
{
    TrunelInstance& running = make();
    // Given so the test can tell that saving and opening the copy does not change the document's
    // own path.
    services.document->path = "/patches/song.trunel";
    LogCapture log;
    running.resetStaticDSP(48000, 0, 0, 0, -1, true);
    EXPECT_TRUE(log.contains("config set to use old reset DSP method"));
    ASSERT_EQ(services.document->saved.size(), 1u);
    const std::string copy = services.document->saved[0];
    // Without a main window no rectangle; the name stays, modified is cleared.
    EXPECT_EQ(services.document->savedWithRect, (std::vector<bool>{false}));
    EXPECT_EQ(services.document->savedFlags, (std::vector<std::pair<bool, bool>>{{false, true}}));
    // resetDSP.trunel in a folder of its own below the temporary folder.
    EXPECT_EQ(copy.rfind(temp.path() + "/trunel-resetDSP-", 0), 0u) << copy;
    // "/resetDSP.trunel" is 16 characters long, so this compares the end of the path, while the
    // check above compares its start.
    EXPECT_EQ(copy.substr(copy.size() - 16), "/resetDSP.trunel");
    EXPECT_EQ(services.document->opened, (std::vector<std::string>{copy}));
    EXPECT_EQ(services.document->openedExisting, (std::vector<bool>{true}));
    EXPECT_EQ(services.document->path, "/patches/song.trunel");
    // That line belongs to the change in place. Here the modules get the new rate by being opened
    // again from the copy.
    EXPECT_FALSE(log.contains("preDSPInfoChanged in"));
    EXPECT_EQ(running.getDSPInfo()->sampleRate, 48000.0);
    EXPECT_TRUE(leftovers().empty());

    // With a main window its rectangle travels with the copy.
    FakeMainWindow window(running);
    running.setMainWindow(&window);
    running.resetStaticDSP(44100, 0, 0, 0, -1, false);
    // The window is a local that ends before the instance does, so the instance has to forget it
    // first.
    running.setMainWindow(nullptr);
    EXPECT_EQ(services.document->savedWithRect, (std::vector<bool>{false, true}));
    EXPECT_TRUE(leftovers().empty());
}

// Its reset takes a while; meanwhile it is marked as being reset.
class SlowResetModule : public GainModule
{
public:
    // Atomic because the timer's cycles read it while the thread doing the reset writes it.
    std::atomic<bool> resetting{false};

protected:
    void postDSPInfoChanged() override
    {
        resetting.store(true);
        // Long enough for about 18 cycles of 256 samples at 48000 Hz, 5.3 ms each, so a timer that
        // was not held back would be noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        resetting.store(false);
    }
};

// Counts the cycles of the timer, and those that ran while the module was
// being reset.
class CycleCounter : public ClockListener
{
public:
    // Keeps a reference to the module, which therefore has to be alive for as long as cycles are
    // counted.
    explicit CycleCounter(const SlowResetModule& module) : module(module) {}
    void tick(uint64_t, bool) override
    {
        cycles.fetch_add(1);
        if (module.resetting.load())
            duringReset.fetch_add(1);
    }
    const SlowResetModule& module;
    std::atomic<int> cycles{0};
    std::atomic<int> duringReset{0};
};

TEST_F(ResetDSP, ATimerThatKeepsPlayingRunsNoCycleWhileTheModulesAreReset)
{
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 0);
    TrunelInstance& running = make(44100, 256);
    auto* slow = new SlowResetModule();
    ASSERT_TRUE(slow->init(&running, running.getDSPInfo()));
    running.addBusyTrunel(slow);
    CycleCounter counter(*slow);
    running.getClock()->addPostClockListener(&counter);
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    // Waits until cycles really run. Without this a count of zero during the reset could just mean
    // that the timer had not started.
    ASSERT_TRUE(waitUntil([&] { return counter.cycles.load() > 3; }));

    running.resetStaticDSP(48000, 0, 0, 0, -1, false);
    EXPECT_EQ(counter.duringReset.load(), 0);
    EXPECT_TRUE(devices().isPlaying(&running, true));
    const int after = counter.cycles.load();
    EXPECT_TRUE(waitUntil([&] { return counter.cycles.load() > after + 3; })) << "the timer plays on";
    // Playback stops before the counter is taken off the clock, and the counter is taken off
    // before it goes out of scope, as the clock lives longer than this local.
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    running.getClock()->removePostClockListener(&counter);
}

TEST_F(ResetDSP, AFailedSaveResetsThePatchInPlace)
{
    TrunelInstance& running = make();
    // With no copy to open again, the reset falls back to the change in place: nothing is opened,
    // the modules get the new settings and the private folder is removed.
    services.document->saveSucceeds = false;
    auto* busy = new GainModule();
    ASSERT_TRUE(busy->init(&running, running.getDSPInfo()));
    running.addBusyTrunel(busy);
    LogCapture log;
    running.resetStaticDSP(48000, 0, 0, 0, -1, true);
    // The document records the path even when saving fails, so the expected message can be built
    // from it.
    EXPECT_EQ(log.count("resetStaticDSP, on save:" + services.document->saved.at(0) + " failure!"), 1u);
    EXPECT_TRUE(services.document->opened.empty());
    EXPECT_TRUE(log.contains("preDSPInfoChanged in"));
    EXPECT_TRUE(log.contains("resetDSPInfo in"));
    EXPECT_EQ(busy->getDSPInfo(), running.getDSPInfo());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ResetDSP, AFailedReopenKeepsTheCopy)
{
    TrunelInstance& running = make();
    services.document->openSucceeds = false;
    auto* busy = new GainModule();
    ASSERT_TRUE(busy->init(&running, running.getDSPInfo()));
    running.addBusyTrunel(busy);
    LogCapture log;
    running.resetStaticDSP(48000, 0, 0, 0, -1, true);
    const std::string copy = services.document->saved.at(0);
    EXPECT_EQ(log.count("resetStaticDSP, on open:" + copy + " failure!"), 1u);
    // Unlike after a successful reopen, the copy stays on disk, so the saved patch can still be
    // found.
    EXPECT_TRUE(fileExists(copy));
    // Nothing keeps the deleted settings.
    EXPECT_EQ(busy->getDSPInfo(), running.getDSPInfo());
    deleteFile(copy);
    // rmdir removes only an empty folder, so the file goes first. The folder's path is the part
    // before the last slash.
    rmdir(copy.substr(0, copy.rfind('/')).c_str());
}

// The flag says whether a command is stored. "a" runs without being kept, then "b" and "c" give a
// size of 2. After "c" is undone, "d" takes its place, so the size is 2 again and nothing is left
// to redo. A null command is refused.
TEST(CommandHistory, KeepsWhatIsStoredAndUndoesAndRedoesIt)
{
    CommandHistory history;
    EXPECT_FALSE(history.submit(nullptr, true));
    EXPECT_TRUE(history.submit(std::make_unique<FakeCommand>("a"), false));
    EXPECT_EQ(history.size(), 0u);
    EXPECT_TRUE(history.submit(std::make_unique<FakeCommand>("b"), true));
    EXPECT_TRUE(history.submit(std::make_unique<FakeCommand>("c"), true));
    EXPECT_EQ(history.size(), 2u);
    EXPECT_TRUE(history.undo());
    EXPECT_TRUE(history.canRedo());
    EXPECT_TRUE(history.redo());
    EXPECT_TRUE(history.undo());
    // A new command drops what could be redone.
    EXPECT_TRUE(history.submit(std::make_unique<FakeCommand>("d"), true));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.size(), 2u);
    history.clear();
    EXPECT_FALSE(history.canUndo());
}

} // namespace
} // namespace zentor::test
