#include "app/RecordingDispatchTarget.h"
#include "app/mainwindow/MainDispatchQueue.h"
#include "app/mainwindow/MessageDialog.h"
#include "app/startup/ApplicationServices.h"
#include "gui/framework/HostGUITimer.h"
#include "support/LogCapture.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

using SteadyClock = std::chrono::steady_clock;

double millisecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The message box that is up, or null.
trunel::MessageDialog* openBox()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<trunel::MessageDialog*>(window); box && box->isShowingModal())
            return box;
    return nullptr;
}

// A GUI-idle listener that runs a step once, on the first tick that finds a
// box up: the step then runs inside that box's modal loop.
class WhileABoxIsUp : public GuiIdleListener
{
public:
    explicit WhileABoxIsUp(std::function<void()> step) : step(std::move(step))
    {
        HostGUITimer::instance().addGuiIdleListener(this);
    }
    ~WhileABoxIsUp() override { HostGUITimer::instance().removeGuiIdleListener(this); }
    void onGuiIdle(double) override
    {
        if (done || !openBox())
            return;
        done = true;
        step();
    }
    bool done = false;

private:
    std::function<void()> step;
};

// Presses OK on the box that is up, once, after a delay.
class PressOKLater
{
public:
    explicit PressOKLater(int milliseconds)
    {
        timer.Bind(wxEVT_TIMER,
                   [](wxTimerEvent&)
                   {
                       if (trunel::MessageDialog* box = openBox())
                       {
                           wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                           box->GetEventHandler()->ProcessEvent(ok);
                       }
                   });
        timer.StartOnce(milliseconds);
    }

private:
    wxTimer timer;
};

// Runs a step once, from a timer of its own, after a delay.
class RunLater
{
public:
    RunLater(int milliseconds, std::function<void()> step) : step(std::move(step))
    {
        timer.Bind(wxEVT_TIMER,
                   [this](wxTimerEvent&)
                   {
                       done = true;
                       this->step();
                   });
        timer.StartOnce(milliseconds);
    }
    bool done = false;

private:
    wxTimer timer;
    std::function<void()> step;
};

class MessageBox : public ::testing::Test
{
protected:
    void TearDown() override
    {
        MainDispatchQueue::destroy();
        HostGUITimer::destroy();
    }
};

TEST_F(MessageBox, ClosesItselfAfterItsLimitOnceTheTimerRuns)
{
    HostGUITimer::instance().start();
    const SteadyClock::time_point start = SteadyClock::now();
    showError("The device went away", true, 300);
    const double took = millisecondsSince(start);
    EXPECT_GE(took, 300.0);
    EXPECT_LT(took, 3000.0);
    EXPECT_EQ(openBox(), nullptr);
}

// Before the timer runs the box waits: here for OK pressed after 600 ms.
TEST_F(MessageBox, BeforeTheTimerRunsItWaitsForOK)
{
    wxTimer press;
    press.Bind(wxEVT_TIMER,
               [](wxTimerEvent&)
               {
                   if (trunel::MessageDialog* box = openBox())
                   {
                       wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                       box->GetEventHandler()->ProcessEvent(ok);
                   }
               });
    press.StartOnce(600);
    const SteadyClock::time_point start = SteadyClock::now();
    showError("No timer yet", true, 50);
    EXPECT_GE(millisecondsSince(start), 590.0);
}

TEST_F(MessageBox, NotQuietLogsTheErrorLineBeforeTheBoxAndQuietLogsNothing)
{
    HostGUITimer::instance().start();
    struct Case
    {
        bool quiet;
        int icon;
        size_t lines;
    };
    const Case cases[] = {{false, trunel::MessageDialog::Error, 1},
                          {true, trunel::MessageDialog::Information, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.quiet);
        test::LogCapture log;
        std::vector<std::string> linesWhileUp;
        int icon = 0;
        std::string caption;
        WhileABoxIsUp look(
            [&]
            {
                linesWhileUp = log.lines();
                icon = openBox()->iconKind();
                caption = openBox()->GetTitle().utf8_string();
            });
        showError("Cannot open the file", c.quiet, 200);
        EXPECT_TRUE(look.done);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(caption, "Zentor Trunel");
        ASSERT_EQ(linesWhileUp.size(), c.lines);
        if (c.lines)
        {
            EXPECT_EQ(linesWhileUp[0].rfind("E:0x", 0), 0u) << linesWhileUp[0];
            EXPECT_EQ(test::messageOf(linesWhileUp[0]), "Cannot open the file");
        }
        EXPECT_EQ(log.lines(), linesWhileUp);
    }
}

