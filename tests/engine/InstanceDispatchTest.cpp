// Posting instance events from any thread and applying them on GUI idle.

#include "InstanceFixture.h"
#include "engine_records/DSPInfo.h"
#include "support/FakeEditorHost.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

using Dispatch = InstanceTest;

// Records the module commands it is sent.
class CommandModule : public GainModule
{
public:
    bool handleCommand(const std::string& command, const std::string& argument) override
    {
        std::lock_guard<std::mutex> hold(lock);
        received.emplace_back(command, argument);
        return true;
    }
    // Returns a copy made under the lock, so a caller can walk the list without holding up
    // handleCommand.
    std::vector<std::pair<std::string, std::string>> commands()
    {
        std::lock_guard<std::mutex> hold(lock);
        return received;
    }

private:
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> received;
};

// The event names its module by UID and not by pointer, so it can still be waiting when the module
// has been destroyed.
InstanceEvent commandFor(const Trunel& module, const std::string& command, const std::string& argument)
{
    InstanceEvent event(InstanceEventTrunelCommand);
    event.setTrunelId(module.getUID());
    event.setTexts(command, argument);
    return event;
}

// Joins before returning, so the post has finished when the caller goes on. The test's own thread
// plays the GUI thread, and work run here counts as coming from elsewhere.
void onOtherThread(const std::function<void()>& work)
{
    std::thread(work).join();
}

TEST_F(Dispatch, StopWhileStoppedAndStartWhilePlayingAreDroppedFromAnyThread)
{
    TrunelInstance& running = make();
    LogCapture log;
    running.pushEvent(InstanceEventStopProcessing, nullptr);
    onOtherThread([&] { running.pushEvent(InstanceEventStopProcessing, nullptr); });
    // The silent idle pass shows that neither request left anything to apply: a start or stop that
    // is applied here logs its own lines.
    running.OnIdle(0.0);
    EXPECT_TRUE(log.messages().empty());

    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    // The direct start above may write log lines of its own, so they are cleared before the
    // redundant start requests are judged.
    log.clear();
    running.pushEvent(InstanceEventStartProcessing, nullptr);
    onOtherThread([&] { running.pushEvent(InstanceEventStartProcessing, nullptr); });
    running.OnIdle(0.0);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_TRUE(devices().isPlaying(&running, true));
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
}

TEST_F(Dispatch, StartAndStopFromAnotherThreadApplyOnIdle)
{
    TrunelInstance& running = make();
    LogCapture log;
    onOtherThread([&] { running.pushEvent(InstanceEventStartProcessing, nullptr); });
    // Posting alone changes nothing; the device starts only when the idle pass applies the
    // request. The stop further down is checked the same way, still playing until OnIdle runs.
    EXPECT_FALSE(devices().isPlaying(&running, true));
    running.OnIdle(0.0);
    EXPECT_TRUE(log.contains("OnIdle: start request apply in"));
    EXPECT_TRUE(log.contains("OnIdle: start request apply out"));
    EXPECT_TRUE(devices().isPlaying(&running, true));

    onOtherThread([&] { running.pushEvent(InstanceEventStopProcessing, nullptr); });
    EXPECT_TRUE(devices().isPlaying(&running, true));
    running.OnIdle(0.0);
    EXPECT_TRUE(log.contains("OnIdle: stop request apply out"));
    EXPECT_FALSE(devices().isPlaying(&running, true));
}

TEST_F(Dispatch, OnTheGuiThreadStartAndStopGoThroughTheMainWindow)
{
    TrunelInstance& running = make();
    FakeMainWindow window(running);
    running.setMainWindow(&window);
    // With a main window set and the call made on the GUI thread, the request takes effect before
    // pushEvent returns, so no OnIdle call is needed. The window counts one toggle for the start
    // and one more for the stop.
    running.pushEvent(InstanceEventStartProcessing, nullptr);
    EXPECT_EQ(window.toggles, 1);
    EXPECT_TRUE(devices().isPlaying(&running, true));
    running.pushEvent(InstanceEventStopProcessing, nullptr);
    EXPECT_EQ(window.toggles, 2);
    EXPECT_FALSE(devices().isPlaying(&running, true));
    // The window is a local of this test, so the instance must let go of its pointer before the
    // window is destroyed.
    running.setMainWindow(nullptr);
}

