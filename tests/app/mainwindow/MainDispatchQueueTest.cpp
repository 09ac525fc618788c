/*
 * Checks how events posted to the queue wait there and become actions on a target window. An event
 * is made from a kind and a text, posted, held until onGuiIdle runs, and then carried out on the
 * recording target, which adds a line such as "open /p/a.trunel" to its actions. The tests compare
 * that list, and in places the captured log, with what was posted. A target has to be set before
 * the idle call, because without one the events are used up and no action follows. The lifetime
 * test stands outside the fixture since it must destroy its queue itself.
 */
#include "app/mainwindow/MainDispatchQueue.h"
#include "app/RecordingDispatchTarget.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "support/LogCapture.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

using Actions = std::vector<std::string>;

// Members are destroyed in reverse order, so the queue goes before the target whose address it was
// given, and both go before the temporary settings.
class DispatchQueue : public ::testing::Test
{
protected:
    void SetUp() override { queue.setTarget(&target); }
    void post(int32_t kind, const std::string& text = std::string())
    {
        queue.post(DispatchEvent::make(kind, text));
    }
    void idle() { queue.onGuiIdle(100.0); }

    test::TempSettings settings;
    test::RecordingDispatchTarget target;
    MainDispatchQueue queue;
};

TEST_F(DispatchQueue, EventsRunInPostingOrderOnTheNextIdle)
{
    post(DispatchEvent::OpenFile, "/p/a.trunel");
    post(DispatchEvent::TogglePlay);
    post(DispatchEvent::ImportFile, "/p/b.trunel");
    // Posting only stores the event: nothing may reach the target before the idle call.
    EXPECT_TRUE(target.actions.empty());
    idle();
    EXPECT_EQ(target.actions, (Actions{"open /p/a.trunel", "play", "import /p/b.trunel"}));
    // A second idle adds nothing, which shows that events leave the queue once they have run.
    idle();
    EXPECT_EQ(target.actions.size(), 3u);

    // Every kind reaches its action.
    target.actions.clear();
    post(DispatchEvent::MediaPoolLoad, "/m/loop.wav");
    post(DispatchEvent::MediaPoolUnload, "/m/loop.wav");
    // The offline switch carries a bool instead of a text, so it has its own maker: true arrives
    // as "offline", false as "realtime".
    queue.post(DispatchEvent::offline(true));
    queue.post(DispatchEvent::offline(false));
    post(DispatchEvent::SaveFileCopy, "/p/copy.trunel");
    idle();
    EXPECT_EQ(target.actions, (Actions{"load /m/loop.wav", "unload /m/loop.wav", "offline", "realtime",
                                       "copy /p/copy.trunel"}));
}

TEST_F(DispatchQueue, TextsAreCutToTheRecord)
{
    // The path has 3001 characters. The record keeps the first kTextSize - 1 of them, and the last
    // place is for the terminating null that the std::string conversion below relies on.
    const std::string longPath = "/" + std::string(3000, 'a');
    const DispatchEvent event = DispatchEvent::make(DispatchEvent::OpenFile, longPath);
    EXPECT_EQ(std::string(event.text), longPath.substr(0, DispatchEvent::kTextSize - 1));
    queue.post(event);
    idle();
    ASSERT_EQ(target.actions.size(), 1u);
    // The 5 is the length of "open ", which the target puts before the cut path.
    EXPECT_EQ(target.actions[0].size(), 5 + DispatchEvent::kTextSize - 1);
}

TEST_F(DispatchQueue, AnUnknownKindIsLoggedAndTheNextStillRuns)
{
    test::LogCapture log;
    post(9, "x");
    post(-1);
    post(DispatchEvent::TogglePlay);
    idle();
    EXPECT_EQ(log.count("Unknown event! (9)"), 1u);
    EXPECT_EQ(log.count("Unknown event! (-1)"), 1u);
    EXPECT_EQ(target.actions, (Actions{"play"}));
}

TEST_F(DispatchQueue, SaveUsesTheDocumentsPath)
{
    struct Step
    {
        int32_t kind;
        const char* text;
        // A null document keeps what the step before left in the target, so the steps depend on
        // their order: SaveFileAs sets /p/as.trunel and the three steps after it build on that.
        const char* document; // before the step
        Actions actions;
    };
    const Step steps[] = {
        // Untitled: the event's text, empty here, so nothing.
        {DispatchEvent::SaveFile, "", "Untitled", {}},
        // No document at all.
        {DispatchEvent::SaveFile, "/p/x.trunel", "", {}},
        {DispatchEvent::SaveFile, "/p/named.trunel", "Untitled", {"save /p/named.trunel"}},
        {DispatchEvent::SaveFileAs, "/p/as.trunel", "Untitled", {"save /p/as.trunel"}},
        // The document is now /p/as.trunel: the text is not used.
        {DispatchEvent::SaveFile, "/p/other.trunel", nullptr, {"save /p/as.trunel"}},
        // A copy leaves the document's path.
        {DispatchEvent::SaveFileCopy, "/p/copy.trunel", nullptr, {"copy /p/copy.trunel"}},
        {DispatchEvent::SaveFile, "", nullptr, {"save /p/as.trunel"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.kind) + " " + step.text);
        if (step.document)
            target.document = step.document;
        target.actions.clear();
        post(step.kind, step.text);
        idle();
        EXPECT_EQ(target.actions, step.actions);
    }
    EXPECT_EQ(target.document, "/p/as.trunel");
}