// A box shown from a tick, as a GUI-idle listener or a queued action shows
// it, still hears the timer and closes itself (OK pressed after 4 s only
// ends the test if it does not).
TEST_F(MessageBox, ABoxShownFromATickClosesItself)
{
    HostGUITimer::instance().start();
    struct FromATick : GuiIdleListener
    {
        void onGuiIdle(double) override
        {
            if (took >= 0.0)
                return;
            took = 0.0;
            const SteadyClock::time_point start = SteadyClock::now();
            showError("from a tick", true, 300);
            took = millisecondsSince(start);
        }
        double took = -1.0;
    } listener;
    HostGUITimer::instance().addGuiIdleListener(&listener);
    PressOKLater failsafe(4000);
    EXPECT_TRUE(test::pumpUntil([&] { return listener.took > 0.0; }, 6000));
    HostGUITimer::instance().removeGuiIdleListener(&listener);
    EXPECT_GE(listener.took, 300.0 - 1000.0 / HostGUITimer::guiIdleRate - 1.0);
    EXPECT_LT(listener.took, 3000.0);
    EXPECT_EQ(openBox(), nullptr);
}

// A second box opened from inside the first one's modal loop (by a timer of
// its own): each ends its own loop at its own limit, whichever comes first.
TEST_F(MessageBox, ABoxOpenedFromAnothersLoopClosesOnlyItself)
{
    HostGUITimer::instance().start();
    struct Case
    {
        int outerLimit;
        int innerLimit;
    };
    const Case cases[] = {{200, 1000}, {1000, 200}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.outerLimit) + " / " + std::to_string(c.innerLimit));
        const SteadyClock::time_point start = SteadyClock::now();
        double innerOpened = 0.0, innerClosed = 0.0;
        RunLater opener(100,
                        [&]
                        {
                            innerOpened = millisecondsSince(start);
                            showError("inner", true, c.innerLimit);
                            innerClosed = millisecondsSince(start);
                        });
        showError("outer", true, c.outerLimit);
        const double outerClosed = millisecondsSince(start);
        ASSERT_TRUE(opener.done);
        // Counted from its own opening, not from ticks that reach back before it.
        EXPECT_GE(innerClosed - innerOpened, c.innerLimit - 1.0);
        EXPECT_GE(outerClosed, static_cast<double>(c.outerLimit));
        EXPECT_GE(outerClosed, innerClosed);
        if (c.outerLimit > c.innerLimit + 300)
        {
            EXPECT_LT(innerClosed, static_cast<double>(c.outerLimit));
        }
        EXPECT_EQ(openBox(), nullptr);
    }
}

// A patch opens only once no box is up: one posted while a box of another
// origin is up runs after it; while a queued action shows a box, the events
// behind it wait until the box is closed.
TEST_F(MessageBox, TheQueueAndTheBoxesModalLoops)
{
    HostGUITimer::instance().start();
    MainDispatchQueue& queue = MainDispatchQueue::instance();
    queue.attachToGUITimer();
    test::RecordingDispatchTarget target;
    queue.setTarget(&target);
    std::vector<bool> boxUp;
    target.during = [&](const std::string& action)
    {
        boxUp.push_back(openBox() != nullptr);
        if (action == "play")
        {
            queue.post(DispatchEvent::make(DispatchEvent::OpenFile, "/p/b.trunel"));
            PressOKLater press(700);
            showError("from the queue", true, 5000);
        }
    };

    WhileABoxIsUp poster([&] { queue.post(DispatchEvent::make(DispatchEvent::OpenFile, "/p/a.trunel")); });
    showError("from elsewhere", true, 600);
    EXPECT_TRUE(poster.done);
    EXPECT_TRUE(target.actions.empty());
    EXPECT_TRUE(test::pumpUntil([&] { return target.actions.size() == 1; }, 5000));
    EXPECT_EQ(target.actions, (std::vector<std::string>{"open /p/a.trunel"}));
    EXPECT_EQ(boxUp, (std::vector<bool>{false}));

    target.actions.clear();
    boxUp.clear();
    queue.post(DispatchEvent::make(DispatchEvent::TogglePlay));
    const SteadyClock::time_point posted = SteadyClock::now();
    EXPECT_TRUE(test::pumpUntil([&] { return target.actions.size() == 2; }, 5000));
    EXPECT_GE(millisecondsSince(posted), 690.0);
    EXPECT_EQ(target.actions, (std::vector<std::string>{"play", "open /p/b.trunel"}));
    EXPECT_EQ(boxUp, (std::vector<bool>{false, false}));
    queue.setTarget(nullptr);
}

// Code below the GUI asks through the dialog host: the same box, with the
// caller's caption, until OK.
TEST_F(MessageBox, TheDialogHostShowsTheBox)
{
    ApplicationDialogHost host;
    std::string caption;
    int icon = 0;
    RunLater look(100,
                  [&]
                  {
                      if (trunel::MessageDialog* box = openBox())
                      {
                          caption = box->GetTitle().utf8_string();
                          icon = box->iconKind();
                          wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                          box->GetEventHandler()->ProcessEvent(ok);
                      }
                  });
    host.showMessage(nullptr, "Select Trunel Directory", "No folder");
    EXPECT_TRUE(look.done);
    EXPECT_EQ(caption, "Select Trunel Directory");
    EXPECT_EQ(icon, trunel::MessageDialog::Information);
}

} // namespace
} // namespace zentor