TEST_F(Dispatch, DSPChangesAreQueuedAlsoOnTheGuiThread)
{
    TrunelInstance& running = make();
    InstanceEvent change(InstanceEventApplyDSPSettings);
    // Slot 0 carries the sample rate and slot 1 the block size, as the values read back at the end
    // show.
    change.setInt(0, 48000);
    change.setInt(1, 512);
    LogCapture log;
    running.pushEvent(InstanceEventApplyDSPSettings, &change);
    EXPECT_TRUE(log.contains("TrunelInstance::pushEvent() id:4"));
    // Still the old rate: unlike start, stop or error events, a settings change waits for the idle
    // pass even when it is posted on the GUI thread.
    EXPECT_EQ(running.getDSPInfo()->sampleRate, 44100.0);
    running.OnIdle(0.0);
    EXPECT_TRUE(log.contains("OnIdle: DSP change request apply in"));
    EXPECT_TRUE(log.contains("OnIdle: DSP change request apply out"));
    EXPECT_EQ(running.getDSPInfo()->sampleRate, 48000.0);
    EXPECT_EQ(running.getDSPInfo()->blockSize, 512u);
}

TEST_F(Dispatch, ACrashPostedWithoutARecordIsHandledOnTheNextIdle)
{
    TrunelInstance& running = make();
    LogCapture log;
    // A crash is one of the kinds that carry no data, so a null record is accepted here and not
    // logged as a bad event. The message appears only once OnIdle runs, on the GUI side.
    onOtherThread([&] { running.pushEvent(InstanceEventProcessingCrashed, nullptr); });
    EXPECT_FALSE(log.contains("bad event:2"));
    EXPECT_TRUE(services.crashMessages.empty());
    running.OnIdle(0.0);
    EXPECT_EQ(services.crashMessages.size(), 1u);
    EXPECT_TRUE(log.contains("OnIdle: Got Audio Thread crash flag, stopping audio!!"));
    EXPECT_TRUE(log.contains("OnIdle: user has dismissed crash dialog"));
}

TEST_F(Dispatch, KindsWithoutMeaningAreLoggedAndNullRecordsDropped)
{
    TrunelInstance& running = make();
    InstanceEvent unknown(10);
    LogCapture log;
    running.pushEvent(10, &unknown);
    running.pushEvent(10, nullptr);
    // The record was built with kind 10 but is posted as 25. The idle pass reports 25, so the kind
    // argument decides and not the one stored in the record.
    running.pushEvent(25, &unknown);
    // One line each for the two posts of kind 10: the one with a record is queued and logged by
    // id, the null one is dropped as bad and gets no id line.
    EXPECT_EQ(log.count("TrunelInstance::pushEvent() id:10"), 1u);
    EXPECT_EQ(log.count("bad event:10"), 1u);
    running.OnIdle(0.0);
    EXPECT_EQ(log.count("Unknown event! (10)"), 1u);
    EXPECT_EQ(log.count("Unknown event! (25)"), 1u);
}

TEST_F(Dispatch, AProcessingThreadPostsItsEventLinesInsteadOfWritingThem)
{
    TrunelInstance& running = make();
    InstanceEvent unknown(10);
    LogCapture log;
    RealtimeGuard guard;
    onOtherThread(
        [&]
        {
            // Marks the thread as a processing thread for the guard, which counts what such a
            // thread must not do. Both the queued and the dropped event are posted inside the
            // section, so both log paths are covered.
            RealtimeSection section;
            running.pushEvent(10, &unknown);
            running.pushEvent(10, nullptr);
        });
    EXPECT_TRUE(guard.counts().clean()) << guard.describe();
    // Both lines are found without an idle pass, so handing them over from the processing thread
    // loses neither.
    EXPECT_EQ(log.count("TrunelInstance::pushEvent() id:10"), 1u);
    EXPECT_EQ(log.count("bad event:10"), 1u);
}