TEST_F(DispatchQueue, SavesToOtherThanPatchFilesAreRefused)
{
    test::LogCapture log;
    // The ending is compared with its case and must be the last part of the name, so "/p/x.TRUNEL"
    // and "/p/x.trunel.sh" both fail. A bare ".trunel" is refused as well, with the same message.
    const char* paths[] = {"/home/u/.bashrc", "/p/x.trunel.sh", "/p/x.TRUNEL", ".trunel", "/p/x.trunelx"};
    for (const char* path : paths)
    {
        SCOPED_TRACE(path);
        for (int32_t kind : {DispatchEvent::SaveFileAs, DispatchEvent::SaveFileCopy})
        {
            // With "Untitled" as the document, the plain SaveFile below takes its path from the
            // event's text, so it meets the same check as the other kind. Two refused events give
            // the two log lines expected.
            target.document = "Untitled";
            log.clear();
            post(kind, path);
            post(DispatchEvent::SaveFile, path);
            idle();
            EXPECT_TRUE(target.actions.empty());
            EXPECT_EQ(log.count(std::string("Not saved: \"") + path + "\" does not end in \".trunel\""), 2u);
        }
    }
}

TEST_F(DispatchQueue, OpenAsksAboutUnsavedChangesAsTheMenuDoes)
{
    struct Case
    {
        bool modified;
        int neverAsk; // -1: not set
        bool answerContinue;
        Actions actions;
    };
    // An unmodified document opens without a question. A setting of 0 asks just as an absent one
    // does, while 1 opens at once, even though the prepared answer in that row is to stop.
    const Case cases[] = {
        {false, -1, true, {"open /p/a.trunel"}},
        {true, -1, true, {"ask", "open /p/a.trunel"}},
        {true, -1, false, {"ask"}},
        {true, 0, false, {"ask"}},
        {true, 1, false, {"open /p/a.trunel"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.modified) + " " + std::to_string(c.neverAsk));
        // Each case gets settings of its own, so a value written for one row cannot reach the next
        // and -1 really means that the key is absent.
        test::TempSettings fresh;
        if (c.neverAsk >= 0)
            Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, c.neverAsk);
        target.actions.clear();
        target.modified = c.modified;
        target.answerContinue = c.answerContinue;
        post(DispatchEvent::OpenFile, "/p/a.trunel");
        idle();
        EXPECT_EQ(target.actions, c.actions);
    }
}

TEST_F(DispatchQueue, WithoutATargetWindowActionsAreLoggedAndOfflineIsDropped)
{
    queue.setTarget(nullptr);
    test::LogCapture log;
    for (int32_t kind = DispatchEvent::MediaPoolLoad; kind <= DispatchEvent::SetOffline; ++kind)
        post(kind, "/p/a.trunel");
    idle();
    EXPECT_EQ(log.count("No instance? or no window?"), 6u);
    // The total equals the count above, so no event of the range wrote a line of any other sort.
    EXPECT_EQ(log.messages().size(), 6u);
    // Giving the target back and idling again runs nothing: the events were consumed by the idle
    // without a target, not kept for later.
    queue.setTarget(&target);
    idle();
    EXPECT_TRUE(target.actions.empty());
}

// An action that runs a modal loop makes the GUI timer call the queue again:
// that call does nothing, and what was posted meanwhile runs on the next idle.
TEST_F(DispatchQueue, ANestedIdleDoesNothing)
{
    // The target calls this from within an action, so the idle inside it is nested in the outer
    // one.
    target.during = [&](const std::string& action)
    {
        if (action == "open /p/a.trunel")
        {
            post(DispatchEvent::ImportFile, "/p/late.trunel");
            idle();
        }
    };
    post(DispatchEvent::OpenFile, "/p/a.trunel");
    post(DispatchEvent::TogglePlay);
    idle();
    // The outer idle still runs "play", which was waiting when it began, but not the import posted
    // during "open". That one waits for the next idle, although the outer call had not yet
    // returned.
    EXPECT_EQ(target.actions, (Actions{"open /p/a.trunel", "play"}));
    target.during = nullptr;
    idle();
    EXPECT_EQ(target.actions, (Actions{"open /p/a.trunel", "play", "import /p/late.trunel"}));
}