TEST_F(Dispatch, ANullRecordForAKindThatNeedsOneIsDroppedNotRead)
{
    TrunelInstance& running = make();
    const int kinds[] = {5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19};
    LogCapture log;
    for (int kind : kinds)
    {
        running.pushEvent(kind, nullptr);
        onOtherThread([&] { running.pushEvent(kind, nullptr); });
        // Two lines for each kind, one from the GUI thread and one from the other thread, since a
        // missing record is rejected on both routes.
        EXPECT_EQ(log.count("bad event:" + std::to_string(kind)), 2u) << kind;
    }
    log.clear();
    // The log was cleared first, so silence here means that no null record got into the queue.
    running.OnIdle(0.0);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(Dispatch, EventsFromEightThreadsAreAllHandledInOrderPerThread)
{
    TrunelInstance& running = make();
    CommandModule module;
    constexpr int threads = 8;
    constexpr int perThread = 300;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back(
            [&, t]
            {
                for (int i = 0; i < perThread; ++i)
                {
                    // The event is a local that ends with its loop step, perhaps before OnIdle
                    // handles it, so pushEvent must take over whatever the handler needs before it
                    // returns.
                    InstanceEvent event = commandFor(module, "thread" + std::to_string(t), std::to_string(i));
                    running.pushEvent(InstanceEventTrunelCommand, &event);
                }
            });
    // Idle passes run while the posters post.
    std::atomic<bool> posting{true};
    // Joining happens on a thread of its own so that this one can keep running idle passes
    // meanwhile. The flag falls only after every poster has finished.
    std::thread waiter(
        [&]
        {
            for (auto& poster : posters)
                poster.join();
            posting = false;
        });
    while (posting)
        running.OnIdle(0.0);
    waiter.join();
    // Events posted after the last pass of the loop are still queued. All posters have ended by
    // now, so this single pass picks up the rest.
    running.OnIdle(0.0);

    // Holds the next number expected from each poster. Threads may interleave freely, but
    // "thread3" with argument "17" is accepted only after 0 to 16 from thread 3. substr(6) skips
    // the word "thread".
    std::vector<int> next(threads, 0);
    const auto received = module.commands();
    ASSERT_EQ(received.size(), size_t(threads * perThread));
    for (const auto& [command, argument] : received)
    {
        const int thread = std::stoi(command.substr(6));
        ASSERT_EQ(std::stoi(argument), next[thread]) << command;
        ++next[thread];
    }
}

TEST_F(Dispatch, OnTheGuiThreadHandlersRunBeforePushEventReturns)
{
    TrunelInstance& running = make();
    CommandModule module;
    InstanceEvent command = commandFor(module, "CONTAINED_x", "1");
    running.pushEvent(InstanceEventTrunelCommand, &command);
    // No OnIdle has run yet, so the command was handled inside pushEvent.
    EXPECT_EQ(module.commands().size(), 1u);

    InstanceEvent error(InstanceEventShowError);
    error.setText("Disk full");
    LogCapture log;
    running.pushEvent(InstanceEventShowError, &error);
    EXPECT_EQ(services.errors, (std::vector<std::string>{"Disk full|0|2"}));
    EXPECT_TRUE(log.contains("Disk full"));
    // The id line belongs to events that are queued. An error posted on the GUI thread is shown at
    // once and leaves only its text in the log.
    EXPECT_FALSE(log.contains("TrunelInstance::pushEvent() id:5"));

    // From another thread the error waits for the idle pass.
    onOtherThread([&] { running.pushEvent(InstanceEventShowError, &error); });
    EXPECT_TRUE(log.contains("TrunelInstance::pushEvent() id:5"));
    EXPECT_EQ(services.errors.size(), 1u);
    running.OnIdle(0.0);
    EXPECT_EQ(services.errors.size(), 2u);
}

TEST_F(Dispatch, ModuleEventsReachTheirServices)
{
    // Declared before the module so that it is destroyed after it, and the module's editor
    // container never outlives its host.
    FakeEditorHost editors;
    TrunelInstance& running = make();
    GainModule module;
    ASSERT_TRUE(module.init(&running, running.getDSPInfo()));
    auto forModule = [&](int kind)
    {
        InstanceEvent event(kind);
        event.setTrunelId(module.getUID());
        return event;
    };

    InstanceEvent show = forModule(InstanceEventShowEditor);
    running.pushEvent(show.kind, &show);
    EXPECT_EQ(editors.liveContainers(), 1u);
    InstanceEvent hide = forModule(InstanceEventHideEditor);
    running.pushEvent(hide.kind, &hide);
    // Hiding keeps the container and only clears its shown state, so it can still be looked up
    // here.
    EXPECT_FALSE(FakeEditorHost::of(module.getEditorContainer())->shown);

    InstanceEvent replace = forModule(InstanceEventReplaceTrunel);
    replace.setText("com.zentor.test.Sum");
    running.pushEvent(replace.kind, &replace);
    EXPECT_EQ(services.commands,
              (std::vector<std::string>{"replace " + module.getUID() + " com.zentor.test.Sum"}));
    // The replacement also leaves one entry in the instance's command processor.
    EXPECT_EQ(running.getCommandProcessor()->size(), 1u);

    // Changed channels: the canvas rebuilds the box, without one the plug-in host relinks.
    InstanceEvent channels = forModule(InstanceEventChannelsChanged);
    running.pushEvent(channels.kind, &channels);
    EXPECT_EQ(services.ioChanges, (std::vector<Trunel*>{&module}));
    FakeCanvas canvas;
    running.setPatchbay(&canvas);
    // The same event again, now with a canvas set: the box is rebuilt and the host's relink list
    // stays at one entry, so exactly one of the two routes runs for an event.
    running.pushEvent(channels.kind, &channels);
    EXPECT_EQ(canvas.rebuilt, (std::vector<Trunel*>{&module}));
    EXPECT_EQ(services.ioChanges.size(), 1u);
    // The canvas is a local, so its pointer is cleared before it goes out of scope.
    running.setPatchbay(nullptr);

    InstanceEvent media(InstanceEventLoadMediaFile);
    media.setText("/samples/kick.wav");
    running.pushEvent(media.kind, &media);
    EXPECT_EQ(services.mediaLoads, (std::vector<std::string>{"/samples/kick.wav"}));
    module.closeGUI();
}

TEST_F(Dispatch, AnEventForAModuleThatIsGoneDoesNothing)
{
    TrunelInstance& running = make();
    InstanceEvent command;
    {
        CommandModule module;
        command = commandFor(module, "c", "a");
    }
    onOtherThread([&] { running.pushEvent(InstanceEventTrunelCommand, &command); });
    // Capture starts after the post, so the line logged for queueing isn't counted. The idle pass
    // then finds no module for the UID and stays silent.
    LogCapture log;
    running.OnIdle(0.0);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(Dispatch, ANestedIdlePassDuringTheCrashBoxLeavesNewEventsWaiting)
{
    TrunelInstance& running = make();
    CommandModule module;
    InstanceEvent command = commandFor(module, "later", "");
    // Runs while the crash message is open, that is in the middle of the outer OnIdle. It posts a
    // command and calls OnIdle again, as a modal box that keeps idle processing alive would do.
    services.whileCrashBoxOpen = [&]
    {
        onOtherThread([&] { running.pushEvent(InstanceEventTrunelCommand, &command); });
        running.OnIdle(0.0);
        EXPECT_TRUE(module.commands().empty());
    };
    onOtherThread([&] { running.pushEvent(InstanceEventProcessingCrashed, nullptr); });
    running.OnIdle(0.0);
    // The outer pass doesn't pick up the command either after the box has closed. Only the next
    // separate pass handles it, so an event posted during a pass waits for a later one.
    EXPECT_TRUE(module.commands().empty());
    running.OnIdle(0.0);
    EXPECT_EQ(module.commands().size(), 1u);
}

TEST_F(Dispatch, AFullQueueDropsAndReportsOnlyKindsThatMayBeLost)
{
    TrunelInstance& running = make();
    CommandModule module;
    InstanceEvent command = commandFor(module, "c", "");
    // More replacements than the room kept for them, so some overflow.
    const size_t replacements = TrunelInstance::kPostedEventKeptRoom + 5;
    onOtherThread(
        [&]
        {
            // All posting happens before any idle pass, so nothing drains the queue in between.
            // Commands may fill only the capacity minus the kept room, and the rest of them are
            // dropped.
            for (size_t i = 0; i < TrunelInstance::kPostedEventCapacity + 3; ++i)
                running.pushEvent(InstanceEventTrunelCommand, &command);
            for (size_t i = 0; i < replacements; ++i)
            {
                // These can't be lost. They first use the room kept free of commands, and the five
                // beyond it must still arrive.
                InstanceEvent replace(InstanceEventReplaceTrunel);
                replace.setTrunelId(module.getUID());
                replace.setText("type" + std::to_string(i));
                running.pushEvent(InstanceEventReplaceTrunel, &replace);
            }
            // Posted last, when the kept room is already used up, and it must get through all the
            // same.
            running.pushEvent(InstanceEventProcessingCrashed, nullptr);
        });
    LogCapture log;
    running.OnIdle(0.0);
    // If the capacity were 100 and the kept room 20, 80 of the 103 commands would be handled and
    // 23 reported as dropped. The replacements aren't part of that number, since none of them is
    // lost.
    const size_t commandRoom = TrunelInstance::kPostedEventCapacity - TrunelInstance::kPostedEventKeptRoom;
    EXPECT_EQ(module.commands().size(), commandRoom);
    EXPECT_TRUE(log.contains("TrunelInstance::OnIdle: event queue full, " +
                             std::to_string(TrunelInstance::kPostedEventCapacity + 3 - commandRoom) +
                             " events dropped"));
    ASSERT_EQ(services.commands.size(), replacements);
    // Order must hold across the point where the kept room ran out, so the overflowing
    // replacements come after the earlier ones.
    for (size_t i = 0; i < replacements; ++i)
        EXPECT_EQ(services.commands[i], "replace " + module.getUID() + " type" + std::to_string(i));
    EXPECT_EQ(services.crashMessages.size(), 1u);
}

} // namespace
} // namespace zentor::test