// An action that throws leaves the queue usable; the events behind it wait.
TEST_F(DispatchQueue, AThrowingActionDoesNotStopTheQueue)
{
    target.during = [](const std::string& action)
    {
        if (action == "play")
            throw std::runtime_error("window gone");
    };
    post(DispatchEvent::TogglePlay);
    post(DispatchEvent::ImportFile, "/p/b.trunel");
    // The exception passes through onGuiIdle to its caller, and the import behind "play" stays in
    // the queue.
    EXPECT_THROW(idle(), std::runtime_error);
    target.during = nullptr;
    // This idle would do nothing if the exception had left the queue marked as still running.
    // "play" is in the list once: it was recorded before the throw, and a failed event is not
    // tried again.
    idle();
    EXPECT_EQ(target.actions, (Actions{"play", "import /p/b.trunel"}));
}

// A flood of network commands keeps at most 64 waiting; the rest are
// dropped and counted in one line, and room comes back as they run.
TEST_F(DispatchQueue, NetworkCommandsWaitAtMostSixtyFourAtATime)
{
    test::LogCapture log;
    size_t taken = 0;
    // Each accepted post adds 1. Of the 70, numbers 0 to 63 are taken and the last 6 refused, so
    // it is the newest commands that are lost.
    for (int i = 0; i < 70; ++i)
        taken += queue.postFromNetwork(DispatchEvent::make(DispatchEvent::ImportFile, std::to_string(i)));
    EXPECT_EQ(taken, MainDispatchQueue::kMaxNetworkPending);
    // A plain post is not held to the network limit: it is accepted while 64 commands wait, which
    // makes 65 actions.
    post(DispatchEvent::TogglePlay);
    idle();
    ASSERT_EQ(target.actions.size(), 65u);
    EXPECT_EQ(target.actions[63], "import 63");
    EXPECT_EQ(target.actions[64], "play");
    EXPECT_EQ(log.count("MainDispatchQueue: 6 OSC commands dropped (64 were waiting)"), 1u);

    target.actions.clear();
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(queue.postFromNetwork(DispatchEvent::make(DispatchEvent::ImportFile, "again")));
    // The idle above freed all 64 places, so the 65th post of this round is the first refused. The
    // dropped count starts again too: the next log line says 1, not 7.
    EXPECT_FALSE(queue.postFromNetwork(DispatchEvent::make(DispatchEvent::ImportFile, "over")));
    idle();
    EXPECT_EQ(target.actions.size(), 64u);
    EXPECT_EQ(log.count("MainDispatchQueue: 1 OSC commands dropped (64 were waiting)"), 1u);
}

TEST(DispatchQueueLife, EventsLeftAtDestructionAreDropped)
{
    test::RecordingDispatchTarget target;
    {
        auto queue = std::make_unique<MainDispatchQueue>();
        queue->setTarget(&target);
        queue->post(DispatchEvent::make(DispatchEvent::OpenFile, "/p/a.trunel"));
    }
    EXPECT_TRUE(target.actions.empty());
    // The singleton starts empty again after it is destroyed.
    MainDispatchQueue::instance().post(DispatchEvent::make(DispatchEvent::TogglePlay));
    // Destroying the singleton discards the waiting "play", and the next instance() call makes an
    // empty queue. Had the event survived, the idle below would record it on the target.
    MainDispatchQueue::destroy();
    MainDispatchQueue::instance().setTarget(&target);
    MainDispatchQueue::instance().onGuiIdle(100.0);
    EXPECT_TRUE(target.actions.empty());
    // The singleton would otherwise outlive this test while still pointing at the local target.
    MainDispatchQueue::destroy();
}

// Eight threads post while the GUI thread idles: each thread's events run in
// its order, none lost or run twice.
TEST_F(DispatchQueue, PostingThreadsKeepTheirOrder)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 400;
    // Counts the threads still posting, so that the loop below keeps idling while events arrive.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kEach; ++i)
                    post(DispatchEvent::ImportFile, std::to_string(t) + ":" + std::to_string(i));
                --running;
            });
    while (running > 0)
        idle();
    for (std::thread& poster : posters)
        poster.join();
    // Events posted after the loop's last idle began can still be waiting. With the threads
    // joined, no more can come, so one idle collects the rest.
    idle();

    ASSERT_EQ(target.actions.size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const std::string& action : target.actions)
    {
        const size_t colon = action.find(':');
        // The 7 skips "import ": "import 3:17" gives thread 3 and index 17.
        const int thread = std::stoi(action.substr(7, colon - 7));
        const int index = std::stoi(action.substr(colon + 1));
        // Threads may mix freely, but each one's indexes must come as 0, 1, 2 and so on. Together
        // with the total of 3200, this rules out both lost and repeated events.
        ASSERT_EQ(index, next[thread]) << action;
        ++next[thread];
    }
}

} // namespace
} // namespace zentor
